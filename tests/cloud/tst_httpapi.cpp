/*
 * Drives HttpApi over real connections, mostly to the local testbed and once to a small TLS server
 * defined here, and compares results with what the server logged. One group of tests fixes how a
 * POST is judged: by its body, by its cookie before sending, by time and size limits and by what
 * reaches the log. The other group covers GET, upload, certificates and downloads that resume from
 * a partial file. Time limits are static in HttpApi and shared by its objects, so they are set
 * back before each test row together with the testbed.
 */
#include "dialogseam.h"
#include "filesizelimit.h"
#include "httpapi.h"
#include "logcapture.h"
#include "testbed.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kCookie = "SESSION=tarnwick-demo-session-0001";

// Header names are compared without regard to case, as HTTP defines them. An absent header gives
// an empty string, which is how the download rows express that no Range was sent.
QString header(const QJsonObject &request, const QString &name) {
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return QString();
}

// Bytes that never repeat, so a misplaced or doubled piece shows in a comparison.
QByteArray downloadContent() {
    QByteArray content;
    // Gives "0,1,2,3," and so on. The loop may overshoot by part of a number, and left() then cuts
    // the result to exactly 5000 bytes.
    for (int i = 0; content.size() < 5000; ++i)
        content += QByteArray::number(i) + ',';
    return content.left(5000);
}

// A one-shot HTTPS endpoint with its own certificate, answering {"success":true} to any request.
class TlsServer : public QTcpServer {
  public:
    // Certificate and key have to be set before listen(), because each incoming connection copies
    // them into its socket.
    QSslCertificate certificate;
    QSslKey key;
    // Rises once an answer has been written, which needs a completed handshake. A client that
    // rejects the certificate leaves it at 0.
    int served = 0;

  protected:
    // Overridden because the base class would wrap the descriptor in a plain QTcpSocket;
    // encryption needs a QSslSocket from the start.
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // A request may arrive in several pieces, so the bytes are gathered across signals. The
        // lambda shares ownership, and the buffer goes away with the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            // Taken before the new bytes are added, so it tells whether the end of the headers was
            // already seen in an earlier signal. If the headers come first and the body later, the
            // first signal answers and the second returns early, so no request is answered twice.
            const bool answered = buffer->contains("\r\n\r\n");
            *buffer += socket->readAll();
            if (answered || !buffer->contains("\r\n\r\n"))
                return;
            const QByteArray reply = "{\"success\":true}";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
            // Closes after the pending bytes have been written, so the reply is not cut off.
            socket->disconnectFromHost();
            ++served;
        });
        // Comes last, since the handshake uses the certificate and key set above. From here on
        // readyRead delivers decrypted data.
        socket->startServerEncryption();
    }
};

} // namespace

// The slots run in the order in which they are declared here.
class TestHttpApi : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void postSendsCookieHeaderAndBody();
    void replyBodyDecidesSuccess_data();
    void replyBodyDecidesSuccess();
    void emptyOrUnsafeCookieSendsNothing_data();
    void emptyOrUnsafeCookieSendsNothing();
    void stalledServerTimesOutWhileEventsFlow();
    void oversizedOrEndlessReplyFails_data();
    void oversizedOrEndlessReplyFails();
    void bodiesAreLoggedAsAShortPrefix();
    void getSendsHeadersAsGiven();
    void untrustedHttpsIsRefused();
    void uploadSendsTheFileAsItIs();
    void downloadEndsWithTheWholeFile_data();
    void downloadEndsWithTheWholeFile();
    void failedDownloadLeavesNothingBehind();
    void stoppedDownloadResumesLater();
    void downloadOnAFullDiskKeepsTheTarget();

  private:
    QString url(const QString &path) const { return testbed->baseUrl() + path; }
    std::unique_ptr<Testbed> testbed;
    // Holds the upload test's file; the download tests each use a directory of their own, so
    // leftovers of one cannot affect another.
    QTemporaryDir dir;
};

