/*
 * Drives MultiParleyWrapClient through Init, Register and RouteDataToCECPClient against a running
 * companion, checking each step from the client's return values and from the state the companion
 * reports. One testbed serves the whole run, and init() resets it before every test row, so counts
 * of received messages start from zero. Incoming data arrives on the layer's own thread and lands
 * in an Inbox, which the test thread polls with QTRY macros. Init has to succeed before Register
 * can, and Register before anything can be sent.
 */
#include "companion.h"
#include "multiparleywrapclient.h"
#include "testbed.h"

#include <QtTest>

#include <memory>
#include <mutex>

// The messaging layer against the testbed's companion client over a real Unix-domain socket.
namespace {

const char *const kChannel = "zivozuravav";

// What one client's callback received, written from the layer's reader thread.
struct Inbox {
    // Guards both messages and allZeroTerminated, which the reader thread writes while the test
    // thread polls.
    std::mutex lock;
    QList<QByteArray> messages;
    // Sticky: a single message without a terminator leaves it false for the rest of the Inbox's
    // life.
    bool allZeroTerminated = true;

    // The callback captures this, so an Inbox must outlive the client that holds it. The tests
    // declare the Inbox before the client, and reverse destruction order then ends the client
    // first.
    MultiParleyWrapClient::Callback callback() {
        return [this](char *, char *data, int length) {
            std::lock_guard<std::mutex> guard(lock);
            messages.append(QByteArray(data, length));
            // Reads one byte past the reported length, so the layer's buffer must have room for
            // length + 1 bytes.
            allZeroTerminated = allZeroTerminated && data[length] == '\0';
            return 1;
        };
    }
    int count() {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    // Gives an empty array when there is no message i, so check count() first wherever an empty
    // message is a valid result.
    QByteArray at(int i) {
        std::lock_guard<std::mutex> guard(lock);
        return messages.value(i);
    }
};

} // namespace

class TestParley : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void setUpOnlyOnceAndWithSaneArguments_data();
    void setUpOnlyOnceAndWithSaneArguments();
    void nothingIsSentBeforeRegistration();
    void messageReachesCallbackWithItsLength_data();
    void messageReachesCallbackWithItsLength();
    void replyGoesOnlyToTheAskingClient();
    void oversizedMessageEndsConnectionAndRegisterRenewsIt();
    void destroyedClientLeavesTheServer();
    void noServerMeansNoRegistration();

  private:
    // Declared before m_testbed, so it exists before the companion is started and is destroyed
    // after the companion is gone.
    ParleySocketDir m_socketDir;
    std::unique_ptr<Testbed> m_testbed;
};

// A failure here makes QtTest skip the remaining tests, so none of them needs to check again that
// the companion is running.
void TestParley::initTestCase() {
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(companionState(*m_testbed).value(QStringLiteral("online")).toBool());
}

void TestParley::init() {
    QVERIFY(m_testbed->reset());
}

void TestParley::setUpOnlyOnceAndWithSaneArguments_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the program's channel") << QByteArray(kChannel) << 0x100000 << true << true;
    QTest::newRow("empty name") << QByteArray("") << 16 << true << false;
    // The name's limit is tested from both sides: 256 bytes are refused, and 255 in the next row
    // are accepted.
    QTest::newRow("name of 256 bytes") << QByteArray(256, 'n') << 16 << true << false;
    QTest::newRow("name of 255 bytes") << QByteArray(255, 'n') << 16 << true << true;
    QTest::newRow("size 0") << QByteArray(kChannel) << 0 << true << false;
    QTest::newRow("negative size") << QByteArray(kChannel) << -5 << true << false;
    QTest::newRow("no callback") << QByteArray(kChannel) << 16 << false << false;
}

void TestParley::setUpOnlyOnceAndWithSaneArguments() {
    QFETCH(QByteArray, name);
    QFETCH(int, size);
    QFETCH(bool, withCallback);
    QFETCH(bool, accepted);
    Inbox inbox;
    MultiParleyWrapClient client;
    QCOMPARE(client.Init(name.constData(), size, withCallback ? inbox.callback() : nullptr), accepted);
    // A refused Init must leave the client unusable, so Register is expected to give the same
    // answer as Init did.
    QCOMPARE(client.Register(), accepted);
    if (accepted) // set up once for the client's life
        QVERIFY(!client.Init(kChannel, 16, inbox.callback()));
    // Accepted rows refuse any second Init, so it is the rejected rows that put the null name
    // itself to the test.
    QVERIFY(!client.Init(nullptr, 16, inbox.callback()));
}

