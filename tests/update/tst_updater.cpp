#include "downloadroot.h"
#include "filesizelimit.h"
#include "installtransaction.h"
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
// Makes `folder` a download root, as the program's download does.
bool markRoot(const QString &folder) {
    return writeFile(folder + "/" + DownloadRoot::kMarkName, "mark");
}
// Every file below a folder with its content, relative to it.
QMap<QString, QByteArray> tree(const QString &folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}
// The update's temporaries and journal anywhere in the installation.
QStringList updateTemporaries(const QString &folder) {
    QStringList found;
    for (const QString &name : tree(folder).keys())
        if (name.contains(".tw-update-") || name.contains("tarnwick-update-journal") || name.contains(".tmp-"))
            found << name;
    return found;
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
    // Runs the updater from `workingFolder` and waits for it; `environment` adds test hooks, a
    // `program` in front of it (prlimit) runs it under that program.
    bool run(const QStringList &arguments, const QString &workingFolder, QByteArray *output = nullptr,
             const QStringList &environment = {}, const QStringList &wrapper = {}) {
        QProcess update;
        update.setWorkingDirectory(workingFolder);
        update.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : environment)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        update.setProcessEnvironment(env);
        if (wrapper.isEmpty())
            update.start(updater, arguments);
        else
            update.start(wrapper.first(), wrapper.mid(1) + QStringList{updater} + arguments);
        const bool ended = update.waitForFinished(60000) && update.exitStatus() == QProcess::NormalExit &&
                           update.exitCode() == 0;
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
    void installAllKeepsModes();
    void installsStopsThisInstallationOnlyAndRestarts();
    void refusedRootsDeleteNothing_data();
    void refusedRootsDeleteNothing();
    void failedInstallChangesNothing_data();
    void failedInstallChangesNothing();
    void tooFewArgumentsTouchNothing();
    void fileThatCannotBeWrittenWholeKeepsTheInstalledOne();
    void killedInstallIsPutRightByTheNextRun_data();
    void killedInstallIsPutRightByTheNextRun();
};

void TestUpdater::installedName_data() {
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<QString>("installed");
    QTest::newRow("plain") << "TarnwickCAD.bak"
                           << "TarnwickCAD";
    QTest::newRow("library") << "libQt5Core.so.5.bak"
                             << "libQt5Core.so.5";
    QTest::newRow("only the trailing .bak goes") << "notes.bak.txt.bak"
                                                 << "notes.bak.txt";
    QTest::newRow("a .bak inside is not the download's") << "notes.bak.txt"
                                                         << "";
    QTest::newRow("no .bak is not installed") << "stray.txt"
                                              << "";
    QTest::newRow(".bak alone names nothing") << ".bak"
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
    QTest::newRow("root without the download's mark") << "log/2.0"
                                                      << "TarnwickCAD"
                                                      << "log" << true;
    QTest::newRow("root that is not there") << "gone/2.0"
                                            << "TarnwickCAD"
                                            << "gone" << true;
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
    QVERIFY(markRoot(install.filePath("dl")));
    QVERIFY(markRoot(install.filePath("a/b")));
    QVERIFY(writeFile(install.filePath("log/today.txt"), "the run's log"));
    QVERIFY(markRoot(outside.path())); // a marked folder reached through a link is still refused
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
    QVERIFY(writeFile(dir.filePath("v/sub/c.bak"), "c"));
    QVERIFY(writeFile(dir.filePath("v/z.bak"), "z"));
    QVERIFY(writeFile(outside.filePath("secret.bak"), "s"));
    QVERIFY(QFile::link(outside.path(), dir.filePath("v/linked.bak")));
    QVERIFY(QDir().mkpath(dir.filePath("v/empty")));
    QStringList order;
    QMap<QString, DownloadedFile> found;
    for (const DownloadedFile &f : collectFiles(dir.filePath("v"))) {
        order << (f.relativeFolder.isEmpty() ? f.name : f.relativeFolder + "/" + f.name);
        found.insert(f.name, f);
    }
    // Each folder's whole subtree where the folder's name sorts, before its parent's next entry.
    QCOMPARE(order, QStringList({"a.bak", "linked.bak", "sub/.hidden.bak", "sub/c.bak", "sub/deep/b.bak", "z.bak"}));
    QCOMPARE(found.value("b.bak").relativeFolder, QStringLiteral("sub/deep"));
    QVERIFY2(found.value("linked.bak").isLink, "a link is marked, not walked into");
    QVERIFY(!found.value("a.bak").isLink);
    QVERIFY(collectFiles(dir.filePath("missing")).isEmpty());
}

