/*
 * Checks that a FileParam starts with fixed defaults, copies without sharing state, and crosses
 * threads intact as a signal argument. filledRecord() supplies a record with nondefault values and
 * compareRecords() judges two records field by field. The thread test joins them through Sender,
 * which emits in a worker thread, and Receiver, which stores what arrives in the main thread.
 */
#include "fileparam.h"

#include <QtTest>

namespace {
// Every number differs from its default (id is not -1, the others are not 0) and the texts are not
// empty, so a field that a copy drops shows up in compareRecords(). Non-ASCII names are included
// to catch a lossy text conversion.
FileParam filledRecord() {
    FileParam p;
    p.id = 17;
    p.fileName = QStringLiteral("平面图");
    p.fileType = QStringLiteral("dwg");
    p.fileFolder = QStringLiteral("/home/u/drawings");
    p.filePath = QStringLiteral("TarnwickCadUserSave/o/u/x.dwg");
    p.tagId = 3;
    p.fileSource = 2;
    p.reserved = 9;
    p.approverId = QStringLiteral("a1");
    p.approver = QStringLiteral("审批人");
    p.schemeId = QStringLiteral("s1");
    p.schemeName = QStringLiteral("方案");
    p.userInfo.orgId = QStringLiteral("org");
    p.userInfo.userId = QStringLiteral("uid");
    p.userInfo.userName = QStringLiteral("张三");
    p.userInfo.setRoleList({QStringLiteral("designer")});
    p.userInfo.cookie = QStringLiteral("SESSION=1");
    p.userInfo.tenantId = QStringLiteral("t9");
    p.organId = QStringLiteral("org");
    p.tenantId = QStringLiteral("t9");
    p.status = 1;
    p.createTime = QStringLiteral("2026-01-02 03:04:05");
    p.modifyTime = QStringLiteral("2026-02-03 04:05:06");
    p.localFilePath = QStringLiteral("/home/u/drawings/a.b.dwg");
    return p;
}

// A new field of FileParam has to be added here and in filledRecord(), or its loss goes unnoticed.
// QCOMPARE returns only from this helper on a mismatch: the test is marked failed, but the caller
// carries on.
void compareRecords(const FileParam &a, const FileParam &b) {
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.fileName, b.fileName);
    QCOMPARE(a.fileType, b.fileType);
    QCOMPARE(a.fileFolder, b.fileFolder);
    QCOMPARE(a.filePath, b.filePath);
    QCOMPARE(a.tagId, b.tagId);
    QCOMPARE(a.fileSource, b.fileSource);
    QCOMPARE(a.reserved, b.reserved);
    QCOMPARE(a.approverId, b.approverId);
    QCOMPARE(a.approver, b.approver);
    QCOMPARE(a.schemeId, b.schemeId);
    QCOMPARE(a.schemeName, b.schemeName);
    QCOMPARE(a.userInfo.getOrgId(), b.userInfo.getOrgId());
    QCOMPARE(a.userInfo.getUserId(), b.userInfo.getUserId());
    QCOMPARE(a.userInfo.getUserName(), b.userInfo.getUserName());
    QCOMPARE(a.userInfo.getRoleList(), b.userInfo.getRoleList());
    QCOMPARE(a.userInfo.getCookie(), b.userInfo.getCookie());
    QCOMPARE(a.userInfo.getTenantId(), b.userInfo.getTenantId());
    QCOMPARE(a.organId, b.organId);
    QCOMPARE(a.tenantId, b.tenantId);
    QCOMPARE(a.status, b.status);
    QCOMPARE(a.createTime, b.createTime);
    QCOMPARE(a.modifyTime, b.modifyTime);
    QCOMPARE(a.localFilePath, b.localFilePath);
}

class Sender : public QObject {
    Q_OBJECT
signals:
    void record(FileParam param);
};

class Receiver : public QObject {
    Q_OBJECT
public slots:
    // The thread is noted because it tells how the signal was delivered: a direct call would run
    // in the emitting thread. count rises last, once the other two members are set, since the test
    // waits on it.
    void take(FileParam param) {
        received = param;
        thread = QThread::currentThread();
        ++count;
    }

public:
    FileParam received;
    QThread *thread = nullptr;
    int count = 0;
};
} // namespace

class TestFileParam : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void copyIsIndependent();
    void travelsThroughQueuedConnection();
};

void TestFileParam::defaults() {
    const FileParam p;
    QCOMPARE(p.id, -1);
    QCOMPARE(p.tagId, 0);
    QCOMPARE(p.fileSource, 0);
    QCOMPARE(p.reserved, 0);
    QCOMPARE(p.status, 0);
    // The record declared without an initialiser and the one made with empty braces must agree, so
    // the defaults cannot depend on how a record is created.
    compareRecords(p, FileParam{});
    QVERIFY(p.fileName.isEmpty() && p.fileFolder.isEmpty() && p.userInfo.getCookie().isEmpty());
    QVERIFY(p.localFilePath.isEmpty());
}

// Changes go to the copy and the source is inspected: fileSource stays 2 though the copy got 1,
// and clearing the copy's nested userInfo leaves the source's name and roles in place.
void TestFileParam::copyIsIndependent() {
    const FileParam source = filledRecord();
    FileParam copy = source;
    compareRecords(copy, source);
    copy.fileSource = 1;
    copy.userInfo.clear();
    QCOMPARE(source.fileSource, 2);
    QCOMPARE(source.userInfo.getUserName(), QStringLiteral("张三"));
    QCOMPARE(source.userInfo.getRoleList(), QStringList{QStringLiteral("designer")});
}

void TestFileParam::travelsThroughQueuedConnection() {
    // A queued connection stores its arguments in an event and can only do so for types known to
    // the meta-type system under the name in the signal.
    QVERIFY(QMetaType::type("FileParam") != QMetaType::UnknownType);
    Receiver receiver;
    QThread worker;
    Sender sender;
    // The sender's thread decides where the functor given to invokeMethod runs. It is queued for
    // the worker's event loop, so the signal really is emitted there.
    sender.moveToThread(&worker);
    QObject::connect(&sender, &Sender::record, &receiver, &Receiver::take, Qt::QueuedConnection);
    worker.start();
    const FileParam original = filledRecord();
    QMetaObject::invokeMethod(&sender, [&] { emit sender.record(original); });
    // Waits while processing events, which the main thread must do for the queued call to reach
    // take(). A blocking wait would never see count change.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.count, 1, 5000);
    // quit() ends the worker's event loop and wait() lasts until the thread has finished; a
    // QThread must not be destroyed while it is running.
    worker.quit();
    worker.wait();
    QCOMPARE(receiver.thread, QThread::currentThread());
    compareRecords(receiver.received, original);
}

// An event loop is needed but no GUI, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestFileParam)
#include "tst_fileparam.moc"
