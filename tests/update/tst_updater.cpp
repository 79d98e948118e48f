#include "downloadroot.h"
#include "filesizelimit.h"
#include "installtransaction.h"
#include "processes.h"
#include "updateinstaller.h"
#include "updatelock.h"
#include "updatemanifest.h"

#include <QtTest>

#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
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
// Writes the manifest the program writes once it has checked a download: every file now in
// <root>/<version> with its size and digest, `programs` marked as programs.
bool writeManifest(const QString &installFolder, const QString &root, const QString &version,
                   const QStringList &programs = {}) {
    UpdateManifest manifest;
    manifest.downloadFolder = root + "/" + version;
    const QString folder = installFolder + "/" + manifest.downloadFolder;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        manifest.files.append({relative, QFileInfo(path).size(),
                               QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex(),
                               programs.contains(relative)});
    }
    return writeUpdateManifest(installFolder + "/" + root, manifest).isEmpty();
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
// The installation's files as a user sees them: without the updater's log and lock, the program's
// start marks and the download.
QMap<QString, QByteArray> installed(const QString &folder) {
    QMap<QString, QByteArray> files = tree(folder);
    for (auto it = files.begin(); it != files.end();)
        it = it.key().startsWith("log/update-") || it.key().startsWith("started.txt") ||
                     it.key() == ".tarnwick-update.lock" || it.key().startsWith("dl/")
                 ? files.erase(it)
                 : it + 1;
    return files;
}
// The lines of the updater's log files in the installation.
QString updaterLog(const QString &folder) {
    QString lines;
    for (const QString &name : QDir(folder + "/log").entryList({"update-*.txt"}, QDir::Files, QDir::Name))
        lines += QString::fromUtf8(readFile(folder + "/log/" + name));
    return lines;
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
               writeFile(dir.filePath(program),
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toUtf8() + ".args'\npwd > '" +
                             marker.toUtf8() + "'\n",
                         QFile::ExeOwner);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The installed files, and a checked download of version 2.0 in "dl" (each file as "<name>.bak",
    // the root's mark and the manifest).
    bool stage(const QMap<QString, QByteArray> &installedFiles, const QMap<QString, QByteArray> &downloaded) {
        for (auto it = installedFiles.begin(); it != installedFiles.end(); ++it)
            if (!writeFile(path(it.key()), it.value()))
                return false;
        if (!markRoot(path("dl")))
            return false;
        for (auto it = downloaded.begin(); it != downloaded.end(); ++it)
            if (!writeFile(path("dl/2.0/" + it.key() + ".bak"), it.value()))
                return false;
        return writeManifest(dir.path(), "dl", "2.0");
    }
    // Runs the updater from `workingFolder` and waits for it; `environment` adds test hooks, a
    // `program` in front of it (prlimit) runs it under that program.
    bool run(const QStringList &arguments, const QString &workingFolder, QByteArray *output = nullptr,
             const QStringList &environment = {}, const QStringList &wrapper = {}) {
        QProcess update; // inherits the descriptors this process keeps open across exec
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
    void onlyWhatTheProgramCheckedIsInstalled_data();
    void onlyWhatTheProgramCheckedIsInstalled();
    void installedModes_data();
    void installedModes();
    void handedOnLockIsTakenAtOnce();
    void rollbackThatCannotPutAFileBackKeepsItsOldCopy_data();
    void rollbackThatCannotPutAFileBackKeepsItsOldCopy();
    void stoppedProgramsAreWaitedForWhileTheyWork_data();
    void stoppedProgramsAreWaitedForWhileTheyWork();
    void programStillAtWorkPostponesTheUpdate();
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
    const auto leaveNothingRunning = qScopeGuard([&] { stopProcessesInFolder(install.dir.path(), 0, 0); });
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
    QVERIFY(writeFile(install.path("dl/2.0/fakecad.bak"),
                      "#!/bin/sh\necho new > '" + install.marker.toUtf8() +
                          ".version'\nprintf '%s\\n' \"$@\" > '" + install.marker.toUtf8() +
                          ".args'\npwd > '" + install.marker.toUtf8() + "'\n"));
    QVERIFY(writeFile(install.path("dl/1.9/old.bak"), "old"));
    QVERIFY(writeManifest(install.dir.path(), "dl", "2.0", {"fakecad.bak"}));

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl", "/drawings/plan 1.dxf"}, cwd.path(), &output, {}));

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
    // With the drawing it was opening, and the updater's lines in the installation's log folder.
    QCOMPARE(readFile(install.marker + ".args"), QByteArray("/drawings/plan 1.dxf\n"));
    QVERIFY2(updaterLog(install.dir.path()).contains("installed 4 file(s)"),
             qPrintable(updaterLog(install.dir.path())));
    QCOMPARE(QFileInfo(install.path("log")).permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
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
    after.remove("started.txt.args");
    for (const QString &name : after.keys())
        if (name.startsWith("log/update-"))
            after.remove(name);
    QCOMPARE(after, before);
    QVERIFY2(updaterLog(install.dir.path()).contains("refused"), qPrintable(updaterLog(install.dir.path())));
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
    QVERIFY(install.stage({{"a.txt", "old a"}, {"updateconfig.json", R"({"VerSion":"1.0"})"}},
                          {{"a.txt", "new a"},
                           {"new.txt", "a new file"},
                           {"updateconfig.json", R"({"VerSion":"2.0"})"},
                           {"blocked", "cannot go over a folder"},
                           {"sub/deeper/z", "cannot go below a file"}}));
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
    QMap<QString, QByteArray> after = installed(install.dir.path());
    for (auto it = before.begin(); it != before.end();)
        it = it.key().startsWith("dl/") ? before.erase(it) : it + 1;
    QCOMPARE(after, before);
    QVERIFY2(!QFileInfo::exists(install.path("dl")), "a download that was not installed is downloaded anew");
    // The reason is in the installation's log folder too.
    const QString log = updaterLog(install.dir.path());
    QVERIFY2(log.contains("could not install") && log.contains(why), qPrintable(log));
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
    QVERIFY(
        install.stage({{"big.bin", "the installed version"}, {"updateconfig.json", R"({"VerSion":"1.0"})"}},
                      {{"a-small.txt", "new small"},
                       {"big.bin", QByteArray(20000, 'n')},
                       {"updateconfig.json", R"({"VerSion":"2.0"})"}}));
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
    QVERIFY(install.stage(oldFiles, newFiles));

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
                     it.key().startsWith("started.txt") || it.key() == ".tarnwick-update.lock" ||
                     it.key().startsWith("log/")
                 ? installed.erase(it)
                 : it + 1;
    QCOMPARE(installed, expected);
    QVERIFY2(recorded || !QFileInfo::exists(install.path("lib/plugins")), "folders made by a rolled back install go");
    QCOMPARE(recoverInterruptedInstall(install.dir.path()), QString());
}

void TestUpdater::onlyWhatTheProgramCheckedIsInstalled_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why");
    QTest::newRow("a byte changed, the size kept") << "byte"
                                                   << "not the file the program checked";
    QTest::newRow("cut short") << "cut"
                               << "holds 2 bytes, the program checked 5";
    QTest::newRow("a file added") << "added"
                                  << "is not one of the files the program checked";
    QTest::newRow("a file gone") << "gone"
                                 << "missing from the download";
    QTest::newRow("no manifest") << "no manifest"
                                 << "no manifest";
    QTest::newRow("a manifest of another download") << "other folder"
                                                    << "not \"dl/2.0\"";
    QTest::newRow("a manifest that is not one") << "broken manifest"
                                                << "not a JSON object";
}

// The download changes after the program checked it (the close round can take minutes): the
// updater installs nothing, the version record stays the old one, the program starts again, and
// the log in the installation says why.
void TestUpdater::onlyWhatTheProgramCheckedIsInstalled() {
    QFETCH(QString, change);
    QFETCH(QString, why);
    Installation install;
    QVERIFY(install.prepare());
    QTemporaryDir cwd;
    QVERIFY(install.stage(
        {{"a.txt", "old a"}, {"updateconfig.json", R"({"VerSion":"1.0"})"}},
        {{"a.txt", "new a"}, {"lib/b.so", "new b"}, {"updateconfig.json", R"({"VerSion":"2.0"})"}}));
    const QString manifest = updateManifestPath(install.path("dl"));
    if (change == "byte")
        QVERIFY(writeFile(install.path("dl/2.0/a.txt.bak"), "NEW a"));
    else if (change == "cut")
        QVERIFY(writeFile(install.path("dl/2.0/a.txt.bak"), "ne"));
    else if (change == "added")
        QVERIFY(writeFile(install.path("dl/2.0/lib/c.so.bak"), "unchecked"));
    else if (change == "gone")
        QVERIFY(QFile::remove(install.path("dl/2.0/lib/b.so.bak")));
    else if (change == "no manifest")
        QVERIFY(QFile::remove(manifest));
    else if (change == "other folder")
        QVERIFY(
            writeFile(manifest, QString::fromUtf8(readFile(manifest)).replace("dl/2.0", "dl/1.9").toUtf8()));
    else
        QVERIFY(writeFile(manifest, "{\"downloadFolder\": \"dl/2.0\""));
    const QMap<QString, QByteArray> before = installed(install.dir.path());

    QByteArray output;
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output));
    QVERIFY2(output.contains("could not install") && output.contains(why.toUtf8()), output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
    QCOMPARE(installed(install.dir.path()), before);
    QCOMPARE(updateTemporaries(install.dir.path()), QStringList());
    QVERIFY2(updaterLog(install.dir.path()).contains(why), qPrintable(updaterLog(install.dir.path())));
}

void TestUpdater::installedModes_data() {
    QTest::addColumn<int>("installedMode"); // -1: a file the release adds
    QTest::addColumn<int>("downloadedMode");
    QTest::addColumn<bool>("program");
    QTest::addColumn<int>("expected");
    QTest::newRow("a program the release adds") << -1 << 0644 << true << 0755;
    QTest::newRow("a private program the release adds") << -1 << 0600 << true << 0700;
    QTest::newRow("a plain file the release adds") << -1 << 0644 << false << 0644;
    QTest::newRow("a program replaced") << 0755 << 0644 << true << 0755;
    QTest::newRow("an installed program replaced by a plain download") << 0750 << 0644 << false << 0750;
    QTest::newRow("a plain installed file named a program") << 0644 << 0644 << true << 0755;
    QTest::newRow("a plain file replaced") << 0640 << 0600 << false << 0640;
}

// What the release names as a program (the updater, the program) is installed executable, so a
// later release can start it; a replaced file keeps its mode, its execute bits included.
void TestUpdater::installedModes() {
    QFETCH(int, installedMode);
    QFETCH(int, downloadedMode);
    QFETCH(bool, program);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("dl/tool.bak"), "new tool"));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("dl/tool.bak")).constData(), mode_t(downloadedMode)) == 0);
    if (installedMode >= 0) {
        QVERIFY(writeFile(dir.filePath("tool"), "old tool"));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("tool")).constData(), mode_t(installedMode)) == 0);
    }
    InstallItem item{dir.filePath("dl/tool.bak"), "tool"};
    item.program = program;
    QCOMPARE(installAll(dir.path(), {item}), QString());
    QCOMPARE(readFile(dir.filePath("tool")), QByteArray("new tool"));
    QCOMPARE(modeOf(dir.filePath("tool")), expected);
}

