/*
 * Uploads, downloads, deletes and temp-folder resets run through the single OssFileManager against
 * a testbed storage, and outcomes are judged from outside: the return value, the objects and
 * requests the testbed recorded, local files and captured log lines. The testbed's configuration
 * has to be in the program folder before the first call to instance(), because the manager reads
 * it once and lives on through the whole run. Between data rows only the testbed and the log are
 * cleared, while the manager and the folder of local files are shared. Faults are switched on in
 * the testbed just before the call they should hit.
 */
#include "ossfilemanager.h"

#include "configfile.h"
#include "fileparam.h"
#include "logcapture.h"
#include "storageaddress.h"
#include "storagetestbed.h"
#include "testprogramdir.h"
#include "userinfo.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

namespace {

// Lower-case UUID without braces. The pattern has no anchors, so each user adds its own ^ and $ or
// embeds it in a longer expression.
const QString kObjectName = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
const QString kRequestId = QStringLiteral("[0-9A-F]{24}");

// Fills the array with values from 0 to 255, so zero bytes and bytes that are not valid UTF-8 turn
// up, and a transfer that treated the content as text would change it. The array starts
// uninitialised, which is why the loop has to write each byte.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The marker keeps a file that cannot be opened distinct from an empty one, so a comparison fails
// with a telling value.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Only the organisation and the name vary, since these are the parts that the tests look for in a
// key. The id is the same for all users.
UserInfo user(const QString &orgId, const QString &userName) {
    UserInfo u;
    u.orgId = orgId;
    u.userName = userName;
    u.userId = QStringLiteral("u-1");
    return u;
}

} // namespace

// The cloud storage of drawings against the testbed's storage, with the configuration that the
// testbed writes into the program folder.
class TestOssFileManager : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void uploadThenDownloadRoundTrips();
    void uploadKeyForm_data();
    void uploadKeyForm();
    void uploadOfNoFileSendsNothing_data();
    void uploadOfNoFileSendsNothing();
    void refusedPutsAreTriedThreeTimes_data();
    void refusedPutsAreTriedThreeTimes();
    void uploadToKeyRetriesWithoutResultLine();
    void downloadPutsRootInFrontOfBareKeys_data();
    void downloadPutsRootInFrontOfBareKeys();
    void failedDownloadKeepsExistingFile_data();
    void failedDownloadKeepsExistingFile();
    void uploadFromPoolWorkerWhileGuiProcessesEvents();
    void recordOperationsUseTheUserFolder();
    void resetTempFolderEmptiesIt();
    void objectNamesAreFreshUuids();
    void oneInstanceReadsTheConfigurationOnce();
    void cleanupTestCase();

  private:
    QString writeFile(const QString &name, const QByteArray &bytes) const;

    // Declared before the testbed and therefore destroyed after it.
    TestProgramDir m_programDir;
    // Hung requests are dropped after 1 s, so a hang ends as a failed transfer.
    std::unique_ptr<Testbed> m_testbed =
        std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("1")});
    // Filled in initTestCase(). Its bucket is the first part of the request paths that the tests
    // expect.
    StorageAccount m_account;
    QTemporaryDir m_files;
    std::unique_ptr<LogCapture> m_log; // installed over the test framework's own handler
};

// Creates missing parent folders and replaces an earlier file of the same name. It returns a null
// string if opening fails or the write is short, and callers pass that straight on, so the upload
// then fails as it does for an empty path. The file is closed when the function returns, so
// buffered bytes are on disk before the caller uses the path.
QString TestOssFileManager::writeFile(const QString &name, const QByteArray &bytes) const {
    const QString path = m_files.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The configuration is written before any test can call instance(). The log capture comes last and
// is created here rather than in the constructor, because the test framework installs its own
// message handler only once the run has begun.
void TestOssFileManager::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_files.isValid());
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    m_account = storageAccount(*m_testbed);
    m_log = std::make_unique<LogCapture>();
}

// Ends the capture while the framework is still running, instead of leaving it to the destructor
// of the test object after the run.
void TestOssFileManager::cleanupTestCase() {
    m_log.reset();
}

// Runs before each test function and each data row, so the counts of objects, requests and log
// lines in a test cover that row alone.
void TestOssFileManager::init() {
    QVERIFY(m_testbed->reset());
    m_log->clear();
}

