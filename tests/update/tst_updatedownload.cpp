/*
 * Takes an accepted release from the testbed's storage through path checks, a paged download into
 * ".bak" files and size and digest checks to the start of an updater. Some tests call
 * makeUpdatePaths, localFileForKey, checkDownloadedFile and downloadVersion directly; the others
 * call DownloadUpdateAndStartUpdater, which runs the whole sequence under the update lock. The
 * updater is a shell script that leaves a record file, so the presence of that file shows whether
 * it was started. Testbed, account and log capture last for the class, while init() gives each row
 * a new program folder with a copy of the configuration.
 */
#include "updatedownload.h"

#include "dialogseam.h"
#include "downloadroot.h"
#include "logcapture.h"
#include "progressbardlg.h"
#include "storageclient.h"
#include "storagetestbed.h"
#include "testprogramdir.h"
#include "updatelock.h"
#include "updatemanifest.h"

#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// The "<missing>" marker keeps an absent file apart from an empty one, which matters for
// empty.txt.bak: it has to exist with no bytes.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Creates the folders above the file and replaces what it held; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// Makes a folder look like one an earlier download created. An existing folder is accepted as a
// download root, and cleared, on the strength of this file.
bool markRoot(const QString &folder) {
    return writeFile(folder + "/" + DownloadRoot::kMarkName, "mark");
}
// What the user reads when an accepted update fails. A cancelled download shows no message, and a
// second update under way has a text of its own.
const QString kFailure = QStringLiteral("更新失败！");
// Every file below a folder, relative to it.
QStringList filesBelow(const QString &folder) {
    // Folders themselves are not listed, so a tree of empty folders gives an empty list, and links
    // to folders are not followed. The result is sorted because a directory is read in no fixed
    // order.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

// The download of an accepted version from the testbed's storage into a temporary program
// folder, and the hand-over to a stub updater that records how it was started.
class TestUpdateDownload : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void refusedPaths_data();
    void refusedPaths();
    void localFiles_data();
    void localFiles();
    void checkedFiles_data();
    void checkedFiles();
    void downloadsEveryPageSkippingFolderMarkers();
    void tricklingDownloadKeepsTheWindowLive();
    void failedTransfersRemoveThePartialDownload_data();
    void failedTransfersRemoveThePartialDownload();
    void handsOverToTheUpdater();
    void handsTheLockToTheUpdater();
    void cancelEndsTheDownloadAndStartUpGoesOn_data();
    void cancelEndsTheDownloadAndStartUpGoesOn();
    void lyingVersionRecordIsRefusedBeforeTheHandOver_data();
    void lyingVersionRecordIsRefusedBeforeTheHandOver();
    void hostileReleaseDeletesNothing_data();
    void hostileReleaseDeletesNothing();
    void failedDownloadStartsNoUpdater();
    void anotherUpdateUnderWayDownloadsNothing();

  private:
    void seedVersion();
    QString stubUpdater(const QString &name);
    QString lockCheckingUpdater(const QString &name);
    // Built anew at each call from the account that initTestCase() fetches, so it cannot be used
    // before that.
    StorageClient client() const {
        return StorageClient(m_account.endpoint, m_account.accessKeyId, m_account.accessKeySecret);
    }

    // A pointer, so that init() can replace the folder for each row.
    std::unique_ptr<TestProgramDir> m_programDir;
    std::unique_ptr<Testbed> m_testbed =
        std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("1")});
    StorageAccount m_account;
    // Holds the one config.txt that init() copies into each new program folder.
    QTemporaryDir m_config;
    // One capture for the whole class, emptied by init(), so a test sees the lines of its own run.
    std::unique_ptr<LogCapture> m_log;
};

// The testbed must be running before its storage account can be asked for.
void TestUpdateDownload::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_account = storageAccount(*m_testbed);
    QVERIFY(m_testbed->writeConfig(m_config.path())); // once: each program folder gets a copy
    m_log = std::make_unique<LogCapture>();
}

// Ends the log capture within the test run, not with the test object.
void TestUpdateDownload::cleanupTestCase() {
    m_log.reset();
}

void TestUpdateDownload::init() {
    QVERIFY(m_testbed->reset());
    // The old folder goes first. The assignment below alone would construct the new object and
    // then destroy the old one, whose end also ends its claim on TARNWICK_PROGRAM_DIR.
    m_programDir.reset();
    m_programDir = std::make_unique<TestProgramDir>();
    QVERIFY(QFile::copy(m_config.filePath("config.txt"), m_programDir->filePath("config.txt")));
    m_log->clear();
}

// Version 1.0.1 of root "rel": five files in nested folders, a folder marker and an empty file;
// and version 1.0.10, whose keys begin with 1.0.1's text.
void TestUpdateDownload::seedVersion() {
    // Seven keys lie under "rel/1.0.1/". "rel/1.0.1x" and "rel/1.0.10/" share the text but not the
    // slash, so they show up if a prefix is used without it. "notes.bak.txt" has ".bak" in the
    // middle, which must survive when the suffix is added.
    const QMap<QString, QByteArray> objects{
        {"rel/1.0.1/TarnwickCAD", "program"},
        {"rel/1.0.1/updateconfig.json", R"({"VerSion":"1.0.1"})"},
        {"rel/1.0.1/lib/", ""},
        {"rel/1.0.1/lib/a.so", "library a"},
        {"rel/1.0.1/lib/plugins/deep/b.so", "library b"},
        {"rel/1.0.1/notes.bak.txt", "notes"},
        {"rel/1.0.1/empty.txt", ""},
        {"rel/1.0.10/TarnwickCAD", "other version"},
        {"rel/1.0.1x", "beside"},
    };
    for (auto it = objects.begin(); it != objects.end(); ++it)
        QVERIFY(seedStorageObject(*m_testbed, it.key(), it.value()));
}

