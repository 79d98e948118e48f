/*
 * Checks how a role reply is split, how the callback stores it in the global user record, and how
 * long the request waits for an answer. One testbed serves all cases and is reset before each,
 * together with the global record. The request cases script the companion first, run the request
 * on a client of their own, then compare the stored roles and what the companion says it received.
 */
#include "companion.h"
#include "rolerequest.h"
#include "testbed.h"
#include "userinfo.h"

#include <QtTest>

#include <memory>

// The start-up role request against the testbed's companion client. Each case uses a fresh
// client, as the program's one static client is set up once per run.
class TestRoleRequest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void rolesFromReply_data();
    void rolesFromReply();
    void callbackTakesExactlyTheGivenBytes();
    void answeredRequestFillsRoles_data();
    void answeredRequestFillsRoles();
    void lateReplyIsStoredButDoesNotShortenTheWait();
    void silentCompanionCostsAtMostThreeWaits();
    void noCompanionMeansNoWait();
    void failedSetUpSendsNothing();

  private:
    ParleySocketDir m_socketDir;
    // Destroyed before m_socketDir, as members go in reverse order of declaration.
    std::unique_ptr<Testbed> m_testbed;
};

void TestRoleRequest::initTestCase() {
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
}

void TestRoleRequest::init() {
    QVERIFY(m_testbed->reset());
    // The record is global, so roles stored by one case would otherwise be seen by the next.
    g_userInfo.clear();
}

void TestRoleRequest::rolesFromReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("two names") << "a,b" << QStringList{"a", "b"};
    // The at-sign itself stays on the first role, and the empty item between the two commas is
    // kept.
    QTest::newRow("text before the at-sign is dropped") << "x@r1,,r2" << QStringList{"@r1", "", "r2"};
    QTest::newRow("only the first at-sign counts") << "u@a@b,c" << QStringList{"@a@b", "c"};
    QTest::newRow("empty reply is one empty role") << "" << QStringList{""};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    QTest::newRow("at-sign last") << "user@" << QStringList{"@"};
}

void TestRoleRequest::rolesFromReply() {
    QFETCH(QString, reply);
    QFETCH(QStringList, roles);
    // The :: is needed: inside the class the plain name means this test slot.
    QCOMPARE(::rolesFromReply(reply), roles);
}

void TestRoleRequest::callbackTakesExactlyTheGivenBytes() {
    char data[] = "a\0b,c@d";
    // Five bytes are a, NUL, b, comma and c. The NUL must not end the reply, and "@d" lies beyond
    // the length; had it been read, the text before the at-sign would have been dropped.
    QCOMPARE(onRoleInfoReceived(nullptr, data, 5), 1);
    QCOMPARE(g_userInfo.getRoleList(), QStringList({QString::fromUtf8("a\0b", 3), QStringLiteral("c")}));
    char utf8[] = "设计师,审核";
    // sizeof counts the terminating NUL, which is not part of the reply.
    onRoleInfoReceived(nullptr, utf8, int(sizeof utf8 - 1));
    QCOMPARE(g_userInfo.getRoleList(), QStringList({QStringLiteral("设计师"), QStringLiteral("审核")}));
    // A reply of no bytes still replaces the two roles, leaving one empty role.
    onRoleInfoReceived(nullptr, utf8, 0);
    QCOMPARE(g_userInfo.getRoleList(), QStringList{QString()});
}

void TestRoleRequest::answeredRequestFillsRoles_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<double>("delay");
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("two names") << "a,b" << 0.0 << QStringList{"a", "b"};
    QTest::newRow("at-sign and empty item") << "x@r1,,r2" << 0.0 << QStringList{"@r1", "", "r2"};
    // The list then holds one empty role, which differs from the empty list that stands for no
    // reply yet.
    QTest::newRow("empty answer ends the wait") << "" << 0.0 << QStringList{""};
    // The delay is in seconds: 50 ms falls within the first 100 ms sleep.
    QTest::newRow("answer during the first sleep")
        << "late,but,seen" << 0.05 << QStringList{"late", "but", "seen"};
}

