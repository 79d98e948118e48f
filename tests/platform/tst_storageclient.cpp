/*
 * Runs StorageClient's put, get, delete and listing calls against the testbed's storage and checks
 * both ends: the outcome and local files on one side, the recorded requests and stored objects on
 * the other. One testbed and one temporary folder serve the whole run. init() resets the first and
 * empties the second before every row, so tests can count requests from zero and compare the
 * folder's complete file list. Faults are armed through storageControl just before the call that
 * should meet them. Many tests share one demand: a failed get leaves the local file as it was.
 */
#include "filesizelimit.h"
#include "storageclient.h"
#include "storagesignature.h"
#include "storagetestbed.h"
#include "storagexml.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

// The storage client against the testbed's storage, which checks every signature and digest.
class TestStorageClient : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void putThenGetRoundTrips_data();
    void putThenGetRoundTrips();
    void failuresAreOutcomes_data();
    void failuresAreOutcomes();
    void failedGetKeepsExistingFile_data();
    void failedGetKeepsExistingFile();
    void getChecksTheDigestTheObjectWasPutWith_data();
    void getChecksTheDigestTheObjectWasPutWith();
    void tricklingTransfersEndByTheirDeadline_data();
    void tricklingTransfersEndByTheirDeadline();
    void watchedGetReportsBytesAndCanBeCancelled();
    void unreadableSourceSendsNothing();
    void deleteRemovesTheObject();
    void listingAcrossPages();
    void listingRejectsBadPageSize();
    void listingAlwaysMovesOn_data();
    void listingAlwaysMovesOn();
    void testbedRejectsTamperedRequests_data();
    void testbedRejectsTamperedRequests();

  private:
    // Builds a new client for each call, so no state carries over between two calls in a test. It
    // needs m_account, which initTestCase fills in.
    StorageClient client(const StorageClientOptions &options = {}) const {
        return StorageClient(m_account.endpoint, m_account.accessKeyId, m_account.accessKeySecret, options);
    }
    // Returns an empty string if the file could not be opened or was written only in part.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);

    // Hung requests are dropped after 5 s, long after the client's own stall time-out.
    std::unique_ptr<Testbed> m_testbed =
        std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("5")});
    // Fetched once and used after every reset(), so the endpoint, bucket and keys must stay valid
    // across resets.
    StorageAccount m_account;
    QTemporaryDir m_dir;
};

QString TestStorageClient::writeFile(const QString &name, const QByteArray &bytes) const {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray TestStorageClient::readFile(const QString &path) {
    QFile file(path);
    // The marker text keeps a missing file from passing for an empty one, which matters where the
    // expected content is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray randomBytes(int size) {
    // Left uninitialised because the loop overwrites every byte, each with a value from 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

void TestStorageClient::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_dir.isValid());
    m_account = storageAccount(*m_testbed);
    QVERIFY(!m_account.accessKeySecret.isEmpty());
}

void TestStorageClient::init() {
    QVERIFY(m_testbed->reset());
    // Hidden files are included so that a partial download left under a dotted name cannot leak
    // into the next row, where the folder's file list is compared.
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_dir.filePath(name));
}

void TestStorageClient::putThenGetRoundTrips_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QStringLiteral("TarnwickCadUserSave/o/u/empty.dwg") << QByteArray();
    // Ordinary URL clean-up would turn this key into "a/b.dwg". The object has to be stored under
    // the name exactly as given.
    QTest::newRow("dot segments are part of the name")
        << QStringLiteral("plans/../a/./b.dwg") << QByteArray("dots");
    QTest::newRow("text") << QStringLiteral("plans/plan.dxf")
                          << QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n");
    // 1,572,871 bytes, so the size is no round multiple of a buffer. In the key, an unencoded "?"
    // would start a query and "%" would start an escape.
    QTest::newRow("binary over a megabyte, UTF-8 key with reserved characters")
        << QStringLiteral("TarnwickCadUserSave/组织/张 三/a+b%c&d?.DWG") << randomBytes(1536 * 1024 + 7);
}

