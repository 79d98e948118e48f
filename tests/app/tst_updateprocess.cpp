#include "companion.h"
#include "ezdxf.h"
#include "processes.h"
#include "storagetestbed.h"
#include "testbed.h"
#include "updatemanifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and brackets, so read after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The installation's programs as a user counts them: a child one of them forks shares its
// executable only until it starts its own, so it is not one more program.
QList<qint64> programsInFolder(const QString &folder) {
    const QList<qint64> ids = processIdsInFolder(folder);
    QList<qint64> programs;
    for (const qint64 id : ids)
        if (!ids.contains(parentOf(id)))
            programs << id;
    return programs;
}

QString executableOf(qint64 pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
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

const QByteArray kOldConfig = R"({"UpdateTime": "", "VerSion": "1.0.0"})";
const QByteArray kNewConfig = R"({"UpdateTime": "", "VerSion": "2.0.0"})";
const QString kQuestion = QStringLiteral("test-hook message: 提示|有新版本，是否更新！");
const QString kFailed = QStringLiteral("test-hook message: 错误提示|更新失败！");
const QString kPostponed = QStringLiteral("test-hook message: 提示|其他窗口未关闭，更新已推迟到下次启动。");
const QString kCloseQuestion = QStringLiteral("test-hook message: 提示|当前文件有未保存的内容\n需要保存当前文档吗?");
} // namespace

// The whole update chain on a copy of the build in a temporary folder: the testbed announces a
// version whose files lie in its storage, the program asks (the test hook answers), downloads
// it, asks the other running windows to close, hands over to the real updater and ends; the
// updater installs the files and starts the program again. Each road also checks that the
// program still starts, that every file is wholly old or wholly new and matches the version
// record, and that nothing beyond the download was deleted.
class TestUpdateProcess : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void acceptedUpdateIsInstalledAndTheProgramRestarts();
    void wrongDownloadNeverReachesTheInstallation_data();
    void wrongDownloadNeverReachesTheInstallation();
    void otherWindowIsAskedAboutItsDrawing_data();
    void otherWindowIsAskedAboutItsDrawing();
    void killedUpdaterIsRolledBackAtTheNextStart();
    void termKeepsUnsavedDrawingsInRecoveryCopies();
    void downloadChangedAfterItsCheckIsNotInstalled();
    void windowThatMissesTheCloseRequestKeepsItsDrawing();
    void interruptedInstallIsPutRightBeforeTheEngineLoads();
    void namedDrawingOpensAgainAfterTheRestart();

  private:
    // Announces 2.0.0 under root "rel" with the files (plus an empty file and a folder marker).
    void publish(const QMap<QString, QByteArray> &files);
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QStringList &settings,
                                    const QStringList &wrapper = {});
    QString output(QProcess &process);
    bool waitForOutput(QProcess &process, const QString &text, int timeoutMs = 60000);
    bool quit(const QString &quitFile);
    QStringList logLines() const;
    // A drawing with `lines` lines, made by ezdxf.
    QString makeDrawing(const QString &name, int lines = 1);
    // How many lines a drawing holds, as ezdxf reads it; -1 when it cannot be read.
    int linesIn(const QString &drawing);
    // The installation's files that are neither logs nor the download nor the lock.
    QMap<QString, QByteArray> installedFiles() const;
    QString path(const QString &name) const { return m_install->filePath(name); }

    std::unique_ptr<ParleySocketDir> m_parley;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<QTemporaryDir> m_install;
    std::unique_ptr<QTemporaryDir> m_work;
    QMap<QProcess *, QByteArray> m_output;
    QList<std::shared_ptr<QProcess>> m_processes;
};

void TestUpdateProcess::init() {
    m_parley = std::make_unique<ParleySocketDir>();
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_install = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char *name : {"TarnwickCAD", "update", "LumbraX.ocx"})
        QVERIFY(QFile::copy(bin + "/" + name, path(QString::fromLatin1(name))));
    QVERIFY(m_testbed->writeConfig(m_install->path()));
    QVERIFY(QDir().mkpath(m_work->filePath("cwd")));
    QVERIFY(writeFile(path("updateconfig.json"), kOldConfig));
    QVERIFY(writeFile(path("a.txt"), "old a"));
    QVERIFY(writeFile(path("notes/release-notes.txt"), "old notes"));
    QVERIFY(writeFile(path("drawings/user.dxf"), "a file of the user's"));
}

