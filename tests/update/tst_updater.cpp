#include "filesizelimit.h"
#include "processes.h"
#include "updateinstaller.h"

#include <QtTest>

#include <sys/stat.h>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions extra = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !extra || f.setPermissions(f.permissions() | extra);
}
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
int modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A temporary installation holding a copy of the real updater. The program it restarts is a
// script that writes its working folder into "started.txt".
struct Installation {
    QTemporaryDir dir;
    QString updater = dir.filePath("update");
    QString marker = dir.filePath("started.txt");
    QString program = QStringLiteral("fakecad");

    bool prepare() {
        return QFile::copy(QCoreApplication::applicationDirPath() + "/update", updater) &&
               writeFile(dir.filePath(program), "#!/bin/sh\npwd > '" + marker.toUtf8() + "'\n",
                         QFile::ExeOwner);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Runs the updater from `workingFolder` and waits for it.
    bool run(const QStringList &arguments, const QString &workingFolder, QByteArray *output = nullptr) {
        QProcess update;
        update.setWorkingDirectory(workingFolder);
        update.setProcessChannelMode(QProcess::MergedChannels);
        update.start(updater, arguments);
        const bool ended = update.waitForFinished(30000) && update.exitCode() == 0;
        if (output)
            *output = update.readAll();
        return ended;
    }
};
} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
  private slots:
    void installedName_data();
    void installedName();
    void refusedArguments_data();
    void refusedArguments();
    void collectsDepthFirstWithRelativeFolders();
    void installFileKeepsModesAndOldFilesOnFailure();
    void installsStopsThisInstallationOnlyAndRestarts();
    void refusedRootsDeleteNothing_data();
    void refusedRootsDeleteNothing();
    void failedInstallKeepsTheDownload();
    void tooFewArgumentsTouchNothing();
    void fileThatCannotBeWrittenWholeKeepsTheInstalledOne();
};

void TestUpdater::installedName_data() {
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QString>("installed");
    QTest::newRow("plain") << "TarnwickCAD.bak"
                           << "TarnwickCAD";
    QTest::newRow("library") << "libQt5Core.so.5.bak"
                             << "libQt5Core.so.5";
    QTest::newRow("first .bak goes") << "notes.bak.txt.bak"
                                     << "notes.txt.bak";
    QTest::newRow("no .bak is not installed") << "stray.txt"
                                              << "";
}

void TestUpdater::installedName() {
    QFETCH(QString, downloaded);
    QFETCH(QString, installed);
    QCOMPARE(::installedName(downloaded), installed);
}

void TestUpdater::refusedArguments_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the contract") << "dl/2.0"
                                  << "TarnwickCAD"
                                  << "dl" << false;
    QTest::newRow("nested root") << "a/b/2.0"
                                 << "TarnwickCAD"
                                 << "a/b" << false;
    QTest::newRow("empty root") << "2.0"
                                << "TarnwickCAD"
                                << "" << true;
    QTest::newRow("root is the installation") << "./2.0"
                                              << "TarnwickCAD"
                                              << "." << true;
    QTest::newRow("root climbs out") << "../x/2.0"
                                     << "TarnwickCAD"
                                     << ".." << true;
    QTest::newRow("root climbs out later") << "dl/../../x/2.0"
                                           << "TarnwickCAD"
                                           << "dl/../../x" << true;
    QTest::newRow("absolute root") << "/tmp/dl/2.0"
                                   << "TarnwickCAD"
                                   << "/tmp/dl" << true;
    QTest::newRow("backslash") << "dl\\..\\2.0"
                               << "TarnwickCAD"
                               << "dl" << true;
    QTest::newRow("folder outside the root") << "other/2.0"
                                             << "TarnwickCAD"
                                             << "dl" << true;
    QTest::newRow("folder is the root") << "dl"
                                        << "TarnwickCAD"
                                        << "dl" << true;
    QTest::newRow("program with a folder") << "dl/2.0"
                                           << "bin/TarnwickCAD"
                                           << "dl" << true;
    QTest::newRow("program climbs out") << "dl/2.0"
                                        << "../TarnwickCAD"
                                        << "dl" << true;
    QTest::newRow("no program") << "dl/2.0"
                                << ""
                                << "dl" << true;
    QTest::newRow("symlinked root") << "link/2.0"
                                    << "TarnwickCAD"
                                    << "link" << true;
}

void TestUpdater::refusedArguments() {
    QFETCH(QString, folder);
    QFETCH(QString, program);
    QFETCH(QString, root);
    QFETCH(bool, refused);
    QTemporaryDir install;
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), install.filePath("link")));
    const QString why = refuseArguments(install.path(), {folder, program, root});
    QCOMPARE(!why.isEmpty(), refused);
}