void TestStorageClient::putThenGetRoundTrips() {
    QFETCH(QString, key);
    QFETCH(QByteArray, bytes);
    const QString source = writeFile(QStringLiteral("source.bin"), bytes);
    QVERIFY(!source.isEmpty());

    const StorageOutcome put = client().putObject(m_account.bucket, key, source);
    QVERIFY2(put.success, qPrintable(put.code + QLatin1Char(' ') + put.message));
    // Looks at the stored bytes directly, so a put and a get that were wrong in matching ways
    // could not hide each other.
    QCOMPARE(storedObject(*m_testbed, key), bytes);

    const QJsonArray puts = storageRequests(*m_testbed, QStringLiteral("PUT"));
    // Exactly one request: the client must not have sent the file twice.
    QCOMPARE(puts.size(), 1);
    const QJsonObject headers = puts[0][QStringLiteral("headers")].toObject();
    // Content-MD5 is the base64 form of the 16 digest bytes, 24 characters long. The entity tag
    // compared at the end is the same digest as 32 upper-case hex digits.
    QCOMPARE(headers.value(QStringLiteral("Content-MD5")).toString().toLatin1(),
             QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64());
    QCOMPARE(puts[0][QStringLiteral("path")].toString(), QLatin1Char('/') + m_account.bucket +
                                                             QLatin1Char('/') +
                                                             QString::fromLatin1(encodeStorageKey(key)));

    // This file does not exist yet, so here the get creates its target; other tests cover
    // replacing one.
    const QString target = m_dir.filePath(QStringLiteral("target.bin"));
    const StorageOutcome get = client().getObject(m_account.bucket, key, target);
    QVERIFY2(get.success, qPrintable(get.code + QLatin1Char(' ') + get.message));
    QCOMPARE(readFile(target), bytes);
    QVERIFY(!get.requestId.isEmpty());
    QCOMPARE(get.etag, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()));
}

void TestStorageClient::failuresAreOutcomes_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("answered"); // the service answered, so the outcome carries its request id

    // Rows are built before init() runs for them, so this relies on the testbed already running
    // and on its account surviving the reset.
    const StorageAccount a = storageAccount(*m_testbed);
    QTest::newRow("wrong secret") << a.endpoint << a.accessKeyId << QStringLiteral("not-the-secret")
                                  << a.bucket << QStringLiteral("SignatureDoesNotMatch") << true;
    QTest::newRow("unknown key id") << a.endpoint << QStringLiteral("TBNOBODY") << a.accessKeySecret
                                    << a.bucket << QStringLiteral("InvalidAccessKeyId") << true;
    QTest::newRow("missing bucket") << a.endpoint << a.accessKeyId << a.accessKeySecret
                                    << QStringLiteral("no-such-bucket") << QStringLiteral("NoSuchBucket")
                                    << true;
    QTest::newRow("missing key") << a.endpoint << a.accessKeyId << a.accessKeySecret << a.bucket
                                 << QStringLiteral("NoSuchKey") << true;
    // An empty endpoint or bucket and a refused connection yield no answer from the service, so
    // these outcomes carry no request id.
    QTest::newRow("no endpoint") << QString() << a.accessKeyId << a.accessKeySecret << a.bucket
                                 << QStringLiteral("InvalidEndpoint") << false;
    QTest::newRow("no bucket") << a.endpoint << a.accessKeyId << a.accessKeySecret << QString()
                               << QStringLiteral("InvalidBucketName") << false;
    QTest::newRow("nobody listening")
        << QStringLiteral("http://127.0.0.1:1") << a.accessKeyId << a.accessKeySecret << a.bucket
        << QStringLiteral("NetworkError") << false;
}