void TestUpdateProcess::cleanup() {
    // Whatever still runs from the temporary installation ends with the test.
    stopProcessesInFolder(m_install->path(), 5000, 20000);
    for (const auto &process : m_processes)
        process->waitForFinished(5000);
    m_processes.clear();
    m_output.clear();
    m_install.reset();
    m_work.reset();
    m_testbed.reset();
    m_parley.reset();
}

void TestUpdateProcess::publish(const QMap<QString, QByteArray> &files) {
    QJsonObject encoded{{"notes/", ""}, {"empty.txt", ""}};
    for (auto it = files.begin(); it != files.end(); ++it)
        encoded.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    bool ok = false;
    m_testbed->call("POST", "/__testbed/release/publish",
                    QJsonDocument(QJsonObject{{"version", "2.0.0"}, {"root", "rel"}, {"updater", "update"},
                                              {"files", encoded}})
                        .toJson(),
                    &ok);
    QVERIFY(ok);
}

std::unique_ptr<QProcess> TestUpdateProcess::start(const QStringList &arguments, const QStringList &settings,
                                                   const QStringList &wrapper) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TARNWICK_PROGRAM_DIR");
    env.insert("TARNWICK_CONTROL_REGISTRY", m_work->filePath("controlregistry.json"));
    env.insert("TARNWICK_INSTANCE_SOCKET", m_work->filePath("instance.sock"));
    env.insert("TARNWICK_ANALYTICS_URL", m_testbed->baseUrl() + "/sa?project=production");
    env.insert("HOME", m_work->filePath("home"));
    for (const QString &setting : settings)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_work->filePath("cwd"));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (wrapper.isEmpty())
        process->start(path("TarnwickCAD"), arguments);
    else
        process->start(wrapper.first(), wrapper.mid(1) + QStringList{path("TarnwickCAD")} + arguments);
    return process;
}

QString TestUpdateProcess::output(QProcess &process) {
    m_output[&process] += process.readAllStandardOutput();
    return QString::fromUtf8(m_output[&process]);
}

bool TestUpdateProcess::waitForOutput(QProcess &process, const QString &text, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(50);
            return output(process).contains(text) || process.state() == QProcess::NotRunning;
        },
        timeoutMs) && output(process).contains(text);
}

bool TestUpdateProcess::quit(const QString &quitFile) {
    QFile file(quitFile);
    return file.open(QIODevice::WriteOnly);
}

QStringList TestUpdateProcess::logLines() const {
    QStringList lines;
    QDir logs(path("log"));
    for (const QString &name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        lines += QString::fromUtf8(readFile(logs.filePath(name))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

QString TestUpdateProcess::makeDrawing(const QString &name, int lines) {
    const QString file = m_work->filePath(name);
    bool ok = false;
    QString error;
    runPython("import ezdxf, sys\n"
              "doc = ezdxf.new()\n"
              "msp = doc.modelspace()\n"
              "for i in range(int(sys.argv[2])):\n"
              "    msp.add_line((i % 1000, i // 1000), (i % 1000 + 5, i // 1000 + 5))\n"
              "doc.saveas(sys.argv[1])\n",
              {file, QString::number(lines)}, &ok, &error);
    return ok ? file : QString();
}

int TestUpdateProcess::linesIn(const QString &drawing) {
    bool ok = false;
    const QString count = runPython("import ezdxf, sys\n"
                                    "print(len(ezdxf.readfile(sys.argv[1]).modelspace().query('LINE')))\n",
                                    {drawing}, &ok);
    return ok ? count.trimmed().toInt() : -1;
}

QMap<QString, QByteArray> TestUpdateProcess::installedFiles() const {
    QMap<QString, QByteArray> files = tree(m_install->path());
    for (auto it = files.begin(); it != files.end();)
        it = it.key().startsWith("log/") || it.key().startsWith("rel/") || it.key() == ".tarnwick-update.lock" ||
                     it.key() == "staging_file"
                 ? files.erase(it)
                 : it + 1;
    return files;
}

void TestUpdateProcess::acceptedUpdateIsInstalledAndTheProgramRestarts() {
    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}, {"notes/release-notes.txt", "new notes"}});
    QMap<QString, QByteArray> expected = installedFiles();
    expected.insert("updateconfig.json", kNewConfig);
    expected.insert("a.txt", "new a");
    expected.insert("notes/release-notes.txt", "new notes");
    expected.insert("empty.txt", "");

    const QString quitFile = m_work->filePath("quit");
    auto program = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile});
    QVERIFY(program->waitForFinished(120000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY2(output(*program).contains(kQuestion), qPrintable(output(*program)));
    QVERIFY2(!output(*program).contains("test-hook ready"), "the first run shows no window");

    // The updater installs the version, the empty file too, and deletes the download.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path("rel")), 60000);
    QCOMPARE(installedFiles(), expected);
    QVERIFY(QFileInfo(path("TarnwickCAD")).isExecutable());

    // The restarted program reports the new version and asks nothing; it runs in our working folder.
    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 2.0.0").size() == 1, 120000);
    // The updater, which also runs from the installation, ends right after starting the program.
    const QString installed = QFileInfo(path("TarnwickCAD")).canonicalFilePath();
    QList<qint64> running;
    QTRY_VERIFY_WITH_TIMEOUT((running = programsInFolder(m_install->path())).size() == 1 &&
                                 executableOf(running.first()) == installed,
                             30000);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(running.first())).symLinkTarget(),
             QFileInfo(m_work->filePath("cwd")).canonicalFilePath());
    QCOMPARE(logLines().filter("有新版本").size(), 0);

    QVERIFY(quit(quitFile));
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(m_install->path()).isEmpty(), 60000);
}

