/*
 * Tests an update from the release's path names to the start of the updater. makeUpdatePaths
 * checks root, version and updater name and fills an UpdatePaths; localFileForKey maps a storage
 * key into its version folder; downloadVersion lists and fetches the objects;
 * DownloadUpdateAndStartUpdater does the whole run, clearing old downloads and starting the
 * updater. The early tests take the steps singly, the later ones the whole run. Testbed and log
 * capture last for the entire run, while init() empties them and builds a fresh program folder for
 * each test and data row.
 */
#include "updatedownload.h"

#include "logcapture.h"
#include "progressbardlg.h"
#include "storageclient.h"
#include "storagetestbed.h"
#include "testprogramdir.h"

#include <QProgressBar>
#include <QtTest>

#include <memory>

namespace {
// Gives the text <missing> when the file cannot be opened, so a comparison can tell an absent file
// from an empty one.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// Every file below a folder, relative to it.
QStringList filesBelow(const QString &folder) {
    QStringList files;
    // Folders themselves are not listed, so a tree of empty folders and a missing folder both give
    // an empty list. The sort below makes the result independent of the order in which the disk
    // returns entries.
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
    void downloadsEveryPageSkippingEmptyObjects();
    void failedTransfersRemoveThePartialDownload_data();
    void failedTransfersRemoveThePartialDownload();
    void handsOverToTheUpdater();
    void hostileReleaseDeletesNothing_data();
    void hostileReleaseDeletesNothing();
    void failedDownloadStartsNoUpdater();

  private:
    void seedVersion();
    QString stubUpdater(const QString &name);
    // Built on demand, because m_account is filled in initTestCase and holds no account yet when
    // the members are constructed.
    StorageClient client() const {
        return StorageClient(m_account.endpoint, m_account.accessKeyId, m_account.accessKeySecret);
    }

    std::unique_ptr<TestProgramDir> m_programDir;
    std::unique_ptr<Testbed> m_testbed =
        std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("1")});
    StorageAccount m_account;
    QTemporaryDir m_config;
    std::unique_ptr<LogCapture> m_log;
};

void TestUpdateDownload::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_account = storageAccount(*m_testbed);
    QVERIFY(m_testbed->writeConfig(m_config.path())); // once: each program folder gets a copy
    m_log = std::make_unique<LogCapture>();
}

void TestUpdateDownload::cleanupTestCase() {
    m_log.reset();
}

void TestUpdateDownload::init() {
    QVERIFY(m_testbed->reset());
    // Assigning alone would build the new folder while the old one still exists; the reset
    // destroys the old one first. QFile::copy does not overwrite, so the copy below relies on a
    // folder without a config.txt.
    m_programDir.reset();
    m_programDir = std::make_unique<TestProgramDir>();
    QVERIFY(QFile::copy(m_config.filePath("config.txt"), m_programDir->filePath("config.txt")));
    m_log->clear();
}