// A script that records its working folder and arguments in "<name>.record".
QString TestUpdateDownload::stubUpdater(const QString &name) {
    // The script writes to a ".tmp" file and then renames it, so a record that exists is complete
    // and the tests can simply wait for it to appear. The first line is the working folder; each
    // argument follows on its own line, with spaces kept by the quoted "$@". Returns the record's
    // path, or an empty string when the script could not be written.
    const QString path = m_programDir->filePath(name);
    const QByteArray record = QFile::encodeName(path + ".record");
    if (!writeFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + record +
                             ".tmp'\n"
                             "mv '" +
                             record + ".tmp' '" + record + "'\n"))
        return QString();
    // The script is started as a program, so its owner needs the execute bit.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path + ".record";
}

// In these rows "refused" means that makeUpdatePaths returns a reason. The folders and links they
// name are laid out in refusedPaths().
void TestUpdateDownload::refusedPaths_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("updater");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "rel"
                           << "1.0.1"
                           << "update" << false;
    QTest::newRow("nested root") << "rel/x64"
                                 << "1.0.1"
                                 << "update" << false;
    // The download root is emptied before a download starts, so a root that resolves to the
    // program folder or above it would take the installation with it.
    QTest::newRow("empty root: the program folder") << ""
                                                    << "1.0.1"
                                                    << "update" << true;
    QTest::newRow("dot root") << "."
                              << "1.0.1"
                              << "update" << true;
    QTest::newRow("parent root") << ".."
                                 << "1.0.1"
                                 << "update" << true;
    // Starts inside the program folder and then climbs above it, so looking at the first part of
    // the path is not enough.
    QTest::newRow("climbing root") << "rel/../.."
                                   << "1.0.1"
                                   << "update" << true;
    QTest::newRow("absolute root") << "/tmp"
                                   << "1.0.1"
                                   << "update" << true;
    QTest::newRow("backslash root") << "rel\\..\\.."
                                    << "1.0.1"
                                    << "update" << true;
    // The prefix is root, slash, version: "rel/" would give "rel//1.0.1", which matches no key of
    // this release.
    QTest::newRow("trailing slash") << "rel/"
                                    << "1.0.1"
                                    << "update" << true;
    // Without a version the version folder would be the root itself.
    QTest::newRow("empty version") << "rel"
                                   << ""
                                   << "update" << true;
    // The version is checked like the root: "rel/../.." ends above the program folder although
    // "rel" alone is fine.
    QTest::newRow("climbing version") << "rel"
                                      << "../.."
                                      << "update" << true;
    // The updater has to be a bare file name, to be found directly in the program folder.
    QTest::newRow("updater in a folder") << "rel"
                                         << "1.0.1"
                                         << "bin/update" << true;
    QTest::newRow("updater outside") << "rel"
                                     << "1.0.1"
                                     << "../update" << true;
    QTest::newRow("updater absolute") << "rel"
                                      << "1.0.1"
                                      << "/bin/sh" << true;
    QTest::newRow("no updater") << "rel"
                                << "1.0.1"
                                << "" << true;
    // The name is harmless, but on disk it is a link that leads out of the program folder.
    QTest::newRow("root linked outside") << "linked"
                                         << "1.0.1"
                                         << "update" << true;
    QTest::newRow("the logs") << "log"
                              << "1.0.1"
                              << "update" << true;
    // Refused although no folder of that spelling exists: the reserved names are compared without
    // regard to case.
    QTest::newRow("the logs in capitals") << "LOG"
                                          << "1.0.1"
                                          << "update" << true;
    QTest::newRow("inside the logs") << "log/updates"
                                     << "1.0.1"
                                     << "update" << true;
    // Refused by name alone, since nothing called "temp" has been created.
    QTest::newRow("temp, not there yet") << "temp"
                                         << "1.0.1"
                                         << "update" << true;
    QTest::newRow("cloudFile") << "cloudFile/x"
                               << "1.0.1"
                               << "update" << true;
    // The folder exists and carries no mark, so its content is not the download's to clear.
    QTest::newRow("a folder the download did not make") << "drawings"
                                                        << "1.0.1"
                                                        << "update" << true;
    QTest::newRow("a file") << "config.txt"
                            << "1.0.1"
                            << "update" << true;
    // "inner" links to "drawings", and drawings/x carries a mark, so the link on the way is the
    // one thing left to refuse.
    QTest::newRow("through a link inside") << "inner/x"
                                           << "1.0.1"
                                           << "update" << true;
    QTest::newRow("a folder the download made") << "marked"
                                                << "1.0.1"
                                                << "update" << false;
    // This folder does not exist yet, so there is nothing in it to lose. The missing mark on
    // "drawings" does not matter, because the root alone is cleared, not its parent.
    QTest::newRow("inside a folder of the user's files") << "drawings/updates"
                                                         << "1.0.1"
                                                         << "update" << false;
}