void TestUpdater::collectsDepthFirstWithRelativeFolders() {
    QTemporaryDir dir;
    QTemporaryDir outside;
    QVERIFY(writeFile(dir.filePath("v/a.bak"), "a"));
    QVERIFY(writeFile(dir.filePath("v/sub/deep/b.bak"), "b"));
    QVERIFY(writeFile(dir.filePath("v/sub/.hidden.bak"), "h"));
    QVERIFY(writeFile(outside.filePath("secret.bak"), "s"));
    QVERIFY(QFile::link(outside.path(), dir.filePath("v/linked.bak")));
    QVERIFY(QDir().mkpath(dir.filePath("v/empty")));
    QMap<QString, DownloadedFile> found;
    for (const DownloadedFile &f : collectFiles(dir.filePath("v")))
        found.insert(f.name, f);
    QCOMPARE(found.keys(), QStringList({".hidden.bak", "a.bak", "b.bak", "linked.bak"}));
    QCOMPARE(found.value("a.bak").relativeFolder, QString());
    QCOMPARE(found.value("b.bak").relativeFolder, QStringLiteral("sub/deep"));
    QCOMPARE(found.value(".hidden.bak").relativeFolder, QStringLiteral("sub"));
    QVERIFY2(found.value("linked.bak").isLink, "a link is marked, not walked into");
    QVERIFY(collectFiles(dir.filePath("missing")).isEmpty());
}

void TestUpdater::installFileKeepsModesAndOldFilesOnFailure() {
    QTemporaryDir dir;
    // An installed program stays executable when a plain downloaded file replaces it.
    QVERIFY(writeFile(dir.filePath("prog.bak"), "new program"));
    QVERIFY(writeFile(dir.filePath("prog"), "old program"));
    QVERIFY(
        QFile::setPermissions(dir.filePath("prog"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(installFile(dir.filePath("prog.bak"), dir.filePath("prog")), QString());
    QCOMPARE(readFile(dir.filePath("prog")), QByteArray("new program"));
    QCOMPARE(modeOf(dir.filePath("prog")), 0700);

    // A new file takes the downloaded file's mode.
    QVERIFY(writeFile(dir.filePath("tool.bak"), "tool"));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("tool.bak")).constData(), 0750) == 0);
    QCOMPARE(installFile(dir.filePath("tool.bak"), dir.filePath("tool")), QString());
    QCOMPARE(modeOf(dir.filePath("tool")), 0750);

    // A write that fails part-way leaves the old file whole and nothing beside it.
    QVERIFY(writeFile(dir.filePath("big.bak"), QByteArray(64 * 1024, 'x')));
    QVERIFY(writeFile(dir.filePath("big"), "old"));
    QString error;
    {
        FileSizeLimit limit(8192);
        error = installFile(dir.filePath("big.bak"), dir.filePath("big"));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(dir.filePath("big")), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("tmp").size(), 0);
}

void TestUpdater::installsStopsThisInstallationOnlyAndRestarts() {
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir elsewhere;
    QTemporaryDir cwd;

    // Programs of this installation: one that ends on SIGTERM and one that ignores it; a
    // program of the same name in another folder must keep running.
    QVERIFY(QFile::copy("/bin/sleep", install.path("helper")));
    QVERIFY(QFile::copy("/bin/bash", install.path("stubborn")));
    QVERIFY(QFile::copy("/bin/sleep", elsewhere.filePath("helper")));
    QProcess helper, stubborn, other;
    helper.start(install.path("helper"), {"60"});
    stubborn.start(install.path("stubborn"), {"-c", "trap '' TERM; while :; do sleep 0.2; done"});
    other.start(elsewhere.filePath("helper"), {"60"});
    QVERIFY(helper.waitForStarted() && stubborn.waitForStarted() && other.waitForStarted());
    QTRY_COMPARE(processIdsInFolder(install.dir.path()).size(), 2);

    // The new version: a library in a nested folder replacing an old one, a name with ".bak" in
    // it, the program replaced by a new one that keeps the installed mode, another version in
    // the root that is not installed.
    QVERIFY(writeFile(install.path("dl/2.0/lib/plugins/x.so.bak"), "new plugin"));
    QVERIFY(writeFile(install.path("lib/plugins/x.so"), "old plugin"));
    QVERIFY(writeFile(install.path("dl/2.0/notes.bak.txt.bak"), "notes"));
    QVERIFY(writeFile(install.path("dl/2.0/fakecad.bak"), "#!/bin/sh\necho new > '" +
                                                              install.marker.toUtf8() + ".version'\npwd > '" +
                                                              install.marker.toUtf8() + "'\n"));
    QVERIFY(writeFile(install.path("dl/1.9/old.bak"), "old"));

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output));

    QVERIFY(helper.waitForFinished(10000));
    QVERIFY(stubborn.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QVERIFY2(other.state() == QProcess::Running, "a program of another folder is left alone");
    other.kill();
    other.waitForFinished();

    QCOMPARE(readFile(install.path("lib/plugins/x.so")), QByteArray("new plugin"));
    QCOMPARE(readFile(install.path("notes.txt.bak")), QByteArray("notes"));
    QVERIFY(!QFile::exists(install.path("old")));
    QVERIFY2(!QFileInfo::exists(install.path("dl")), output.constData());
    QVERIFY(QFile::exists(install.updater));
    // Restarted: the new program, executable as the old one was, in the updater's working folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker + ".version"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(install.marker).trimmed(), QFile::encodeName(cwd.path()), 10000);
}