// The program hands its held lock to the updater as an inherited descriptor: the updater takes it
// at once (no wait, no "another update under way"), and the program it starts again inherits
// neither the descriptor nor its name.
void TestUpdater::handedOnLockIsTakenAtOnce() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(writeFile(
        install.path(install.program),
        "#!/bin/sh\n{ echo \"fd=$TARNWICK_UPDATE_LOCK_FD\"; for f in /proc/self/fd/*; do readlink \"$f\"; "
        "done; } > '" +
            install.marker.toUtf8() + ".fds'\npwd > '" + install.marker.toUtf8() + "'\n",
        QFile::ExeOwner));
    QVERIFY(install.stage({}, {{"a.txt", "new a"}}));
    UpdateLock lock(install.dir.path());
    QCOMPARE(lock.tryLock(), UpdateLock::Result::Locked);
    const int fd = lock.inheritByNextProgram();
    QVERIFY(fd >= 0);
    QTemporaryDir cwd;
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(install.run({"dl/2.0", install.program, "dl"}, cwd.path(), &output,
                        {QStringLiteral("TARNWICK_UPDATE_LOCK_FD=%1").arg(fd)}));
    lock.unlock();
    QVERIFY2(output.contains("installed 1 file(s)"), output.constData());
    // Waiting for a lock it already holds would have taken the updater's 30 s.
    QVERIFY2(clock.elapsed() < 25000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(readFile(install.path("a.txt")), QByteArray("new a"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
    const QByteArray fds = readFile(install.marker + ".fds");
    QVERIFY2(fds.startsWith("fd=\n") && !fds.contains(".tarnwick-update.lock"), fds.constData());
}

void TestUpdater::rollbackThatCannotPutAFileBackKeepsItsOldCopy_data() {
    QTest::addColumn<bool>("byTheInstall"); // the install's own rollback, or the next run's
    QTest::newRow("the install's own rollback") << true;
    QTest::newRow("the next run's rollback") << false;
}

// A file cannot be put back (something took its place): its old copy and the journal stay, what
// is said is the truth, nothing is installed over it, and once the way is clear the next run
// finishes the rollback.
void TestUpdater::rollbackThatCannotPutAFileBackKeepsItsOldCopy() {
    QFETCH(bool, byTheInstall);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.txt"), "old a"));
    QVERIFY(writeFile(dir.filePath("b.txt"), "old b"));
    QVERIFY(writeFile(dir.filePath("dl/a.txt.bak"), "new a"));
    QVERIFY(writeFile(dir.filePath("dl/b.txt.bak"), "new b"));
    const QList<InstallItem> items{{dir.filePath("dl/a.txt.bak"), "a.txt"},
                                   {dir.filePath("dl/b.txt.bak"), "b.txt"}};
    // A folder with a file in it where a.txt was: nothing can be renamed over it.
    const auto block = [&] {
        QFile::remove(dir.filePath("a.txt"));
        writeFile(dir.filePath("a.txt/inside"), "in the way");
    };
    if (byTheInstall) {
        // After a.txt is in place, the way back is blocked and b.txt's new copy vanishes.
        const QString error = installAll(dir.path(), items, [&](const QString &step) {
            if (step == "swapped:1") {
                block();
                QFile::remove(dir.filePath(".b.txt.tw-update-new"));
            }
        });
        QVERIFY2(error.contains("the rollback could not put back a.txt"), qPrintable(error));
    } else {
        QVERIFY_EXCEPTION_THROWN(installAll(dir.path(), items,
                                            [](const QString &step) {
                                                if (step == "swapped:1")
                                                    throw std::runtime_error("killed");
                                            }),
                                 std::runtime_error);
        block();
        const QString done = recoverInterruptedInstall(dir.path());
        QVERIFY2(done.contains("could not wholly roll back") && done.contains("a.txt"), qPrintable(done));
    }
    QCOMPARE(readFile(dir.filePath(".a.txt.tw-update-old")), QByteArray("old a"));
    QCOMPARE(readFile(dir.filePath("b.txt")), QByteArray("old b"));
    QVERIFY(QFile::exists(dir.filePath(".tarnwick-update-journal.json")));
    // Nothing is installed over an install that is not put right.
    QVERIFY(installAll(dir.path(), items).contains("not yet put right"));

    QVERIFY(QDir(dir.filePath("a.txt")).removeRecursively());
    QVERIFY(recoverInterruptedInstall(dir.path()).startsWith("rolled back"));
    QCOMPARE(readFile(dir.filePath("a.txt")), QByteArray("old a"));
    QCOMPARE(readFile(dir.filePath("b.txt")), QByteArray("old b"));
    QStringList left = updateTemporaries(dir.path());
    QCOMPARE(left, QStringList());
    QCOMPARE(recoverInterruptedInstall(dir.path()), QString());
}

void TestUpdater::stoppedProgramsAreWaitedForWhileTheyWork_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("ending"); // "itself", "killed" or "left running"
    // Told to end, it works for a few seconds (as a window writing a large recovery copy) and ends.
    QTest::newRow("works on after SIGTERM, then ends")
        << "trap 'end=$((SECONDS+3)); while [ $SECONDS -lt $end ]; do :; done; echo kept > copy; exit 0' "
           "TERM; "
           "while :; do sleep 0.1; done"
        << "itself";
    // Told to end, it does nothing at all: nothing is lost by killing it.
    QTest::newRow("does nothing after SIGTERM") << "trap '' TERM; while :; do sleep 0.1; done"
                                                << "killed";
    // Told to end, it works on and on: past the bound it is left running.
    QTest::newRow("works on past the bound") << "trap 'while :; do :; done' TERM; while :; do sleep 0.1; done"
                                             << "left running";
}

// A program of the installation that did not take the close request is told to end; while it
// shows work it is waited for (not a fixed time), one that shows none is killed after the stall
// time, and one still at work at the bound is left running and reported.
void TestUpdater::stoppedProgramsAreWaitedForWhileTheyWork() {
    QFETCH(QString, script);
    QFETCH(QString, ending);
    QTemporaryDir dir;
    QVERIFY(QFile::copy("/bin/bash", dir.filePath("window")));
    QProcess window;
    window.setWorkingDirectory(dir.path());
    window.start(dir.filePath("window"), {"-c", script});
    QVERIFY(window.waitForStarted());
    const auto leaveNothingRunning = qScopeGuard([&] {
        window.kill();
        window.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(dir.path()).contains(window.processId()), 10000);
    QTest::qWait(300); // its trap is set

    const StopOutcome outcome =
        stopProcessesInFolder(dir.path(), 800, ending == "left running" ? 4000 : 60000);
    QCOMPARE(outcome.asked, 1);
    if (ending == "itself") {
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(readFile(dir.filePath("copy")), QByteArray("kept\n"));
        QCOMPARE(outcome.killed, 0);
        QCOMPARE(outcome.stillWorking, QList<qint64>());
    } else if (ending == "killed") {
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::CrashExit);
        QCOMPARE(outcome.killed, 1);
    } else {
        QCOMPARE(outcome.stillWorking, QList<qint64>{window.processId()});
        QCOMPARE(window.state(), QProcess::Running);
        QCOMPARE(outcome.killed, 0);
    }
}

// A window still at work when the bound is reached postpones the update, as a "取消" in the close
// round would: it is left running, nothing is installed, the download goes, the program starts
// again (the update is offered at its next start).
void TestUpdater::programStillAtWorkPostponesTheUpdate() {
    Installation install;
    QVERIFY(install.prepare());
    QVERIFY(QFile::copy("/bin/bash", install.path("window")));
    QProcess window;
    window.start(install.path("window"),
                 {"-c", "trap 'while :; do :; done' TERM; while :; do sleep 0.1; done"});
    QVERIFY(window.waitForStarted());
    const auto leaveNothingRunning = qScopeGuard([&] {
        window.kill();
        window.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(install.dir.path()).contains(window.processId()), 10000);
    QTest::qWait(300);
    QVERIFY(install.stage({{"a.txt", "old a"}}, {{"a.txt", "new a"}}));
    const QMap<QString, QByteArray> before = installed(install.dir.path());

    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    QString text;
    QTextStream log(&text);
    UpdateOptions options;
    options.endWaitMs = 0;
    options.stopGraceMs = 800;
    options.stopBoundMs = 3000;
    runUpdate(install.dir.path(), {"dl/2.0", install.program, "dl", {}}, log, options);
    QDir::setCurrent(previous);
    QVERIFY2(text.contains("the update is postponed"), qPrintable(text));
    QCOMPARE(window.state(), QProcess::Running);
    QCOMPARE(installed(install.dir.path()), before);
    QVERIFY(!QFileInfo::exists(install.path("dl")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(install.marker), 10000);
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