void TestParley::nothingIsSentBeforeRegistration() {
    Inbox inbox;
    MultiParleyWrapClient client;
    char request[] = "402";
    QVERIFY(!client.Register());
    QVERIFY(!client.IsServerOnline());
    QVERIFY(!client.RouteDataToCECPClient(request, 3));
    QVERIFY(client.Init(kChannel, 8, inbox.callback()));
    // Init alone opens no way to send; the same call succeeds further down, once Register has run.
    QVERIFY(!client.RouteDataToCECPClient(request, 3));
    QVERIFY(client.Register());
    QVERIFY(client.IsServerOnline());
    QVERIFY(!client.RouteDataToCECPClient(request, -1));
    QVERIFY(!client.RouteDataToCECPClient(nullptr, 3));
    char tooLong[] = "123456789";
    QVERIFY(!client.RouteDataToCECPClient(tooLong, 9)); // above the size given to Init
    QVERIFY(client.IsServerOnline());
    // The return values only show what the client claims. The companion's own record proves that
    // none of the refused requests reached it.
    QCOMPARE(companionState(*m_testbed).value(QStringLiteral("received")).toArray().size(), 0);
    // After all the refusals a normal request must still get its answer, which shows that they
    // left no stray bytes on the connection. The 3-byte reply fits the limit of 8.
    QVERIFY(configureCompanion(*m_testbed, {{QStringLiteral("reply"), QStringLiteral("a,b")}}));
    QVERIFY(client.RouteDataToCECPClient(request, 3));
    QTRY_COMPARE(inbox.count(), 1);
}

void TestParley::messageReachesCallbackWithItsLength_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("path") << QByteArray("/home/u/drawings/a plan.dxf");
    // The length is given explicitly, because without it the array would end at the first zero and
    // hold just "a".
    QTest::newRow("embedded zeros") << QByteArray("a\0b\0\0", 5);
    const QString path = QStringLiteral("/图纸/一层.dwg");
    // Ten UTF-16 units make 20 bytes, and each ASCII character among them contributes a zero byte,
    // so a layer that measured text by its terminator would cut this short.
    QTest::newRow("UTF-16 text") << QByteArray(reinterpret_cast<const char *>(path.utf16()), path.size() * 2);
    QTest::newRow("64 KiB") << QByteArray(65536, 'x');
}

void TestParley::messageReachesCallbackWithItsLength() {
    QFETCH(QByteArray, data);
    Inbox inbox;
    MultiParleyWrapClient client;
    QVERIFY(client.Init(kChannel, 0x100000, inbox.callback()));
    QVERIFY(client.Register());
    QCOMPARE(sendFromCompanion(*m_testbed, QString::fromLatin1(kChannel), data), 1);
    // For the empty row this count is the real check, since at(0) would also return an empty array
    // if nothing had arrived.
    QTRY_COMPARE(inbox.count(), 1);
    QCOMPARE(inbox.at(0), data);
    QVERIFY(inbox.allZeroTerminated);
}