void TestStorageClient::failuresAreOutcomes() {
    QFETCH(QString, endpoint);
    QFETCH(QString, keyId);
    QFETCH(QString, secret);
    QFETCH(QString, bucket);
    QFETCH(QString, code);
    QFETCH(bool, answered);
    // The object exists in every row, so apart from the missing-key row a failure cannot be put
    // down to an absent object.
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("present"), "bytes"));
    const QString key =
        code == QLatin1String("NoSuchKey") ? QStringLiteral("absent") : QStringLiteral("present");
    const StorageClient badClient(endpoint, keyId, secret);

    const QString target = writeFile(QStringLiteral("existing.dwg"), "old content");
    const StorageOutcome get = badClient.getObject(bucket, key, target);
    QVERIFY(!get.success);
    QCOMPARE(get.code, code);
    QVERIFY(!get.message.isEmpty());
    // An answered request must carry an id of 24 upper-case hex digits; for an unanswered one,
    // nothing of that form may appear.
    QCOMPARE(get.requestId.contains(QRegularExpression(QStringLiteral("^[0-9A-F]{24}$"))), answered);
    QCOMPARE(readFile(target), QByteArray("old content"));
    // The old file must be the only entry, so a failed get may not leave a temporary file behind,
    // not even a hidden one.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("existing.dwg")});

    if (code == QLatin1String("NoSuchKey"))
        return; // a put or a listing needs no existing key
    // The target of the failed get now serves as the source, so the put has a readable file and
    // can fail only for the reason under test.
    const StorageOutcome put = badClient.putObject(bucket, QStringLiteral("new"), target);
    QVERIFY(!put.success);
    QCOMPARE(put.code, code);
    QVERIFY(!storedObjects(*m_testbed).contains(QStringLiteral("new")));
    const StorageListing listing = badClient.listObjects(bucket, QString(), QString(), 10);
    QVERIFY(!listing.outcome.success);
    QCOMPARE(listing.outcome.code, code);
}

void TestStorageClient::failedGetKeepsExistingFile_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("code");
    QTest::newRow("answered NoSuchKey")
        << QJsonObject{{QStringLiteral("missingGets"), 1}} << QStringLiteral("NoSuchKey");
    // Here the reply breaks off before its announced end, which the transfer itself notices; a cut
    // reply without a length is caught by the digest in a later test.
    QTest::newRow("cut short") << QJsonObject{{QStringLiteral("cutGets"), 1}}
                               << QStringLiteral("NetworkError");
    QTest::newRow("no answer") << QJsonObject{{QStringLiteral("hang"), 1}} << QStringLiteral("NetworkError");
    QTest::newRow("two bytes a second") << QJsonObject{{QStringLiteral("dripGets"), 1}}
                                        << QStringLiteral("NetworkError");
    // This key is not meant for the storage: the test takes it out of the object and limits file
    // sizes locally instead.
    QTest::newRow("disk full") << QJsonObject{{QStringLiteral("diskFull"), true}}
                               << QStringLiteral("LocalFileError");
}

void TestStorageClient::failedGetKeepsExistingFile() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, code);
    const QByteArray remote = randomBytes(200 * 1024);
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("drawing.dwg"), remote));
    const QByteArray local = "the user's own drawing";
    // Written before the limit below is set, so the limit affects only what the client writes.
    const QString target = writeFile(QStringLiteral("drawing.dwg"), local);
    // Writes past 8 KiB fail in this process, as on a full disk.
    std::unique_ptr<FileSizeLimit> diskFull;
    // take() removes the entry and gives false if it is absent, so the other rows pass their fault
    // on unchanged. With the limit in place, a 200 KiB object fails after the first 8 KiB.
    if (fault.take(QStringLiteral("diskFull")).toBool())
        diskFull = std::make_unique<FileSizeLimit>(8192);
    else
        QVERIFY(storageControl(*m_testbed, fault));

    StorageClientOptions quick;
    // Two limits are needed: silence ends a hung request after one second, but a trickle can keep
    // counting as activity, and then the two-second deadline has to end it.
    quick.stallTimeoutSeconds = 1;
    quick.deadlineSeconds = 2;
    QElapsedTimer timer;
    timer.start();
    const StorageOutcome outcome =
        client(quick).getObject(m_account.bucket, QStringLiteral("drawing.dwg"), target);
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.code, code);
    // 4.5 s lies below the 5 s after which the testbed drops a hung request, so passing shows that
    // the client gave up by itself.
    QVERIFY2(timer.elapsed() < 4500, "a stalled or trickling transfer must end by the client's own time-outs");
    // The limit applies to the whole process, so it has to go before the second get writes the
    // full 200 KiB.
    diskFull.reset();
    QCOMPARE(readFile(target), local);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("drawing.dwg")});

    // The fault was for one request: the next get replaces the file with the whole object.
    QVERIFY(client().getObject(m_account.bucket, QStringLiteral("drawing.dwg"), target).success);
    QCOMPARE(readFile(target), remote);
}