void TestHttpApi::initTestCase() {
    // A hang lasts five seconds, far longer than the 600 ms limit of the stalled-server test, so
    // the client's own limit ends that wait.
    testbed = std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("5")});
    QVERIFY2(testbed->isRunning(), qPrintable(testbed->error()));
    QVERIFY(dir.isValid());
}

void TestHttpApi::init() {
    QVERIFY(testbed->reset());
    // Both limits are static, so the short values set by the timing tests would otherwise stay in
    // force for later rows.
    HttpApi::setTransferTimeout(10000);
    HttpApi::setRequestDeadline(120000);
}

void TestHttpApi::postSendsCookieHeaderAndBody() {
    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/op"), R"({"success":true,"data":[]})"));
    HttpApi http;
    QByteArray reply;
    // The name contains characters outside ASCII, which makes the byte count differ from the
    // character count; Content-Length below must be the byte count.
    const QByteArray body = R"({"fileName":"图纸.dwg","tagId":3})";
    QVERIFY(http.postJsonWithCookie(url(QStringLiteral("/svc/op")), body, reply, kCookie));
    QCOMPARE(reply, QByteArray(R"({"success":true,"data":[]})"));

    const QJsonArray log = testbed->requests();
    QCOMPARE(log.size(), 1);
    const QJsonObject request = log.first().toObject();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/svc/op"));
    QCOMPARE(header(request, QStringLiteral("cookie")), QString::fromLatin1(kCookie));
    QCOMPARE(header(request, QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    QCOMPARE(header(request, QStringLiteral("Content-Length")), QString::number(body.size()));
    // The body has to arrive byte for byte, with no parsing and rewriting on the way.
    QCOMPARE(requestBody(request), body);
}

// In these rows success counts as true for true, a non-zero number and text other than "false",
// "0" or nothing, with case ignored. Code 999 without success means an expired session and brings
// one box.
void TestHttpApi::replyBodyDecidesSuccess_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("boxes");

    QTest::newRow("true") << QByteArray(R"({"success":true})") << 200 << true << 0;
    QTest::newRow("string true") << QByteArray(R"({"success":"true"})") << 200 << true << 0;
    QTest::newRow("any other string") << QByteArray(R"({"success":"ok"})") << 200 << true << 0;
    QTest::newRow("non-zero number") << QByteArray(R"({"success":2})") << 200 << true << 0;
    QTest::newRow("string FALSE") << QByteArray(R"({"success":"FALSE"})") << 200 << false << 0;
    QTest::newRow("string 0") << QByteArray(R"({"success":"0"})") << 200 << false << 0;
    QTest::newRow("empty string") << QByteArray(R"({"success":""})") << 200 << false << 0;
    QTest::newRow("zero") << QByteArray(R"({"success":0})") << 200 << false << 0;
    QTest::newRow("null") << QByteArray(R"({"success":null})") << 200 << false << 0;
    QTest::newRow("absent") << QByteArray(R"({"code":200})") << 200 << false << 0;
    // A true success wins, and the code is then not looked at.
    QTest::newRow("true with code 999") << QByteArray(R"({"success":true,"code":999})") << 200 << true << 0;
    QTest::newRow("expired") << QByteArray(R"({"success":false,"code":999})") << 200 << false << 1;
    QTest::newRow("expired, code as text")
        << QByteArray(R"({"success":false,"code":"999"})") << 200 << false << 1;
    // A missing success counts as false, so the code alone is enough to signal expiry.
    QTest::newRow("expired, no success") << QByteArray(R"({"code":999})") << 200 << false << 1;
    QTest::newRow("other code") << QByteArray(R"({"success":false,"code":998})") << 200 << false << 0;
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << 200 << false << 0;
    QTest::newRow("truncated JSON") << QByteArray(R"({"success":tr)") << 200 << false << 0;
    // The object inside would pass by itself, but the reply as a whole must be an object.
    QTest::newRow("array") << QByteArray(R"([{"success":true}])") << 200 << false << 0;
    QTest::newRow("empty body") << QByteArray() << 200 << false << 0;
    // The HTTP status does not hide the body: it is still read after a 500, and the expiry in it
    // is recognised.
    QTest::newRow("status 500, expired body")
        << QByteArray(R"({"success":false,"code":999})") << 500 << false << 1;
}

void TestHttpApi::replyBodyDecidesSuccess() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, success);
    QFETCH(int, boxes);
    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/op"), body, status));
    DialogSeam::MessageRecorder recorder;
    HttpApi http;
    QByteArray reply;
    QCOMPARE(http.postJsonWithCookie(url(QStringLiteral("/svc/op")), "{}", reply, kCookie), success);
    // The body reaches the caller unchanged even when the call returns false, so the server's own
    // error details remain available.
    QCOMPARE(reply, body);
    QCOMPARE(recorder.messages.size(), boxes);
    if (boxes) {
        QCOMPARE(recorder.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(recorder.messages.first().title, QStringLiteral("错误提示"));
        QCOMPARE(recorder.messages.first().text, QStringLiteral("登录会话已过期，请重新登录！"));
        QCOMPARE(recorder.messages.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestHttpApi::emptyOrUnsafeCookieSendsNothing_data() {
    QTest::addColumn<QByteArray>("cookie");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("CR LF header injection") << QByteArray("SESSION=a\r\nX-Injected: 1");
    QTest::newRow("lone LF") << QByteArray("SESSION=a\nb");
    // The length is given because a constructor working from a plain C string would stop at the
    // NUL and test a harmless cookie: eight characters of "SESSION=", then a, NUL and b make 11.
    QTest::newRow("NUL") << QByteArray("SESSION=a\0b", 11);
    // A tab is refused as well, although it would not break the header apart.
    QTest::newRow("tab") << QByteArray("SESSION=a\tb");
    QTest::newRow("8-bit byte") << QByteArray("SESSION=\xe5\xaf\x86");
}

void TestHttpApi::emptyOrUnsafeCookieSendsNothing() {
    QFETCH(QByteArray, cookie);
    const QString cookieText = QString::fromLatin1(cookie.constData(), cookie.size()); // NUL included
    DialogSeam::MessageRecorder recorder;
    HttpApi http;
    // A refused call must not touch the caller's buffer. This differs from a request that was sent
    // and failed, which empties it, as the timeout test shows.
    QByteArray reply = "untouched";
    QVERIFY(!http.postJsonWithCookie(url(QStringLiteral("/svc/op")), "{}", reply, cookie));
    QCOMPARE(reply, QByteArray("untouched"));
    // The same cookie given as a header in the map must meet the same refusal, so the map is no
    // way around the check.
    QVERIFY(!http.postJsonWithCookieMap(url(QStringLiteral("/svc/op")), "{}", reply,
                                        {{QStringLiteral("cookie"), cookieText}}));
    // Through the map a text cookie is checked before its Latin-1 conversion could hide a character.
    QVERIFY(!http.postJsonWithCookieMap(url(QStringLiteral("/svc/op")), "{}", reply,
                                        {{QStringLiteral("cookie"), QStringLiteral("SESSION=密钥")}}));
    // The empty cookie is left out for GET, so this test demands nothing of that case.
    if (!cookie.isEmpty()) {
        QCOMPARE(http.getJsonWithHeaders(url(QStringLiteral("/svc/user")),
                                         {{QStringLiteral("cookie"), cookieText}}),
                 QJsonObject());
    }
    // Taken after all the calls, so it proves that none of the refused variants reached the
    // server.
    QCOMPARE(testbed->requests().size(), 0);
    QVERIFY(recorder.messages.isEmpty());
}

void TestHttpApi::stalledServerTimesOutWhileEventsFlow() {
    // Short enough to keep the test quick, yet long enough for the timer and the nested call to do
    // their work within the wait.
    HttpApi::setTransferTimeout(600);
    QVERIFY(testbed->fault(QStringLiteral("/svc/slow"), QStringLiteral("hang")));
    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/quick"), R"({"success":true})"));

    // Counts events handled during the wait. A 20 ms timer could fire about 30 times in 600 ms,
    // and at least 10 are required below.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    // A call made while the first one waits finishes inside that wait.
    bool nestedResult = false;
    bool nestedDone = false;
    // Starts a second request from inside the first one's wait, on another HttpApi object. It has
    // its own reply buffer, so a mix-up between the two would show in either result.
    QTimer::singleShot(100, [&] {
        HttpApi nested;
        QByteArray reply;
        nestedResult = nested.postJsonWithCookie(url(QStringLiteral("/svc/quick")), "{}", reply, kCookie);
        nestedDone = true;
    });

    DialogSeam::MessageRecorder recorder;
    HttpApi http;
    QByteArray reply = "untouched";
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!http.postJsonWithCookie(url(QStringLiteral("/svc/slow")), "{}", reply, kCookie));
    const qint64 waited = clock.elapsed();
    // Allows for timers that fire slightly early; the wide upper bound keeps the test stable on a
    // slow machine.
    QVERIFY2(waited >= 550 && waited < 8000, qPrintable(QString::number(waited)));
    // The request did go out, so the buffer was emptied and no old content can pass for a reply.
    QVERIFY(reply.isEmpty());
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    // Checked apart from the result, so that a nested call which never finished can be told from
    // one that finished and failed.
    QVERIFY(nestedDone);
    QVERIFY(nestedResult);
    QVERIFY(recorder.messages.isEmpty());
}

// A reply too large to keep, and one that trickles in a byte at a time (well inside the idle
// time-out, so only the overall deadline ends it): each is a failed request with one log line.
void TestHttpApi::oversizedOrEndlessReplyFails_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("logged");
    QTest::newRow("64 MiB") << QJsonObject{{"mode", "huge"}} << "larger than";
    // The smallest size that must fail, taken from the class itself so that the row follows if the
    // cap changes.
    QTest::newRow("one byte over the cap")
        << QJsonObject{{"mode", "huge"}, {"bytes", double(HttpApi::maxReplyBytes() + 1)}} << "larger than";
    // At this pace 100 bytes would need about 30 seconds. Each gap of 0.3 s stays under the 2 s
    // idle limit, so the 1.5 s deadline has to end it.
    QTest::newRow("a byte every 0.3 s")
        << QJsonObject{{"mode", "drip"}, {"bytes", 100}, {"interval", 0.3}} << "no whole reply within";
}

void TestHttpApi::oversizedOrEndlessReplyFails() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, logged);
    HttpApi::setTransferTimeout(2000);
    // Set below the idle limit of 2 s, and the expected log text tells whether the size cap or the
    // deadline ended the request.
    HttpApi::setRequestDeadline(1500);
    fault.insert(QStringLiteral("path"), QStringLiteral("/svc/big"));
    bool ok = false;
    // Posted to the control path directly, because these faults carry a size and an interval
    // besides the mode.
    testbed->call("POST", QStringLiteral("/__testbed/fault"), QJsonDocument(fault).toJson(), &ok);
    QVERIFY(ok);

    LogCapture log;
    log.clear();
    HttpApi http;
    QByteArray reply = "untouched";
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!http.postJsonWithCookie(url(QStringLiteral("/svc/big")), "{}", reply, kCookie));
    // Ten seconds is far less than the slow reply would take in full, so a pass means the request
    // was cut short.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(reply.isEmpty());
    int mentions = 0;
    for (const QString &line : log.lines()) {
        // Adds one for each matching line. The limit must be reported exactly once, and the check
        // below prints the whole log if it was not.
        mentions += line.contains(logged);
        // Keeps even an oversized reply from being copied into the log; the failure text is cut as
        // well, so that it stays readable.
        QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
    }
    QVERIFY2(mentions == 1, qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void TestHttpApi::bodiesAreLoggedAsAShortPrefix() {
    // With 20000 characters, a body logged whole would go far beyond the 1000 characters allowed
    // per line below.
    const QByteArray text(20000, 'x');
    const QByteArray body = R"({"success":true,"data":")" + text + R"("})";
    // Served twice: for the POST and then for getString, so both ways of logging a reply are
    // covered.
    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/long"), body, 200, 2));
    LogCapture log;
    log.clear();
    HttpApi http;
    QByteArray reply;
    const QByteArray request = R"({"note":")" + text + R"("})";
    QVERIFY(http.postJsonWithCookie(url(QStringLiteral("/svc/long")), request, reply, kCookie));
    QCOMPARE(reply, body); // the caller still gets it whole
    QCOMPARE(http.getString(url(QStringLiteral("/svc/long"))), QString::fromLatin1(body));
    // Without this the loop below would pass on an empty log and prove nothing.
    QVERIFY(!log.lines().isEmpty());
    for (const QString &line : log.lines())
        QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
}

void TestHttpApi::getSendsHeadersAsGiven() {
    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/user"), R"({"success":true,"result":{"userId":"7"}})"));
    HttpApi http;
    // The address ends in a bare question mark, and the server still has to see the plain path.
    const QJsonObject reply = http.getJsonWithHeaders(
        url(QStringLiteral("/svc/user?")), {{QStringLiteral("cookie"), QString::fromLatin1(kCookie)},
                                            {QStringLiteral("X-Trace"), QStringLiteral("t1")}});
    QCOMPARE(reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("userId")).toString(),
             QStringLiteral("7"));
    const QJsonObject request = testbed->requests().first().toObject();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/svc/user"));
    QCOMPARE(header(request, QStringLiteral("cookie")), QString::fromLatin1(kCookie));
    QCOMPARE(header(request, QStringLiteral("X-Trace")), QStringLiteral("t1"));

    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/user"), "not json"));
    // A reply that is no JSON gives an empty object, so the caller cannot tell it from an empty
    // answer.
    QCOMPARE(http.getJsonWithHeaders(url(QStringLiteral("/svc/user")), {}), QJsonObject());
}