void TestUpdater::installAllKeepsModes() {
    QTemporaryDir dir;
    // An installed program stays executable when a plain downloaded file replaces it.
    QVERIFY(writeFile(dir.filePath("dl/prog.bak"), "new program"));
    QVERIFY(writeFile(dir.filePath("prog"), "old program"));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("prog")).constData(), 0700) == 0);
    // A new file takes the downloaded file's mode, in a folder that is made for it.
    QVERIFY(writeFile(dir.filePath("dl/tool.bak"), "tool"));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("dl/tool.bak")).constData(), 0750) == 0);
    QCOMPARE(installAll(dir.path(), {{dir.filePath("dl/prog.bak"), "prog"}, {dir.filePath("dl/tool.bak"), "bin/tool"}}),
             QString());
    QCOMPARE(readFile(dir.filePath("prog")), QByteArray("new program"));
    QCOMPARE(modeOf(dir.filePath("prog")), 0700);
    QCOMPARE(readFile(dir.filePath("bin/tool")), QByteArray("tool"));
    QCOMPARE(modeOf(dir.filePath("bin/tool")), 0750);
    QCOMPARE(updateTemporaries(dir.path()), QStringList());
}

void TestUpdater::installsStopsThisInstallationOnlyAndRestarts() {
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir elsewhere;
    QTemporaryDir cwd;

    // Programs of this installation: one that ends on SIGTERM, and one that survives it and
    // answers it by forking a child of its own that ignores it (a process that appears while the
    // installation is being stopped); a program of the same name in another folder must keep
    // running. The stubborn shell forks before each sleep, so how many processes run from the
    // folder changes all the time: only which ones is checked.
    QVERIFY(QFile::copy("/bin/sleep", install.path("helper")));
    QVERIFY(QFile::copy("/bin/bash", install.path("stubborn")));
    QVERIFY(QFile::copy("/bin/sleep", elsewhere.filePath("helper")));
    // Whatever happens, nothing of this installation outlives the test.
    const auto leaveNothingRunning = qScopeGuard([&] { stopProcessesInFolder(install.dir.path(), 0); });
    QProcess helper, stubborn, other;
    helper.start(install.path("helper"), {"60"});
    stubborn.start(install.path("stubborn"),
                   {"-c", "trap '( trap \"\" TERM; while :; do sleep 0.2; done ) &' TERM; while :; do sleep 0.2; done"});
    other.start(elsewhere.filePath("helper"), {"60"});
    QVERIFY(helper.waitForStarted() && stubborn.waitForStarted() && other.waitForStarted());
    const auto bothFound = [&] {
        const QList<qint64> found = processIdsInFolder(install.dir.path());
        return found.contains(helper.processId()) && found.contains(stubborn.processId());
    };
    QTRY_VERIFY_WITH_TIMEOUT(bothFound(), 20000);

    // The new version: a library in a nested folder replacing an old one, a name with ".bak" in
    // it, the program replaced by a new one that keeps the installed mode, the version record,
    // another version in the root that is not installed.
    QVERIFY(markRoot(install.path("dl")));
    QVERIFY(writeFile(install.path("dl/2.0/lib/plugins/x.so.bak"), "new plugin"));
    QVERIFY(writeFile(install.path("lib/plugins/x.so"), "old plugin"));
    // What an earlier updater, cut short, left beside the files it was writing.
    QVERIFY(writeFile(install.path("lib/plugins/.x.so.tmp-Ab12Cd"), "half a plugin"));
    QVERIFY(writeFile(install.path(".updateconfig.json.tmp-Zx9Yw8"), "{\"VerSi"));
    QVERIFY(writeFile(install.path("dl/2.0/notes.bak.txt.bak"), "notes"));
    QVERIFY(writeFile(install.path("dl/2.0/updateconfig.json.bak"), R"({"VerSion":"2.0"})"));
    QVERIFY(writeFile(install.path("dl/2.0/fakecad.bak"), "#!/bin/sh\necho new > '" +
                                                              install.marker.toUtf8() + ".version'\npwd > '" +
                                                              install.marker.toUtf8() + "'\n"));
    QVERIFY(writeFile(install.path("dl/1.9/old.bak"), "old"));

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output, {}));

    QVERIFY(helper.waitForFinished(20000));
    QVERIFY(stubborn.waitForFinished(30000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QVERIFY2(other.state() == QProcess::Running, "a program of another folder is left alone");
    other.kill();
    other.waitForFinished();
    // The child the stubborn program forked on SIGTERM was stopped too (a stopped process may
    // take a moment to leave the list).
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(install.dir.path()).isEmpty(), 10000);

    QCOMPARE(readFile(install.path("lib/plugins/x.so")), QByteArray("new plugin"));
    QCOMPARE(readFile(install.path("notes.bak.txt")), QByteArray("notes"));
    QCOMPARE(readFile(install.path("updateconfig.json")), QByteArray(R"({"VerSion":"2.0"})"));
    QVERIFY(!QFile::exists(install.path("old")));
    QVERIFY2(!QFileInfo::exists(install.path("dl")), output.constData());
    QVERIFY(QFile::exists(install.updater));
    QCOMPARE(updateTemporaries(install.dir.path()), QStringList());
    // Restarted: the new program, executable as the old one was, in the updater's working folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker + ".version"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(install.marker).trimmed(), QFile::encodeName(cwd.path()), 10000);
}