void TestUpdateProcess::wrongDownloadNeverReachesTheInstallation_data() {
    QTest::addColumn<QJsonObject>("storageFault");
    QTest::addColumn<QString>("fileSizeLimit"); // for the program, as `ulimit -f` sets it
    QTest::addColumn<QByteArray>("record");     // the release's updateconfig.json, null: none
    QTest::newRow("a reply without a length cut short")
        << QJsonObject{{"unsizedCutGets", 1}} << "" << kNewConfig;
    QTest::newRow("a changed byte under the object's digest")
        << QJsonObject{{"corruptGets", 1}} << "" << kNewConfig;
    QTest::newRow("a disk that fills during the download") << QJsonObject() << "--fsize=262144" << kNewConfig;
    // A release whose record would lie once installed, or that brings none.
    QTest::newRow("a record naming another version")
        << QJsonObject() << "" << QByteArray(R"({"UpdateTime": "", "VerSion": "1.9.9"})");
    QTest::newRow("a record that is no JSON") << QJsonObject() << "" << QByteArray(R"({"VerSion": "2.0.0")");
    QTest::newRow("no record") << QJsonObject() << "" << QByteArray();
}

// The download fails its checks or its writes: the user is told, the installation is not touched
// (the version record still says the old version, so the update is offered again), and the
// program starts its window.
void TestUpdateProcess::wrongDownloadNeverReachesTheInstallation() {
    QFETCH(QJsonObject, storageFault);
    QFETCH(QString, fileSizeLimit);
    QFETCH(QByteArray, record);
    // "a.txt" is the first file listed: the one the faults hit.
    QMap<QString, QByteArray> files{{"a.txt", QByteArray(1 << 20, 'n')}};
    if (!record.isNull())
        files.insert("updateconfig.json", record);
    publish(files);
    if (!storageFault.isEmpty())
        QVERIFY(storageControl(*m_testbed, storageFault));
    const QMap<QString, QByteArray> before = installedFiles();

    const QString quitFile = m_work->filePath("quit");
    auto program = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile},
                         fileSizeLimit.isEmpty() ? QStringList() : QStringList{"/usr/bin/prlimit", fileSizeLimit});
    QVERIFY2(waitForOutput(*program, "test-hook ready"), qPrintable(output(*program)));
    QVERIFY(output(*program).contains(kQuestion));
    QVERIFY2(output(*program).contains(kFailed), qPrintable(output(*program)));
    QCOMPARE(installedFiles(), before);
    QVERIFY(!QFileInfo::exists(path("rel/2.0.0")));
    QVERIFY(quit(quitFile));
    QVERIFY(program->waitForFinished(60000));
    QCOMPARE(program->exitCode(), 0);
}

void TestUpdateProcess::otherWindowIsAskedAboutItsDrawing_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("取消: the update waits") << "Cancel";
    QTest::newRow("不保存: the update goes on") << "Discard";
}