void TestStorageClient::getChecksTheDigestTheObjectWasPutWith_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("putWithDigest");
    QTest::addColumn<bool>("caught");
    QTest::newRow("a changed byte") << QJsonObject{{QStringLiteral("corruptGets"), 1}} << true << true;
    // Without a length, the end of the connection looks like the normal end of the reply, so the
    // digest is the only sign that bytes are missing.
    QTest::newRow("a reply without a length cut short")
        << QJsonObject{{QStringLiteral("unsizedCutGets"), 1}} << true << true;
    // Without a Content-MD5 the reply carries only its entity tag, which is not always a digest:
    // the caller that knows it is (the update download) checks it.
    QTest::newRow("a changed byte, put without a digest") << QJsonObject{{QStringLiteral("corruptGets"), 1}}
                                                          << false << false;
}

void TestStorageClient::getChecksTheDigestTheObjectWasPutWith() {
    QFETCH(QJsonObject, fault);
    QFETCH(bool, putWithDigest);
    QFETCH(bool, caught);
    const QByteArray remote = randomBytes(64 * 1024);
    // The two ways of storing differ in the digest: putObject sends a Content-MD5 that the storage
    // keeps with the object, while seeding stores the bytes without one.
    if (putWithDigest)
        QVERIFY(client().putObject(m_account.bucket, QStringLiteral("plan.dwg"),
                                   writeFile(QStringLiteral("source.bin"), remote)).success);
    else
        QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("plan.dwg"), remote));
    const QString target = writeFile(QStringLiteral("plan.dwg"), "the user's own drawing");
    QVERIFY(storageControl(*m_testbed, fault));
    const StorageOutcome got = client().getObject(m_account.bucket, QStringLiteral("plan.dwg"), target);
    // In the row without a digest the get is expected to succeed although a byte was changed, so
    // the content is compared only in the caught rows.
    QCOMPARE(!got.success, caught);
    if (caught) {
        QCOMPARE(got.code, QStringLiteral("DigestMismatch"));
        QCOMPARE(readFile(target), QByteArray("the user's own drawing"));
        // The fault was armed for one request, so this get receives the intact object and replaces
        // the file.
        QVERIFY(client().getObject(m_account.bucket, QStringLiteral("plan.dwg"), target).success);
        QCOMPARE(readFile(target), remote);
    }
}

void TestStorageClient::tricklingTransfersEndByTheirDeadline_data() {
    QTest::addColumn<bool>("put");
    QTest::addColumn<int>("bytesPerSecond"); // how fast the storage answers
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("get, two bytes a second") << false << 2 << false;
    QTest::newRow("put answered two bytes a second") << true << 2 << false;
    // Slow but steady: it moves more than the deadline's own rate, so it is never cut.
    QTest::newRow("get, 100 KiB a second") << false << 100 * 1024 << true;
}

void TestStorageClient::tricklingTransfersEndByTheirDeadline() {
    QFETCH(bool, put);
    QFETCH(int, bytesPerSecond);
    QFETCH(bool, succeeds);
    const QByteArray bytes = randomBytes(300 * 1024);
    const QString source = writeFile(QStringLiteral("source.dwg"), bytes);
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("slow.dwg"), bytes));
    // The count of 1 arms the fault for the next request of that kind, and dripRate sets the speed
    // of its answer. For a put, the upload itself is not slowed, only the reply.
    QVERIFY(storageControl(*m_testbed, QJsonObject{{put ? "dripPuts" : "dripGets", 1},
                                                    {"dripRate", bytesPerSecond}}));
    StorageClientOptions options;
    // The time allowed is this one second plus one second for each 64 KiB moved, so a large file
    // gets longer while a trickle gains almost nothing.
    options.deadlineSeconds = 1;
    options.deadlineBytesPerSecond = 64 * 1024;
    QElapsedTimer timer;
    timer.start();
    const QString target = m_dir.filePath(QStringLiteral("target.dwg"));
    const StorageOutcome outcome = put ? client(options).putObject(m_account.bucket, QStringLiteral("up.dwg"), source)
                                       : client(options).getObject(m_account.bucket, QStringLiteral("slow.dwg"), target);
    QCOMPARE(outcome.success, succeeds);
    if (succeeds) {
        QCOMPARE(readFile(target), bytes);
        // Taking longer than the fixed second shows that the moved bytes really extended the
        // deadline. A faster transfer would have passed without testing that.
        QVERIFY2(timer.elapsed() > 1500, "the transfer was not slower than the deadline");
        return;
    }
    QCOMPARE(outcome.code, QStringLiteral("NetworkError"));
    // Stalls and broken connections also give "NetworkError", so the message is what shows that
    // the deadline ended this transfer.
    QVERIFY2(outcome.message.contains(QLatin1String("deadline")), qPrintable(outcome.message));
    // The deadline, plus the time the bytes that did move earned (the put's own 300 KiB).
    const qint64 earnedMs = put ? qint64(bytes.size()) * 1000 / options.deadlineBytesPerSecond : 0;
    QVERIFY2(timer.elapsed() < 1000 + earnedMs + 2500, qPrintable(QString::number(timer.elapsed())));
    // A get that was cut off must not leave a partial file under the target's name.
    QVERIFY(!QFileInfo::exists(target));
}