void TestUpdateDownload::refusedPaths() {
    QFETCH(QString, root);
    QFETCH(QString, version);
    QFETCH(QString, updater);
    QFETCH(bool, refused);
    QTemporaryDir outside;
    // Links, folders and marks must be in place before the call, because makeUpdatePaths looks at
    // the disk as well as at the text.
    QVERIFY(QFile::link(outside.path(), m_programDir->filePath("linked")));
    QVERIFY(writeFile(m_programDir->filePath("log/today.txt"), "the run's log"));
    QVERIFY(writeFile(m_programDir->filePath("drawings/plan.dxf"), "a drawing"));
    QVERIFY(markRoot(m_programDir->filePath("marked")));
    QVERIFY(markRoot(m_programDir->filePath("drawings/x")));
    QVERIFY(QFile::link(m_programDir->filePath("drawings"), m_programDir->filePath("inner")));
    UpdatePaths paths;
    const QString why = makeUpdatePaths(m_programDir->path(), root, version, updater, paths);
    // The test asks whether there is a reason, not how it is worded.
    QCOMPARE(!why.isEmpty(), refused);
    if (!refused) {
        QCOMPARE(paths.objectPrefix, root + "/" + version);
        // The closing slash separates versions: "rel/1.0.1/" is no prefix of
        // "rel/1.0.10/TarnwickCAD", while "rel/1.0.1" is.
        QCOMPARE(paths.listingPrefix, root + "/" + version + "/");
        QCOMPARE(paths.versionFolder, m_programDir->path() + "/" + root + "/" + version);
        QCOMPARE(paths.updaterProgram, m_programDir->path() + "/" + updater);
    }
}

// An empty local path means the key gets no file.
void TestUpdateDownload::localFiles_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("local");
    QTest::newRow("top") << "rel/1.0.1/TarnwickCAD"
                         << "/p/rel/1.0.1/TarnwickCAD.bak";
    QTest::newRow("nested") << "rel/1.0.1/lib/a.so"
                            << "/p/rel/1.0.1/lib/a.so.bak";
    // The prefix is taken off once, at the front; a second occurrence belongs to the file's path.
    QTest::newRow("prefix twice stays in the path") << "rel/1.0.1/rel/1.0.1/a"
                                                    << "/p/rel/1.0.1/rel/1.0.1/a.bak";
    QTest::newRow("another version") << "rel/1.0.10/a"
                                     << "";
    QTest::newRow("folder marker") << "rel/1.0.1/lib/"
                                   << "";
    // Joined to the version folder this would be /p/rel/1.0.1/../../etc/passwd, that is
    // /p/etc/passwd, outside the release.
    QTest::newRow("climbing key") << "rel/1.0.1/../../etc/passwd"
                                  << "";
    QTest::newRow("backslash key") << "rel/1.0.1/..\\x"
                                   << "";
    // With the prefix removed, "/etc/x" is left, which begins like an absolute path.
    QTest::newRow("double slash") << "rel/1.0.1//etc/x"
                                  << "";
}

void TestUpdateDownload::localFiles() {
    QFETCH(QString, key);
    QFETCH(QString, local);
    UpdatePaths paths;
    // Set by hand, so the mapping is tested without makeUpdatePaths and without a folder /p on
    // disk.
    paths.listingPrefix = "rel/1.0.1/";
    paths.versionFolder = "/p/rel/1.0.1";
    QCOMPARE(localFileForKey(paths, key), local);
}

void TestUpdateDownload::checkedFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("listedSize");
    QTest::addColumn<QString>("etag");
    QTest::addColumn<QString>("why"); // a part of the reason, "" when the file is the object
    const QByteArray program = "program";
    // The plain MD5 of the seven bytes, as hex in small letters. Rows below use it in capitals and
    // with a suffix.
    const QString md5 = QCryptographicHash::hash(program, QCryptographicHash::Md5).toHex();
    QTest::newRow("whole, digest in capitals") << program << qint64(7) << md5.toUpper() << "";
    QTest::newRow("whole, digest in small letters") << program << qint64(7) << md5 << "";
    QTest::newRow("whole, no digest") << program << qint64(7) << "" << "";
    // The "-3" marks a tag that is not the MD5 of the content. Comparing it would reject a good
    // file, so the size alone decides here.
    QTest::newRow("a multi-part upload's tag is no digest") << program << qint64(7) << md5 + "-3" << "";
    // Zero bytes are a valid file: the size matches and the tag is the MD5 of no data.
    QTest::newRow("empty") << QByteArray() << qint64(0) << "D41D8CD98F00B204E9800998ECF8427E" << "";
    // No digest is given, so the length alone has to reveal the cut.
    QTest::newRow("cut short") << program.left(3) << qint64(7) << "" << "holds 3 of the 7 bytes";
    // Digest and length are both wrong here; the reason given is the length.
    QTest::newRow("longer than listed") << program + "!" << qint64(7) << md5 << "holds 8 of the 7 bytes";
    // One letter differs and the length is still 7, so nothing but the digest can notice.
    QTest::newRow("a byte changed") << QByteArray("Program") << qint64(7) << md5 << "does not match";
}

