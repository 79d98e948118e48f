#include "cloudsaving.h"
#include "instancehandover.h"
#include "logmessagehandler.h"
#include "mainframe.h"
#include "oleinit.h"
#include "packsettings.h"
#include "programdir.h"
#include "qttranslations.h"
#include "standarddialoglook.h"
#include "startcommandline.h"
#include "startupsteps.h"
#include "testhooks.h"
#include "userinfo.h"
#include "webenginesandbox.h"
#include "zodivozlib.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QTranslator>

#include <csignal>
#include <memory>

// The program's start-up and shut-down, step by step; each step is in startupsteps.cpp.
int main(int argc, char *argv[]) {
    // First of all: the launcher's session cookie leaves what other users see of the process.
    ProgramArguments arguments(argc, argv);
    // A file-size limit must make a write fail and be reported, not end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the application object: the web engine reads its sandbox setting once.
    const QString sandboxNote = WebEngineSandbox::turnOffForRootUnlessChosen();
    // Windows without OpenGL: making the first one would otherwise load the OpenGL libraries and
    // driver. The sign-in window's web module allows it again when it is loaded (signinweb.h).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(arguments.argc(), arguments.argv());
    QTranslator translator;
    translator.load(QStringLiteral(":/ZuRuz_resources/zh_CN.qm"));
    app.installTranslator(&translator);
    QTranslator qtTranslator;
    if (loadQtTranslations(qtTranslator))
        app.installTranslator(&qtTranslator);
    const StandardDialogLook dialogLook;
    const QDateTime startTime = QDateTime::currentDateTime();
    qInstallMessageHandler(LogMessageHandler);
    if (!sandboxNote.isEmpty())
        qDebug().noquote() << sandboxNote;
    TestHooks::installMessageAnswers();
    TestHooks::holdWorkerTasks();

    StartUp::loadTlsInBackground();
    const QList<QByteArray> commandLine = StartUp::argumentsAfterProgram(arguments.argc(), arguments.argv());
    StartUp::putRightInterruptedInstall();
    StartUp::startReadingNamedDrawing(StartUp::namedDrawing(commandLine));
    const QString drawingPath = StartUp::applyCommandLine(commandLine);
    UserInfo::requestRoleInfo();
    const PackSettings pack = readPackSettings(programDir());
    if (StartUp::runUpdateStep(pack, drawingPath))
        return 0;
    if (StartUp::handOverToRunningInstance(drawingPath))
        return 0;
    StartUp::logSslSupport();
    if (!StartUp::ensureControlRegistered()) {
        StartUp::reportFailedStart();
        return -1;
    }
    initialiseOle();
    // Declared before the window so that it goes after it: every drawing view's control first.
    const std::unique_ptr<ZoDivoZLib::VxDrawApplication> controlApplication =
        StartUp::createControlApplication();
    // The drawing views save to the cloud through the program's storage and backend clients.
    setCloudSaveService(platformCloudSaveService());
    auto frame = std::make_unique<MainFrame>();
    frame->show();
    InstanceHandOverServer *handOver = StartUp::listenForHandOver(*frame);
    StartUp::endOnTermination(*frame, handOver);
    StartUp::openNamedDrawing(*frame, drawingPath);
    StartUp::prepareSignInPageWhenIdle(*frame);
    TestHooks::driveWindow(*frame);

    // Told to end during the start-up's open (or its message box): the loop would never hear of it.
    if (!frame->runEndAsked())
        app.exec(); // a normal end is exit code 0, whatever the loop returned
    // The usage report below can take seconds: a start meanwhile must open its own window rather
    // than hand its drawing to a program that no longer answers.
    delete handOver;
    StartUp::reportRunEnd(startTime, QDateTime::currentDateTime(), pack.channel);
    frame.reset();
    return 0;
}
