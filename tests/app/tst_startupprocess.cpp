#include "collectorclient.h"
#include "companion.h"
#include "ezdxf.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "usageevents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

// How a test starts the program; the defaults are the test environment's.
struct StartOptions {
    QString workingFolder; // "" is the test's folder "cwd", which holds no saved sign-in
    // As a user starts it: none of the web engine's variables that every test gets.
    bool withoutWebEngineVariables = false;
    bool answerMessages = true; // false: message boxes are shown and wait, as for a user
    QString holdTasksUntil;     // a file: the worker tasks (the start-up's open) wait for it
};

// The real program started as a process under X, against the testbed: how each run ends (exit
// code, log lines, usage events at the collector), drawings named on the command line and the
// hand-over from a second start to the running one. The program's test hooks (app/testhooks.h)
// answer its message boxes and close it.
class TestStartUpProcess : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void normalQuit();
    void drawingFromTheLauncher();
    void userFromTheLauncher();
    void startsWithoutTheWebEngineVariables();
    void secondStartHandsItsDrawingOver();
    void secondStartHandsARelativePathOver();
    void handOverIsAnsweredBeforeAnErrorBox();
    void startDuringTheLastOnesExitOpensItself();
    void terminationDuringTheStartUpsOpenEnds_data();
    void terminationDuringTheStartUpsOpenEnds();
    void missingEngineModule();

  private:
    // One run of the program. Its standard output is collected.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const StartOptions &options = {});
    bool waitForLine(QProcess &process, const QString &line, int timeoutMs = 30000);
    // Asks a running program to close and waits for its end; false when it did not end.
    bool quit(QProcess &process);
    QStringList outputLines(QProcess &process);
    // Every line of every log file of the runs so far, oldest run first.
    QStringList logLines() const;
    QStringList collectedEvents() const;
    QString makeDrawing(const QString &name);

    std::unique_ptr<ParleySocketDir> m_parley;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<CollectorClient> m_collector;
    std::unique_ptr<TestProgramDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_work;
    QHash<QProcess *, QByteArray> m_output;
    QString m_program;
};

void TestStartUpProcess::initTestCase() {
    m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/TarnwickCAD");
    QVERIFY(QFileInfo(m_program).isExecutable());
    m_parley = std::make_unique<ParleySocketDir>();
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_collector = std::make_unique<CollectorClient>(*m_testbed);
}

void TestStartUpProcess::init() {
    QVERIFY(m_testbed->reset());
    m_programDir.reset(); // restore the variable before taking a new folder
    m_programDir = std::make_unique<TestProgramDir>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_testbed->writeConfig(m_programDir->path()));
    // An installation: the engine module beside the program, not yet registered.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/LumbraX.ocx"),
                        m_programDir->filePath(QStringLiteral("LumbraX.ocx"))));
    QDir().mkpath(m_work->filePath(QStringLiteral("cwd")));
}

void TestStartUpProcess::cleanup() {
    m_output.clear();
    m_work.reset();
    m_programDir.reset();
}

std::unique_ptr<QProcess> TestStartUpProcess::start(const QStringList &arguments,
                                                    const StartOptions &options) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_CONTROL_REGISTRY"),
               m_work->filePath(QStringLiteral("controlregistry.json")));
    env.insert(QStringLiteral("TARNWICK_INSTANCE_SOCKET"), m_work->filePath(QStringLiteral("instance.sock")));
    env.insert(QStringLiteral("TARNWICK_ANALYTICS_URL"), m_collector->url());
    if (options.answerMessages)
        env.insert(QStringLiteral("TARNWICK_TEST_ANSWER_MESSAGES"), QStringLiteral("1"));
    if (!options.holdTasksUntil.isEmpty())
        env.insert(QStringLiteral("TARNWICK_TEST_HOLD_TASKS"), options.holdTasksUntil);
    env.insert(QStringLiteral("TARNWICK_TEST_QUIT_FILE"), m_work->filePath(QStringLiteral("quit")));
    if (options.withoutWebEngineVariables) {
        for (const QString &name : env.keys()) {
            if (name.startsWith(QLatin1String("QTWEBENGINE_")))
                env.remove(name);
        }
    }
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(options.workingFolder.isEmpty() ? m_work->filePath(QStringLiteral("cwd"))
                                                                 : options.workingFolder);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(m_program, arguments);
    return process;
}