void TestUpdateDownload::checkedFiles() {
    QFETCH(QByteArray, content);
    QFETCH(qint64, listedSize);
    QFETCH(QString, etag);
    QFETCH(QString, why);
    const QString path = m_programDir->filePath("file.bak");
    QVERIFY(writeFile(path, content));
    const QString found = checkDownloadedFile(path, listedSize, etag);
    QVERIFY2(why.isEmpty() ? found.isEmpty() : found.contains(why), qPrintable(found));
    // Even with a listed size of 0 and no digest, a file that is not there must not pass for an
    // empty one.
    QVERIFY(!checkDownloadedFile(m_programDir->filePath("missing.bak"), 0, "").isEmpty());
}

void TestUpdateDownload::downloadsEveryPageSkippingFolderMarkers() {
    seedVersion();
    // Two keys a page, seven keys with the folder marker: 2 + 2 + 2 + 1. A download that stopped
    // after the first page would miss files.
    QVERIFY(storageControl(*m_testbed, {{"maxKeys", 2}})); // four pages for 1.0.1
    UpdatePaths paths;
    QCOMPARE(makeUpdatePaths(m_programDir->path(), "rel", "1.0.1", "update", paths), QString());
    progressbarDlg window;
    window.show();
    QList<int> progress;
    // Collects the values announced; the second list below collects what the bar shows at the same
    // moments.
    connect(&window, &progressbarDlg::progresssig, this, [&progress](int value) { progress << value; });
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("DonwloadprogressBar"));
    QVERIFY(bar);
    QList<int> shown;
    // Reads the bar while the signal is being delivered. The two lists can only be equal if the
    // window has already set its bar when this later connection runs.
    connect(&window, &progressbarDlg::progresssig, this, [&shown, bar] { shown << bar->value(); });

    QString error;
    QList<UpdateManifestFile> checked;
    QCOMPARE(downloadVersion(client(), m_account.bucket, paths, window, &checked, &error),
             DownloadResult::Complete);
    // The empty file of the version is one of its files: it is installed too.
    QCOMPARE(filesBelow(paths.downloadRoot),
             QStringList({"1.0.1/TarnwickCAD.bak", "1.0.1/empty.txt.bak", "1.0.1/lib/a.so.bak",
                          "1.0.1/lib/plugins/deep/b.so.bak", "1.0.1/notes.bak.txt.bak",
                          "1.0.1/updateconfig.json.bak"}));
    // The folders between the version folder and the file are created on the way.
    QCOMPARE(readFile(paths.versionFolder + "/lib/plugins/deep/b.so.bak"), QByteArray("library b"));
    QCOMPARE(readFile(paths.versionFolder + "/empty.txt.bak"), QByteArray());
    // The bar follows the bytes: it only moves forward, and ends full.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100);
    // Equal neighbours are allowed, so a value may repeat, but it may not fall.
    QVERIFY2(std::is_sorted(progress.begin(), progress.end()), qPrintable(QString::number(progress.size())));
    QCOMPARE(shown, progress);
    // Every file as checked, for the manifest: its path below the version folder, size and digest.
    QMap<QString, UpdateManifestFile> byPath;
    // Keyed by path because the order of the checked list is not part of the contract; the map
    // also sorts the keys to match filesBelow().
    for (const UpdateManifestFile &file : checked)
        byPath.insert(file.path, file);
    QCOMPARE(byPath.keys(), filesBelow(paths.versionFolder));
    // "library b" has 9 bytes. The path is the one on disk, ".bak" included.
    QCOMPARE(byPath.value("lib/plugins/deep/b.so.bak").size, qint64(9));
    QCOMPARE(byPath.value("lib/plugins/deep/b.so.bak").sha256,
             QCryptographicHash::hash("library b", QCryptographicHash::Sha256).toHex());
    QCOMPARE(byPath.value("empty.txt.bak").sha256,
             QCryptographicHash::hash("", QCryptographicHash::Sha256).toHex());
    // Listed page by page under the version's own prefix.
    const QJsonArray gets = storageRequests(*m_testbed, "GET");
    // Listings and object downloads are both GETs; the "prefix=" in the query tells them apart.
    int listings = 0;
    for (const QJsonValue &get : gets)
        if (get["query"].toString().contains("prefix=")) {
            ++listings;
            // The prefix must end in an encoded slash, which keeps the keys of 1.0.10 out of the
            // listing.
            QVERIFY2(get["query"].toString().contains("prefix=rel%2F1.0.1%2F"),
                     qPrintable(get["query"].toString()));
        }
    QCOMPARE(listings, 4);
}

// A row plants its fault in one of two ways: faultPath and mode fail a request by its path,
// storageFault changes what the storage sends. logLine is sought in the log, why in the error
// text.
void TestUpdateDownload::failedTransfersRemoveThePartialDownload_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("storageFault");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("why");
    QTest::newRow("listing fails") << "/tarnwick-testbed/"
                                   << "http500" << QJsonObject() << "oss下载失败"
                                   << "listing failed";
    // Strikes inside the version rather than at its first file, so files that did arrive must be
    // removed too.
    QTest::newRow("fourth get fails") << "/tarnwick-testbed/rel/1.0.1/lib/plugins/deep/b.so"
                                      << "status:500" << QJsonObject()
                                      << "oss下载文件失败:rel/1.0.1/lib/plugins/deep/b.so"
                                      << "rel/1.0.1/lib/plugins/deep/b.so";
    // No length to check the reply against: the transfer ends "complete" at half the file.
    QTest::newRow("a reply without a length cut short")
        << "" << "" << QJsonObject{{"unsizedCutGets", 1}} << "oss下载文件失败:rel/1.0.1/TarnwickCAD"
        << "holds 3 of the 7 bytes listed";
    // The length is right here, so the check against the digest has to catch it.
    QTest::newRow("a changed byte under the object's digest")
        << "" << "" << QJsonObject{{"corruptGets", 1}} << "oss下载文件失败:rel/1.0.1/TarnwickCAD"
        << "does not match the object's digest";
}

