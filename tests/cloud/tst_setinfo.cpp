/*
 * Exercises UserInfo::setInfo, which takes organisation, user, name and cookie and looks up the
 * tenant for that cookie over HTTP. The tests run against a testbed that can be told to fail on a
 * given path, and most read the result back from the shared g_userInfo. A failed lookup leaves the
 * tenant empty but still stores the other values, and events keep running while the call waits.
 * Testbed, g_userInfo and the transfer timeout outlive a single test, so init() puts them back
 * before each one. The last test follows the cookie into the log.
 */
#include "dbutils.h"
#include "dialogseam.h"
#include "httpapi.h"
#include "logcapture.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"

#include <QtTest>

#include <memory>

namespace {
const QString kCookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
const QString kTenantPath = QStringLiteral("/getAllInfo/getTenantid");
} // namespace

class TestSetInfo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void storesTheTenantOfTheSession();
    void emptyCookieAsksNothing();
    void failedLookupStoresAnEmptyTenant_data();
    void failedLookupStoresAnEmptyTenant();
    void recordKeepsItsValuesWhileWaiting();
    void acceptsItsOwnFields();
    void cookieNeverReachesTheLog();

  private:
    TestProgramDir programDir;
    std::unique_ptr<Testbed> testbed;
};

void TestSetInfo::initTestCase() {
    // A hanging reply lasts 5 s, well beyond the 400 ms timeout set by the tests that use it, so
    // there the client gives up first.
    testbed = std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("5")});
    QVERIFY2(testbed->isRunning(), qPrintable(testbed->error()));
    QVERIFY(testbed->writeConfig(programDir.path()));
}

void TestSetInfo::init() {
    QVERIFY(testbed->reset());
    // The timeout is static and two tests lower it to 400 ms; without this line the lower value
    // would carry over into the tests after them.
    HttpApi::setTransferTimeout(10000);
    g_userInfo.clear();
}

void TestSetInfo::storesTheTenantOfTheSession() {
    // Set before setInfo, which takes no roles, to show that the call leaves them alone.
    g_userInfo.setRoleList({QStringLiteral("designer")});
    g_userInfo.setInfo(QStringLiteral("org-demo"), QStringLiteral("u-1001"), QStringLiteral("演示"), kCookie);
    QCOMPARE(g_userInfo.getOrgId(), QStringLiteral("org-demo"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u-1001"));
    QCOMPARE(g_userInfo.getUserName(), QStringLiteral("演示"));
    QCOMPARE(g_userInfo.getCookie(), kCookie);
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));
    QCOMPARE(g_userInfo.getRoleList(), QStringList{QStringLiteral("designer")});

    const QJsonArray log = testbed->requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().toObject().value(QStringLiteral("path")).toString(), kTenantPath);
    QCOMPARE(requestBody(log.first().toObject()), QByteArray("{}"));
}