void TestHttpApi::untrustedHttpsIsRefused() {
    // TLS and the openssl program may both be missing on a machine; the test is then skipped and
    // not failed.
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS support");
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is not installed (scripts/deps.sh installs it)");
    QTemporaryDir certDir;
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                         QStringLiteral("-keyout"), certDir.filePath(QStringLiteral("key.pem")),
                         QStringLiteral("-out"), certDir.filePath(QStringLiteral("cert.pem"))});
    // Also false if the program could not be started, so the exit code is looked at just after a
    // real run.
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    TlsServer server;
    QFile certFile(certDir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(certDir.filePath(QStringLiteral("key.pem")));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    server.certificate = QSslCertificate(&certFile, QSsl::Pem);
    server.key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    QVERIFY(!server.certificate.isNull() && !server.key.isNull());
    // No port is given, so the system picks a free one and the address below asks the server for
    // it.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString httpsUrl = QStringLiteral("https://127.0.0.1:%1/svc/op").arg(server.serverPort());

    HttpApi http;
    QByteArray reply;
    QVERIFY(!http.postJsonWithCookie(httpsUrl, "{}", reply, kCookie));
    // The client has to break off during the handshake: no request, and so no cookie, may have
    // been answered.
    QCOMPARE(server.served, 0);

    // The same server once its certificate is trusted: the refusal was the certificate's.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(server.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Stored and not checked at once: a failing check would leave the function before the old
    // configuration is back, and later tests would go on trusting this certificate.
    const bool trustedResult = http.postJsonWithCookie(httpsUrl, "{}", reply, kCookie);
    QSslConfiguration::setDefaultConfiguration(previous);
    QVERIFY(trustedResult);
    QCOMPARE(server.served, 1);
}