void TestUpdater::refusedRootsDeleteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("symlinked root") << QStringList{"dl/2.0", "fakecad", "dl"} << true;
    QTest::newRow("the installation") << QStringList{"./2.0", "fakecad", "."} << true;
    QTest::newRow("its parent") << QStringList{"../2.0", "fakecad", ".."} << true;
    QTest::newRow("climbing") << QStringList{"dl/../../2.0", "fakecad", "dl/../.."} << true;
    QTest::newRow("absolute") << QStringList{"/tmp/2.0", "fakecad", "/tmp"} << true;
    QTest::newRow("program outside") << QStringList{"dl/2.0", "../fakecad", "dl"} << false;
}

void TestUpdater::refusedRootsDeleteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, restarts);
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir cwd;
    // "dl" is a link to a folder outside the installation that holds a version-like tree.
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("2.0/keep.txt.bak"), "outside"));
    QVERIFY(QFile::link(outside.path(), install.path("dl")));
    QVERIFY(writeFile(install.path("keep.txt"), "keep"));

    QByteArray output;
    QVERIFY(install.run(arguments, cwd.path(), &output));
    QVERIFY2(output.contains("refused"), output.constData());
    QCOMPARE(readFile(outside.filePath("2.0/keep.txt.bak")), QByteArray("outside"));
    QCOMPARE(readFile(install.path("keep.txt")), QByteArray("keep"));
    QVERIFY(QFile::exists(install.updater));
    if (restarts)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
    else
        QVERIFY(!QFile::exists(install.marker));
}

void TestUpdater::failedInstallKeepsTheDownload() {
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir cwd;
    QVERIFY(writeFile(install.path("dl/2.0/a.txt.bak"), "a"));
    QVERIFY(writeFile(install.path("dl/2.0/blocked.bak"), "cannot go over a folder"));
    QVERIFY(QDir().mkpath(install.path("blocked/inside")));

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output));
    QVERIFY2(output.contains("could not install"), output.constData());
    QCOMPARE(readFile(install.path("a.txt")), QByteArray("a"));
    QVERIFY2(QFile::exists(install.path("dl/2.0/blocked.bak")), "the download stays for the next try");
    QVERIFY(QFileInfo(install.path("blocked/inside")).isDir());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
}

void TestUpdater::tooFewArgumentsTouchNothing() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(writeFile(install.path("dl/2.0/a.bak"), "a"));
    QVERIFY(install.run({"dl/2.0"}, install.dir.path()));
    QVERIFY(QFile::exists(install.path("dl/2.0/a.bak")));
    QVERIFY(!QFile::exists(install.path("a")));
    QVERIFY(!QFile::exists(install.marker));
}

// The updater runs with writes past 8 KiB failing (as on a full disk; the limit is inherited): the
// large file keeps its installed version and the failure is logged, the small one is installed,
// and the download stays for the next try.
void TestUpdater::fileThatCannotBeWrittenWholeKeepsTheInstalledOne() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(writeFile(install.path("big.bin"), "the installed version"));
    QVERIFY(writeFile(install.path("dl/2.0/big.bin.bak"), QByteArray(20000, 'n')));
    QVERIFY(writeFile(install.path("dl/2.0/small.txt.bak"), "new small"));

    QProcess update;
    update.setWorkingDirectory(install.dir.path());
    {
        FileSizeLimit limit(8192);
        update.start(install.updater, {"dl/2.0", "absent-program", "dl"});
        QVERIFY(update.waitForStarted());
    }
    QVERIFY(update.waitForFinished(30000));
    QCOMPARE(update.exitCode(), 0);
    QCOMPARE(readFile(install.path("big.bin")), QByteArray("the installed version"));
    QCOMPARE(readFile(install.path("small.txt")), QByteArray("new small"));
    const QString log = QString::fromUtf8(update.readAllStandardOutput());
    QVERIFY2(log.contains(QStringLiteral("big.bin")), qPrintable(log));
    QVERIFY(QFile::exists(install.path("dl/2.0/big.bin.bak")));
    QCOMPARE(QDir(install.dir.path()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