// Sends 307200 random bytes up and back, and compares them both in the storage and in the
// downloaded file.
void TestOssFileManager::uploadThenDownloadRoundTrips() {
    const QByteArray bytes = randomBytes(300 * 1024);
    const QString source = writeFile(QStringLiteral("plan.dwg"), bytes);
    QString key;
    QVERIFY(OssFileManager::instance()->uploadFile(
        source, user(QStringLiteral("org-7"), QStringLiteral("张三")), key));
    QCOMPARE(storedObject(*m_testbed, key), bytes);
    // Comparing the whole list also shows that no failed attempt was logged before the success.
    QCOMPARE(m_log->lines(), QStringList{QStringLiteral("upfile result: true")});

    // A subfolder keeps the download from overwriting the source, which has the same file name.
    // The folder is made here, before the download.
    const QString target = m_files.filePath(QStringLiteral("cloudFile/plan.dwg"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    QVERIFY(OssFileManager::instance()->DownloadFile(key, target));
    QCOMPARE(readFile(target), bytes);
    // Only the last line is compared because the upload's result line is still in the log. The
    // leading space and the double space belong to the message.
    QCOMPARE(m_log->lines().last(),
             QStringLiteral(" DownloadFile osspath:") + key + QStringLiteral("  local path:") + target);

    // The key never repeats the file's name: a second save is a second object.
    QString second;
    QVERIFY(OssFileManager::instance()->uploadFile(
        source, user(QStringLiteral("org-7"), QStringLiteral("张三")), second));
    QVERIFY(second != key);
    QCOMPARE(storedObjects(*m_testbed).size(), 2);
}

// The ending is what the key should take over from the file name. The rest of the name, such as
// the Chinese characters of the second row, must not appear in the key.
void TestOssFileManager::uploadKeyForm_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("ending");
    QTest::newRow("drawing copy") << QStringLiteral("Drawing1.dwg") << QStringLiteral("designer")
                                  << QStringLiteral(".dwg");
    QTest::newRow("Chinese user name")
        << QStringLiteral("图纸.dwg") << QStringLiteral("王 小明") << QStringLiteral(".dwg");
    QTest::newRow("suffix keeps its case")
        << QStringLiteral("PLAN.DWG") << QStringLiteral("u") << QStringLiteral(".DWG");
    QTest::newRow("last suffix only")
        << QStringLiteral("site.v2.dxf") << QStringLiteral("u") << QStringLiteral(".dxf");
    // The full stop is there even with nothing to follow it, so README gives a key of the form
    // TarnwickCadUserSave/org-42/u/, then the UUID, then a single full stop.
    QTest::newRow("no suffix ends in a full stop")
        << QStringLiteral("README") << QStringLiteral("u") << QStringLiteral(".");
}

void TestOssFileManager::uploadKeyForm() {
    QFETCH(QString, fileName);
    QFETCH(QString, userName);
    QFETCH(QString, ending);
    const QString source = writeFile(fileName, "content");
    QString key;
    QVERIFY(OssFileManager::instance()->uploadFile(source, user(QStringLiteral("org-42"), userName), key));
    // User name and ending are escaped, otherwise the full stop in .dwg would match any character.
    // With both anchors in place, nothing extra can stand before the root folder or after the
    // ending.
    const QString expected = QStringLiteral("^TarnwickCadUserSave/org-42/") +
                             QRegularExpression::escape(userName) + QLatin1Char('/') + kObjectName +
                             QRegularExpression::escape(ending) + QLatin1Char('$');
    QVERIFY2(QRegularExpression(expected).match(key).hasMatch(), qPrintable(key));
    // The key handed back to the caller has to be the one the object is stored under, and the only
    // one.
    QCOMPARE(storedObjects(*m_testbed).keys(), QStringList{key});
    // On the wire the key is percent-encoded UTF-8.
    const QJsonArray puts = storageRequests(*m_testbed, QStringLiteral("PUT"));
    // Must come before puts[0] is read: a failed QCOMPARE leaves the function, so the index is
    // used only when there is exactly one request.
    QCOMPARE(puts.size(), 1);
    // The encoded key is plain ASCII, so fromLatin1() loses nothing. As an example, 王 travels as
    // %E7%8E%8B.
    QCOMPARE(puts[0][QStringLiteral("path")].toString(), QLatin1Char('/') + m_account.bucket +
                                                             QLatin1Char('/') +
                                                             QString::fromLatin1(encodeStorageKey(key)));
}

// The rows hold markers for the folder and the missing file, which the test replaces with real
// paths below m_files.
void TestOssFileManager::uploadOfNoFileSendsNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << QString();
    QTest::newRow("folder") << QStringLiteral("<folder>");
    QTest::newRow("missing file") << QStringLiteral("<missing>");
}

