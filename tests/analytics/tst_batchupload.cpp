/*
 * Exercises the upload path from both ends: the coding helpers are checked against fixed vectors,
 * and whole batches are posted to a local collector that reports what arrived. A batch travels as
 * JSON text through encodeBatchBody into a gzip, base64 and percent-coded form, which BatchSender
 * posts and judges by status. Tests of delivery steer the collector into one behaviour first, then
 * compare the return value of Send and the text on std::cerr. Limits, header parsing and TLS are
 * tested one layer lower, through postRequest and onHeaderLine. One testbed and one collector
 * client serve the whole run, and the testbed is reset before each test.
 */
#include "batchencoding.h"
#include "batchsender.h"
#include "collectorclient.h"
#include "curlsession.h"
#include "objectnode.h"
#include "testprogramdir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace usage_analytics;

namespace {
// A random record with ASCII, Chinese text, escapes and numbers.
std::string randomRecord(QRandomGenerator &random) {
    static const QStringList words = {QStringLiteral("线条"),      QStringLiteral("图层"),
                                      QStringLiteral("drawing"),   QStringLiteral("引号\"与\\反斜杠"),
                                      QStringLiteral("tab\there"), QStringLiteral("换行\n"),
                                      QStringLiteral("😀"),         QStringLiteral("a/b")};
    utils::ObjectNode node;
    // The upper bound of bounded is exclusive, so a record gets 1 to 7 puts, and a text below gets
    // 1 to 19 words.
    const int keys = random.bounded(1, 8);
    for (int k = 0; k < keys; ++k) {
        // Keys range from k0 to k99 and may be drawn twice for one record, possibly with values of
        // different types.
        const std::string key = "k" + std::to_string(random.bounded(100));
        switch (random.bounded(4)) {
        case 0: {
            QString text;
            for (int w = random.bounded(1, 20); w > 0; --w)
                text += words[random.bounded(words.size())];
            node.PutString(key, text.toUtf8().toStdString());
            break;
        }
        case 1:
            // The shift leaves a value from 0 to 2^63 - 1, so subtracting 2^61 cannot overflow. A
            // draw of 0 gives -2305843009213693952, and about a quarter of the draws come out
            // negative.
            node.PutInt64(key, qint64(random.generate64() >> 1) - (qint64(1) << 61));
            break;
        case 2:
            node.PutDouble(key, random.generateDouble() * 1e6);
            break;
        default:
            node.PutBool(key, random.bounded(2) == 1);
        }
    }
    return node.ToJson();
}

// Joins the records into a JSON array with commas between them and none at the end. With 0 records
// the result is "[]".
std::string randomBatch(QRandomGenerator &random, int records) {
    std::string batch = "[";
    for (int i = 0; i < records; ++i) {
        if (i > 0)
            batch += ',';
        batch += randomRecord(random);
    }
    return batch + "]";
}
} // namespace

// Qt Test runs the private slots as tests, once per row where a slot of the same name ending in
// _data supplies a table. initTestCase and init are hooks that it calls itself.
class TestBatchUpload : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void base64_data();
    void base64();
    void percentCoding_data();
    void percentCoding();
    void bodyIsAnEncodedForm();
    void randomBatchesDecodeBackByteForByte();
    void onlyStatus200IsDelivered_data();
    void onlyStatus200IsDelivered();
    void unreachableCollectorReportsCurlsText();
    void hangingCollectorEndsWithinTheTimeout();
    void oversizedAnswerIsCapped();
    void headerLines_data();
    void headerLines();
    void tlsIsVerified();

  private:
    // The collector client is built from a reference to the testbed. Members are destroyed in
    // reverse order, so keeping the testbed declared first lets it outlive the client.
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<CollectorClient> m_collector;
};

// Runs once. A failed check returns at once, so no client is built on a testbed that is not
// running, and Qt Test then skips the test functions.
void TestBatchUpload::initTestCase() {
    m_testbed.reset(new Testbed);
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_collector.reset(new CollectorClient(*m_testbed));
}

// Runs before every test function and every data row. The count of exactly one request in
// onlyStatus200IsDelivered depends on this fresh start.
void TestBatchUpload::init() {
    QVERIFY(m_testbed->reset());
}