void TestUpdater::refusedRootsDeleteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("symlinked root") << QStringList{"dl/2.0", "fakecad", "dl"} << true;
    QTest::newRow("the logs") << QStringList{"log/2.0", "fakecad", "log"} << true;
    QTest::newRow("a folder of the user's files") << QStringList{"drawings/2.0", "fakecad", "drawings"} << true;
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
    // "dl" is a link to a marked folder outside the installation that holds a version-like tree;
    // "log" and "drawings" are real folders of the installation that hold version-like trees.
    QTemporaryDir outside;
    QVERIFY(markRoot(outside.path()));
    QVERIFY(writeFile(outside.filePath("2.0/keep.txt.bak"), "outside"));
    QVERIFY(QFile::link(outside.path(), install.path("dl")));
    QVERIFY(writeFile(install.path("log/2.0/run.txt.bak"), "a log"));
    QVERIFY(writeFile(install.path("drawings/2.0/plan.dxf.bak"), "a drawing"));
    QVERIFY(writeFile(install.path("keep.txt"), "keep"));
    const QMap<QString, QByteArray> before = tree(install.dir.path());

    QByteArray output;
    QVERIFY(install.run(arguments, cwd.path(), &output));
    QVERIFY2(output.contains("refused"), output.constData());
    QCOMPARE(readFile(outside.filePath("2.0/keep.txt.bak")), QByteArray("outside"));
    if (restarts)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
    else
        QVERIFY(!QFile::exists(install.marker));
    QMap<QString, QByteArray> after = tree(install.dir.path());
    after.remove("started.txt");
    QCOMPARE(after, before);
}

void TestUpdater::failedInstallChangesNothing_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder where a file goes") << "blocked/inside/" << "is a folder";
    QTest::newRow("a link in the download") << "dl/2.0/linked.bak" << "is a link";
    QTest::newRow("a file where a folder goes") << "sub" << "cannot";
}