void TestHttpApi::uploadSendsTheFileAsItIs() {
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    // Contains NUL, a byte above 127, text that looks like a multipart boundary and a line end,
    // all of which a text conversion or a form encoder might alter. The length is explicit because
    // the data starts with a NUL.
    QByteArray bytes("\x00\x01\xff--boundary--\r\n", 18);
    bytes += downloadContent();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QVERIFY(testbed->cannedReply(QStringLiteral("/svc/upload"), R"({"success":true,"id":5})"));
    HttpApi http;
    // Set up before the call, since the upload runs to its end inside uploadFileJson.
    QSignalSpy progress(&http, &HttpApi::uploadProgress);
    const QJsonObject result = http.uploadFileJson(url(QStringLiteral("/svc/upload")), path);
    QCOMPARE(result.value(QStringLiteral("id")).toInt(), 5);
    const QJsonObject request = testbed->requests().first().toObject();
    // The body is the bare file with no multipart wrapping, even though the Content-Disposition
    // header checked below speaks of form data.
    QCOMPARE(requestBody(request), bytes);
    QCOMPARE(header(request, QStringLiteral("Content-Type")), QStringLiteral("application/octet-stream"));
    QCOMPARE(header(request, QStringLiteral("Content-Disposition")),
             QStringLiteral("form-data;name='file';"));
    QVERIFY(!progress.isEmpty());

    QJsonObject untouched{{QStringLiteral("keep"), 1}};
    // A file that cannot be opened stops the upload before a request is made. The result object
    // keeps its content, and the request count stays at the one real upload.
    http.uploadFile(url(QStringLiteral("/svc/upload")), dir.filePath(QStringLiteral("missing.bin")),
                    untouched);
    QCOMPARE(untouched.value(QStringLiteral("keep")).toInt(), 1);
    QCOMPARE(testbed->requests().size(), 1);
}