// A get followed from another thread: it reports the bytes as they trickle in, and once told to
// stop it ends within about a second as "Cancelled", the file it would replace untouched.
void TestStorageClient::watchedGetReportsBytesAndCanBeCancelled() {
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("slow.dwg"), QByteArray(20000, 's')));
    // At 1,000 bytes a second the whole object would take about 20 s, which leaves plenty of time
    // to cancel it midway.
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"dripGets", 1}, {"dripRate", 1000}}));
    const QString target = writeFile(QStringLiteral("target.dwg"), "the file before");
    std::atomic_bool cancelled{false};
    // Atomic, so the test thread can poll it without the mutex that guards the list.
    std::atomic<qint64> latest{0};
    QMutex mutex;
    QList<qint64> received;
    StorageTransferWatch watch;
    // The watch holds only a pointer to the flag, so the flag must outlive the transfer; the
    // callback likewise refers to the mutex and the list.
    watch.cancelled = &cancelled;
    watch.received = [&](qint64 bytes) {
        QMutexLocker lock(&mutex);
        received << bytes;
        latest = bytes;
    };
    StorageOutcome outcome;
    const StorageClient storage = client();
    // getObject returns only when the transfer has ended, so it runs on its own thread while this
    // one watches and cancels. outcome is written there and may be read only after wait().
    std::unique_ptr<QThread> transfer(QThread::create(
        [&] { outcome = storage.getObject(m_account.bucket, QStringLiteral("slow.dwg"), target, &watch); }));
    transfer->start();
    // Waits for about 2 s worth of data, which proves that progress is reported during the
    // transfer and not just at its end.
    QTRY_VERIFY_WITH_TIMEOUT(latest >= 2000, 15000);
    QElapsedTimer clock;
    clock.start();
    cancelled = true;
    QVERIFY(transfer->wait(10000));
    // About 18 s of data are still outstanding at this point, so ending within 5 s can only come
    // from the cancellation.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcome.success, false);
    QCOMPARE(outcome.code, QStringLiteral("Cancelled"));
    QCOMPARE(readFile(target), QByteArray("the file before"));
    QMutexLocker lock(&mutex);
    // The callback receives running totals, not the size of each piece, so the values may not
    // fall. The last one below 20,000 shows that the object never arrived completely.
    QVERIFY(std::is_sorted(received.begin(), received.end()));
    QVERIFY(received.last() < 20000);
}

void TestStorageClient::unreadableSourceSendsNothing() {
    const StorageOutcome missing =
        client().putObject(m_account.bucket, QStringLiteral("k"), m_dir.filePath(QStringLiteral("missing")));
    QCOMPARE(missing.code, QStringLiteral("LocalFileError"));
    const StorageOutcome folder = client().putObject(m_account.bucket, QStringLiteral("k"), m_dir.path());
    QCOMPARE(folder.code, QStringLiteral("LocalFileError"));
    // A folder cannot be the target of a get either. No object "k" exists, so asking the storage
    // first would have given "NoSuchKey"; the local code shows that the target is checked before.
    const StorageOutcome intoFolder = client().getObject(m_account.bucket, QStringLiteral("k"), m_dir.path());
    QCOMPARE(intoFolder.code, QStringLiteral("LocalFileError"));
    // Covers all three calls: local problems have to be found before any request goes out.
    QCOMPARE(m_testbed->requests().size(), 0);
}

