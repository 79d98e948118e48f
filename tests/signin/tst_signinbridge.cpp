#include "configfile.h"
#include "dialogseam.h"
#include "logcapture.h"
#include "logininterfacewidgetfunction.h"
#include "signinsupport.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The sign-in bridge against the testbed's user-information and tenant services, without the
// web page: what the page's calls and the saved sign-in do to the user record, the sign-in
// flag and the file. The working folder is a temporary one, where testConfig.js lives.
namespace {

QStringList userFields() {
    return {g_userInfo.getOrgId(), g_userInfo.getUserId(), g_userInfo.getUserName(), g_userInfo.getCookie(),
            g_userInfo.getTenantId()};
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray scrambled(const QString &plain, const QString &key = QString::fromLatin1(kStateKey)) {
    return encodeStateText(plain, key).toUtf8();
}

int requestsTo(const Testbed &testbed, const QString &path) {
    int count = 0;
    for (const QJsonValue &request : testbed.requests())
        count += request[QStringLiteral("path")].toString() == path;
    return count;
}

} // namespace

class TestSignInBridge : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void pageCookieSignsInAndSaves();
    void freshStartRestoresTheSameUser();
    void freshStartReadsEachValueBackAsItself_data();
    void freshStartReadsEachValueBackAsItself();
    void failedUserInformationChangesNothing_data();
    void failedUserInformationChangesNothing();
    void refusedCookieSendsNothing_data();
    void refusedCookieSendsNothing();
    void savedSignInThatDoesNotCount_data();
    void savedSignInThatDoesNotCount();
    void loginStateFalseRereadsTheFile();
    void clearUserInfoForgetsOnlyASavedSignIn();
    void portalConfigurationIsRead();

  private:
    QString savedPath() const { return m_work.filePath(QStringLiteral("testConfig.js")); }
    QString signInAsDemo();

    TestProgramDir m_programDir;
    QTemporaryDir m_work;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<DialogSeam::MessageRecorder> m_boxes;
    LoginInterfaceWidgetFunction *m_bridge = nullptr;
};

void TestSignInBridge::initTestCase() {
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    QVERIFY(QDir::setCurrent(m_work.path()));
    m_boxes = std::make_unique<DialogSeam::MessageRecorder>();
    m_bridge = LoginInterfaceWidgetFunction::instance();
}

void TestSignInBridge::init() {
    QVERIFY(m_testbed->reset());
    QFile::remove(savedPath());
    QDir(m_work.path()).rmdir(QStringLiteral("testConfig.js"));
    QDir(m_work.filePath(QStringLiteral("elsewhere"))).removeRecursively();
    g_userInfo.clear();
    m_bridge->setLoginState(false);
    QVERIFY(!m_bridge->getIsLogin());
    m_boxes->messages.clear();
}

QString TestSignInBridge::signInAsDemo() {
    const QString cookie = testbedSignIn(*m_testbed, QStringLiteral("demo"), QStringLiteral("demo"));
    m_bridge->GetUserCookieInfo(cookie);
    return cookie;
}