void TestUpdateDownload::failedTransfersRemoveThePartialDownload() {
    QFETCH(QString, faultPath);
    QFETCH(QString, mode);
    QFETCH(QJsonObject, storageFault);
    QFETCH(QString, logLine);
    QFETCH(QString, why);
    seedVersion();
    if (!faultPath.isEmpty())
        QVERIFY(m_testbed->fault(faultPath, mode, 0));
    if (!storageFault.isEmpty())
        QVERIFY(storageControl(*m_testbed, storageFault));
    UpdatePaths paths;
    QCOMPARE(makeUpdatePaths(m_programDir->path(), "rel", "1.0.1", "update", paths), QString());
    QVERIFY(QDir().mkpath(paths.versionFolder));
    progressbarDlg window;
    QString error;
    // nullptr for the list of checked files: a caller who writes no manifest can leave it out.
    QCOMPARE(downloadVersion(client(), m_account.bucket, paths, window, nullptr, &error),
             DownloadResult::Failed);
    QVERIFY2(error.contains(why), qPrintable(error));
    // The first six characters pick out the storage's own lines; the whole text is then sought
    // among them.
    QVERIFY2(m_log->linesStartingWith(logLine.left(6)).join('\n').contains(logLine),
             qPrintable(m_log->lines().join('\n')));
    // The whole version goes, files that passed their check included, so a part of a release
    // cannot be mistaken for all of it.
    QCOMPARE(filesBelow(paths.downloadRoot), QStringList());
}

void TestUpdateDownload::handsOverToTheUpdater() {
    seedVersion();
    const QString record = stubUpdater("update");
    QVERIFY(!record.isEmpty());
    // Left over from an earlier download: gone before this one starts.
    QVERIFY(markRoot(m_programDir->filePath("rel")));
    QVERIFY(writeFile(m_programDir->filePath("rel/0.9/old.bak"), "old"));
    // A working folder other than the program folder, so the record shows which of the two the
    // updater is started in.
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    QString updater = "update";
    const bool started = DownloadUpdateAndStartUpdater("rel", "1.0.1", updater, {"/drawings/plan 1.dxf"});
    // Put back before the first QVERIFY, which returns on failure and would leave later tests in a
    // folder that is about to be deleted.
    QDir::setCurrent(previous);
    QVERIFY(started);
    QVERIFY(!QFile::exists(m_programDir->filePath("rel/0.9/old.bak")));
    // The clearing must leave a mark behind, or the next update would take the folder for the
    // user's own and refuse it.
    QVERIFY(DownloadRoot::isMarked(m_programDir->filePath("rel")));
    QCOMPARE(readFile(m_programDir->filePath("rel/1.0.1/lib/a.so.bak")), QByteArray("library a"));
    // The updater is a separate process and may still be starting when the call returns.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    // Its own working folder is ours; the arguments: download folder, program, download root, and
    // what it starts the program again with.
    QCOMPARE(readFile(record),
             QFile::encodeName(cwd.path()) + "\nrel/1.0.1\nTarnwickCAD\nrel\n/drawings/plan 1.dxf\n");
    // The manifest of what was checked lies in the root, beside its mark: every file with its size
    // and digest, the program marked as one.
    UpdateManifest manifest;
    QString why;
    // Read back with readUpdateManifest, so the file must also be one that this reader accepts.
    QVERIFY2(readUpdateManifest(m_programDir->filePath("rel"), manifest, &why), qPrintable(why));
    QCOMPARE(manifest.downloadFolder, QStringLiteral("rel/1.0.1"));
    QStringList listed;
    for (const UpdateManifestFile &file : manifest.files) {
        listed << file.path;
        // Size and digest are worked out afresh from the files on disk, so an entry that differs
        // from what was stored fails here.
        QCOMPARE(file.size, QFileInfo(m_programDir->filePath("rel/1.0.1/" + file.path)).size());
        QCOMPARE(file.sha256,
                 QCryptographicHash::hash(readFile(m_programDir->filePath("rel/1.0.1/" + file.path)),
                                          QCryptographicHash::Sha256)
                     .toHex());
        // True for exactly one path; the library files must not be marked as the program.
        QCOMPARE(file.program, file.path == "TarnwickCAD.bak");
    }
    listed.sort();
    // Equal lists mean that no file is missing from the manifest and none is listed that does not
    // exist.
    QCOMPARE(listed, filesBelow(m_programDir->filePath("rel/1.0.1")));
    const QStringList lines = m_log->linesStartingWith("启动更新");
    // Two lines share this beginning: first the arguments handed over, then the full path of the
    // updater.
    QCOMPARE(lines, QStringList({"启动更新rel/1.0.1 TarnwickCAD rel",
                                 "启动更新" + m_programDir->filePath("update")}));
    QVERIFY(m_log->lines().contains("资源包下载完成"));
}