void TestStorageClient::deleteRemovesTheObject() {
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("gone/soon.dwg"), "x"));
    QVERIFY(client().deleteObject(m_account.bucket, QStringLiteral("gone/soon.dwg")).success);
    QVERIFY(storedObjects(*m_testbed).isEmpty());
    // Deleting an object that is already gone counts as success, so a repeated delete does no
    // harm. A missing bucket is still an error.
    QVERIFY(client().deleteObject(m_account.bucket, QStringLiteral("gone/soon.dwg")).success);
    QCOMPARE(client().deleteObject(QStringLiteral("no-such-bucket"), QStringLiteral("k")).code,
             QStringLiteral("NoSuchBucket"));
}

void TestStorageClient::listingAcrossPages() {
    // Two versions whose names share a beginning, a folder marker and a Chinese name.
    const QMap<QString, QByteArray> objects{
        {QStringLiteral("x64/1.0.1/TarnwickCAD.exe"), "exe"},
        {QStringLiteral("x64/1.0.1/lib/a.so"), "aa"},
        {QStringLiteral("x64/1.0.1/lib/"), ""},
        {QStringLiteral("x64/1.0.1/资源/图标.svg"), "<svg/>"},
        {QStringLiteral("x64/1.0.1/z.txt"), "zzzz"},
        {QStringLiteral("x64/1.0.10/other.exe"), "other"},
        {QStringLiteral("x64/1.0.2/not-this.exe"), "no"},
        {QStringLiteral("arm/1.0.1/not-this.exe"), "no"},
    };
    for (auto it = objects.begin(); it != objects.end(); ++it)
        QVERIFY(seedStorageObject(*m_testbed, it.key(), it.value()));
    // The storage now returns at most 2 keys a page although the client asks for 1000, so the six
    // matching objects need three pages.
    QVERIFY(storageControl(*m_testbed, {{QStringLiteral("maxKeys"), 2}}));

    QStringList keys;
    QList<qint64> sizes;
    QString marker;
    int pages = 0;
    // The bound of 10 ends the loop if the marker ever stopped advancing; the check for exactly 3
    // pages then reports it.
    for (bool more = true; more && pages < 10; ++pages) {
        // The prefix is plain text, not a folder: without a closing slash, "x64/1.0.1" also
        // matches "x64/1.0.10/other.exe". A caller that wants one version has to add the slash.
        const StorageListing page =
            client().listObjects(m_account.bucket, QStringLiteral("x64/1.0.1"), marker, 1000);
        QVERIFY2(page.outcome.success,
                 qPrintable(page.outcome.code + QLatin1Char(' ') + page.outcome.message));
        QVERIFY(page.objects.size() <= 2);
        for (const StorageObjectSummary &object : page.objects) {
            keys << object.key;
            sizes << object.size;
        }
        // The marker is the only thing that carries the position from page to page, since each
        // call uses a new client.
        marker = page.nextMarker;
        more = page.truncated;
    }
    QCOMPARE(pages, 3);
    // Keys come in byte order: upper-case "T" before "l", the Chinese name after "z", and "1.0.1/"
    // before "1.0.10" because "/" sorts just before "0".
    QCOMPARE(keys, (QStringList{QStringLiteral("x64/1.0.1/TarnwickCAD.exe"), QStringLiteral("x64/1.0.1/lib/"),
                                QStringLiteral("x64/1.0.1/lib/a.so"), QStringLiteral("x64/1.0.1/z.txt"),
                                QStringLiteral("x64/1.0.1/资源/图标.svg"),
                                QStringLiteral("x64/1.0.10/other.exe")}));
    QCOMPARE(sizes, (QList<qint64>{3, 0, 2, 4, 6, 5}));

    const QJsonArray gets = storageRequests(*m_testbed, QStringLiteral("GET"));
    QCOMPARE(gets.size(), 3);
    // The slash in the prefix is encoded, an empty marker is still sent, and max-keys is the
    // number the caller asked for.
    QCOMPARE(gets[0][QStringLiteral("query")].toString(),
             QStringLiteral("prefix=x64%2F1.0.1&marker=&max-keys=1000"));
}