void TestHttpApi::downloadEndsWithTheWholeFile_data() {
    QTest::addColumn<int>("tmpBytes");      // bytes already in the .tmp file; -1 none
    QTest::addColumn<QByteArray>("tpp");    // the .tpp file's text; empty = no .tpp file
    QTest::addColumn<bool>("ignoresRange"); // the server answers the whole file with 200
    QTest::addColumn<QString>("range");     // the Range header expected on the wire

    QTest::newRow("fresh") << -1 << QByteArray() << false << QString();
    QTest::newRow("resumed after 1000 bytes")
        << 1000 << QByteArray("1000") << false << QStringLiteral("bytes=1000-");
    // Without a count there is no telling how many of the bytes are good, so all 300 are dropped
    // and no Range is sent.
    QTest::newRow("bytes without a count start over") << 300 << QByteArray() << false << QString();
    // The smaller of the two numbers is the starting point: 500 bytes against a count of 1000
    // gives 500.
    QTest::newRow("count beyond the bytes")
        << 500 << QByteArray("1000") << false << QStringLiteral("bytes=500-");
    // Again the smaller number counts: 1200 bytes against a count of 1000 resumes at 1000, and the
    // last 200 bytes are fetched again.
    QTest::newRow("uncounted tail dropped")
        << 1200 << QByteArray("1000") << false << QStringLiteral("bytes=1000-");
    // The answer is the whole file, so appending it to the 1000 bytes already there would give
    // 6000; the partial data has to be replaced.
    QTest::newRow("server ignores the range")
        << 1000 << QByteArray("1000") << true << QStringLiteral("bytes=1000-");
}