QStringList TestStartUpProcess::outputLines(QProcess &process) {
    m_output[&process] += process.readAllStandardOutput();
    return QString::fromUtf8(m_output[&process]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TestStartUpProcess::waitForLine(QProcess &process, const QString &line, int timeoutMs) {
    return QTest::qWaitFor(
               [&] {
                   process.waitForReadyRead(50);
                   return outputLines(process).contains(line) || process.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           outputLines(process).contains(line);
}

bool TestStartUpProcess::quit(QProcess &process) {
    QFile quitFile(m_work->filePath(QStringLiteral("quit")));
    if (!quitFile.open(QIODevice::WriteOnly))
        return false;
    quitFile.close();
    const bool ended = process.waitForFinished(60000);
    outputLines(process);
    QFile::remove(quitFile.fileName());
    return ended && process.exitStatus() == QProcess::NormalExit;
}

QStringList TestStartUpProcess::logLines() const {
    QStringList lines;
    QDir logs(m_programDir->filePath(QStringLiteral("log")));
    for (const QString &name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
}

QStringList TestStartUpProcess::collectedEvents() const {
    QStringList events;
    for (const QJsonValue &record : m_collector->records())
        events << record.toObject().value(QStringLiteral("event")).toString();
    return events;
}

QString TestStartUpProcess::makeDrawing(const QString &name) {
    const QString path = m_work->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    bool ok = false;
    QString error;
    runPython(QStringLiteral("import ezdxf, sys\n"
                             "d = ezdxf.new()\n"
                             "d.modelspace().add_line((0, 0), (100, 50))\n"
                             "d.saveas(sys.argv[1])\n"),
              {path}, &ok, &error);
    return ok ? path : QString();
}

namespace {
// Without a network interface the analytics client drops every event for want of an id: a run's
// events can only be checked where there is one. The rest of each test runs all the same.
const char kNoAnalyticsId[] = "no network interface is up: the analytics client drops every event for want of an id";
bool eventsAreSent() {
    return !macAddressId().isEmpty();
}

// The message of each line of the log that holds `marker`, in order.
QStringList messagesWith(const QStringList &lines, const QString &marker) {
    QStringList found;
    for (const QString &line : lines) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            found << line.mid(at);
    }
    return found;
}

QJsonObject lastRecordOf(const QJsonArray &records, const QString &event) {
    QJsonObject found;
    for (const QJsonValue &value : records)
        if (value.toObject().value(QStringLiteral("event")).toString() == event)
            found = value.toObject();
    return found;
}
} // namespace

void TestStartUpProcess::normalQuit() {
    auto program = start({});
    QVERIFY2(waitForLine(*program, QStringLiteral("test-hook ready")),
             qPrintable(outputLines(*program).join('\n')));
    QVERIFY(quit(*program));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(outputLines(*program).contains(QStringLiteral("test-hook tab: Drawing1|")));

    const QStringList log = logLines();
    // The four lines of the run's end, once each and in this order.
    const QStringList prefixes = {QStringLiteral("启动时间："), QStringLiteral("结束时间："),
                                  QStringLiteral("差值："), QStringLiteral("使用时长(分钟)：")};
    int previous = -1;
    for (const QString &prefix : prefixes) {
        const QStringList found = messagesWith(log, prefix);
        QCOMPARE(found.size(), 1);
        int at = 0;
        while (at < log.size() && !log.at(at).contains(prefix))
            ++at;
        QVERIFY(at > previous);
        previous = at;
    }
    QVERIFY(QRegularExpression(QStringLiteral("^启动时间：\\d\\d:\\d\\d:\\d\\d$"))
                .match(messagesWith(log, prefixes[0]).first())
                .hasMatch());
    QVERIFY(messagesWith(log, prefixes[3]).first() == QStringLiteral("使用时长(分钟)：0"));
    // The update step ran and said that it is not built; the engine was registered from here.
    QCOMPARE(messagesWith(log, QStringLiteral("检测是否有新的安装包更新")).size(), 1);
    QCOMPARE(messagesWith(log, QStringLiteral("注册控件")).size(), 1);
    QFile registry(m_work->filePath(QStringLiteral("controlregistry.json")));
    QVERIFY(registry.open(QIODevice::ReadOnly));
    QVERIFY(registry.readAll().contains(
        QFile::encodeName(m_programDir->filePath(QStringLiteral("LumbraX.ocx")))));

    // The usage time first, then the successful start.
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    const QStringList events = collectedEvents();
    QVERIFY2(events.indexOf(QStringLiteral("tw_use_time")) >= 0 &&
                 events.indexOf(QStringLiteral("tw_use_time")) < events.indexOf(QStringLiteral("tw_start")),
             qPrintable(events.join(',')));
    const QJsonObject started = lastRecordOf(m_collector->records(), QStringLiteral("tw_start"));
    QCOMPARE(started[QStringLiteral("properties")].toObject()[QStringLiteral("is_success")].toInt(), 1);
    const QJsonObject used = lastRecordOf(m_collector->records(), QStringLiteral("tw_use_time"));
    QCOMPARE(used[QStringLiteral("properties")].toObject()[QStringLiteral("event_duration")].toInt(), 0);
}

void TestStartUpProcess::drawingFromTheLauncher() {
    const QString drawing = makeDrawing(QStringLiteral("plans/平面 1.dxf"));
    QVERIFY(!drawing.isEmpty());
    QVERIFY(m_programDir->write(QStringLiteral("pack.ini"), "[IS3DPACK]\nchannel=web\nis3dpack=true\n"));
    const QString argument =
        QStringLiteral("open ZorIvOrI:") + QString::fromLatin1(QUrl::toPercentEncoding(drawing));
    auto program = start({argument});
    QVERIFY(waitForLine(*program, QStringLiteral("test-hook ready")));
    QVERIFY(quit(*program));
    QCOMPARE(program->exitCode(), 0);
    // The named drawing took the place of the empty one.
    const QStringList tabs = outputLines(*program).filter(QStringLiteral("test-hook tab: "));
    QCOMPARE(tabs, QStringList{QStringLiteral("test-hook tab: 平面 1|") + drawing});
    const QStringList log = logLines();
    QCOMPARE(messagesWith(log, QStringLiteral("openfilepath")).size(), 1);
    QVERIFY(messagesWith(log, QStringLiteral("openfilepath")).first().contains(drawing));
    // A package installation skips the update step; its channel goes with the usage time.
    QVERIFY(messagesWith(log, QStringLiteral("检测是否有新的安装包更新")).isEmpty());
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    const QJsonObject used = lastRecordOf(m_collector->records(), QStringLiteral("tw_use_time"));
    QCOMPARE(used[QStringLiteral("properties")].toObject()[QStringLiteral("channel")].toString(),
             QStringLiteral("web"));
}

void TestStartUpProcess::userFromTheLauncher() {
    const QString cookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
    auto program = start({QStringLiteral("/a/plan.dwg"), QStringLiteral("u-1001"), QStringLiteral("org-demo"),
                          QStringLiteral("demo"), cookie});
    QVERIFY(waitForLine(*program, QStringLiteral("test-hook ready")));
    // Every local user reads a process's arguments: the cookie is no longer among them, and
    // nothing there tells its length either.
    QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(program->processId()));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    const QByteArray shown = arguments.readAll();
    QCOMPARE(shown, QFile::encodeName(m_program) + QByteArray(" /a/plan.dwg u-1001 org-demo demo\0", 34));
    QVERIFY(quit(*program));
    QCOMPARE(program->exitCode(), 0);
    // No drawing is opened for a launcher's user, even when the first argument names one.
    QCOMPARE(outputLines(*program).filter(QStringLiteral("test-hook tab: ")),
             QStringList{QStringLiteral("test-hook tab: Drawing1|")});
    const QStringList log = logLines();
    const QStringList params = messagesWith(log, QStringLiteral("User params: "));
    QCOMPARE(params.size(), 1);
    QVERIFY2(
        params.first().startsWith(QStringLiteral("User params: 1:/a/plan.dwg;2:u-1001;3:org-demo;4:demo;5:")),
        qPrintable(params.first()));
    // The session cookie never appears in the log in clear.
    QVERIFY(messagesWith(log, QStringLiteral("demo-session-0001")).isEmpty());
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    const QJsonObject started = lastRecordOf(m_collector->records(), QStringLiteral("tw_start"));
    QCOMPARE(started[QStringLiteral("properties")].toObject()[QStringLiteral("desingerid")].toString(),
             QStringLiteral("u-1001"));
}

void TestStartUpProcess::startsWithoutTheWebEngineVariables() {
    // The web engine's sandbox cannot start for root and would end the program before its window;
    // as root (as CI runs) the program turns it off itself and says so.
    StartOptions options;
    options.withoutWebEngineVariables = true;
    auto program = start({}, options);
    QVERIFY2(waitForLine(*program, QStringLiteral("test-hook ready")),
             qPrintable(outputLines(*program).join('\n')));
    // The sign-in page is made on its own once the window has shown its drawing; then it has had
    // time to start the web engine's processes.
    QVERIFY(QTest::qWaitFor(
        [this] { return !messagesWith(logLines(), QStringLiteral("启动登录注册界面")).isEmpty(); }, 30000));
    QTest::qWait(1000);
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY(quit(*program));
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(outputLines(*program).filter(QStringLiteral("test-hook tab: ")),
             QStringList{QStringLiteral("test-hook tab: Drawing1|")});
    const QStringList noted =
        messagesWith(logLines(), QStringLiteral("running as root: the web engine's sandbox is turned off"));
    QCOMPARE(noted.size(), ::geteuid() == 0 ? 1 : 0);
}

void TestStartUpProcess::secondStartHandsItsDrawingOver() {
    // A folder named like a drawing: the whole path must arrive.
    const QString drawing = makeDrawing(QStringLiteral("x.dwg/plan.dxf"));
    QVERIFY(!drawing.isEmpty());
    auto first = start({});
    QVERIFY(waitForLine(*first, QStringLiteral("test-hook ready")));

    auto second = start({drawing});
    QVERIFY(second->waitForFinished(90000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!outputLines(*second).contains(QStringLiteral("test-hook ready"))); // it showed no window

    QVERIFY(quit(*first));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(outputLines(*first).filter(QStringLiteral("test-hook tab: ")),
             QStringList({QStringLiteral("test-hook tab: Drawing1|"),
                          QStringLiteral("test-hook tab: plan|") + drawing}));
    const QStringList log = logLines();
    QCOMPARE(messagesWith(log, QStringLiteral("存在已经打开的客户端")).size(), 1);
    QCOMPARE(messagesWith(log, QStringLiteral("other exe send massege:")),
             QStringList{QStringLiteral("other exe send massege:") + drawing});
    // Only the instance that ran sent usage events.
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    QCOMPARE(collectedEvents().count(QStringLiteral("tw_start")), 1);
}

void TestStartUpProcess::secondStartHandsARelativePathOver() {
    // "TarnwickCAD plan.dxf" from a shell in the drawing's folder, which is not the running
    // instance's working folder.
    const QString drawing = makeDrawing(QStringLiteral("elsewhere/plan.dxf"));
    QVERIFY(!drawing.isEmpty());
    auto first = start({});
    QVERIFY(waitForLine(*first, QStringLiteral("test-hook ready")));

    StartOptions inTheDrawingsFolder;
    inTheDrawingsFolder.workingFolder = QFileInfo(drawing).path();
    auto second = start({QStringLiteral("plan.dxf")}, inTheDrawingsFolder);
    QVERIFY(second->waitForFinished(90000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!outputLines(*second).contains(QStringLiteral("test-hook ready")));

    QVERIFY(quit(*first));
    QCOMPARE(outputLines(*first).filter(QStringLiteral("test-hook tab: ")),
             QStringList({QStringLiteral("test-hook tab: Drawing1|"),
                          QStringLiteral("test-hook tab: plan|") + drawing}));
    QCOMPARE(messagesWith(logLines(), QStringLiteral("other exe send massege:")),
             QStringList{QStringLiteral("other exe send massege:") + drawing});
    QVERIFY(outputLines(*first).filter(QStringLiteral("test-hook message: ")).isEmpty());
}

void TestStartUpProcess::handOverIsAnsweredBeforeAnErrorBox() {
    // The running window shows its message boxes as it does for a user: the one for a drawing it
    // cannot read stays open, and the second start must not wait for it.
    const QString broken = m_work->filePath(QStringLiteral("broken.dxf"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("this is no drawing\n") > 0);
    file.close();
    StartOptions showingMessages;
    showingMessages.answerMessages = false;
    auto first = start({}, showingMessages);
    QVERIFY(waitForLine(*first, QStringLiteral("test-hook ready")));

    QElapsedTimer clock;
    clock.start();
    auto second = start({broken});
    QVERIFY(second->waitForFinished(90000));
    QCOMPARE(second->exitCode(), 0);
    // It neither waited for the box nor showed a window of its own.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!outputLines(*second).contains(QStringLiteral("test-hook ready")));
    QVERIFY(QTest::qWaitFor(
        [&] { return !messagesWith(logLines(), QStringLiteral("other exe send massege:")).isEmpty(); },
        10000));
    QCOMPARE(first->state(), QProcess::Running);
    // The box waits for a user who is not there.
    first->kill();
    QVERIFY(first->waitForFinished(10000));
}

void TestStartUpProcess::startDuringTheLastOnesExitOpensItself() {
    // The first program's exit lingers over the posting of its usage events.
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    const QString drawing = makeDrawing(QStringLiteral("plan.dxf"));
    QVERIFY(!drawing.isEmpty());
    auto first = start({});
    QVERIFY(waitForLine(*first, QStringLiteral("test-hook ready")));
    // A collector that holds the next two posts: the first program's exit lingers over its usage
    // events.
    QVERIFY(m_collector->behave(QJsonObject{{"mode", "hang"}, {"seconds", 6}}, 2));
    QFile quitFile(m_work->filePath(QStringLiteral("quit")));
    QVERIFY(quitFile.open(QIODevice::WriteOnly));
    quitFile.close();
    QVERIFY(QTest::qWaitFor(
        [&] { return !messagesWith(logLines(), QStringLiteral("使用时长(分钟)：")).isEmpty(); }, 30000));
    QElapsedTimer sinceExit;
    sinceExit.start();
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(QFile::remove(quitFile.fileName()));

    auto second = start({drawing});
    QVERIFY(waitForLine(*second, QStringLiteral("test-hook ready"), 60000));
    QVERIFY(quit(*second));
    QCOMPARE(outputLines(*second).filter(QStringLiteral("test-hook tab: ")),
             QStringList{QStringLiteral("test-hook tab: plan|") + drawing});
    QVERIFY(messagesWith(logLines(), QStringLiteral("did not confirm")).isEmpty());
    // It may have ended while the second one ran: waitForFinished says false for a process
    // whose end was already seen.
    QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(60000));
    QCOMPARE(first->exitCode(), 0);
    // The held posts end in the collector before the next test starts afresh.
    // The held posts reach the collector only after their hold: let them land before the next test
    // starts afresh (each exit post starts within the flush's 3.5 s and is held 6 s).
    QTest::qWait(qMax(0, 11000 - int(sinceExit.elapsed())));
}

void TestStartUpProcess::terminationDuringTheStartUpsOpenEnds_data() {
    QTest::addColumn<bool>("openFails"); // the open's error box is up when the signal comes
    QTest::newRow("while the open runs") << false;
    QTest::newRow("while the open's error box is up") << true;
}

void TestStartUpProcess::terminationDuringTheStartUpsOpenEnds() {
    QFETCH(bool, openFails);
    const QString drawing = makeDrawing(QStringLiteral("plan.dxf"));
    QVERIFY(!drawing.isEmpty());
    const QString broken = m_work->filePath(QStringLiteral("broken.dxf"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("this is no drawing\n") > 0);
    file.close();

    const QString release = m_work->filePath(QStringLiteral("release"));
    StartOptions held;
    held.holdTasksUntil = release;
    held.answerMessages = false; // a box waits for a user who is not there
    auto first = start({openFails ? broken : drawing}, held);
    if (openFails) {
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        QVERIFY(QTest::qWaitFor(
            [&] { return !messagesWith(logLines(), QStringLiteral("openFileByPath failed")).isEmpty(); }, 60000));
    } else {
        QVERIFY2(waitForLine(*first, QStringLiteral("test-hook task held"), 60000),
                 qPrintable(outputLines(*first).join('\n')));
    }
    first->terminate(); // SIGTERM
    QVERIFY(QTest::qWaitFor(
        [&] { return !messagesWith(logLines(), QStringLiteral("told to end (SIGTERM)")).isEmpty(); }, 30000));

    // Ending, it takes no drawing from a later start: that one opens its own window.
    auto second = start({drawing});
    QVERIFY2(waitForLine(*second, QStringLiteral("test-hook ready"), 60000),
             qPrintable(outputLines(*second).join('\n')));
    QVERIFY(messagesWith(logLines(), QStringLiteral("存在已经打开的客户端")).isEmpty());

    // The open ends, and so does the program, after the run's end is reported.
    QVERIFY(QFile(release).open(QIODevice::WriteOnly));
    // It may have ended already (with a box up nothing held it): waitForFinished says false for a
    // process whose end was already seen.
    QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(60000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(messagesWith(logLines(), QStringLiteral("使用时长(分钟)：")).size(), 1);

    QVERIFY(quit(*second));
    QCOMPARE(outputLines(*second).filter(QStringLiteral("test-hook tab: ")),
             QStringList{QStringLiteral("test-hook tab: plan|") + drawing});
}

void TestStartUpProcess::missingEngineModule() {
    QVERIFY(QFile::remove(m_programDir->filePath(QStringLiteral("LumbraX.ocx"))));
    auto program = start({});
    QVERIFY(program->waitForFinished(60000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 255); // -1 as the system reports it
    const QStringList out = outputLines(*program);
    QCOMPARE(out.filter(QStringLiteral("test-hook message: ")),
             QStringList{QStringLiteral("test-hook message: 错误|请重新启动软件或者联系Corvel客服！")});
    QVERIFY(!out.contains(QStringLiteral("test-hook ready")));
    QCOMPARE(messagesWith(logLines(), QStringLiteral("控件注册失败！")).size(), 1);
    if (!eventsAreSent())
        QSKIP(kNoAnalyticsId);
    QCOMPARE(collectedEvents().count(QStringLiteral("tw_start")), 1);
    QVERIFY(!collectedEvents().contains(QStringLiteral("tw_use_time")));
    const QJsonObject started = lastRecordOf(m_collector->records(), QStringLiteral("tw_start"));
    QCOMPARE(started[QStringLiteral("properties")].toObject()[QStringLiteral("is_success")].toInt(), 0);
}

QTEST_MAIN(TestStartUpProcess)
#include "tst_startupprocess.moc"
