#include "instancehandover.h"

#include <QFile>
#include <QFileInfo>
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
    void endingInstanceTakesNoMoreDrawings();
    void closeRequestIsAnsweredAfterItsQuestions_data();
    void closeRequestIsAnsweredAfterItsQuestions();
    void closeRequestNobodyTakes_data();
    void closeRequestNobodyTakes();
    void secondCloseRequestWhileAskingIsDeclined();
    void socketsOfEndedInstancesAreSwept();

  private:
    // Asks the instance `pid` to close on a worker while this thread serves the socket.
    InstanceHandOver::CloseResult closeWhileServing(qint64 pid, int ackMs = 3000, int answerMs = 10000);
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

InstanceHandOver::CloseResult TestInstanceHandOver::closeWhileServing(qint64 pid, int ackMs, int answerMs) {
    QFuture<InstanceHandOver::CloseResult> asked = QtConcurrent::run(
        [pid, ackMs, answerMs] { return InstanceHandOver::requestClose(pid, ackMs, answerMs); });
    while (!asked.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return asked.result();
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

void TestInstanceHandOver::endingInstanceTakesNoMoreDrawings() {
    QList<QByteArray> received;
    InstanceHandOverServer server([&received](const QByteArray &bytes) { received << bytes; });
    QVERIFY(server.listen());
    QVERIFY(server.listenForCloseRequests([] { return true; }));
    // A sender already connected when the end begins gets no acknowledgement: it opens the
    // drawing itself.
    QLocalSocket early;
    early.connectToServer(server.path());
    QVERIFY(early.waitForConnected(2000));
    QCoreApplication::processEvents();
    server.stopListening();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(6, frame.data());
    early.write(frame + "/a.dxf");
    early.flush();
    QTRY_COMPARE_WITH_TIMEOUT(early.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(early.read(1), QByteArray());
    // Later starts find nobody, on either socket.
    QVERIFY(!QFileInfo::exists(server.path()));
    QVERIFY(!QFileInfo::exists(InstanceHandOver::processSocketPath(QCoreApplication::applicationPid())));
    QCOMPARE(sendWhileServing("/b.dxf", 2000), InstanceHandOver::SendResult::NoListener);
    QTest::qWait(100);
    QVERIFY(received.isEmpty());
}

void TestInstanceHandOver::closeRequestIsAnsweredAfterItsQuestions_data() {
    QTest::addColumn<bool>("closes");
    QTest::newRow("the user let every drawing go") << true;
    QTest::newRow("the user kept a drawing") << false;
}

// The instance takes the request on its own socket, runs its close path (which asks its questions
// in a nested loop, after the acknowledgement) and answers with the outcome.
void TestInstanceHandOver::closeRequestIsAnsweredAfterItsQuestions() {
    QFETCH(bool, closes);
    InstanceHandOverServer server([](const QByteArray &) {});
    int asked = 0;
    QVERIFY(server.listenForCloseRequests([&asked, closes] {
        ++asked;
        QEventLoop question; // a question box waiting for its answer
        QTimer::singleShot(300, &question, &QEventLoop::quit);
        question.exec();
        return closes;
    }));
    QVERIFY(QFileInfo::exists(InstanceHandOver::processSocketPath(QCoreApplication::applicationPid())));
    QCOMPARE(closeWhileServing(QCoreApplication::applicationPid()),
             closes ? InstanceHandOver::CloseResult::Closing : InstanceHandOver::CloseResult::Declined);
    QCOMPARE(asked, 1);
}

void TestInstanceHandOver::closeRequestNobodyTakes_data() {
    QTest::addColumn<QString>("listener");
    QTest::newRow("no instance socket") << "none";
    QTest::newRow("a listener that never answers") << "mute";
    QTest::newRow("an older instance hangs up on an oversized frame") << "older";
}

// Nobody took the request: the updater deals with that process. No answer is never "closing".
void TestInstanceHandOver::closeRequestNobodyTakes() {
    QFETCH(QString, listener);
    QLocalServer server;
    if (listener != "none")
        QVERIFY(server.listen(InstanceHandOver::processSocketPath(4242)));
    if (listener == "older")
        connect(&server, &QLocalServer::newConnection, &server, [&server] {
            QLocalSocket *client = server.nextPendingConnection();
            connect(client, &QLocalSocket::readyRead, client, [client] {
                if (client->bytesAvailable() >= 4)
                    client->abort(); // more than kMaxPayload announced
            });
        });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(closeWhileServing(4242, 700), InstanceHandOver::CloseResult::NoAnswer);
    QVERIFY2(clock.elapsed() < 5000, "the asker gave up late");
}

void TestInstanceHandOver::secondCloseRequestWhileAskingIsDeclined() {
    InstanceHandOverServer server([](const QByteArray &) {});
    QFuture<InstanceHandOver::CloseResult> second;
    QVERIFY(server.listenForCloseRequests([&second] {
        // While the first request's question is open, a second one comes in.
        second = QtConcurrent::run(
            [] { return InstanceHandOver::requestClose(QCoreApplication::applicationPid(), 3000, 10000); });
        while (!second.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return true;
    }));
    QCOMPARE(closeWhileServing(QCoreApplication::applicationPid()), InstanceHandOver::CloseResult::Closing);
    QCOMPARE(second.result(), InstanceHandOver::CloseResult::Declined);
}

void TestInstanceHandOver::socketsOfEndedInstancesAreSwept() {
    // Left by an instance that was killed: its process is gone (no process has so large an id).
    const QString stale = InstanceHandOver::processSocketPath(99999999);
    const QString unrelated = InstanceHandOver::socketPath() + ".notes";
    for (const QString &path : {stale, unrelated}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A live process's socket stays (the test's parent is alive).
    QProcess live;
    live.start("/bin/sleep", {"30"});
    QVERIFY(live.waitForStarted());
    const QString alive = InstanceHandOver::processSocketPath(live.processId());
    {
        QFile file(alive);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    InstanceHandOverServer server([](const QByteArray &) {});
    QVERIFY(server.listenForCloseRequests([] { return false; }));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(unrelated));
    QVERIFY(QFileInfo::exists(alive));
    live.kill();
    live.waitForFinished();
}

QTEST_GUILESS_MAIN(TestInstanceHandOver)
#include "tst_instancehandover.moc"