void TestHttpApi::downloadEndsWithTheWholeFile() {
    QFETCH(int, tmpBytes);
    QFETCH(QByteArray, tpp);
    QFETCH(bool, ignoresRange);
    QFETCH(QString, range);
    const QByteArray content = downloadContent();
    testbed->call("PUT", QStringLiteral("/__testbed/files/a.bin"), content);
    if (ignoresRange)
        QVERIFY(testbed->cannedReply(QStringLiteral("/files/a.bin"), content));

    QTemporaryDir target;
    const QString targetPath = target.filePath(QStringLiteral("a.dwg"));
    const QString source = url(QStringLiteral("/files/a.bin"));
    // The names of the partial files come from source and target together, so the test asks
    // HttpApi for them and does not build them itself.
    const QString base = HttpApi::downloadTempBasePath(source, targetPath);
    if (tmpBytes >= 0) {
        // The block closes the file, which flushes it to disk before the download looks at it; the
        // count file below works the same way.
        QFile tmp(base + QStringLiteral(".tmp"));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        // A wrong prefix would show if the partial bytes were thrown away or the offset ignored.
        tmp.write(tpp.isEmpty() ? QByteArray(tmpBytes, 'x') : content.left(tmpBytes));
    }
    if (!tpp.isEmpty()) {
        QFile count(base + QStringLiteral(".tpp"));
        QVERIFY(count.open(QIODevice::WriteOnly));
        count.write(tpp);
    }

    HttpApi http;
    // Both spies are connected before the start so that no early signal is missed.
    QSignalSpy finished(&http, &HttpApi::downloadFinished);
    QSignalSpy progress(&http, &HttpApi::downloadProgress);
    http.startDownload(source, targetPath);
    QVERIFY(finished.wait(10000));
    QCOMPARE(http.replyError(), 0);

    QFile result(targetPath);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
    QVERIFY(!QFile::exists(base + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".tpp")));
    // Checked on the last request, the one that delivered the data; an empty expected value means
    // the header must be absent.
    QCOMPARE(header(testbed->requests().last().toObject(), QStringLiteral("Range")), range);
    QVERIFY(!progress.isEmpty());
    // Progress counts from the start of the file, resumed bytes included, so even a resumed
    // download ends at 5000.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(content.size()));
    // Cuts "bytes=1000-" to "1000-" and then to "1000". The first report must not lie below that
    // offset, or the progress would jump back for the user.
    if (!range.isEmpty() && !ignoresRange)
        QCOMPARE(progress.first().at(0).toLongLong() >= range.mid(6).chopped(1).toLongLong(), true);
}