// A window is open with a modified drawing when a second start accepts the update. The window is
// asked to close its own way and asks its user about the drawing: "取消" keeps it and postpones the
// update (nothing stopped, nothing installed); "不保存" lets it close, and the update is installed.
void TestUpdateProcess::otherWindowIsAskedAboutItsDrawing() {
    QFETCH(QString, answer);
    const QString drawing = makeDrawing("plan.dxf");
    QVERIFY(!drawing.isEmpty());
    const QByteArray drawingBefore = readFile(drawing);
    const QString firstQuit = m_work->filePath("first-quit");
    auto first = start({drawing}, {"TARNWICK_TEST_ANSWER_MESSAGES=" + answer, "TARNWICK_TEST_QUIT_FILE=" + firstQuit,
                                   "TARNWICK_TEST_COMMANDS=Vx_Line|20,0|30,10"});
    QVERIFY2(waitForOutput(*first, "test-hook ready"), qPrintable(output(*first)));

    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}});
    const QMap<QString, QByteArray> before = installedFiles();
    const QString quitFile = m_work->filePath("quit");
    auto second = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile});

    if (answer == "Cancel") {
        QVERIFY2(waitForOutput(*second, "test-hook ready"), qPrintable(output(*second)));
        QVERIFY2(output(*second).contains(kPostponed), qPrintable(output(*second)));
        QCOMPARE(output(*first).count(kCloseQuestion), 1);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(installedFiles(), before);
        QVERIFY(!QFileInfo::exists(path("rel/2.0.0")));
        QVERIFY(quit(quitFile));
        QVERIFY(second->waitForFinished(60000));
    } else {
        // The first window closed after its question; the second start handed over and ended.
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(output(*first).count(kCloseQuestion), 1);
        QVERIFY(second->waitForFinished(120000));
        QVERIFY2(!output(*second).contains("test-hook ready"), qPrintable(output(*second)));
        QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 2.0.0").size() == 1, 120000);
        QCOMPARE(readFile(path("a.txt")), QByteArray("new a"));
        QCOMPARE(readFile(path("updateconfig.json")), kNewConfig);
        QVERIFY(quit(quitFile)); // the restarted program has the second start's hooks
    }
    QCOMPARE(readFile(drawing), drawingBefore);
    QCOMPARE(readFile(path("drawings/user.dxf")), QByteArray("a file of the user's"));
    m_processes << std::shared_ptr<QProcess>(std::move(first)) << std::shared_ptr<QProcess>(std::move(second));
}

// The updater is killed after it put the first file in place. The next start, as a user makes it,
// rolls the install back before it reads the installed version: every file is the old one again,
// no temporary is left, and the update is offered again.
void TestUpdateProcess::killedUpdaterIsRolledBackAtTheNextStart() {
    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}, {"notes/release-notes.txt", "new notes"}});
    const QMap<QString, QByteArray> before = installedFiles();
    auto accepting = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_UPDATER_KILL_AT=swapped:1"});
    QVERIFY(accepting->waitForFinished(120000));
    QCOMPARE(accepting->exitCode(), 0);
    // The updater ran, killed itself half-way, and started nothing.
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(m_install->path()).isEmpty(), 60000);
    QVERIFY(QFileInfo::exists(path(".tarnwick-update-journal.json")));
    QCOMPARE(readFile(path("a.txt")), QByteArray("new a"));
    QCOMPARE(readFile(path("updateconfig.json")), kOldConfig);

    const QString quitFile = m_work->filePath("quit");
    auto next = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=Abort", "TARNWICK_TEST_QUIT_FILE=" + quitFile});
    QVERIFY2(waitForOutput(*next, "test-hook ready"), qPrintable(output(*next)));
    QVERIFY2(output(*next).contains(kQuestion), "the update is offered again");
    QCOMPARE(logLines().filter("an earlier update: rolled back").size(), 1);
    QCOMPARE(installedFiles(), before);
    QVERIFY(quit(quitFile));
    QVERIFY(next->waitForFinished(60000));
}