void TestOssFileManager::uploadOfNoFileSendsNothing() {
    QFETCH(QString, path);
    // No other test writes missing.dwg into the shared folder, and the last row depends on that.
    if (path == QLatin1String("<folder>"))
        path = m_files.path();
    else if (path == QLatin1String("<missing>"))
        path = m_files.filePath(QStringLiteral("missing.dwg"));
    // A preset value reveals any write to the key. A path that is no file leaves it alone, whereas
    // an upload that the storage refuses does set it.
    QString key = QStringLiteral("unchanged");
    QVERIFY(
        !OssFileManager::instance()->uploadFile(path, user(QStringLiteral("o"), QStringLiteral("u")), key));
    QCOMPARE(key, QStringLiteral("unchanged"));
    // Requests of every method are counted, so the path has to be rejected before the storage is
    // contacted. Not even the result line is logged.
    QCOMPARE(m_testbed->requests().size(), 0);
    QCOMPARE(m_log->lines(), QStringList());
}

// The first number is how many puts the testbed refuses, with -1 for no limit. The second is how
// many puts should arrive: one more than were refused, up to a ceiling of three.
void TestOssFileManager::refusedPutsAreTriedThreeTimes_data() {
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("puts");
    QTest::addColumn<bool>("result");
    QTest::newRow("every put refused") << -1 << 3 << false;
    QTest::newRow("two refused, third stored") << 2 << 3 << true;
    QTest::newRow("one refused, second stored") << 1 << 2 << true;
}