void TestHttpApi::failedDownloadLeavesNothingBehind() {
    QTemporaryDir target;
    const QString targetPath = target.filePath(QStringLiteral("b.dwg"));
    const QString source = url(QStringLiteral("/files/missing.bin"));
    const QString base = HttpApi::downloadTempBasePath(source, targetPath);
    // A partial file with a matching count is laid down first, so the test also shows that a
    // failure removes data which could have been resumed.
    QFile tmp(base + QStringLiteral(".tmp"));
    QVERIFY(tmp.open(QIODevice::WriteOnly));
    tmp.write("12345");
    tmp.close();
    QFile count(base + QStringLiteral(".tpp"));
    QVERIFY(count.open(QIODevice::WriteOnly));
    count.write("5");
    count.close();

    HttpApi http;
    // Zero before any download has run, so the error found below must come from this one.
    QCOMPARE(http.replyError(), 0);
    QSignalSpy finished(&http, &HttpApi::downloadFinished);
    http.startDownload(source, targetPath);
    // The finished signal is sent for a failure as well, and replyError() is what tells the two
    // apart.
    QVERIFY(finished.wait(10000));
    QCOMPARE(http.replyError(), int(QNetworkReply::ContentNotFoundError));
    QVERIFY(!QFile::exists(targetPath));
    QVERIFY(!QFile::exists(base + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".tpp")));
}