void TestSignInBridge::pageCookieSignsInAndSaves() {
    const QString cookie = testbedSignIn(*m_testbed, QStringLiteral("李四"), QStringLiteral("lisi-2024"));
    QVERIFY(cookie.startsWith(QLatin1String("SESSION=")));
    g_userInfo.setRoleList({QStringLiteral("designer")});
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    LogCapture log;
    log.clear();

    m_bridge->GetUserCookieInfo(cookie);

    QCOMPARE(shown.count(), 1);
    QVERIFY(m_bridge->getIsLogin());
    QCOMPARE(userFields(), QStringList({"org-demo", "u-1002", "李四", cookie, "tenant-demo"}));
    QCOMPARE(g_userInfo.getRoleList(), QStringList{QStringLiteral("designer")});
    QCOMPARE(savedSignInPlainText(m_work.path()),
             "cookie:" + cookie + "\nuserid:u-1002\norganid:org-demo\nusername:李四\ntenantid:tenant-demo\n");
    QVERIFY(!fileBytes(savedPath()).contains("cookie:"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(savedPath()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);

    // The user-information request: a GET of "/getUserInfo?" carrying the cookie as a raw header.
    QJsonObject userInfoRequest;
    for (const QJsonValue &request : m_testbed->requests())
        if (request[QStringLiteral("path")].toString() == QLatin1String("/getUserInfo"))
            userInfoRequest = request.toObject();
    QCOMPARE(userInfoRequest[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    QCOMPARE(userInfoRequest[QStringLiteral("query")].toString(), QString());
    QCOMPARE(userInfoRequest[QStringLiteral("headers")].toObject()[QStringLiteral("cookie")].toString(),
             cookie);
    QCOMPARE(requestsTo(*m_testbed, QStringLiteral("/getAllInfo/getTenantid")), 1);

    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(cookie.mid(8)), qPrintable("cookie in clear: " + line));
    QVERIFY(!log.linesStartingWith(QStringLiteral("GetUserConfigInfo: ")).isEmpty());
    QCOMPARE(m_boxes->messages.size(), 0);
}

void TestSignInBridge::freshStartRestoresTheSameUser() {
    const QString cookie = signInAsDemo();
    QVERIFY(m_bridge->getIsLogin());
    // The tenant is fetched afresh at start-up, not taken from the file.
    QVERIFY(putSession(*m_testbed, {{"cookie", cookie},
                                    {"userId", "u-1001"},
                                    {"organId", "org-demo"},
                                    {"username", "demo"},
                                    {"tenantId", "tenant-moved"},
                                    {"deptId", "d"}}));
    const QJsonObject start = freshStart(m_work.path());
    QVERIFY2(!start.contains(QStringLiteral("error")), qPrintable(start[QStringLiteral("error")].toString()));
    QCOMPARE(start["isLogin"].toBool(), true);
    QCOMPARE(start["orgId"].toString(), QStringLiteral("org-demo"));
    QCOMPARE(start["userId"].toString(), QStringLiteral("u-1001"));
    QCOMPARE(start["userName"].toString(), QStringLiteral("demo"));
    QCOMPARE(start["cookie"].toString(), cookie);
    QCOMPARE(start["tenantId"].toString(), QStringLiteral("tenant-moved"));
    QCOMPARE(start["shown"].toInt(), 1);
    QCOMPARE(start["boxes"].toInt(), 0);
}

// A Chinese user name survives the restart, and a user name that holds the cookie's tag stays a
// user name: it never replaces the cookie.
void TestSignInBridge::freshStartReadsEachValueBackAsItself_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("username"); // as the user information names the user
    QTest::newRow("Chinese user name") << "李四"
                                       << "lisi-2024"
                                       << "李四";
    QTest::newRow("user name holding the cookie tag") << "demo"
                                                      << "demo"
                                                      << "x cookie:SESSION=stolen";
}

void TestSignInBridge::freshStartReadsEachValueBackAsItself() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, username);
    const QString cookie = testbedSignIn(*m_testbed, user, password);
    QVERIFY(cookie.startsWith(QLatin1String("SESSION=")));
    QVERIFY(putSession(*m_testbed, {{"cookie", cookie},
                                    {"userId", "u-7"},
                                    {"organId", "org-demo"},
                                    {"username", username},
                                    {"tenantId", "tenant-demo"},
                                    {"deptId", "d"}}));
    m_bridge->GetUserCookieInfo(cookie);
    QVERIFY(m_bridge->getIsLogin());
    const QJsonObject start = freshStart(m_work.path());
    QVERIFY2(!start.contains(QStringLiteral("error")), qPrintable(start[QStringLiteral("error")].toString()));
    QCOMPARE(start["isLogin"].toBool(), true);
    QCOMPARE(start["cookie"].toString(), cookie);
    QCOMPARE(start["userName"].toString(), username);
    QCOMPARE(start["userId"].toString(), QStringLiteral("u-7"));
}