void TestOssFileManager::refusedPutsAreTriedThreeTimes() {
    QFETCH(int, refused);
    QFETCH(int, puts);
    QFETCH(bool, result);
    QVERIFY(storageControl(*m_testbed, {{QStringLiteral("refusePuts"), refused}}));
    const QString source = writeFile(QStringLiteral("refused.dwg"), "bytes");
    QString key;
    QCOMPARE(
        OssFileManager::instance()->uploadFile(source, user(QStringLiteral("o"), QStringLiteral("u")), key),
        result);

    // The key is there for the caller even when nothing was stored under it.
    QVERIFY(key.startsWith(QStringLiteral("TarnwickCadUserSave/o/u/")));
    // One comparison serves both outcomes: the object must exist after a success and must be
    // absent after a failure.
    QCOMPARE(storedObjects(*m_testbed).contains(key), result);
    QCOMPARE(storageRequests(*m_testbed, QStringLiteral("PUT")).size(), puts);

    const QStringList lines = m_log->lines();
    // The request id varies from one answer to the next, so it is matched by its form, while code
    // and message are matched literally.
    const QRegularExpression failLine(
        QStringLiteral("^uploadFile PutObject fail,code:InternalError,message:We encountered an "
                       "internal error\\. Please try again\\.,requestId:%1$")
            .arg(kRequestId));
    // One line for each refused put, plus the result line. Two refusals and a success give (3 - 1)
    // + 1 = 3 lines, and three refusals give 3 + 1 = 4.
    QCOMPARE(lines.size(), (result ? puts - 1 : puts) + 1);
    for (int i = 0; i < lines.size() - 1; ++i)
        QVERIFY2(failLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    QCOMPARE(lines.last(),
             result ? QStringLiteral("upfile result: true") : QStringLiteral("upfile result: false"));
}

// The key is used exactly as given, with no root folder in front and no generated name. Refused
// puts are retried as in uploadFile(), but the closing result line is not logged.
void TestOssFileManager::uploadToKeyRetriesWithoutResultLine() {
    const QString source = writeFile(QStringLiteral("log.txt"), "log lines");
    QVERIFY(OssFileManager::instance()->uploadFileToKey(QStringLiteral("logs/张三/run.txt"), source));
    QCOMPARE(storedObject(*m_testbed, QStringLiteral("logs/张三/run.txt")), QByteArray("log lines"));
    QCOMPARE(m_log->lines(), QStringList());

    QVERIFY(storageControl(*m_testbed, {{QStringLiteral("refusePuts"), -1}}));
    QVERIFY(!OssFileManager::instance()->uploadFileToKey(QStringLiteral("logs/other.txt"), source));
    // The testbed is not reset in between, so this is the one successful put from above plus three
    // refused ones.
    QCOMPARE(storageRequests(*m_testbed, QStringLiteral("PUT")).size(), 4);
    QCOMPARE(m_log->linesStartingWith(QStringLiteral("uploadFile PutObject fail,code:InternalError,")).size(),
             3);
    // The total equals the number of failure lines, which leaves no room for a result line.
    QCOMPARE(m_log->lines().size(), 3);
}

// The root folder is added only if its name occurs nowhere in the given key, and the comparison is
// case-sensitive. That is why archive/TarnwickCadUserSave/c.dwg is fetched unchanged, while the
// lower-case spelling gets the root in front.
void TestOssFileManager::downloadPutsRootInFrontOfBareKeys_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("fetched");
    QTest::newRow("user path and object name")
        << QStringLiteral("org/张三/a.dwg") << QStringLiteral("TarnwickCadUserSave/org/张三/a.dwg");
    QTest::newRow("full key") << QStringLiteral("TarnwickCadUserSave/org/u/b.dwg")
                              << QStringLiteral("TarnwickCadUserSave/org/u/b.dwg");
    QTest::newRow("root name further in") << QStringLiteral("archive/TarnwickCadUserSave/c.dwg")
                                          << QStringLiteral("archive/TarnwickCadUserSave/c.dwg");
    QTest::newRow("root name in other case is not the root")
        << QStringLiteral("tarnwickcadusersave/d.dwg")
        << QStringLiteral("TarnwickCadUserSave/tarnwickcadusersave/d.dwg");
}

void TestOssFileManager::downloadPutsRootInFrontOfBareKeys() {
    QFETCH(QString, given);
    QFETCH(QString, fetched);
    // The object exists only under the expected key, so asking for any other key finds nothing.
    QVERIFY(seedStorageObject(*m_testbed, fetched, "remote drawing"));
    const QString target = m_files.filePath(QStringLiteral("prefix.dwg"));
    QVERIFY(OssFileManager::instance()->DownloadFile(given, target));
    QCOMPARE(readFile(target), QByteArray("remote drawing"));
    const QJsonArray gets = storageRequests(*m_testbed, QStringLiteral("GET"));
    // A single GET means that the key is settled before sending, not found by trying one form and
    // then the other.
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets[0][QStringLiteral("path")].toString(), QLatin1Char('/') + m_account.bucket +
                                                             QLatin1Char('/') +
                                                             QString::fromLatin1(encodeStorageKey(fetched)));
}

// An empty fault means that no object is stored at all. The other rows store one and disturb a
// single request with the count of 1, so a download that tried again would succeed and fail the
// test: unlike puts, downloads get one attempt.
void TestOssFileManager::failedDownloadKeepsExistingFile_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("answered"); // headers came back, so the request id is known
    QTest::newRow("no such object") << QJsonObject() << QStringLiteral("NoSuchKey") << true;
    QTest::newRow("answered 404") << QJsonObject{{QStringLiteral("missingGets"), 1}}
                                  << QStringLiteral("NoSuchKey") << true;
    QTest::newRow("cut short") << QJsonObject{{QStringLiteral("cutGets"), 1}}
                               << QStringLiteral("NetworkError") << true;
    // The testbed drops this request after its one second without sending headers, so there is no
    // request id to log.
    QTest::newRow("dropped without answer")
        << QJsonObject{{QStringLiteral("hang"), 1}} << QStringLiteral("NetworkError") << false;
}