void TestHttpApi::stoppedDownloadResumesLater() {
    const QByteArray content = downloadContent();
    QTemporaryDir target;
    const QString targetPath = target.filePath(QStringLiteral("c.dwg"));
    const QString source = url(QStringLiteral("/files/c.bin"));
    const QString base = HttpApi::downloadTempBasePath(source, targetPath);
    QFile tmp(base + QStringLiteral(".tmp"));
    QVERIFY(tmp.open(QIODevice::WriteOnly));
    tmp.write(content.left(1000));
    tmp.close();
    QFile count(base + QStringLiteral(".tpp"));
    QVERIFY(count.open(QIODevice::WriteOnly));
    count.write("1000");
    count.close();

    // The server holds back its answer, so the download is still waiting when it is stopped and
    // the 1000 prepared bytes stay as they are.
    QVERIFY(testbed->fault(QStringLiteral("/files/c.bin"), QStringLiteral("hang")));
    HttpApi http;
    QSignalSpy finished(&http, &HttpApi::downloadFinished);
    http.startDownload(source, targetPath);
    // Runs the event loop long enough for the request to get under way before it is stopped.
    QTest::qWait(200);
    http.stopDownload();
    // Gives a late finished signal time to arrive, so that its absence below means something.
    QTest::qWait(100);
    QVERIFY(finished.isEmpty());
    // A stop is not an error: no signal, no error code, and both partial files are kept for the
    // next start.
    QCOMPARE(http.replyError(), 0);
    QVERIFY(QFile::exists(base + QStringLiteral(".tmp")));
    QVERIFY(QFile::exists(base + QStringLiteral(".tpp")));

    testbed->call("PUT", QStringLiteral("/__testbed/files/c.bin"), content);
    // Uses the same object again, so stopDownload() has to leave it ready for another start.
    http.startDownload(source, targetPath);
    QVERIFY(finished.wait(10000));
    QFile result(targetPath);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
    // Proves that the kept bytes were used; the content alone would look the same after a download
    // from the beginning.
    QCOMPARE(header(testbed->requests().last().toObject(), QStringLiteral("Range")),
             QStringLiteral("bytes=1000-"));
}

// Writes past 4 KiB fail, as on a full disk: the download fails and says why, the file it would
// have replaced stays as it was, and no partial file is left beside it.
void TestHttpApi::downloadOnAFullDiskKeepsTheTarget() {
    const QByteArray content = downloadContent();
    testbed->call("PUT", QStringLiteral("/__testbed/files/d.bin"), content);
    QTemporaryDir target;
    const QString targetPath = target.filePath(QStringLiteral("d.dwg"));
    {
        QFile old(targetPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the drawing as it was");
    }
    HttpApi http;
    QSignalSpy finished(&http, &HttpApi::downloadFinished);
    {
        // The content is 5000 bytes against a limit of 4096, so a write must fail before the end.
        // The block lifts the limit again before the checks and the second download.
        FileSizeLimit limit(4096);
        http.startDownload(url(QStringLiteral("/files/d.bin")), targetPath);
        QVERIFY(finished.wait(10000));
    }
    QVERIFY(http.replyError() != 0);
    QVERIFY(!http.downloadError().isEmpty());
    QFile result(targetPath);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("the drawing as it was"));
    // Hidden files are listed too, so a partial file whose name starts with a dot would be
    // noticed.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("d.dwg")});

    // With room again the same download completes.
    http.startDownload(url(QStringLiteral("/files/d.bin")), targetPath);
    QVERIFY(finished.wait(10000));
    // The error text of the first attempt must be gone, since the same object ran both.
    QVERIFY2(http.downloadError().isEmpty(), qPrintable(http.downloadError()));
    // Opened again because the finished download replaces the file; the old handle may still refer
    // to the earlier content.
    result.close();
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), content);
}

QTEST_MAIN(TestHttpApi)
#include "tst_httpapi.moc"