// Version 1.0.1 of root "rel": five files in nested folders, a folder marker and an empty file;
// and version 1.0.10, whose keys begin with 1.0.1's text.
void TestUpdateDownload::seedVersion() {
    // Seven keys lie under rel/1.0.1/, five of them with content. The last two entries begin with
    // rel/1.0.1 but lack the slash after it, so a listing by that shorter text would pull them in.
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
    // The script writes to a .tmp file and renames it when done, so a test that waits for the
    // record to exist reads it complete. The returned path is that of the record, not of the
    // script, and is empty if the script could not be written.
    const QString path = m_programDir->filePath(name);
    const QByteArray record = QFile::encodeName(path + ".record");
    if (!writeFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + record +
                             ".tmp'\n"
                             "mv '" +
                             record + ".tmp' '" + record + "'\n"))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path + ".record";
}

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
    // An empty root or a dot would make the program folder itself the download root, whose old
    // content is removed before a download.
    QTest::newRow("empty root: the program folder") << ""
                                                    << "1.0.1"
                                                    << "update" << true;
    QTest::newRow("dot root") << "."
                              << "1.0.1"
                              << "update" << true;
    QTest::newRow("parent root") << ".."
                                 << "1.0.1"
                                 << "update" << true;
    // One step up from rel reaches the program folder, the second its parent, although the text
    // begins with a plain folder name.
    QTest::newRow("climbing root") << "rel/../.."
                                   << "1.0.1"
                                   << "update" << true;
    QTest::newRow("absolute root") << "/tmp"
                                   << "1.0.1"
                                   << "update" << true;
    QTest::newRow("backslash root") << "rel\\..\\.."
                                    << "1.0.1"
                                    << "update" << true;
    // Names the same folder as rel, yet joined with the version it would give rel//1.0.1, which
    // matches no seeded key.
    QTest::newRow("trailing slash") << "rel/"
                                    << "1.0.1"
                                    << "update" << true;
    QTest::newRow("empty version") << "rel"
                                   << ""
                                   << "update" << true;
    QTest::newRow("climbing version") << "rel"
                                      << "../.."
                                      << "update" << true;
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
    // Nothing in the text gives this one away: the name is a link made in the test, so the disk
    // has to be consulted to see that it leads out of the program folder.
    QTest::newRow("root linked outside") << "linked"
                                         << "1.0.1"
                                         << "update" << true;
}

void TestUpdateDownload::refusedPaths() {
    QFETCH(QString, root);
    QFETCH(QString, version);
    QFETCH(QString, updater);
    QFETCH(bool, refused);
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), m_programDir->filePath("linked")));
    UpdatePaths paths;
    const QString why = makeUpdatePaths(m_programDir->path(), root, version, updater, paths);
    // makeUpdatePaths returns the reason for a refusal and an empty string on success. The wording
    // is left free; what counts is whether there is one.
    QCOMPARE(!why.isEmpty(), refused);
    if (!refused) {
        QCOMPARE(paths.objectPrefix, root + "/" + version);
        // For root rel/x64 this is rel/x64/1.0.1/. The closing slash is what keeps keys of a
        // version 1.0.10 out of the listing.
        QCOMPARE(paths.listingPrefix, root + "/" + version + "/");
        QCOMPARE(paths.versionFolder, m_programDir->path() + "/" + root + "/" + version);
        QCOMPARE(paths.updaterProgram, m_programDir->path() + "/" + updater);
    }
}

void TestUpdateDownload::localFiles_data() {
    QTest::addColumn<QString>("key");
    // An empty expected path means that the key has no local file and is to be skipped.
    QTest::addColumn<QString>("local");
    QTest::newRow("top") << "rel/1.0.1/TarnwickCAD"
                         << "/p/rel/1.0.1/TarnwickCAD.bak";
    QTest::newRow("nested") << "rel/1.0.1/lib/a.so"
                            << "/p/rel/1.0.1/lib/a.so.bak";
    // The prefix comes off once, at the front: rel/1.0.1/ is cut, rel/1.0.1/a remains and lands
    // below the version folder. Replacing the text wherever it occurs would give
    // /p/rel/1.0.1/a.bak and could make two keys share one file.
    QTest::newRow("prefix twice stays in the path") << "rel/1.0.1/rel/1.0.1/a"
                                                    << "/p/rel/1.0.1/rel/1.0.1/a.bak";
    QTest::newRow("another version") << "rel/1.0.10/a"
                                     << "";
    QTest::newRow("folder marker") << "rel/1.0.1/lib/"
                                   << "";
    // Appended to the version folder, the two steps up would lead to /p/etc/passwd, outside the
    // download.
    QTest::newRow("climbing key") << "rel/1.0.1/../../etc/passwd"
                                  << "";
    QTest::newRow("backslash key") << "rel/1.0.1/..\\x"
                                   << "";
    // With the prefix cut, /etc/x remains, which reads as an absolute path.
    QTest::newRow("double slash") << "rel/1.0.1//etc/x"
                                  << "";
}