void TestUpdateDownload::hostileReleaseDeletesNothing_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("updater");
    QTest::newRow("empty root") << ""
                                << "1.0.1"
                                << "update";
    QTest::newRow("root is the program folder") << "."
                                                << "1.0.1"
                                                << "update";
    QTest::newRow("root above it") << ".."
                                   << "1.0.1"
                                   << "update";
    QTest::newRow("root linked outside") << "linked"
                                         << "1.0.1"
                                         << "update";
    QTest::newRow("climbing version") << "rel"
                                      << "../.."
                                      << "update";
    QTest::newRow("updater elsewhere") << "rel"
                                       << "1.0.1"
                                       << "../update";
    QTest::newRow("the logs") << "log"
                              << "1.0.1"
                              << "update";
    QTest::newRow("a folder of the user's files") << "drawings"
                                                  << "1.0.1"
                                                  << "update";
    // The root passes, since it carries a mark, but its "1.0.1" is a link: files written or
    // removed below it would be those of another folder.
    QTest::newRow("a download root whose version folder links outside") << "marked"
                                                                        << "1.0.1"
                                                                        << "update";
}

void TestUpdateDownload::hostileReleaseDeletesNothing() {
    QFETCH(QString, root);
    QFETCH(QString, version);
    QFETCH(QString, updater);
    seedVersion();
    const QString record = stubUpdater("update");
    // Stands for a place beyond the program folder; its keep.txt has to survive although two links
    // lead to it.
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("keep.txt"), "outside"));
    QVERIFY(QFile::link(outside.path(), m_programDir->filePath("linked")));
    QVERIFY(writeFile(m_programDir->filePath("keep.txt"), "keep"));
    QVERIFY(writeFile(m_programDir->filePath("rel/keep.txt"), "keep"));
    QVERIFY(writeFile(m_programDir->filePath("log/today.txt"), "the run's log"));
    QVERIFY(writeFile(m_programDir->filePath("drawings/plan.dxf"), "a drawing"));
    QVERIFY(markRoot(m_programDir->filePath("marked")));
    QVERIFY(QFile::link(outside.path(), m_programDir->filePath("marked/1.0.1")));
    // Taken once everything is planted, the stub updater included, so any file added or removed by
    // the call shows as a difference.
    const QStringList before = filesBelow(m_programDir->path());
    DialogSeam::MessageRecorder messages;
    QVERIFY(!DownloadUpdateAndStartUpdater(root, version, updater));
    QCOMPARE(readFile(outside.filePath("keep.txt")), QByteArray("outside"));
    QCOMPARE(filesBelow(m_programDir->path()), before);
    QCOMPARE(readFile(m_programDir->filePath("log/today.txt")), QByteArray("the run's log"));
    // Refused before the storage is asked for anything, so no listing has been fetched either.
    QVERIFY(storageRequests(*m_testbed, "GET").isEmpty());
    // The user accepted the update: they are told it failed.
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().text, kFailure);
    // An absence cannot be waited for, so a script started by mistake gets a moment to write its
    // record before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
}

void TestUpdateDownload::failedDownloadStartsNoUpdater() {
    seedVersion();
    const QString record = stubUpdater("update");
    // The storage lacks one object it has listed, so the download fails at a file and not at the
    // listing.
    QVERIFY(storageControl(*m_testbed, {{"missingGets", 1}}));
    DialogSeam::MessageRecorder messages;
    QString updater = "update";
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    // The files are gone, but the root keeps its mark and can be used by the next attempt.
    QCOMPARE(filesBelow(m_programDir->filePath("rel")), QStringList({DownloadRoot::kMarkName}));
    // And an updater that is not there: nothing is downloaded, start-up goes on.
    const int gets = storageRequests(*m_testbed, "GET").size();
    QString missing = "no-such-updater";
    // The missing program is noticed before the storage is contacted: the number of GETs stays as
    // counted above.
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", missing));
    QCOMPARE(storageRequests(*m_testbed, "GET").size(), gets);
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
    // One message for each of the two failed calls.
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(messages.messages.last().text, kFailure);
}

// An updater installing, or another start downloading: this start leaves the installation alone.
void TestUpdateDownload::anotherUpdateUnderWayDownloadsNothing() {
    seedVersion();
    const QString record = stubUpdater("update");
    // With the mark in place the folder could be cleared, so the lock is what protects the file
    // below.
    QVERIFY(markRoot(m_programDir->filePath("rel")));
    QVERIFY(writeFile(m_programDir->filePath("rel/1.0.1/TarnwickCAD.bak"), "being installed"));
    // The lock also shuts out a second holder within one process, which lets the test play the
    // other update itself.
    UpdateLock other(m_programDir->path());
    QCOMPARE(other.tryLock(), UpdateLock::Result::Locked);
    DialogSeam::MessageRecorder messages;
    QString updater = "update";
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    QCOMPARE(readFile(m_programDir->filePath("rel/1.0.1/TarnwickCAD.bak")), QByteArray("being installed"));
    // The lock is tried before the storage is asked for anything.
    QVERIFY(storageRequests(*m_testbed, "GET").isEmpty());
    // Said as it is: not a failure of this update, another one is under way.
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().text, QStringLiteral("另一个更新正在进行中。"));
    // The same call goes through once the lock is free, so the refusal came from the lock and left
    // nothing behind that blocks a later start.
    other.unlock();
    QVERIFY(DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
}