void TestSignInBridge::failedUserInformationChangesNothing_data() {
    QTest::addColumn<QString>("mode"); // a fault of /getUserInfo, or "unknown session"
    QTest::newRow("unknown session") << "unknown session";
    QTest::newRow("success false") << "success_false";
    QTest::newRow("not JSON") << "non_json";
    QTest::newRow("HTTP 500") << "http500";
    QTest::newRow("connection closed") << "close";
    QTest::newRow("no result") << "no result";
}

void TestSignInBridge::failedUserInformationChangesNothing() {
    QFETCH(QString, mode);
    signInAsDemo();
    const QStringList before = userFields();
    const QByteArray savedBefore = fileBytes(savedPath());
    QVERIFY(m_bridge->getIsLogin());

    QString cookie = testbedSignIn(*m_testbed, QStringLiteral("李四"), QStringLiteral("lisi-2024"));
    if (mode == QLatin1String("unknown session"))
        cookie = QStringLiteral("SESSION=nobody-has-this");
    else if (mode == QLatin1String("no result"))
        QVERIFY(m_testbed->cannedReply(QStringLiteral("/getUserInfo"), R"({"success":true,"code":200})"));
    else // more than once: the network layer retries a GET whose connection was closed
        QVERIFY(m_testbed->fault(QStringLiteral("/getUserInfo"), mode, 5));
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    m_bridge->GetUserCookieInfo(cookie);

    QCOMPARE(shown.count(), 0);
    QVERIFY(m_bridge->getIsLogin());
    QCOMPARE(userFields(), before);
    QCOMPARE(fileBytes(savedPath()), savedBefore);
    QCOMPARE(requestsTo(*m_testbed, QStringLiteral("/getAllInfo/getTenantid")),
             1); // only the first sign-in's
}

void TestSignInBridge::refusedCookieSendsNothing_data() {
    QTest::addColumn<QString>("cookie");
    QTest::newRow("empty") << QString();
    QTest::newRow("CR LF") << "SESSION=1\r\nX-Injected: yes";
    QTest::newRow("NUL") << QString::fromLatin1("SESSION=1\0x", 11);
    QTest::newRow("non-ASCII") << "SESSION=会话";
    QTest::newRow("too long") << "SESSION=" + QString(5000, QLatin1Char('a'));
}

void TestSignInBridge::refusedCookieSendsNothing() {
    QFETCH(QString, cookie);
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    m_bridge->GetUserCookieInfo(cookie);
    QCOMPARE(shown.count(), 0);
    QVERIFY(!m_bridge->getIsLogin());
    QCOMPARE(userFields(), QStringList({"", "", "", "", ""}));
    QVERIFY(!QFile::exists(savedPath()));
    QCOMPARE(requestsTo(*m_testbed, QStringLiteral("/getUserInfo")), 0);
}

void TestSignInBridge::savedSignInThatDoesNotCount_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("planted"); // how the file came to be there, "" for the user's own
    const QString rest = QStringLiteral("userid:u-1001\norganid:org-demo\nusername:demo\ntenantid:t\n");
    const QByteArray good = scrambled("cookie:SESSION=tarnwick-demo-session-0001\n" + rest);
    QTest::newRow("plain text") << QByteArray("cookie:SESSION=tarnwick-demo-session-0001\n") + rest.toUtf8()
                                << "";
    QTest::newRow("no cookie line") << scrambled(rest) << "";
    QTest::newRow("empty cookie") << scrambled("cookie:\n" + rest) << "";
    QTest::newRow("cookie with a carriage return") << scrambled("cookie:SESSION=1\r\n" + rest) << "";
    QTest::newRow("scrambled with another key")
        << scrambled("cookie:SESSION=1\n" + rest, QStringLiteral("9")) << "";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("unreadable") << QByteArray("<folder>") << "";
    // A sign-in that would hold if the user had written it, planted in a shared working folder.
    QTest::newRow("others may write it") << good << "others may write";
    QTest::newRow("its group may write it") << good << "group may write";
    QTest::newRow("another user's file") << good << "another user's";
    QTest::newRow("a link to a sign-in elsewhere") << good << "a link";
}