// One file that cannot be installed keeps every file of the old version, and the old version
// record: the next start offers the update again. The download is gone either way.
void TestUpdater::failedInstallChangesNothing() {
    QFETCH(QString, blocker);
    QFETCH(QString, why);
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir cwd;
    QVERIFY(markRoot(install.path("dl")));
    QVERIFY(writeFile(install.path("a.txt"), "old a"));
    QVERIFY(writeFile(install.path("updateconfig.json"), R"({"VerSion":"1.0"})"));
    QVERIFY(writeFile(install.path("dl/2.0/a.txt.bak"), "new a"));
    QVERIFY(writeFile(install.path("dl/2.0/new.txt.bak"), "a new file"));
    QVERIFY(writeFile(install.path("dl/2.0/updateconfig.json.bak"), R"({"VerSion":"2.0"})"));
    QVERIFY(writeFile(install.path("dl/2.0/blocked.bak"), "cannot go over a folder"));
    QVERIFY(writeFile(install.path("dl/2.0/sub/deeper/z.bak"), "cannot go below a file"));
    if (blocker.endsWith('/'))
        QVERIFY(QDir().mkpath(install.path(blocker)));
    else if (blocker.endsWith(".bak"))
        QVERIFY(QFile::link(install.updater, install.path(blocker)));
    else
        QVERIFY(writeFile(install.path(blocker), "a file"));
    QMap<QString, QByteArray> before = tree(install.dir.path());

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output));
    QVERIFY2(output.contains("could not install") && output.contains(why.toUtf8()), output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
    QMap<QString, QByteArray> after = tree(install.dir.path());
    after.remove("started.txt");
    after.remove(".tarnwick-update.lock");
    for (auto it = before.begin(); it != before.end();)
        it = it.key().startsWith("dl/") ? before.erase(it) : it + 1;
    QCOMPARE(after, before);
    QVERIFY2(!QFileInfo::exists(install.path("dl")), "a download that was not installed is downloaded anew");
}

void TestUpdater::tooFewArgumentsTouchNothing() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(markRoot(install.path("dl")));
    QVERIFY(writeFile(install.path("dl/2.0/a.bak"), "a"));
    QVERIFY(install.run({"dl/2.0"}, install.dir.path()));
    QVERIFY(QFile::exists(install.path("dl/2.0/a.bak")));
    QVERIFY(!QFile::exists(install.path("a")));
    QVERIFY(!QFile::exists(install.marker));
}

// The updater runs with writes past 8 KiB failing and SIGXFSZ at its default (as `ulimit -f` does;
// a full disk fails the same way): the install fails as a whole and is rolled back, the version
// record stays the old one, nothing of it stays behind, and the program is still restarted.
void TestUpdater::fileThatCannotBeWrittenWholeKeepsTheInstalledOne() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(markRoot(install.path("dl")));
    QVERIFY(writeFile(install.path("big.bin"), "the installed version"));
    QVERIFY(writeFile(install.path("updateconfig.json"), R"({"VerSion":"1.0"})"));
    QVERIFY(writeFile(install.path("dl/2.0/a-small.txt.bak"), "new small"));
    QVERIFY(writeFile(install.path("dl/2.0/big.bin.bak"), QByteArray(20000, 'n')));
    QVERIFY(writeFile(install.path("dl/2.0/updateconfig.json.bak"), R"({"VerSion":"2.0"})"));
    QTemporaryDir cwd;

    QByteArray output;
    QVERIFY2(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output, {},
                         {"/usr/bin/prlimit", "--fsize=8192"}),
             output.constData());
    QVERIFY2(output.contains("big.bin"), output.constData());
    QCOMPARE(readFile(install.path("big.bin")), QByteArray("the installed version"));
    QVERIFY(!QFile::exists(install.path("a-small.txt")));
    QCOMPARE(readFile(install.path("updateconfig.json")), QByteArray(R"({"VerSion":"1.0"})"));
    QCOMPARE(updateTemporaries(install.dir.path()), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
}