void TestUpdateDownload::localFiles() {
    QFETCH(QString, key);
    QFETCH(QString, local);
    UpdatePaths paths;
    paths.listingPrefix = "rel/1.0.1/";
    paths.versionFolder = "/p/rel/1.0.1";
    QCOMPARE(localFileForKey(paths, key), local);
}

void TestUpdateDownload::downloadsEveryPageSkippingEmptyObjects() {
    seedVersion();
    // Seven keys at two to a page make pages of 2, 2, 2 and 1. A client that stopped after the
    // first page would miss files.
    QVERIFY(storageControl(*m_testbed, {{"maxKeys", 2}})); // four pages for 1.0.1
    UpdatePaths paths;
    QCOMPARE(makeUpdatePaths(m_programDir->path(), "rel", "1.0.1", "update", paths), QString());
    progressbarDlg window;
    window.show();
    QList<int> progress;
    connect(&window, &progressbarDlg::progresssig, this, [&progress](int value) { progress << value; });
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("DonwloadprogressBar"));
    QVERIFY(bar);
    QList<int> shown;
    // Directly connected slots run in the order of connection, so this one reads the bar after
    // handlers the dialog connected in its constructor. The bar must already show the value that
    // was just signalled.
    connect(&window, &progressbarDlg::progresssig, this, [&shown, bar] { shown << bar->value(); });

    QString error;
    QVERIFY2(downloadVersion(client(), m_account.bucket, paths, window, &error), qPrintable(error));
    // The folder marker, empty.txt and both neighbouring keys leave no file behind. The suffix is
    // appended and replaces nothing, hence notes.bak.txt.bak.
    QCOMPARE(filesBelow(paths.downloadRoot),
             QStringList({"1.0.1/TarnwickCAD.bak", "1.0.1/lib/a.so.bak", "1.0.1/lib/plugins/deep/b.so.bak",
                          "1.0.1/notes.bak.txt.bak", "1.0.1/updateconfig.json.bak"}));
    QCOMPARE(readFile(paths.versionFolder + "/lib/plugins/deep/b.so.bak"), QByteArray("library b"));
    // Five files with content give steps of 100 / 5 = 20; counting the two empty objects as well
    // would have made seven smaller steps.
    QCOMPARE(progress, QList<int>({20, 40, 60, 80, 100}));
    QCOMPARE(shown, progress);
    // Listed page by page under the version's own prefix.
    const QJsonArray gets = storageRequests(*m_testbed, "GET");
    int listings = 0;
    // Object downloads are GET requests too, but carry no prefix in their query, so this picks out
    // the listings. In the query the slashes appear as %2F.
    for (const QJsonValue &get : gets)
        if (get["query"].toString().contains("prefix=")) {
            ++listings;
            QVERIFY2(get["query"].toString().contains("prefix=rel%2F1.0.1%2F"),
                     qPrintable(get["query"].toString()));
        }
    QCOMPARE(listings, 4);
}

void TestUpdateDownload::failedTransfersRemoveThePartialDownload_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("listing fails") << "/tarnwick-testbed/"
                                   << "http500"
                                   << "oss下载失败";
    // In key order TarnwickCAD and lib/a.so come before this object, so two files are already on
    // disk when the failure strikes and have to be removed again.
    QTest::newRow("third get fails") << "/tarnwick-testbed/rel/1.0.1/lib/plugins/deep/b.so"
                                     << "status:500"
                                     << "oss下载文件失败:rel/1.0.1/lib/plugins/deep/b.so";
}

