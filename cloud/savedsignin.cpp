#include "savedsignin.h"

#include "headerguard.h"

#include <QDebug>
#include <QSaveFile>
#include <QTextStream>

const char *const kSavedSignInFile = "./testConfig.js";

namespace {
constexpr int kMaxCookieLength = 4096;

struct Tag {
    QLatin1String text;
    QString LoginRecord::*field;
};
const Tag kTags[] = {
    {QLatin1String("cookie:"), &LoginRecord::cookie},
    {QLatin1String("userid:"), &LoginRecord::userid},
    {QLatin1String("organid:"), &LoginRecord::organid},
    {QLatin1String("username:"), &LoginRecord::username},
    {QLatin1String("tenantid:"), &LoginRecord::tenantid},
};
} // namespace

QString savedSignInText(const QString &cookie, const LoginRecord &record) {
    return QStringLiteral("cookie:") + cookie + QLatin1Char('\n') + QStringLiteral("userid:") +
           record.userid + QLatin1Char('\n') + QStringLiteral("organid:") + record.organid +
           QLatin1Char('\n') + QStringLiteral("username:") + record.username + QLatin1Char('\n') +
           QStringLiteral("tenantid:") + record.tenantid + QLatin1Char('\n');
}

bool applySavedSignInLines(const QString &plain, LoginRecord &record) {
    bool hadCookie = false;
    const QStringList lines = plain.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (QString line : lines) {
        for (const Tag &tag : kTags) {
            if (!line.contains(tag.text))
                continue;
            line.remove(tag.text);
            record.*tag.field = line;
            const bool isCookie = tag.field == &LoginRecord::cookie;
            hadCookie = hadCookie || isCookie;
            qDebug().noquote() << Q_FUNC_INFO << (isCookie ? redactSecret(line) : line);
            break;
        }
    }
    return hadCookie;
}

bool isAcceptableCookie(const QString &cookie) {
    return !cookie.isEmpty() && cookie.size() <= kMaxCookieLength && isSendableHeaderValue(cookie);
}

bool writeOwnerOnlyFile(const QString &path, const QString &text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The temporary file gets the permissions before it holds anything, and keeps them on rename.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    QTextStream out(&file);
    out << text;
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}