void TestStorageClient::listingRejectsBadPageSize() {
    // Endpoint, keys and bucket are all valid here, so the page size of 0 is the only thing that
    // can be refused.
    const StorageListing listing = client().listObjects(m_account.bucket, QString(), QString(), 0);
    QVERIFY(!listing.outcome.success);
    QCOMPARE(listing.outcome.code, QStringLiteral("InvalidArgument"));
    QVERIFY(listing.objects.isEmpty());
}

// Pages the service gets wrong: a pager that follows the next marker never asks for a page twice
// and never fetches an entry without a key or with a negative size.
void TestStorageClient::listingAlwaysMovesOn_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("nextMarker"); // empty: the listing fails
    const QByteArray two = "<Contents><Key>k/a</Key><Size>1</Size></Contents>"
                           "<Contents><Key>k/b</Key><Size>2</Size></Contents>";
    // With no marker in the reply, the last key listed, "k/b", takes its place, and the next page
    // starts after it.
    QTest::newRow("truncated without a next marker goes on after the last key")
        << "" << two << QByteArray("<IsTruncated>true</IsTruncated>") << "k/b";
    QTest::newRow("next marker as given")
        << "k/0" << two << QByteArray("<IsTruncated>true</IsTruncated><NextMarker>k/b</NextMarker>") << "k/b";
    // Following this marker would ask for the same page again without end.
    QTest::newRow("next marker equal to the one asked")
        << "k/b" << QByteArray() << QByteArray("<IsTruncated>true</IsTruncated><NextMarker>k/b</NextMarker>")
        << "";
    // "k/b" sorts before "k/c", so following it would go back over keys already listed. The page
    // fails although its two entries are well formed.
    QTest::newRow("next marker before the one asked")
        << "k/c" << two << QByteArray("<IsTruncated>true</IsTruncated><NextMarker>k/b</NextMarker>") << "";
    // There is more to list, but neither a marker nor a last key to continue from, so the listing
    // has to fail.
    QTest::newRow("truncated without a marker or an entry")
        << "" << QByteArray() << QByteArray("<IsTruncated>true</IsTruncated>") << "";
    QTest::newRow("negative size") << "" << QByteArray("<Contents><Key>k/a</Key><Size>-5</Size></Contents>")
                                   << QByteArray("<IsTruncated>false</IsTruncated>") << "";
    QTest::newRow("entry without a key") << "" << QByteArray("<Contents><Size>5</Size></Contents>")
                                         << QByteArray("<IsTruncated>false</IsTruncated>") << "";
    QTest::newRow("entry with an empty key")
        << "" << QByteArray("<Contents><Key></Key><Size>5</Size></Contents>")
        << QByteArray("<IsTruncated>false</IsTruncated>") << "";
}

void TestStorageClient::listingAlwaysMovesOn() {
    QFETCH(QString, marker);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, tail);
    QFETCH(QString, nextMarker);
    const QByteArray xml =
        "<?xml version=\"1.0\"?><ListBucketResult>" + contents + tail + "</ListBucketResult>";
    // The canned reply stands at the bucket's own path, the one a listing asks for, so the client
    // parses exactly this XML.
    QVERIFY(m_testbed->cannedReply(QLatin1Char('/') + m_account.bucket + QLatin1Char('/'), xml));
    const StorageListing page = client().listObjects(m_account.bucket, QStringLiteral("k/"), marker, 1000);
    // One request in every row: a bad page must not be asked for again.
    QCOMPARE(m_testbed->requests().size(), 1);
    if (nextMarker.isEmpty()) {
        QVERIFY(!page.outcome.success);
        QCOMPARE(page.outcome.code, QStringLiteral("InvalidResponse"));
        // A rejected page hands over no entries at all, so a caller cannot act on half of a faulty
        // listing.
        QVERIFY(page.objects.isEmpty());
        return;
    }
    QVERIFY2(page.outcome.success, qPrintable(page.outcome.code + QLatin1Char(' ') + page.outcome.message));
    QVERIFY(page.truncated);
    QCOMPARE(page.nextMarker, nextMarker);
    QCOMPARE(page.objects.size(), 2);
}