void TestOssFileManager::failedDownloadKeepsExistingFile() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, code);
    QFETCH(bool, answered);
    const QString key = QStringLiteral("TarnwickCadUserSave/o/u/remote.dwg");
    if (!fault.isEmpty()) {
        QVERIFY(seedStorageObject(*m_testbed, key, randomBytes(100 * 1024)));
        QVERIFY(storageControl(*m_testbed, fault));
    }
    // A folder of its own, so that the listing below shows exactly what the download left behind.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("mine.dwg"));
    const QByteArray mine = randomBytes(5000);
    {
        // The inner block closes the file, and so flushes it, before the download starts.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mine) == mine.size());
    }
    QVERIFY(!OssFileManager::instance()->DownloadFile(key, target));
    QCOMPARE(readFile(target), mine);
    // Hidden files are listed too, so a partly written helper file left beside the target would be
    // noticed, whatever its name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("mine.dwg")});

    const QStringList failures = m_log->linesStartingWith(QStringLiteral(" DownloadFile fail"));
    QCOMPARE(failures.size(), 1);
    // Without an answer the second placeholder becomes empty, and the line has to end directly
    // after requestId: with nothing behind it.
    const QRegularExpression line(QStringLiteral("^ DownloadFile fail,code:%1,message:.+,requestId:%2$")
                                      .arg(code, answered ? kRequestId : QString()));
    QVERIFY2(line.match(failures.first()).hasMatch(), qPrintable(failures.first()));
}