// The rows cover the three padding cases: one leftover byte ends in "==", two end in "=", and a
// multiple of three has no padding.
void TestBatchUpload::base64_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The bits of FB FF BF regroup into the six-bit values 62, 63, 62, 63, which reach the two
    // alphabet characters that are neither letters nor digits.
    QTest::newRow("high bytes") << QByteArray("\xFB\xFF\xBF") << QByteArray("+/+/");
}

void TestBatchUpload::base64() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QByteArray::fromStdString(toBase64(bytes.toStdString())), encoded);
}

// The rows hold decoder input and expected bytes, including malformed escapes. In "50%4" the 4 is
// taken as the high digit and the missing low digit as 0, giving 0x40, which is "@".
void TestBatchUpload::percentCoding_data() {
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plus is a blank") << QByteArray("a+b") << QByteArray("a b");
    QTest::newRow("%41 is A") << QByteArray("%41") << QByteArray("A");
    QTest::newRow("lower-case hex") << QByteArray("%e4%b8%ad") << QByteArray("中");
    // As the program's own URL decoding: a missing digit counts 0 and ends the text.
    QTest::newRow("short escape at the end") << QByteArray("50%4") << QByteArray("50@");
    // Both digits are missing, so the result is one zero byte. The explicit length is needed
    // because a QByteArray made from "\0" alone would be empty.
    QTest::newRow("lone percent") << QByteArray("%") << QByteArray("\0", 1);
}

void TestBatchUpload::percentCoding() {
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, decoded);
    QCOMPARE(QByteArray::fromStdString(percentDecode(encoded.toStdString())), decoded);
    // Encoding keeps only the unreserved bytes and always decodes back.
    const std::string again = percentEncode(decoded.toStdString());
    QCOMPARE(QByteArray::fromStdString(percentDecode(again)), decoded);
    // The two directions are not symmetric for a blank: the decoder accepts "+", but the encoder
    // must write %20. Hex digits must come out in upper case.
    QCOMPARE(QByteArray::fromStdString(percentEncode("a+/= ~._-中")),
             QByteArray("a%2B%2F%3D%20~._-%E4%B8%AD"));
}

// Takes the body apart with Qt's own decoders, so a mistake shared by the program's encoder and
// decoder cannot hide here.
void TestBatchUpload::bodyIsAnEncodedForm() {
    QRandomGenerator random(7);
    std::string body;
    QVERIFY(encodeBatchBody(randomBatch(random, 30), body));
    const QByteArray form = QByteArray::fromStdString(body);
    QVERIFY(form.startsWith("data_list="));
    QVERIFY(form.endsWith("&gzip=1"));
    // Cuts off the 10 characters of "data_list=" and the 7 of "&gzip=1", leaving the field value.
    const QByteArray field = form.mid(10, form.size() - 10 - 7);
    // The first three occur in base64 text and "&" separates form fields. A raw "+" would reach a
    // form decoder as a blank and spoil the data.
    for (const char c : {'+', '/', '=', '&'})
        QVERIFY2(!field.contains(c), qPrintable(QStringLiteral("unescaped %1").arg(c)));
    // Percent-coding has to come off first. By default fromBase64 skips characters outside its
    // alphabet, so a leftover %2B would be read as the data "2B" without an error.
    const QByteArray gzip = QByteArray::fromBase64(QByteArray::fromPercentEncoding(field));
    QVERIFY(gzip.startsWith("\x1f\x8b\x08")); // gzip header, deflate method
    QVERIFY(gzip.size() > 18);                // header and the eight-byte trailer
}

void TestBatchUpload::randomBatchesDecodeBackByteForByte() {
    // The fixed seed makes a failing batch come back on the next run.
    QRandomGenerator random(20240305);
    QList<QByteArray> sent;
    BatchSender sender(m_collector->urlStd());
    for (int round = 0; round < 12; ++round) {
        const std::string batch = randomBatch(random, random.bounded(1, 31));
        sent << QByteArray::fromStdString(batch);
        QVERIFY(sender.Send(batch, {}));
    }
    // Compares raw bytes in sending order, so a changed escape, key order or number format fails
    // even where the JSON would mean the same.
    QCOMPARE(m_collector->rawBatches(), sent);
    QCOMPARE(m_collector->errors(), QJsonArray());
    const QJsonObject first = m_collector->state()["batches"].toArray().first().toObject();
    QCOMPARE(first["query"].toString(), QStringLiteral("project=production"));
    QCOMPARE(first["headers"].toObject()["user-agent"].toString(),
             QStringLiteral("UsageAnalytics CPP SDK 0.9"));
    QCOMPARE(first["headers"].toObject()["content-type"].toString(),
             QStringLiteral("application/x-www-form-urlencoded"));
}