void TestRoleRequest::answeredRequestFillsRoles() {
    QFETCH(QString, reply);
    QFETCH(double, delay);
    QFETCH(QStringList, roles);
    QVERIFY(configureCompanion(*m_testbed, {{"reply", reply}, {"delay", delay}}));
    MultiParleyWrapClient client;
    requestRoleInfoOn(client);
    // The wait ended by seeing the reply: it is there when the request returns.
    QCOMPARE(g_userInfo.getRoleList(), roles);
    // Exactly one request must have reached the companion, which reports the payload in base64.
    const QJsonArray received = companionState(*m_testbed).value("received").toArray();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0]["channel"].toString(), QStringLiteral("zivozuravav"));
    QCOMPARE(QByteArray::fromBase64(received[0]["data"].toString().toLatin1()), QByteArray("402"));
}

void TestRoleRequest::lateReplyIsStoredButDoesNotShortenTheWait() {
    // 0.6 s is longer than the three 100 ms sleeps together, so the request gives up before the
    // reply comes.
    QVERIFY(configureCompanion(*m_testbed, {{"reply", "slow@r"}, {"delay", 0.6}}));
    MultiParleyWrapClient client;
    requestRoleInfoOn(client);
    QVERIFY(g_userInfo.getRoleList().isEmpty());
    // Checks repeatedly until the reply is in. The client is still in scope, so its callback can
    // store the roles after the request has returned.
    QTRY_COMPARE(g_userInfo.getRoleList(), QStringList{"@r"});
    // Every later message replaces the list again.
    QCOMPARE(sendFromCompanion(*m_testbed, "zivozuravav", "again,x"), 1);
    QTRY_COMPARE(g_userInfo.getRoleList(), QStringList({"again", "x"}));
}

void TestRoleRequest::silentCompanionCostsAtMostThreeWaits() {
    QVERIFY(configureCompanion(*m_testbed, {{"silent", true}}));
    MultiParleyWrapClient client;
    QElapsedTimer clock;
    clock.start();
    requestRoleInfoOn(client);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(g_userInfo.getRoleList().isEmpty());
    QVERIFY2(elapsed >= 300, qPrintable(QString::number(elapsed))); // three 100 ms sleeps
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed))); // and no hang beyond them
    // The request did go out; only the answer was missing.
    QCOMPARE(companionState(*m_testbed).value("received").toArray().size(), 1);
}

void TestRoleRequest::noCompanionMeansNoWait() {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("TARNWICK_PARLEY_SOCKET");
    // Set before the client is made. The directory is new, so nothing listens at this path.
    qputenv("TARNWICK_PARLEY_SOCKET", QFile::encodeName(dir.filePath("nobody.sock")));
    MultiParleyWrapClient client;
    QElapsedTimer clock;
    clock.start();
    requestRoleInfoOn(client);
    const qint64 elapsed = clock.elapsed();
    // Put back before the checks: a failing QVERIFY returns at once and would leave later cases
    // with the dead path.
    qputenv("TARNWICK_PARLEY_SOCKET", saved);
    QVERIFY(g_userInfo.getRoleList().isEmpty());
    QVERIFY(!client.IsServerOnline());
    QVERIFY2(elapsed < 300, qPrintable(QString::number(elapsed))); // registration failed: no waiting
}

void TestRoleRequest::failedSetUpSendsNothing() {
    MultiParleyWrapClient client;
    // This first set-up succeeds and uses up the client, so the one inside requestRoleInfoOn
    // fails.
    QVERIFY(client.Init("taken", 16, [](char *, char *, int) { return 1; }));
    requestRoleInfoOn(client); // its own set-up is refused: nothing is sent, nothing waited for
    QVERIFY(g_userInfo.getRoleList().isEmpty());
    QCOMPARE(companionState(*m_testbed).value("received").toArray().size(), 0);
    // Init alone does not register with the companion, so it knows of no client either.
    QCOMPARE(companionState(*m_testbed).value("clients").toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestRoleRequest)
#include "tst_rolerequest.moc"
