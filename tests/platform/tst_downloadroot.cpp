/*
 * Checks two guards around an update. DownloadRoot::prepare makes and marks a folder below the
 * program folder, empties it when called again, and returns an error text, empty on success, when
 * the path is something it must not take over. UpdateLock is tried against a lock held by another
 * process and by another object in this one, and has to tell a held lock from one that cannot be
 * had.
 */
#include "downloadroot.h"
#include "updatelock.h"

#include <QtTest>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// Hidden and System are included so that dot files and dangling links count too, and a folder
// holding them does not pass as empty.
QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// The download root, which only the update download makes and empties, and the update lock that
// keeps two updates of one installation apart.
class TestDownloadRoot : public QObject {
    Q_OBJECT
  private slots:
    void preparedRootIsMarkedAndEmptiedOfItsOwnOnly();
    void refusedRootsAreLeftAsTheyWere_data();
    void refusedRootsAreLeftAsTheyWere();
    void lockKeepsUpdatesApartAndDiesWithItsHolder();
};

void TestDownloadRoot::preparedRootIsMarkedAndEmptiedOfItsOwnOnly() {
    QTemporaryDir program;
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("keep.txt"), "outside"));
    QCOMPARE(DownloadRoot::prepare(program.path(), "rel/x64"), QString());
    const QString root = program.filePath("rel/x64");
    QVERIFY(DownloadRoot::isMarked(root));
    QVERIFY(!DownloadRoot::isMarked(program.filePath("rel")));

    // What an earlier download left, and links into the world outside: gone, never followed.
    QVERIFY(writeFile(root + "/1.0/a.bak", "a"));
    // One link sits in a subfolder, the next directly in the root. Deleting through either would
    // remove keep.txt outside.
    QVERIFY(QFile::link(outside.path(), root + "/1.0/out"));
    QVERIFY(QFile::link(outside.path(), root + "/linked"));
    QCOMPARE(DownloadRoot::prepare(program.path(), "rel/x64"), QString());
    QCOMPARE(entriesOf(root), QStringList({DownloadRoot::kMarkName}));
    QCOMPARE(entriesOf(outside.path()), QStringList({"keep.txt"}));
}

void TestDownloadRoot::refusedRootsAreLeftAsTheyWere_data() {
    QTest::addColumn<QString>("root");
    QTest::newRow("the logs") << "log";
    QTest::newRow("a folder of the user's") << "drawings";
    QTest::newRow("a mark that is a link") << "fakemark";
    QTest::newRow("a marked folder through a link") << "via";
    QTest::newRow("a file") << "notes.txt";
}

void TestDownloadRoot::refusedRootsAreLeftAsTheyWere() {
    QFETCH(QString, root);
    QTemporaryDir program;
    // Every row gets the whole tree and tries one entry of it. The link via leads to a folder with
    // a mark file, and fakemark holds a link to that same mark, so following links would make both
    // look marked.
    QVERIFY(writeFile(program.filePath("log/today.txt"), "log"));
    QVERIFY(writeFile(program.filePath("drawings/plan.dxf"), "plan"));
    QVERIFY(writeFile(program.filePath("marked/" + QString(DownloadRoot::kMarkName)), "mark"));
    QVERIFY(writeFile(program.filePath("marked/old.bak"), "old"));
    QVERIFY(QFile::link(program.filePath("marked"), program.filePath("via")));
    QVERIFY(writeFile(program.filePath("fakemark/plan.dxf"), "plan"));
    QVERIFY(QFile::link(program.filePath("marked/" + QString(DownloadRoot::kMarkName)),
                        program.filePath("fakemark/" + QString(DownloadRoot::kMarkName))));
    QVERIFY(writeFile(program.filePath("notes.txt"), "notes"));
    QStringList before;
    // Without FollowSymlinks the walk does not descend through via, so the files in marked are
    // listed once, under their own path.
    QDirIterator it(program.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        before << it.next();
    QVERIFY(!DownloadRoot::prepare(program.path(), root).isEmpty());
    QStringList after;
    QDirIterator again(program.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (again.hasNext())
        after << again.next();
    // QDirIterator promises no order, so both lists are sorted before they are compared.
    before.sort();
    after.sort();
    QCOMPARE(after, before);
}

void TestDownloadRoot::lockKeepsUpdatesApartAndDiesWithItsHolder() {
    QTemporaryDir install;
    // Another program holds the lock, as an updater would.
    QProcess holder;
    holder.start("/usr/bin/python3",
                 {"-c", "import fcntl, sys, time\n"
                        "f = open(sys.argv[1], 'a')\n"
                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                        "print('locked', flush=True)\n"
                        "time.sleep(30)\n",
                  UpdateLock::lockFilePath(install.path())});
    // The holder prints after flock has returned, so its output means the lock is held and the
    // next tryLock cannot come too early.
    QVERIFY(holder.waitForReadyRead(10000));
    UpdateLock lock(install.path());
    QCOMPARE(lock.tryLock(), UpdateLock::Result::HeldElsewhere);
    QCOMPARE(lock.lock(300), UpdateLock::Result::HeldElsewhere);
    // Killed, as an updater can be: the lock is free at once.
    holder.kill();
    // The system drops the lock when the process ends, so the test waits for that end and not just
    // for the signal to be sent.
    QVERIFY(holder.waitForFinished());
    QCOMPARE(lock.tryLock(), UpdateLock::Result::Locked);
    // Two objects in one process exclude each other as well, so HeldElsewhere does not have to
    // mean another process.
    UpdateLock second(install.path());
    QCOMPARE(second.tryLock(), UpdateLock::Result::HeldElsewhere);
    lock.unlock();
    QCOMPARE(second.tryLock(), UpdateLock::Result::Locked);

    // A folder we may not write to (as root every folder is writable: a file stands in for it).
    QVERIFY(writeFile(install.filePath("file"), "x"));
    UpdateLock unavailable(install.filePath("file"));
    // A lock that cannot be set up is reported apart from one that is held, and with an error
    // text.
    QCOMPARE(unavailable.tryLock(), UpdateLock::Result::Unavailable);
    QVERIFY(!unavailable.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestDownloadRoot)
#include "tst_downloadroot.moc"