void TestSignInBridge::savedSignInThatDoesNotCount() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, planted);
    const QByteArray path = QFile::encodeName(savedPath());
    if (bytes == "<folder>") {
        QVERIFY(QDir(m_work.path()).mkdir(QStringLiteral("testConfig.js")));
    } else if (planted == QLatin1String("a link")) {
        QVERIFY(QDir(m_work.path()).mkdir(QStringLiteral("elsewhere")));
        QVERIFY(writeSavedSignIn(m_work.filePath(QStringLiteral("elsewhere")), bytes));
        QVERIFY(QFile::link(m_work.filePath(QStringLiteral("elsewhere/testConfig.js")), savedPath()));
    } else {
        QVERIFY(writeSavedSignIn(m_work.path(), bytes));
    }
    if (planted == QLatin1String("others may write"))
        QCOMPARE(::chmod(path.constData(), 0602), 0);
    if (planted == QLatin1String("group may write"))
        QCOMPARE(::chmod(path.constData(), 0620), 0);
    if (planted == QLatin1String("another user's")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    }
    LogCapture log;
    log.clear();
    // A user from the command line is signed in; the refused file must not change that record.
    g_userInfo.orgId = QStringLiteral("cli-org");
    g_userInfo.cookie = QStringLiteral("cli-cookie");
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);

    m_bridge->setLoginState(false);

    QVERIFY(!m_bridge->getIsLogin());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(g_userInfo.getOrgId(), QStringLiteral("cli-org"));
    QCOMPARE(g_userInfo.getCookie(), QStringLiteral("cli-cookie"));
    QCOMPARE(requestsTo(*m_testbed, QStringLiteral("/getAllInfo/getTenantid")), 0);
    QVERIFY(QFileInfo::exists(savedPath())); // refused, not removed
    if (!planted.isEmpty())
        QCOMPARE(log.lines().filter(QStringLiteral("TestConfigFile ignored:")).size(), 1);
    const QJsonObject start = freshStart(m_work.path());
    QCOMPARE(start["isLogin"].toBool(), false);
    QCOMPARE(start["cookie"].toString(), QString());
}

void TestSignInBridge::loginStateFalseRereadsTheFile() {
    QVERIFY(writeSavedSignIn(m_work.path(),
                             scrambled("cookie:SESSION=tarnwick-demo-session-0001\nusername:from-file\n")));
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    m_bridge->setLoginState(false);
    QVERIFY(m_bridge->getIsLogin());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(g_userInfo.getUserName(), QStringLiteral("from-file"));
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));

    QFile::remove(savedPath());
    m_bridge->setLoginState(true); // a command-line user: nothing is read
    QVERIFY(m_bridge->getIsLogin());
    QCOMPARE(shown.count(), 1);
}

void TestSignInBridge::clearUserInfoForgetsOnlyASavedSignIn() {
    signInAsDemo();
    QVERIFY(QFile::exists(savedPath()));
    const QStringList user = userFields();
    m_bridge->ClearUserInfo();
    QVERIFY(!QFile::exists(savedPath()));
    QVERIFY(!m_bridge->getIsLogin());
    QCOMPARE(userFields(), user); // the record is left to the sign-in window

    m_bridge->setLoginState(true); // a command-line user has no file: the sign-out keeps them
    m_bridge->ClearUserInfo();
    QVERIFY(m_bridge->getIsLogin());
}

void TestSignInBridge::portalConfigurationIsRead() {
    LogCapture log;
    log.clear();
    m_bridge->loadUrlConfig();
    const QStringList lines = log.linesStartingWith(QStringLiteral("Pre_v4locationStr"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("\"userInfo\":\"") + m_testbed->baseUrl()));
}

QTEST_MAIN(TestSignInBridge)
#include "tst_signinbridge.moc"