// An empty message in a failing row means that the exact text is left open and only its form is
// checked. Status 204 counts as failure although it is in the success class, because delivery
// means 200 alone.
void TestBatchUpload::onlyStatus200IsDelivered_data() {
    QTest::addColumn<QJsonObject>("behaviour");
    QTest::addColumn<QString>("coreFault");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("200") << QJsonObject{{"mode", "ok"}} << QString() << true << QByteArray();
    QTest::newRow("204") << QJsonObject{{"mode", "status"}, {"status", 204}} << QString() << false
                         << QByteArray("UsageAnalytics SDK send failed: \n");
    QTest::newRow("302 not followed") << QJsonObject{{"mode", "status"}, {"status", 302}} << QString()
                                      << false << QByteArray("UsageAnalytics SDK send failed: \n");
    QTest::newRow("500") << QJsonObject{{"mode", "status"}, {"status", 500}} << QString() << false
                         << QByteArray("UsageAnalytics SDK send failed: collector says no\n");
    QTest::newRow("reset after the batch")
        << QJsonObject{{"mode", "reset"}} << QString() << false << QByteArray();
    QTest::newRow("reset before the batch")
        << QJsonObject{{"mode", "refuse"}} << QString() << false << QByteArray();
    QTest::newRow("closed without an answer")
        << QJsonObject{{"mode", "ok"}} << QStringLiteral("close") << false << QByteArray();
}

void TestBatchUpload::onlyStatus200IsDelivered() {
    QFETCH(QJsonObject, behaviour);
    QFETCH(QString, coreFault);
    QFETCH(bool, delivered);
    QFETCH(QByteArray, message);
    QVERIFY(m_collector->behave(behaviour, 1));
    if (!coreFault.isEmpty())
        QVERIFY(m_testbed->fault(QStringLiteral("/sa"), coreFault, 1));
    BatchSender sender(m_collector->urlStd());
    StreamCapture err(std::cerr);
    QCOMPARE(sender.Send("[{\"n\":1}]", {}), delivered);
    const QByteArray text = QByteArray::fromStdString(err.text());
    // A delivered batch must print nothing. For the open rows, the prefix has 32 characters and a
    // newline makes 33, so more than 34 demands at least two characters of reason.
    if (!message.isEmpty() || delivered)
        QCOMPARE(text, message);
    else
        QVERIFY2(text.startsWith("UsageAnalytics SDK send failed: ") && text.size() > 34, text.constData());
    // One post only: a redirect's target is never asked for.
    QCOMPARE(m_testbed->requests().size(), 1);
}

// The text is compared in full, so this test is tied to the wording of the libcurl in use.
void TestBatchUpload::unreachableCollectorReportsCurlsText() {
    BatchSender sender("http://127.0.0.1:" + std::to_string(closedPort()) + "/sa?project=production");
    StreamCapture err(std::cerr);
    QVERIFY(!sender.Send("[]", {}));
    QCOMPARE(err.text(), std::string("UsageAnalytics SDK send failed: Couldn't connect to server\n"));
}

void TestBatchUpload::hangingCollectorEndsWithinTheTimeout() {
    QVERIFY(m_collector->behave({{"mode", "hang"}, {"seconds", 8}}, 1));
    BatchSender sender(m_collector->urlStd());
    StreamCapture err(std::cerr);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!sender.Send("[{\"n\":1}]", {}));
    // The collector stalls for 8 seconds, so finishing in under 6 shows that the sender gave up by
    // itself instead of waiting for the answer.
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(err.text(), std::string("UsageAnalytics SDK send failed: Timeout was reached\n"));
}

void TestBatchUpload::oversizedAnswerIsCapped() {
    // Asks for a body of 16 << 20 = 16777216 bytes and for 300 headers, to run into both limits in
    // one answer.
    QVERIFY(m_collector->behave({{"mode", "oversized"}, {"bytes", 16 << 20}, {"headers", 300}}, 1));
    std::string body;
    QVERIFY(encodeBatchBody("[{\"n\":1}]", body));
    // Calls postRequest directly because Send gives back no body or headers to measure.
    const HttpResult big = postRequest(m_collector->urlStd(), "", body, 10, {});
    QCOMPARE(big.code, 200);
    // The body must be cut exactly at the limit and the status must stay 200, so an answer that is
    // too long is not treated as a failed transfer.
    QCOMPARE(big.body.size(), kMaxResponseBodyBytes);
    QVERIFY(big.headers.size() <= kMaxResponseHeaders);
    QVERIFY(big.headers.count("HTTP/1.1 200 OK"));
}