// Told to end (SIGTERM) with a modified drawing: the program cannot ask, so it keeps the drawing
// in a recovery copy beside it, leaves the drawing's file alone and ends cleanly, its run
// reported and the saved sign-in in place.
void TestUpdateProcess::termKeepsUnsavedDrawingsInRecoveryCopies() {
    const QString drawing = makeDrawing("plan.dxf");
    QVERIFY(!drawing.isEmpty());
    const QByteArray drawingBefore = readFile(drawing);
    QVERIFY(writeFile(m_work->filePath("cwd/testConfig.js"), "a saved sign-in"));
    auto program = start({drawing}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + m_work->filePath("quit"),
                                     "TARNWICK_TEST_COMMANDS=Vx_Line|20,0|30,10"});
    QVERIFY2(waitForOutput(*program, "test-hook ready"), qPrintable(output(*program)));
    QTest::qWait(500); // the commands run in the same turn as the ready line; let the view settle
    ::kill(pid_t(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(60000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    QVERIFY2(!output(*program).contains("test-hook message"), "nobody is asked");

    QCOMPARE(readFile(drawing), drawingBefore);
    const QStringList copies = QDir(m_work->path()).entryList({"plan-恢复-*.dxf"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    bool ok = false;
    const QString lines = runPython("import ezdxf, sys\n"
                                    "print(len(ezdxf.readfile(sys.argv[1]).modelspace().query('LINE')))\n",
                                    {m_work->filePath(copies.first())}, &ok);
    QVERIFY(ok);
    QCOMPARE(lines.trimmed(), QStringLiteral("2"));
    QVERIFY(!logLines().filter("kept the unsaved drawing").isEmpty());
    QVERIFY(!logLines().filter("使用时长(分钟)").isEmpty());
    QCOMPARE(readFile(m_work->filePath("cwd/testConfig.js")), QByteArray("a saved sign-in"));
}

// The download is changed after the program checked it, while the updater waits for a program of
// the installation to end: the updater installs nothing, the record stays the old version and the
// program starts again; the installation's log says why.
void TestUpdateProcess::downloadChangedAfterItsCheckIsNotInstalled() {
    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}});
    // A helper of the installation that the updater first waits for (five seconds), then stops.
    QVERIFY(QFile::copy("/bin/sleep", path("helper")));
    auto helper = std::make_shared<QProcess>();
    helper->start(path("helper"), {"600"});
    QVERIFY(helper->waitForStarted());
    m_processes << helper;
    const QMap<QString, QByteArray> before = installedFiles();

    const QString quitFile = m_work->filePath("quit");
    auto program = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile});
    QVERIFY(program->waitForFinished(120000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY2(QFile::exists(path("rel/" + QString(kUpdateManifestName))),
             "the manifest lies in the download root");
    // Same size, one byte changed, after the check.
    QCOMPARE(readFile(path("rel/2.0.0/a.txt.bak")), QByteArray("new a"));
    QVERIFY(writeFile(path("rel/2.0.0/a.txt.bak"), "NEW a"));
    // The restarted program finds no release, so it asks nothing.
    bool ok = false;
    m_testbed->call("POST", "/__testbed/release", "{}", &ok);
    QVERIFY(ok);

    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 1.0.0").size() == 2, 120000);
    QVERIFY2(!logLines().filter("not the file the program checked").isEmpty(),
             qPrintable(logLines().join('\n')));
    QCOMPARE(installedFiles(), before);
    QVERIFY(!QFileInfo::exists(path("rel")));
    QVERIFY(quit(quitFile));
    QTRY_VERIFY_WITH_TIMEOUT(programsInFolder(m_install->path()).isEmpty(), 60000);
}

// A window runs with a modified drawing in another runtime folder, so the close request of an
// update never reaches it. The updater tells it to end; it keeps its drawing in a recovery copy,
// which takes longer than the updater's stall time (shortened here), and it is waited for while
// it writes: it ends by itself, the copy is whole, and the update is installed.
void TestUpdateProcess::windowThatMissesTheCloseRequestKeepsItsDrawing() {
    const int lines = 100000;
    const QString drawing = makeDrawing("plan.dxf", lines);
    QVERIFY(!drawing.isEmpty());
    const QByteArray drawingBefore = readFile(drawing);
    QVERIFY(QDir().mkpath(m_work->filePath("other-runtime")));
    auto first =
        start({drawing},
              {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + m_work->filePath("first-quit"),
               "TARNWICK_TEST_COMMANDS=Vx_Line|20,0|30,10",
               "TARNWICK_INSTANCE_SOCKET=" + m_work->filePath("other-runtime/instance.sock")});
    QVERIFY2(waitForOutput(*first, "test-hook ready", 180000), qPrintable(output(*first)));
    QTest::qWait(500); // the commands run in the same turn as the ready line; let the view settle

    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}});
    const QString quitFile = m_work->filePath("quit");
    auto second = start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile,
                             "TARNWICK_TEST_UPDATER_STOP_GRACE_MS=300"});
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(second->exitCode(), 0);
    // It ended by itself once its copy was kept (a kill during the copy would leave none).
    QVERIFY(first->waitForFinished(180000));
    QVERIFY2(!logLines().filter("kept the unsaved drawing").isEmpty(), qPrintable(logLines().join('\n')));
    QVERIFY2(!output(*first).contains("test-hook message"),
             "the window that missed the request asked nothing");
    QCOMPARE(readFile(drawing), drawingBefore);
    const QStringList copies = QDir(m_work->path()).entryList({"plan-恢复-*.dxf"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(linesIn(m_work->filePath(copies.first())), lines + 1);

    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 2.0.0").size() == 1, 120000);
    QCOMPARE(readFile(path("a.txt")), QByteArray("new a"));
    QCOMPARE(readFile(path("updateconfig.json")), kNewConfig);
    QVERIFY(quit(quitFile));
    m_processes << std::shared_ptr<QProcess>(std::move(first))
                << std::shared_ptr<QProcess>(std::move(second));
}

// The updater is killed once the new engine module is in place. The next start names a drawing:
// the install is rolled back before anything reads the drawing ahead with the module, so the
// module the window uses is the installed one and the drawing opens.
void TestUpdateProcess::interruptedInstallIsPutRightBeforeTheEngineLoads() {
    // A loadable library that is no engine module stands for the new module.
    QLibrary zlib("z", 1);
    QVERIFY2(zlib.load(), qPrintable(zlib.errorString()));
    QString zlibPath;
    QFile maps("/proc/self/maps");
    QVERIFY(maps.open(QIODevice::ReadOnly));
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/libz.so") && zlibPath.isEmpty())
            zlibPath = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
    QVERIFY(!zlibPath.isEmpty());
    const QByteArray module = readFile(path("LumbraX.ocx"));
    publish({{"LumbraX.ocx", readFile(zlibPath)}, {"updateconfig.json", kNewConfig}, {"a.txt", "new a"}});
    auto accepting =
        start({}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_UPDATER_KILL_AT=swapped:1"});
    QVERIFY(accepting->waitForFinished(120000));
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(m_install->path()).isEmpty(), 60000);
    QCOMPARE(readFile(path("LumbraX.ocx")), readFile(zlibPath));

    const QString drawing = makeDrawing("plan.dxf");
    QVERIFY(!drawing.isEmpty());
    const QString quitFile = m_work->filePath("quit");
    auto next =
        start({drawing}, {"TARNWICK_TEST_ANSWER_MESSAGES=Abort", "TARNWICK_TEST_QUIT_FILE=" + quitFile});
    QVERIFY2(waitForOutput(*next, "test-hook ready"), qPrintable(output(*next)));
    QVERIFY(quit(quitFile));
    QVERIFY(next->waitForFinished(60000));
    QVERIFY2(output(*next).contains("test-hook tab: plan|" + drawing), qPrintable(output(*next)));
    QCOMPARE(readFile(path("LumbraX.ocx")), module);
    QCOMPARE(logLines().filter("an earlier update: rolled back").size(), 1);
    QVERIFY2(logLines().filter("the drawing is read when its view opens it").isEmpty(),
             qPrintable(logLines().join('\n')));
}

// A start with a drawing accepts the update: the updater starts the program again with that
// drawing, which opens again.
void TestUpdateProcess::namedDrawingOpensAgainAfterTheRestart() {
    const QString drawing = makeDrawing("plan.dxf");
    QVERIFY(!drawing.isEmpty());
    publish({{"updateconfig.json", kNewConfig}, {"a.txt", "new a"}});
    const QString quitFile = m_work->filePath("quit");
    auto program =
        start({drawing}, {"TARNWICK_TEST_ANSWER_MESSAGES=1", "TARNWICK_TEST_QUIT_FILE=" + quitFile});
    QVERIFY(program->waitForFinished(120000));
    QCOMPARE(program->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 2.0.0").size() == 1, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("openfilepath").size() == 2, 60000);
    QVERIFY2(logLines().filter("openfilepath").last().contains(drawing), qPrintable(logLines().join('\n')));
    QVERIFY(logLines().filter("openFileByPath failed").isEmpty());
    QVERIFY(quit(quitFile));
    QTRY_VERIFY_WITH_TIMEOUT(programsInFolder(m_install->path()).isEmpty(), 60000);
}

QTEST_MAIN(TestUpdateProcess)
#include "tst_updateprocess.moc"