void TestParley::replyGoesOnlyToTheAskingClient() {
    // Two clients on one channel, as the role request and the listener are.
    Inbox first, second;
    MultiParleyWrapClient asking, other;
    QVERIFY(asking.Init(kChannel, 0x100000, first.callback()) && asking.Register());
    QVERIFY(other.Init(kChannel, 0x100000, second.callback()) && other.Register());
    QVERIFY(configureCompanion(*m_testbed, {{QStringLiteral("reply"), QStringLiteral("a,b")}}));
    char request[] = "402";
    QVERIFY(asking.RouteDataToCECPClient(request, 3));
    QTRY_COMPARE(first.count(), 1);
    QCOMPARE(first.at(0), QByteArray("a,b"));
    // The other client's own request is answered to it alone; had the first reply gone to
    // both, it would hold two messages now.
    QVERIFY(other.RouteDataToCECPClient(request, 3));
    QTRY_COMPARE(second.count(), 1);
    // The second reply must not have gone back to the first client either.
    QCOMPARE(first.count(), 1);

    const QJsonArray received = companionState(*m_testbed).value(QStringLiteral("received")).toArray();
    QCOMPARE(received.size(), 2);
    for (const QJsonValue &message : received) {
        QCOMPARE(message[QStringLiteral("channel")].toString(), QString::fromLatin1(kChannel));
        // The companion reports the data as base64 because JSON text cannot hold arbitrary bytes.
        // Decoded, it must be exactly the three bytes sent, with no terminator added.
        QCOMPARE(QByteArray::fromBase64(message[QStringLiteral("data")].toString().toLatin1()),
                 QByteArray("402"));
    }
}

void TestParley::oversizedMessageEndsConnectionAndRegisterRenewsIt() {
    Inbox inbox;
    MultiParleyWrapClient client;
    QVERIFY(client.Init(kChannel, 8, inbox.callback()));
    QVERIFY(client.Register());
    // Nine bytes against a limit of 8: the message is dropped and the connection with it, and the
    // callback must not run.
    QCOMPARE(sendFromCompanion(*m_testbed, QString::fromLatin1(kChannel), QByteArray(9, 'x')), 1);
    QTRY_VERIFY(!client.IsServerOnline());
    QCOMPARE(inbox.count(), 0);
    // Register is enough to reconnect, because the name, size and callback from the one Init
    // remain in force.
    QVERIFY(client.Register());
    QVERIFY(client.IsServerOnline());
    // Exactly 8 bytes, so the limit is inclusive. The message also proves that the renewed
    // connection delivers to the same callback.
    QCOMPARE(sendFromCompanion(*m_testbed, QString::fromLatin1(kChannel), QByteArray(8, 'y')), 1);
    QTRY_COMPARE(inbox.count(), 1);
    QCOMPARE(inbox.at(0), QByteArray(8, 'y'));
}

void TestParley::destroyedClientLeavesTheServer() {
    const auto clients = [this] {
        return companionState(*m_testbed).value(QStringLiteral("clients")).toArray().size();
    };
    // Connections of earlier tests may take a moment to disappear from the companion's list, so
    // the test waits for an empty list before counting its own client.
    QTRY_COMPARE(clients(), 0);
    {
        Inbox inbox;
        MultiParleyWrapClient client;
        QVERIFY(client.Init(kChannel, 16, inbox.callback()));
        QVERIFY(client.Register());
        QTRY_COMPARE(clients(), 1);
    }
    QTRY_COMPARE(clients(), 0);
    // The destructor must also cope with a client on which neither Init nor Register was called.
    MultiParleyWrapClient neverSetUp; // destroyed without ever being used
}

void TestParley::noServerMeansNoRegistration() {
    QTemporaryDir dir;
    // The variable applies to the whole process, so its old value is kept and put back at the end.
    const QByteArray saved = qgetenv("TARNWICK_PARLEY_SOCKET");
    Inbox inbox;
    MultiParleyWrapClient missing, notASocket;
    qputenv("TARNWICK_PARLEY_SOCKET", QFile::encodeName(dir.filePath(QStringLiteral("none.sock"))));
    // Init succeeds without a server, since it only takes the settings; the missing socket shows
    // up at Register.
    QVERIFY(missing.Init(kChannel, 16, inbox.callback()));
    QVERIFY(!missing.Register());
    QVERIFY(!missing.IsServerOnline());

    QFile plain(dir.filePath(QStringLiteral("plain.sock")));
    // Opening for writing creates the file, and closing leaves it empty on disk: the path exists,
    // but connecting to it must fail.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("TARNWICK_PARLEY_SOCKET", QFile::encodeName(plain.fileName()));
    QVERIFY(notASocket.Init(kChannel, 16, inbox.callback()));
    QVERIFY(!notASocket.Register());
    qputenv("TARNWICK_PARLEY_SOCKET", saved);
}

QTEST_GUILESS_MAIN(TestParley)
#include "tst_parley.moc"