// A file that trickles in (a thousand bytes a second): the transfer runs on a worker, so the
// window's thread goes on painting and its bar moves by the bytes received, not by whole files.
void TestUpdateDownload::tricklingDownloadKeepsTheWindowLive() {
    // A single file, so progress counted by whole files would have nothing to show before the end.
    QVERIFY(seedStorageObject(*m_testbed, "rel/1.0.1/TarnwickCAD", QByteArray(4000, 'p')));
    QVERIFY(storageControl(*m_testbed, {{"dripGets", -1}, {"dripRate", 1000}}));
    UpdatePaths paths;
    QCOMPARE(makeUpdatePaths(m_programDir->path(), "rel", "1.0.1", "update", paths), QString());
    progressbarDlg window;
    window.show();
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("DonwloadprogressBar"));
    QVERIFY(bar);
    QList<int> shown;
    connect(&window, &progressbarDlg::progresssig, this, [&shown, bar] { shown << bar->value(); });
    int ticks = 0;
    // This timer belongs to the test's thread. It can fire during downloadVersion only if that
    // call keeps the thread's event loop running while it waits.
    QTimer gui;
    connect(&gui, &QTimer::timeout, this, [&ticks] { ++ticks; });
    gui.start(100);

    QString error;
    QCOMPARE(downloadVersion(client(), m_account.bucket, paths, window, nullptr, &error),
             DownloadResult::Complete);
    QCOMPARE(readFile(paths.versionFolder + "/TarnwickCAD.bak"), QByteArray(4000, 'p'));
    // Three seconds of trickle: the window's timers ran all along, and the bar showed parts of the
    // one file before it was whole.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    // Counted by files, the bar could show just 0 and 100 here; a value in between must come from
    // bytes.
    QVERIFY2(std::any_of(shown.begin(), shown.end(), [](int value) { return value > 0 && value < 100; }),
             qPrintable(QString::number(shown.size())));
    QCOMPARE(shown.last(), 100);
}

// A stub updater that records, in "<name>.record", the descriptor it inherited, what that
// descriptor is, and whether the lock file is held while it runs; then it waits for "<name>.go".
QString TestUpdateDownload::lockCheckingUpdater(const QString &name) {
    // Unlike stubUpdater() this returns the program's path, from which the caller forms both
    // ".record" and ".go".
    const QString path = m_programDir->filePath(name);
    const QByteArray record = QFile::encodeName(path + ".record");
    const QByteArray go = QFile::encodeName(path + ".go");
    const QByteArray lock = QFile::encodeName(UpdateLock::lockFilePath(m_programDir->path()));
    // readlink inherits the script's descriptors, so /proc/self/fd shows which file the number
    // refers to. "flock -n" opens the lock file anew by its path and therefore fails while the
    // inherited lock is in force, which prints "held". The loop keeps the process, and so the
    // lock, alive until ".go" appears; its 600 rounds of 0.1 seconds end it after about a minute
    // if the test breaks off.
    if (!writeFile(
            path,
            "#!/bin/sh\n"
            "{ echo \"fd=$TARNWICK_UPDATE_LOCK_FD\"; readlink \"/proc/self/fd/$TARNWICK_UPDATE_LOCK_FD\";\n"
            "  if flock -n '" +
                lock + "' true; then echo free; else echo held; fi; } > '" + record +
                ".tmp'\n"
                "mv '" +
                record + ".tmp' '" + record +
                "'\n"
                "for i in $(seq 600); do [ -e '" +
                go + "' ] && exit 0; sleep 0.1; done\n"))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The program hands its lock to the updater it starts: the updater holds it from its first
// moment (no second start can take it in between), and this program's hold ends with the hand-over.
void TestUpdateDownload::handsTheLockToTheUpdater() {
    seedVersion();
    const QString updaterPath = lockCheckingUpdater("update");
    QVERIFY(!updaterPath.isEmpty());
    QString updater = "update";
    QVERIFY(DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(updaterPath + ".record"), 10000);
    // Three lines are expected: the variable, the file behind the descriptor, and "held" or
    // "free". The last line break adds an empty fourth part.
    const QList<QByteArray> lines = readFile(updaterPath + ".record").split('\n');
    QVERIFY2(lines.size() >= 3, readFile(updaterPath + ".record").constData());
    // More than "fd=" alone, so the variable was set for the updater.
    QVERIFY2(lines.at(0).startsWith("fd=") && lines.at(0).size() > 3, lines.at(0).constData());
    // The number must refer to the lock file itself, not to some other descriptor that happens to
    // be open.
    QCOMPARE(QString::fromLocal8Bit(lines.at(1)), UpdateLock::lockFilePath(m_programDir->path()));
    QCOMPARE(lines.at(2), QByteArray("held"));
    // Back here the program has let go; the updater still holds it.
    UpdateLock probe(m_programDir->path());
    QCOMPARE(probe.tryLock(), UpdateLock::Result::HeldElsewhere);
    // Lets the script leave its loop. The lock ends with the process, which closes the descriptor.
    QVERIFY(writeFile(updaterPath + ".go", "go"));
    // Tried repeatedly, because the script notices ".go" up to a tenth of a second late and then
    // has to exit.
    QTRY_COMPARE_WITH_TIMEOUT(probe.tryLock(), UpdateLock::Result::Locked, 10000);
}

// Both ways out of the window must end the same way, so the rows share all the checks.
void TestUpdateDownload::cancelEndsTheDownloadAndStartUpGoesOn_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("取消") << false;
    QTest::newRow("the window closed") << true;
}