void TestUpdateDownload::failedTransfersRemoveThePartialDownload() {
    QFETCH(QString, faultPath);
    QFETCH(QString, mode);
    QFETCH(QString, logLine);
    seedVersion();
    QVERIFY(m_testbed->fault(faultPath, mode, 0));
    UpdatePaths paths;
    QCOMPARE(makeUpdatePaths(m_programDir->path(), "rel", "1.0.1", "update", paths), QString());
    QVERIFY(QDir().mkpath(paths.versionFolder));
    progressbarDlg window;
    QString error;
    QVERIFY(!downloadVersion(client(), m_account.bucket, paths, window, &error));
    QVERIFY(!error.isEmpty());
    // The first six characters, such as oss下载失, preselect the lines; the full text, with the
    // object key in the second row, is then looked for among them.
    QVERIFY2(m_log->linesStartingWith(logLine.left(6)).join('\n').contains(logLine),
             qPrintable(m_log->lines().join('\n')));
    QCOMPARE(filesBelow(paths.downloadRoot), QStringList());
}

void TestUpdateDownload::handsOverToTheUpdater() {
    seedVersion();
    const QString record = stubUpdater("update");
    QVERIFY(!record.isEmpty());
    // Left over from an earlier download: gone before this one starts.
    QVERIFY(writeFile(m_programDir->filePath("rel/0.9/old.bak"), "old"));
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    QString updater = "update";
    const bool started = DownloadUpdateAndStartUpdater("rel", "1.0.1", updater);
    // Restored before the result is checked: a failing QVERIFY leaves the function at once, and
    // the process would stay in a temporary folder that is about to be deleted.
    QDir::setCurrent(previous);
    QVERIFY(started);
    QVERIFY(!QFile::exists(m_programDir->filePath("rel/0.9/old.bak")));
    QCOMPARE(readFile(m_programDir->filePath("rel/1.0.1/lib/a.so.bak")), QByteArray("library a"));
    // The updater runs as a process of its own and may still be working when the call returns, so
    // its record is polled for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    // Its own working folder is ours; the arguments: download folder, program, download root.
    QCOMPARE(readFile(record), QFile::encodeName(cwd.path()) + "\nrel/1.0.1\nTarnwickCAD\nrel\n");
    // Two lines share this beginning: first the three arguments, then the full path of the program
    // being started.
    const QStringList lines = m_log->linesStartingWith("启动更新");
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
}

void TestUpdateDownload::hostileReleaseDeletesNothing() {
    QFETCH(QString, root);
    QFETCH(QString, version);
    QFETCH(QString, updater);
    seedVersion();
    const QString record = stubUpdater("update");
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("keep.txt"), "outside"));
    QVERIFY(QFile::link(outside.path(), m_programDir->filePath("linked")));
    QVERIFY(writeFile(m_programDir->filePath("keep.txt"), "keep"));
    // A valid download root is emptied before a download, as the old.bak check in the hand-over
    // test shows. For the two rows with root rel, this file therefore survives only if version and
    // updater are checked before that clearing.
    QVERIFY(writeFile(m_programDir->filePath("rel/keep.txt"), "keep"));
    QVERIFY(!DownloadUpdateAndStartUpdater(root, version, updater));
    QCOMPARE(readFile(outside.filePath("keep.txt")), QByteArray("outside"));
    QCOMPARE(readFile(m_programDir->filePath("keep.txt")), QByteArray("keep"));
    QCOMPARE(readFile(m_programDir->filePath("rel/keep.txt")), QByteArray("keep"));
    // The refusal has to come before the first contact with the storage, so not even a listing is
    // requested.
    QVERIFY(storageRequests(*m_testbed, "GET").isEmpty());
    // An absence cannot be waited for, so a wrongly started script gets 200 ms to leave its record
    // before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
}

void TestUpdateDownload::failedDownloadStartsNoUpdater() {
    seedVersion();
    const QString record = stubUpdater("update");
    QVERIFY(storageControl(*m_testbed, {{"missingGets", 1}}));
    QString updater = "update";
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", updater));
    QCOMPARE(filesBelow(m_programDir->filePath("rel")), QStringList());
    // And an updater that is not there: no hand-over, start-up goes on.
    QString missing = "no-such-updater";
    // The working stub named update is still in the folder, but it must not stand in for the
    // updater asked for. The final check on its record covers both calls.
    QVERIFY(!DownloadUpdateAndStartUpdater("rel", "1.0.1", missing));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record));
}

QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
