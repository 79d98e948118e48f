/*
 * Checks the user record: what an empty one yields, that clearing it reaches the roles too, that a
 * copy is independent of its source, and that the role list stays whole while one thread replaces
 * it and another reads and copies it.
 */
#include "userinfo.h"

#include <QtConcurrent>
#include <QtTest>

class TestUserInfo : public QObject {
    Q_OBJECT
private slots:
    void emptyRecord();
    void clearEmptiesRolesToo();
    void copyTakenBeforeClearKeepsUser();
    void rolesWrittenFromAnotherThread();
};

void TestUserInfo::emptyRecord() {
    const UserInfo empty;
    // Organisation and user name are each followed by a slash, so two empty names leave just the
    // slashes.
    QCOMPARE(empty.userPath(), QStringLiteral("//"));
    QVERIFY(empty.hasRights());
    QVERIFY(empty.getRoleList().isEmpty());
    // Holds because this slot runs first, before another one fills the global record.
    QVERIFY(g_userInfo.getUserId().isEmpty());
}

void TestUserInfo::clearEmptiesRolesToo() {
    UserInfo u;
    u.orgId = QStringLiteral("org");
    u.userName = QStringLiteral("李四");
    u.cookie = QStringLiteral("c");
    u.setRoleList({QStringLiteral("r")});
    QCOMPARE(u.userPath(), QStringLiteral("org/李四/"));
    u.clear();
    QVERIFY(u.getRoleList().isEmpty());
    QVERIFY(u.getCookie().isEmpty());
    QCOMPARE(u.userPath(), QStringLiteral("//"));
}

void TestUserInfo::copyTakenBeforeClearKeepsUser() {
    g_userInfo.orgId = QStringLiteral("o");
    g_userInfo.userId = QStringLiteral("u");
    g_userInfo.setRoleList({QStringLiteral("admin")});
    const UserInfo copy = g_userInfo;
    // Must come after the copy; it also leaves the global record empty again.
    g_userInfo.clear();
    QCOMPARE(copy.getUserId(), QStringLiteral("u"));
    QCOMPARE(copy.getRoleList(), QStringList{QStringLiteral("admin")});
    QVERIFY(g_userInfo.getUserId().isEmpty());
}

void TestUserInfo::rolesWrittenFromAnotherThread() {
    // The role reply arrives on the messaging layer's thread while the GUI thread polls and copies.
    UserInfo shared;
    QFuture<void> writer = QtConcurrent::run([&shared] {
        for (int i = 0; i < 20000; ++i)
            shared.setRoleList({QStringLiteral("role%1").arg(i), QStringLiteral("x")});
    });
    while (!writer.isFinished()) {
        // The copy and the list are taken at different moments and may show different writes, so
        // each is checked by itself.
        const UserInfo copy = shared;
        const QStringList roles = shared.getRoleList();
        // Empty is right only until the first write; after that a list of any size but two would
        // be a half-made one.
        if (!roles.isEmpty())
            QCOMPARE(roles.size(), 2);
        QVERIFY(copy.getRoleList().isEmpty() || copy.getRoleList().size() == 2);
    }
    writer.waitForFinished();
    QCOMPARE(shared.getRoleList().last(), QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