// The testbed must refuse what a faulty client would send, or the tests above would prove nothing.
void TestStorageClient::testbedRejectsTamperedRequests_data() {
    QTest::addColumn<int>("dateOffsetSeconds");
    QTest::addColumn<QByteArray>("contentMd5");
    QTest::addColumn<bool>("signed_");
    QTest::addColumn<QString>("code");
    const QByteArray md5 = QCryptographicHash::hash("body", QCryptographicHash::Md5).toBase64();
    // The control row: the same hand-made request, with nothing wrong, must be stored. Otherwise
    // the refusals below could have some other cause.
    QTest::newRow("well formed") << 0 << md5 << true << QString();
    // The allowed clock difference ends somewhere between the 840 s of this row and the 960 s of
    // the next two. A minute's margin on the near side keeps a slow run from changing the result.
    QTest::newRow("date 14 minutes behind") << -14 * 60 << md5 << true << QString();
    QTest::newRow("date 16 minutes behind")
        << -16 * 60 << md5 << true << QStringLiteral("RequestTimeTooSkewed");
    QTest::newRow("date 16 minutes ahead")
        << 16 * 60 << md5 << true << QStringLiteral("RequestTimeTooSkewed");
    QTest::newRow("digest of other bytes")
        << 0 << QCryptographicHash::hash("other", QCryptographicHash::Md5).toBase64() << true
        << QStringLiteral("InvalidDigest");
    // The signature is computed over the digest text as sent, so it stays valid here and only the
    // digest can be the reason for refusal.
    QTest::newRow("digest not base64")
        << 0 << QByteArray("not*base64") << true << QStringLiteral("InvalidDigest");
    QTest::newRow("unsigned") << 0 << md5 << false << QStringLiteral("AccessDenied");
}

void TestStorageClient::testbedRejectsTamperedRequests() {
    QFETCH(int, dateOffsetSeconds);
    QFETCH(QByteArray, contentMd5);
    QFETCH(bool, signed_);
    QFETCH(QString, code);
    // These fields must equal the headers and path sent below, because the storage computes the
    // signature again from what it receives. A difference would give a signature error instead of
    // the expected code.
    StorageSigningInput input;
    input.verb = "PUT";
    input.contentMd5 = contentMd5;
    input.contentType = "application/octet-stream";
    input.date = storageHttpDate(QDateTime::currentDateTimeUtc().addSecs(dateOffsetSeconds));
    input.resource = '/' + m_account.bucket.toUtf8() + "/raw";

    // The request is built by hand because StorageClient itself would not send a wrong date or
    // digest.
    QNetworkRequest request(
        QUrl(m_account.endpoint + QLatin1Char('/') + m_account.bucket + QStringLiteral("/raw")));
    request.setRawHeader("Date", input.date);
    request.setRawHeader("Content-MD5", contentMd5);
    request.setRawHeader("Content-Type", input.contentType);
    if (signed_)
        request.setRawHeader("Authorization",
                             "OSS " + m_account.accessKeyId.toUtf8() + ':' +
                                 storageSignature(m_account.accessKeySecret.toUtf8(), input));
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.put(request, QByteArray("body"));
    // Connecting after put() loses nothing, because the reply finishes only once the event loop
    // runs, and that happens inside wait().
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const QByteArray body = reply->readAll();
    // Deletion waits for the event loop, so the status can still be read from the reply just
    // below.
    reply->deleteLater();
    StorageOutcome outcome;
    if (code.isEmpty()) {
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(storedObject(*m_testbed, QStringLiteral("raw")), QByteArray("body"));
    } else {
        // If the body is not a storage error, the test prints it, which shows what the testbed
        // answered instead.
        QVERIFY2(parseStorageError(body, &outcome), body.constData());
        QCOMPARE(outcome.code, code);
        // A refusal must also have no effect: an error answer with the object stored all the same
        // would be a failure.
        QVERIFY(!storedObjects(*m_testbed).contains(QStringLiteral("raw")));
    }
}

QTEST_GUILESS_MAIN(TestStorageClient)
#include "tst_storageclient.moc"