// The upload must work on a thread without an event loop of its own making demands on the main
// thread. The first half keeps the main thread turning and the second half blocks it.
void TestOssFileManager::uploadFromPoolWorkerWhileGuiProcessesEvents() {
    const QByteArray bytes = randomBytes(64 * 1024);
    const QString source = writeFile(QStringLiteral("worker.dwg"), bytes);
    const UserInfo saver = user(QStringLiteral("org"), QStringLiteral("李四"));
    // The first put gets no answer for a second, so the upload outlasts many timer ticks.
    QVERIFY(storageControl(*m_testbed, {{QStringLiteral("hang"), 1}}));

    QString key;
    QThread *workerThread = nullptr;
    // The lambda writes key and workerThread through references to locals. The test reads them
    // only after the future has finished.
    QFuture<bool> upload = QtConcurrent::run([&] {
        workerThread = QThread::currentThread();
        return OssFileManager::instance()->uploadFile(source, saver, key);
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    // Polling keeps events flowing to the timer, which waiting on the future would not do. The
    // limit of 60 seconds turns a stuck upload into a failed check instead of an endless run.
    while (!upload.isFinished() && elapsed.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QVERIFY(upload.isFinished());
    QVERIFY(upload.result());
    QVERIFY(workerThread != QThread::currentThread());
    // A 10 ms timer could fire about 100 times during the one-second hang. Asking for 10 leaves
    // room for a slow machine, yet still fails if the upload holds up this thread.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(storedObject(*m_testbed, key), bytes);
    // The first put was dropped unanswered and the second one stored the object, so a lost
    // connection is retried just like a refusal.
    QCOMPARE(storageRequests(*m_testbed, QStringLiteral("PUT")).size(), 2);

    // Nor does it need the GUI thread to turn at all.
    QString blockedKey;
    QFuture<bool> blocked =
        QtConcurrent::run([&] { return OssFileManager::instance()->uploadFile(source, saver, blockedKey); });
    // Blocks this thread without processing events. An upload that needed a slot or a queued call
    // to run here would never finish.
    blocked.waitForFinished();
    QVERIFY(blocked.result());
    QCOMPARE(storedObject(*m_testbed, blockedKey), bytes);
}

// Records live under organisation, user name and file name, without the TarnwickCadUserSave root
// that DownloadFile() would put in front of such a key.
void TestOssFileManager::recordOperationsUseTheUserFolder() {
    FileParam record;
    record.userInfo = user(QStringLiteral("org"), QStringLiteral("张三"));
    record.fileName = QStringLiteral("kept.dwg");
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("org/张三/kept.dwg"), "record bytes"));

    const QString target = m_files.filePath(QStringLiteral("record.dwg"));
    QVERIFY(OssFileManager::instance()->downloadFileOfRecord(record, target));
    QCOMPARE(readFile(target), QByteArray("record bytes"));
    QVERIFY(OssFileManager::instance()->deleteFileOfRecord(record));
    QVERIFY(storedObjects(*m_testbed).isEmpty());
    // The object is gone by now, so the download fails, and the file fetched earlier must keep its
    // content.
    QVERIFY(!OssFileManager::instance()->downloadFileOfRecord(record, target));
    QCOMPARE(readFile(target), QByteArray("record bytes"));

    // The file name is left unset. Both operations have to refuse such a record before sending
    // anything, so that a bare folder path never reaches the storage.
    FileParam unnamed;
    unnamed.userInfo = record.userInfo;
    // Earlier steps of this test have already sent requests, so the check is for an unchanged
    // count and not for zero.
    const int requestsBefore = m_testbed->requests().size();
    QVERIFY(!OssFileManager::instance()->downloadFileOfRecord(unnamed, target));
    QVERIFY(!OssFileManager::instance()->deleteFileOfRecord(unnamed));
    QCOMPARE(m_testbed->requests().size(), requestsBefore);
}

void TestOssFileManager::resetTempFolderEmptiesIt() {
    // A file inside a subfolder and a hidden file are the two kinds of leftovers that a simple
    // deletion of visible files would miss.
    QVERIFY(m_programDir.write(QStringLiteral("temp/old/left.dwg"), "x"));
    QVERIFY(m_programDir.write(QStringLiteral("temp/.hidden"), "x"));
    const QString path = OssFileManager::instance()->resetTempFolder();
    QCOMPARE(path, m_programDir.path() + QStringLiteral("/temp/"));
    QVERIFY(QFileInfo(path).isDir());
    // Without the Hidden flag a surviving .hidden would go unnoticed, and without NoDotAndDotDot
    // the list could never be empty.
    QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // Second case: the folder does not exist at all, and the call has to create it and return the
    // same path.
    QDir(path).removeRecursively();
    QCOMPARE(OssFileManager::instance()->resetTempFolder(), path);
    QVERIFY(QFileInfo(path).isDir());
}

// The anchors make the whole name a UUID, with no braces, folder or suffix around it.
void TestOssFileManager::objectNamesAreFreshUuids() {
    const QString first = OssFileManager::newObjectName();
    QVERIFY2(QRegularExpression(QLatin1Char('^') + kObjectName + QLatin1Char('$')).match(first).hasMatch(),
             qPrintable(first));
    QVERIFY(OssFileManager::newObjectName() != first);
}

// Checks that calls from several threads yield the same object, and then that this object keeps
// its settings when the file on disk changes.
void TestOssFileManager::oneInstanceReadsTheConfigurationOnce() {
    QList<QFuture<OssFileManager *>> callers;
    for (int i = 0; i < 8; ++i)
        callers.append(QtConcurrent::run(&OssFileManager::instance));
    for (QFuture<OssFileManager *> &caller : callers)
        QCOMPARE(caller.result(), OssFileManager::instance());

    // A configuration changed during the run takes effect at the next start only.
    const QString configPath = m_programDir.filePath(QStringLiteral("config.txt"));
    // Kept so that the testbed's configuration can be put back afterwards.
    const QByteArray config = readFile(configPath);
    // The replacement is an encoded empty object. A manager that read the file again would find no
    // storage settings in it, and the upload would fail.
    QVERIFY(
        m_programDir.write(QStringLiteral("config.txt"),
                           encodeStateText(QStringLiteral("{}"), QString::fromLatin1(kStateKey)).toUtf8()));
    const QString source = writeFile(QStringLiteral("later.dwg"), "later");
    QString key;
    // The result is stored first and checked only after the configuration has been restored. A
    // failing QVERIFY leaves the function at once, and later code would then find the empty
    // configuration.
    const bool uploaded =
        OssFileManager::instance()->uploadFile(source, user(QStringLiteral("o"), QStringLiteral("u")), key);
    QVERIFY(m_programDir.write(QStringLiteral("config.txt"), config));
    QVERIFY(uploaded);
}

// Creates a QCoreApplication, which supplies the event handling that the timer test needs without
// requiring a display. The moc file is included afterwards because the class with Q_OBJECT is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestOssFileManager)
#include "tst_ossfilemanager.moc"