void TestSetInfo::emptyCookieAsksNothing() {
    // Fills the record first, so an empty tenant afterwards means the old one was overwritten. The
    // reset then drops this lookup from the request list, and the count of 0 below speaks for the
    // second call alone.
    g_userInfo.setInfo(QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("n"), kCookie);
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));
    QVERIFY(testbed->reset());
    g_userInfo.setInfo(QStringLiteral("o2"), QStringLiteral("u2"), QStringLiteral("n2"), QString());
    QCOMPARE(g_userInfo.getTenantId(), QString());
    QCOMPARE(g_userInfo.getOrgId(), QStringLiteral("o2"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u2"));
    QCOMPARE(g_userInfo.getUserName(), QStringLiteral("n2"));
    QVERIFY(g_userInfo.getCookie().isEmpty());
    QCOMPARE(testbed->requests().size(), 0);
}

void TestSetInfo::failedLookupStoresAnEmptyTenant_data() {
    QTest::addColumn<QString>("mode");
    // Number of message boxes expected: of these five failures, the expired session is the one the
    // user is told about.
    QTest::addColumn<int>("boxes");
    QTest::newRow("unreachable") << QStringLiteral("close") << 0;
    QTest::newRow("not JSON") << QStringLiteral("non_json") << 0;
    QTest::newRow("unsuccessful") << QStringLiteral("success_false") << 0;
    QTest::newRow("hangs") << QStringLiteral("hang") << 0;
    QTest::newRow("expired") << QStringLiteral("expired") << 1;
}

void TestSetInfo::failedLookupStoresAnEmptyTenant() {
    QFETCH(QString, mode);
    QFETCH(int, boxes);
    HttpApi::setTransferTimeout(400);
    g_userInfo.setInfo(QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("n"), kCookie);
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));
    QVERIFY(testbed->fault(kTenantPath, mode, 0)); // every attempt, retries included
    DialogSeam::MessageRecorder recorder;
    g_userInfo.setInfo(QStringLiteral("o2"), QStringLiteral("u2"), QStringLiteral("n2"), kCookie);
    QCOMPARE(g_userInfo.getTenantId(), QString());
    QCOMPARE(g_userInfo.getOrgId(), QStringLiteral("o2"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u2"));
    QCOMPARE(g_userInfo.getUserName(), QStringLiteral("n2"));
    QCOMPARE(g_userInfo.getCookie(), kCookie);
    QCOMPARE(recorder.messages.size(), boxes);
}

void TestSetInfo::recordKeepsItsValuesWhileWaiting() {
    HttpApi::setTransferTimeout(400);
    g_userInfo.setInfo(QStringLiteral("old-org"), QStringLiteral("old-user"), QStringLiteral("old"), kCookie);
    QVERIFY(testbed->fault(kTenantPath, QStringLiteral("hang")));
    QString seenDuringWait;
    // The timer is due at 100 ms, inside the 400 ms wait of the call below, and fires there
    // because setInfo lets events run. It must still read old-user and tenant-demo, so the fields
    // may be written after the lookup ends and not before. Without event processing seenDuringWait
    // would be empty at the comparison.
    QTimer::singleShot(
        100, [&seenDuringWait] { seenDuringWait = g_userInfo.getUserId() + '/' + g_userInfo.getTenantId(); });
    g_userInfo.setInfo(QStringLiteral("new-org"), QStringLiteral("new-user"), QStringLiteral("new"), kCookie);
    QCOMPARE(seenDuringWait, QStringLiteral("old-user/tenant-demo"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("new-user"));
}

void TestSetInfo::acceptsItsOwnFields() {
    DialogSeam::MessageRecorder recorder; // the swapped cookie is no session: the expiry box comes
    UserInfo user;
    user.setInfo(QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("n"), kCookie);
    // The launcher's order differs from the record's: the same strings passed back in other slots.
    user.setInfo(user.userId, user.orgId, user.cookie, user.userName);
    // Before the swap the fields were o, u, n and kCookie. Written one by one from references to
    // themselves, orgId would become u first and userId would then read that u back instead of o.
    QCOMPARE(user.getOrgId(), QStringLiteral("u"));
    QCOMPARE(user.getUserId(), QStringLiteral("o"));
    QCOMPARE(user.getUserName(), kCookie);
    QCOMPARE(user.getCookie(), QStringLiteral("n"));
}

void TestSetInfo::cookieNeverReachesTheLog() {
    DialogSeam::MessageRecorder recorder;
    LogCapture log;
    g_userInfo.setInfo(QStringLiteral("org-demo"), QStringLiteral("u-1001"), QStringLiteral("demo"), kCookie);
    QMap<int, FileParam> files;
    DBUtils::getInstance()->listFiles(-1, kCookie, QString(), QString(), files);
    QVERIFY(testbed->fault(QStringLiteral("/FileService/List"), QStringLiteral("expired")));
    DBUtils::getInstance()->listFiles(-1, kCookie, QString(), QString(), files);
    HttpApi http;
    http.getJsonWithHeaders(testbed->baseUrl() + QStringLiteral("/getUserInfo?"),
                            {{QStringLiteral("cookie"), kCookie}});
    // CR LF ends an HTTP header line, so sent as it stands this cookie would add a second header,
    // X. Its text must stay out of the log as well.
    const QString unsafe = QStringLiteral("SESSION=secret-value-123\r\nX: 1");
    QString tenant;
    DBUtils::getInstance()->getTenantId(unsafe, tenant);

    const QString all = log.lines().join('\n');
    QVERIFY(all.contains(QStringLiteral("SESS"))); // the redacted form shows the lines were captured
    QVERIFY(all.contains(QStringLiteral("\"tenantId\":\"tenant-demo\"")));
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(kCookie), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("secret-value")), qPrintable(line));
    }
}

QTEST_MAIN(TestSetInfo)
#include "tst_setinfo.moc"
