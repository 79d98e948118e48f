#include "instancehandover.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtEndian>
#include <QtTest>

// The hand-over of a path to the running instance over its local socket: length-framed bytes,
// the acknowledgement on receipt, before the handler runs, and the time-outs of both sides.
class TestInstanceHandOver : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void deliversExactlyTheBytes_data();
    void deliversExactlyTheBytes();
    void bytesAfterTheAnnouncedLengthAreNotPartOfIt();
    void acknowledgedBeforeTheHandlerRuns();
    void withoutListener();
    void listenerThatNeverAcknowledges();
    void unfinishedFrameIsDropped();
    void staleSocketIsTakenOverLiveOneIsNot();

  private:
    // Sends on a worker while this thread serves the socket.
    InstanceHandOver::SendResult sendWhileServing(const QByteArray &payload, int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestInstanceHandOver::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv(InstanceHandOver::kSocketEnv,
            QFile::encodeName(m_dir->filePath(QStringLiteral("instance.sock"))));
}

void TestInstanceHandOver::cleanup() {
    qunsetenv(InstanceHandOver::kSocketEnv);
    m_dir.reset();
}

InstanceHandOver::SendResult TestInstanceHandOver::sendWhileServing(const QByteArray &payload,
                                                                    int timeoutMs) {
    QFuture<InstanceHandOver::SendResult> sent =
        QtConcurrent::run([payload, timeoutMs] { return InstanceHandOver::send(payload, timeoutMs); });
    while (!sent.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return sent.result();
}

void TestInstanceHandOver::deliversExactlyTheBytes_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("path") << QByteArray("/home/u/plans/a.dwg");
    QTest::newRow("folder named like a drawing") << QByteArray("/home/u/x.dwg/b.dxf");
    QTest::newRow("other suffix") << QByteArray("/home/u/photo.png");
    QTest::newRow("UTF-8") << QStringLiteral("/home/u/图纸/平面.dxf").toUtf8();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("large") << QByteArray(200000, 'p');
}

void TestInstanceHandOver::deliversExactlyTheBytes() {
    QFETCH(QByteArray, payload);
    QList<QByteArray> received;
    InstanceHandOverServer server([&received](const QByteArray &bytes) { received << bytes; });
    QVERIFY(server.listen());
    QCOMPARE(sendWhileServing(payload, 5000), InstanceHandOver::SendResult::Delivered);
    QTRY_COMPARE(received, QList<QByteArray>{payload});
}

void TestInstanceHandOver::bytesAfterTheAnnouncedLengthAreNotPartOfIt() {
    QList<QByteArray> received;
    InstanceHandOverServer server([&received](const QByteArray &bytes) { received << bytes; });
    QVERIFY(server.listen());
    QLocalSocket client;
    client.connectToServer(server.path());
    QVERIFY(client.waitForConnected(2000));
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(6, frame.data());
    client.write(frame + "/a.dxf" + "garbage");
    client.flush();
    QTRY_COMPARE(received, QList<QByteArray>{"/a.dxf"});
    QTRY_VERIFY(client.bytesAvailable() > 0 || client.waitForReadyRead(10));
    QCOMPARE(client.read(1), QByteArray(1, InstanceHandOver::kAcknowledgement));
}

void TestInstanceHandOver::acknowledgedBeforeTheHandlerRuns() {
    // The handler stands for an open that shows a message box: a nested event loop that ends only
    // when the user answers, here once the sender has its answer (or after 5 s).
    QFuture<InstanceHandOver::SendResult> sent;
    bool senderAnsweredFirst = false;
    int handled = 0;
    InstanceHandOverServer server([&](const QByteArray &) {
        ++handled;
        senderAnsweredFirst = QTest::qWaitFor([&] { return sent.isFinished(); }, 5000);
    });
    QVERIFY(server.listen());
    sent = QtConcurrent::run([] { return InstanceHandOver::send("/broken.dxf", 2000); });
    QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 10000);
    QCOMPARE(sent.result(), InstanceHandOver::SendResult::Delivered);
    QTRY_COMPARE(handled, 1);
    QTRY_VERIFY(senderAnsweredFirst);
}

void TestInstanceHandOver::withoutListener() {
    QCOMPARE(InstanceHandOver::send("/a.dwg", 2000), InstanceHandOver::SendResult::NoListener);
}

void TestInstanceHandOver::listenerThatNeverAcknowledges() {
    QLocalServer mute;
    QVERIFY(mute.listen(InstanceHandOver::socketPath()));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sendWhileServing("/a.dwg", 700), InstanceHandOver::SendResult::NotAcknowledged);
    QVERIFY2(clock.elapsed() < 5000, "the sender gave up late");
}

void TestInstanceHandOver::unfinishedFrameIsDropped() {
    QList<QByteArray> received;
    InstanceHandOverServer server([&received](const QByteArray &bytes) { received << bytes; }, nullptr, 300);
    QVERIFY(server.listen());
    QLocalSocket client;
    client.connectToServer(server.path());
    QVERIFY(client.waitForConnected(2000));
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(100, frame.data());
    client.write(frame + "/only-part");
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
    QVERIFY(received.isEmpty());
    // The server still takes the next hand-over.
    QCOMPARE(sendWhileServing("/next.dwg", 5000), InstanceHandOver::SendResult::Delivered);
    QTRY_COMPARE(received, QList<QByteArray>{"/next.dwg"});
}

void TestInstanceHandOver::staleSocketIsTakenOverLiveOneIsNot() {
    const QString path = InstanceHandOver::socketPath();
    {
        // A socket file without anybody behind it, as a crashed instance leaves it.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    InstanceHandOverServer first([](const QByteArray &) {});
    QVERIFY(first.listen());
    InstanceHandOverServer second([](const QByteArray &) {});
    QString error;
    QVERIFY(!second.listen(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(sendWhileServing("/a.dwg", 5000), InstanceHandOver::SendResult::Delivered);
}

QTEST_GUILESS_MAIN(TestInstanceHandOver)
#include "tst_instancehandover.moc"