// A line without a colon is stored whole as the name with the value "present". Otherwise the first
// colon splits the line, and blanks and tabs around both parts are dropped. An empty name marks
// the row that must store nothing.
void TestBatchUpload::headerLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("status line") << QByteArray("HTTP/1.1 200 OK\r\n") << "HTTP/1.1 200 OK"
                                 << "present";
    QTest::newRow("blanks around") << QByteArray("  X-Id \t:  a b  \r\n") << "X-Id"
                                   << "a b";
    QTest::newRow("colons in the value") << QByteArray("Location: http://h:81/a\r\n") << "Location"
                                         << "http://h:81/a";
    QTest::newRow("end of headers") << QByteArray("\r\n") << QString() << QString();
}

void TestBatchUpload::headerLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(QString, value);
    HttpResult result;
    // libcurl takes any return value other than the number of bytes passed in as an error and
    // aborts the transfer, so the bare line end has to be reported as consumed too.
    QCOMPARE(onHeaderLine(line.data(), 1, size_t(line.size()), &result), size_t(line.size()));
    if (name.isEmpty()) {
        QVERIFY(result.headers.empty());
        return;
    }
    QCOMPARE(result.headers.size(), size_t(1));
    QCOMPARE(QString::fromStdString(result.headers.begin()->first), name);
    QCOMPARE(QString::fromStdString(result.headers.begin()->second), value);
    // The same name again replaces the value.
    const QByteArray again = name.toUtf8() + ": second\r\n";
    onHeaderLine(const_cast<char *>(again.data()), 1, size_t(again.size()), &result);
    // The status line row has no colon and is no real header, so replacement is not checked for
    // it.
    if (line.contains(':'))
        QCOMPARE(result.headers.at(name.toStdString()), std::string("second"));
}

// Posts to a local HTTPS server three times: with its certificate unknown, with it trusted, and
// with it trusted but under a host name that it does not cover.
void TestBatchUpload::tlsIsVerified() {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The certificate is self-signed, so the same file can serve as the CA file below. Its
    // alternative name lists the IP address and not localhost.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0,
             openssl.readAllStandardError().constData());

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir() + QStringLiteral("/tests/analytics/tls_collector.py"), cert, key});
    QVERIFY(server.waitForStarted(10000));
    // Waits up to 100 times 200 ms, about 20 seconds, for a complete line, since reading half a
    // line could yield a shortened port number.
    for (int i = 0; i < 100 && !server.canReadLine(); ++i)
        server.waitForReadyRead(200);
    // toInt gives 0 for empty or non-numeric text, which the check below turns into a failure that
    // shows the server's error output.
    const int port = server.readLine().trimmed().toInt();
    QVERIFY2(port > 0, server.readAllStandardError().constData());
    const std::string byAddress = "https://127.0.0.1:" + std::to_string(port) + "/sa";
    const std::string byName = "https://localhost:" + std::to_string(port) + "/sa";

    setTestCaFile("");
    HttpResult untrusted = postRequest(byAddress, "", "x=1", 10, {});
    QCOMPARE(untrusted.code, -1);
    // On a failed transfer the code is -1 and the body carries the error text, which must point to
    // the certificate and not to some other connection problem.
    QVERIFY2(QByteArray::fromStdString(untrusted.body).contains("certificate"), untrusted.body.c_str());

    setTestCaFile(cert.toStdString());
    HttpResult trusted = postRequest(byAddress, "", "x=1", 10, {});
    HttpResult wrongName = postRequest(byName, "", "x=1", 10, {});
    // The CA setting outlives a single request. It is put back before the comparisons, because a
    // failing one returns at once and would leave it set.
    setTestCaFile("");
    QCOMPARE(trusted.code, 200);
    QCOMPARE(trusted.body, std::string("ok"));
    QCOMPARE(wrongName.code, -1); // the certificate names 127.0.0.1 only

    // If a check above fails, this is not reached, and the QProcess destructor kills the server
    // instead.
    server.kill();
    server.waitForFinished(3000);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBatchUpload)
#include "tst_batchupload.moc"
