/*
 * Keeps the program's sign-in state and fills it by two routes. A cookie reported by the page is
 * checked with the user-information service, copied to g_userInfo and written to the saved sign-in
 * file; at a restore that file is decoded and applied without asking the service. Both routes end
 * by setting the flag and g_userInfo and then emitting showMainFormSig, so listeners find the user
 * in place. Encoding and decoding must use the same kStateKey, or saved sign-ins become
 * unreadable.
 */
#include "logininterfacewidgetfunction.h"

#include "configfile.h"
#include "credentialtext.h"
#include "jsonread.h"
#include "savedsignin.h"
#include "userinfo.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

namespace {
// Which section of the portal's address file applies: 0 formal, 1 preformal, 2 test.
constexpr int kEnvironment = 1;

// Callers append a path that starts with "/", so the configured text is expected to end at the
// host or base path.
QString configuredHost(const char *section) {
    return QString::fromUtf8(GetJsonValue(ReadConfigFile(), section, "Url"));
}
} // namespace

LoginInterfaceWidgetFunction *LoginInterfaceWidgetFunction::instance() {
    static LoginInterfaceWidgetFunction bridge;
    return &bridge;
}

LoginInterfaceWidgetFunction::LoginInterfaceWidgetFunction() = default;

void LoginInterfaceWidgetFunction::GetUserCookieInfo(QString cookie) {
    qDebug().noquote() << "GetUserConfigInfo: " + redactSecret(cookie);
    // SetUserInfo fills signInRecord before it returns true, and the lines below depend on that.
    // On false the flag, g_userInfo and the saved file keep their former state.
    if (!SetUserInfo(cookie))
        return;
    isLogin = true;
    g_userInfo.setInfo(signInRecord.organid, signInRecord.userid, signInRecord.username, signInRecord.cookie);
    const QString text =
        encodeStateText(savedSignInText(cookie, signInRecord), QString::fromLatin1(kStateKey));
    // A failed write is logged and no more: the user is signed in for this run, but this sign-in
    // is not there to restore at the next start.
    if (!writeOwnerOnlyFile(QString::fromLatin1(kSavedSignInFile), text))
        qDebug().noquote() << Q_FUNC_INFO << "TestConfigFile open failed";
    emit showMainFormSig();
}

bool LoginInterfaceWidgetFunction::SetUserInfo(const QString &cookie) {
    // Checked before the cookie is put into a request header.
    if (!isAcceptableCookie(cookie)) {
        qDebug().noquote()
            << "failed UserINFO: refused a cookie that is empty, too long or not printable ASCII";
        return false;
    }
    signInRecord.cookie = cookie;
    const QJsonObject reply =
        httpApi.getJsonWithHeaders(configuredHost("UserInfoService") + QStringLiteral("/getUserInfo?"),
                                   {{QStringLiteral("cookie"), cookie}});
    // Strict comparison with the JSON value true: a missing field, the number 1 or the text "true"
    // all count as failure.
    if (reply.value(QStringLiteral("success")) != QJsonValue(true)) {
        qDebug() << "failed UserINFO unnormal!";
        return false;
    }
    if (!reply.contains(QStringLiteral("result"))) {
        qDebug() << "failed UserINFO not have result!";
        return false;
    }
    // toObject() turns a null or non-object value into an empty object, so the lookups below find
    // undefined values instead of failing. The same holds for a missing "organ".
    const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
    const auto text = [](const QJsonValue &value) { return readText(value.toVariant()); };
    signInRecord.userid = text(result.value(QStringLiteral("userId")));
    signInRecord.organid = text(result.value(QStringLiteral("organId")));
    signInRecord.username = text(result.value(QStringLiteral("username")));
    signInRecord.tenantid =
        text(result.value(QStringLiteral("organ")).toObject().value(QStringLiteral("tenantId")));
    qDebug().noquote() << "success userID" + text(result.value(QStringLiteral("deptId")));
    qDebug().noquote() << Q_FUNC_INFO << " userid " << signInRecord.userid << "organid "
                       << signInRecord.organid << "username " << signInRecord.username;
    return true;
}

void LoginInterfaceWidgetFunction::initLoginState() {
    const SavedSignInFile saved = readSavedSignInFile(QString::fromLatin1(kSavedSignInFile));
    // A missing file is the plain case of nobody having signed in, so it is not logged, unlike a
    // refused one.
    if (saved.status == SavedSignInFile::Missing) {
        isLogin = false;
        return;
    }
    if (saved.status == SavedSignInFile::Refused) {
        qDebug().noquote() << Q_FUNC_INFO << "TestConfigFile ignored:" << saved.reason;
        isLogin = false;
        return;
    }
    const QString stored = QString::fromUtf8(saved.bytes);
    if (stored.contains(QLatin1String("cookie:"))) { // plain text: not written by the program
        isLogin = false;
        return;
    }
    // Apply to a copy: a file without a usable cookie signs nobody in and changes nothing.
    LoginRecord record = signInRecord;
    const QString plain = decodeStateText(stored, QString::fromLatin1(kStateKey));
    if (!applySavedSignInLines(plain, record) || !isAcceptableCookie(record.cookie)) {
        qDebug().noquote() << Q_FUNC_INFO << "TestConfigFile holds no usable cookie";
        isLogin = false;
        return;
    }
    // Everything has been checked by now, so the copy replaces the record in one step.
    signInRecord = record;
    isLogin = true;
    g_userInfo.setInfo(signInRecord.organid, signInRecord.userid, signInRecord.username, signInRecord.cookie);
    // Also reached from setLoginState(false), so a caller that only meant to clear the flag can
    // set off this signal.
    emit showMainFormSig();
}

// The flag is lowered first and then left to the reread, so getIsLogin() may answer true right
// after a call with false.
void LoginInterfaceWidgetFunction::setLoginState(bool login) {
    isLogin = login;
    if (!login)
        initLoginState();
}

void LoginInterfaceWidgetFunction::ClearUserInfo() {
    QFile file(QString::fromLatin1(kSavedSignInFile));
    if (!file.exists())
        return;
    if (!file.remove())
        qDebug().noquote() << Q_FUNC_INFO << "TestConfigFile could not be removed:" << file.errorString();
    isLogin = false;
}

void LoginInterfaceWidgetFunction::CMessageLogOut() {}

void LoginInterfaceWidgetFunction::CallCMessageExitFenwold() {}

void LoginInterfaceWidgetFunction::loadUrlConfig() {
    const QJsonObject reply =
        httpApi.getJson(configuredHost("Portal") + QStringLiteral("/static/urlConfig.json"));
    static const char *const sections[] = {"formal", "preformal", "test"};
    // With kEnvironment 1 this picks "preformal"; the range test keeps a changed constant from
    // indexing past the three names.
    const char *section = kEnvironment >= 0 && kEnvironment <= 2 ? sections[kEnvironment] : "preformal";
    const QJsonValue location =
        reply.value(QLatin1String(section)).toObject().value(QStringLiteral("v4location"));
    // Without a usable reply urlConfig keeps its earlier text.
    if (!location.isObject())
        return;
    urlConfig = QString::fromUtf8(QJsonDocument(location.toObject()).toJson(QJsonDocument::Compact));
    const char *label = kEnvironment == 2   ? "test v4locationStr"
                        : kEnvironment == 0 ? "formal-v4locationStr"
                        : kEnvironment == 1 ? "Pre_v4locationStr"
                                            : "Pre-v4locationStr";
    qDebug().noquote() << label << urlConfig;
}