void TestUpdater::killedInstallIsPutRightByTheNextRun_data() {
    QTest::addColumn<QString>("killAt");
    QTest::addColumn<bool>("recorded");  // the new version was recorded before the kill
    QTest::addColumn<QString>("nextRun"); // who comes next: the program's start or the updater
    QTest::newRow("writing the first file, then a start") << "staged:1" << false << "start";
    QTest::newRow("all written, then a start") << "staged:4" << false << "start";
    QTest::newRow("one in place, then a start") << "swapped:1" << false << "start";
    QTest::newRow("all but the record in place, then a start") << "swapped:3" << false << "start";
    QTest::newRow("the record in place, not committed, then a start") << "swapped:4" << false << "start";
    QTest::newRow("committed, then a start") << "committed" << true << "start";
    QTest::newRow("one in place, then the updater again") << "swapped:1" << false << "updater";
    QTest::newRow("committed, then the updater again") << "committed" << true << "updater";
}

// The updater is killed at a step of its install. Right after the kill every file is wholly old or
// wholly new; the next run puts the rest right: the program's start (which rolls back what was not
// recorded) or the updater run again on the kept download (which installs it whole). Then the
// version record matches the files and no temporary is left.
void TestUpdater::killedInstallIsPutRightByTheNextRun() {
    QFETCH(QString, killAt);
    QFETCH(bool, recorded);
    QFETCH(QString, nextRun);
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir cwd;
    const QMap<QString, QByteArray> oldFiles{{"a.txt", "old a"},
                                             {"lib/b.so", "old b"},
                                             {"updateconfig.json", R"({"VerSion":"1.0"})"}};
    const QMap<QString, QByteArray> newFiles{{"a.txt", "new a"},
                                             {"lib/b.so", "new b"},
                                             {"lib/plugins/c.so", "new c"},
                                             {"updateconfig.json", R"({"VerSion":"2.0"})"}};
    for (auto it = oldFiles.begin(); it != oldFiles.end(); ++it)
        QVERIFY(writeFile(install.path(it.key()), it.value()));
    QVERIFY(markRoot(install.path("dl")));
    for (auto it = newFiles.begin(); it != newFiles.end(); ++it)
        QVERIFY(writeFile(install.path("dl/2.0/" + it.key() + ".bak"), it.value()));

    QByteArray output;
    QVERIFY(!install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output,
                         {"TARNWICK_TEST_UPDATER_KILL_AT=" + killAt}));
    QVERIFY2(output.contains("killed at " + killAt.toUtf8()), output.constData());
    for (const QString &name : newFiles.keys()) {
        const QByteArray now = readFile(install.path(name));
        QVERIFY2(now == newFiles.value(name) || now == oldFiles.value(name, "<missing>"),
                 qPrintable(name + ": " + now));
    }
    QVERIFY(!QFile::exists(install.marker));

    if (nextRun == "start") {
        QVERIFY(!recoverInterruptedInstall(install.dir.path()).isEmpty());
    } else {
        QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output));
        QVERIFY2(output.contains("an earlier update") && output.contains("installed 4 file(s)"), output.constData());
        recorded = true;
    }
    const QMap<QString, QByteArray> &expected = recorded ? newFiles : oldFiles;
    QMap<QString, QByteArray> installed = tree(install.dir.path());
    for (auto it = installed.begin(); it != installed.end();)
        it = it.key().startsWith("dl/") || it.key() == "update" || it.key() == install.program ||
                     it.key() == "started.txt" || it.key() == ".tarnwick-update.lock"
                 ? installed.erase(it)
                 : it + 1;
    QCOMPARE(installed, expected);
    QVERIFY2(recorded || !QFileInfo::exists(install.path("lib/plugins")), "folders made by a rolled back install go");
    QCOMPARE(recoverInterruptedInstall(install.dir.path()), QString());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
