#include "companion.h"
#include "listenthread.h"
#include "testbed.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// The companion-client listener over the real messaging layer: the testbed's companion client
// sends paths on the listener's channel and they come out of sendOpenFielSig on the GUI thread.
class TestListenThread : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void pathArrivesOnTheGuiThread_data();
    void pathArrivesOnTheGuiThread();
    void twoMessagesArriveInOrder();
    void stopEndsTheLoopWithoutWaitingOutItsSleep();
    void destroyedWhileMessagesArriveRunsNoCallbackAfterwards();
    void lostRegistrationIsRenewed();

  private:
    std::unique_ptr<ListenThread> startListener();
    // Until the companion client knows the channel and `listener` holds the client's callback.
    bool waitRegistered(const ListenThread &listener);
    int send(const QByteArray &bytes);

    ParleySocketDir m_socketDir;
    std::unique_ptr<Testbed> m_testbed;
};

namespace {
QByteArray utf16Bytes(const QString &text) {
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}
} // namespace

void TestListenThread::initTestCase() {
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
}

void TestListenThread::init() {
    QVERIFY(m_testbed->reset());
}

std::unique_ptr<ListenThread> TestListenThread::startListener() {
    auto listener = std::make_unique<ListenThread>();
    listener->start(QThread::InheritPriority);
    return listener;
}

bool TestListenThread::waitRegistered(const ListenThread &listener) {
    // An earlier test's listener leaves the process-wide client registered: the channel is known
    // before this listener has hooked in, and a message sent then would find no callback.
    return QTest::qWaitFor(
        [this, &listener] {
            const QJsonArray clients = companionState(*m_testbed).value(QStringLiteral("clients")).toArray();
            return listener.isListening() && g_listenClient.IsServerOnline() &&
                   clients.contains(QString::fromLatin1(ListenThread::channelName()));
        },
        5000);
}

int TestListenThread::send(const QByteArray &bytes) {
    return sendFromCompanion(*m_testbed, QString::fromLatin1(ListenThread::channelName()), bytes);
}

void TestListenThread::pathArrivesOnTheGuiThread_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    const QString plain = QStringLiteral("/home/u/drawings/a plan.dxf");
    const QString chinese = QStringLiteral("/图纸/一层平面.dwg");
    QTest::newRow("plain path") << utf16Bytes(plain) << plain;
    QTest::newRow("Chinese path") << utf16Bytes(chinese) << chinese;
    QTest::newRow("empty message") << QByteArray() << QString();
    // The layer counts bytes: a dangling half unit is dropped, nothing beyond the message is read.
    QTest::newRow("odd byte count") << utf16Bytes(plain) + QByteArray("x") << plain;
    QTest::newRow("embedded zero unit")
        << utf16Bytes(QStringLiteral("a")) + QByteArray(2, '\0') + utf16Bytes("b")
        << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void TestListenThread::pathArrivesOnTheGuiThread() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    auto listener = startListener();
    QStringList paths;
    QList<QThread *> threads;
    connect(listener.get(), &ListenThread::sendOpenFielSig, this, [&](QString received) {
        paths << received;
        threads << QThread::currentThread();
    });
    QVERIFY(waitRegistered(*listener));
    QCOMPARE(send(bytes), 1);
    QTRY_COMPARE(paths.size(), 1);
    QCOMPARE(paths.first(), path);
    QCOMPARE(threads.first(), QThread::currentThread());
}

void TestListenThread::twoMessagesArriveInOrder() {
    auto listener = startListener();
    QStringList paths;
    connect(listener.get(), &ListenThread::sendOpenFielSig, this, [&](QString p) { paths << p; });
    QVERIFY(waitRegistered(*listener));
    QCOMPARE(send(utf16Bytes(QStringLiteral("/a.dxf"))), 1);
    QCOMPARE(send(utf16Bytes(QStringLiteral("/b.dxf"))), 1);
    QTRY_COMPARE(paths, (QStringList{QStringLiteral("/a.dxf"), QStringLiteral("/b.dxf")}));
}