// "取消" in the progress window while a file trickles in: the transfer stops at once, the download
// is removed, nobody is told of a failure, no updater starts, the lock is free again, and the
// version record still says the old version, so the update is offered at the next start.
void TestUpdateDownload::cancelEndsTheDownloadAndStartUpGoesOn() {
    QFETCH(bool, byClosing);
    seedVersion();
    // 20000 bytes at 100 a second would take 200 seconds, long enough for the cancel to fall
    // within a transfer.
    QVERIFY(seedStorageObject(*m_testbed, "rel/1.0.1/big.bin", QByteArray(20000, 'b')));
    QVERIFY(storageControl(*m_testbed, {{"dripGets", -1}, {"dripRate", 100}}));
    const QString record = stubUpdater("update");
    DialogSeam::MessageRecorder messages;
    // Becomes null when the window is deleted, so the check after the call can deal with a window
    // that no longer exists.
    QPointer<progressbarDlg> seen;
    // The call below creates the window itself and returns when everything is over, so the click
    // has to come from a timer that fires while it waits.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&seen, byClosing] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<progressbarDlg *>(widget);
                window && window->isVisible() && !seen) {
                auto *bar = window->findChild<QProgressBar *>(QStringLiteral("DonwloadprogressBar"));
                // At 0 the cancel might come before any data; waiting for a first step makes sure
                // that a transfer is interrupted.
                if (!bar || bar->value() == 0)
                    return; // the first bytes have not come yet
                // Set before the click, so later ticks find it and do not cancel again.
                seen = window;
                if (byClosing)
                    window->close();
                else
                    window->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
            }
    });
    watch.start(50);
    QElapsedTimer clock;
    clock.start();
    QString updater = "update";
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    // At 100 bytes a second the file alone would take more than three minutes.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(seen.isNull() || !seen->isVisible());
    QCOMPARE(messages.messages.size(), 0);
    // The mark stays, as after a failure, so the folder is accepted again at the next start.
    QCOMPARE(filesBelow(m_programDir->filePath("rel")), QStringList({DownloadRoot::kMarkName}));
    QVERIFY(m_log->lines().contains("update download cancelled: start-up goes on"));
    UpdateLock probe(m_programDir->path());
    // No updater took the lock over, so it has to be free as soon as the call returns.
    QCOMPARE(probe.tryLock(), UpdateLock::Result::Locked);
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
}

void TestUpdateDownload::lyingVersionRecordIsRefusedBeforeTheHandOver_data() {
    QTest::addColumn<QByteArray>("recordFile"); // null: the release has none
    QTest::addColumn<QString>("why");
    QTest::newRow("no version record") << QByteArray() << "has no version record";
    // Installed, this record would claim 1.0.0, and 1.0.1 would then be offered again at the next
    // start.
    QTest::newRow("another version") << QByteArray(R"({"UpdateTime": "", "VerSion": "1.0.0"})")
                                     << "names the version \"1.0.0\", not \"1.0.1\"";
    // The closing brace is missing: the right version in the text does not help when the file does
    // not parse.
    QTest::newRow("broken JSON") << QByteArray(R"({"UpdateTime": "", "VerSion": "1.0.1")")
                                 << "not a JSON object";
    QTest::newRow("not an object") << QByteArray(R"(["1.0.1"])") << "not a JSON object";
    // A number is not accepted as a version, whatever its digits.
    QTest::newRow("the version as a number") << QByteArray(R"({"VerSion": 1.01})") << "names the version";
}

// A release whose version record would not say the version it was offered as: once installed, the
// record would lie or the update would come back at every start. It is refused before anything is
// handed to the updater.
void TestUpdateDownload::lyingVersionRecordIsRefusedBeforeTheHandOver() {
    QFETCH(QByteArray, recordFile);
    QFETCH(QString, why);
    // Seeded by hand rather than with seedVersion(), which would bring a correct record along.
    QVERIFY(seedStorageObject(*m_testbed, "rel/1.0.1/TarnwickCAD", "program"));
    // A null record seeds nothing at the top of the release, which leaves the copy in "notes" as
    // the one file of that name.
    if (!recordFile.isNull())
        QVERIFY(seedStorageObject(*m_testbed, "rel/1.0.1/updateconfig.json", recordFile));
    // A record in a folder of the release is not the installation's record.
    QVERIFY(seedStorageObject(*m_testbed, "rel/1.0.1/notes/updateconfig.json", R"({"VerSion":"1.0.1"})"));
    const QString record = stubUpdater("update");
    DialogSeam::MessageRecorder messages;
    QString updater = "update";
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().text, kFailure);
    const QString lines = m_log->lines().join('\n');
    // The first text says at which stage the release was refused, the second which fault of the
    // record was the cause.
    QVERIFY2(lines.contains("the release cannot be installed") && lines.contains(why), qPrintable(lines));
    // The download itself succeeded here, so its files have to be removed after the refusal,
    // leaving the mark.
    QCOMPARE(filesBelow(m_programDir->filePath("rel")), QStringList({DownloadRoot::kMarkName}));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
}

// The tests show a progress window and answer message boxes, so they need a full application
// object.
QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