void TestListenThread::stopEndsTheLoopWithoutWaitingOutItsSleep() {
    auto listener = startListener();
    QVERIFY(waitRegistered(*listener));
    QElapsedTimer timer;
    timer.start();
    listener->stop();
    listener->quit();
    QVERIFY(listener->wait(2000));
    QVERIFY(timer.elapsed() < 1000);
    // The client stays registered for the run, but a stopped listener hears nothing.
    QStringList paths;
    connect(listener.get(), &ListenThread::sendOpenFielSig, this, [&](QString p) { paths << p; });
    QCOMPARE(send(utf16Bytes(QStringLiteral("/late.dxf"))), 1);
    QTest::qWait(200);
    QVERIFY(paths.isEmpty());
}

void TestListenThread::destroyedWhileMessagesArriveRunsNoCallbackAfterwards() {
    // Each message is handled slowly on the layer's thread, so the listener goes while one is
    // being handled and more are queued behind it. Under AddressSanitizer a callback into the
    // destroyed listener would be a use after free; here it is also counted.
    // The first message is held until the listener is being deleted, so the deletion always finds
    // one being handled and the rest queued, however late a loaded machine runs this thread.
    std::atomic<int> handled{0};
    std::atomic<int> afterDestruction{0};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> deleting{false};
    auto *listener = new ListenThread;
    connect(
        listener, &ListenThread::sendOpenFielSig, listener,
        [&](QString) {
            if (destroyed)
                ++afterDestruction;
            if (++handled == 1) {
                for (int waited = 0; !deleting && waited < 5000; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        },
        Qt::DirectConnection);
    listener->start(QThread::InheritPriority);
    QVERIFY(waitRegistered(*listener));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(send(utf16Bytes(QStringLiteral("/burst/%1.dxf").arg(i))), 1);
    QTRY_VERIFY(handled >= 1);
    deleting = true;
    delete listener; // waits for the message being handled, unhooks the rest
    destroyed = true;
    const int handledBefore = handled;
    QVERIFY(handledBefore < 6);
    QTest::qWait(400); // the queued messages reach the client now
    QCOMPARE(afterDestruction.load(), 0);
    QCOMPARE(handled.load(), handledBefore);
    QVERIFY(g_listenClient.IsServerOnline());

    // A listener made later takes the client over and hears the next path.
    auto next = startListener();
    QStringList paths;
    connect(next.get(), &ListenThread::sendOpenFielSig, this, [&](QString p) { paths << p; });
    QVERIFY(waitRegistered(*next));
    QCOMPARE(send(utf16Bytes(QStringLiteral("/next.dxf"))), 1);
    QTRY_COMPARE(paths, QStringList{QStringLiteral("/next.dxf")});
}

void TestListenThread::lostRegistrationIsRenewed() {
    // A message above the layer's size limit ends the connection; the loop registers again.
    auto listener = std::make_unique<ListenThread>();
    listener->setRenewIntervalMs(50);
    listener->start(QThread::InheritPriority);
    QStringList paths;
    connect(listener.get(), &ListenThread::sendOpenFielSig, this, [&](QString p) { paths << p; });
    QVERIFY(waitRegistered(*listener));
    // The layer closes the connection on the frame's head, so the companion may see the send fail.
    send(QByteArray(0x100000 + 2, 'x'));
    QTest::qWait(300); // the layer drops the connection, the loop registers again
    QVERIFY(paths.isEmpty());
    QVERIFY(waitRegistered(*listener));
    QTRY_COMPARE(companionState(*m_testbed).value(QStringLiteral("clients")).toArray().size(), 1);
    QCOMPARE(send(utf16Bytes(QStringLiteral("/again.dxf"))), 1);
    QTRY_COMPARE(paths, QStringList{QStringLiteral("/again.dxf")});
}

QTEST_GUILESS_MAIN(TestListenThread)
#include "tst_listenthread.moc"
