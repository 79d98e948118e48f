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
    // A file-size limit must make a write fail and be reported, not end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the application object: the web engine reads its sandbox setting once.
    const QString sandboxNote = WebEngineSandbox::turnOffForRootUnlessChosen();
    // Windows without OpenGL: making the first one would otherwise load the OpenGL libraries and
    // driver. The sign-in window's web module allows it again when it is loaded (signinweb.h).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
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

    StartUp::loadTlsInBackground();
    const QList<QByteArray> arguments = StartUp::argumentsAfterProgram(argc, argv);
    StartUp::putRightInterruptedInstall();
    StartUp::startReadingNamedDrawing(StartUp::namedDrawing(arguments));
    const QString drawingPath = StartUp::applyCommandLine(arguments);
    hideSessionCookie(argc, argv);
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
    StartUp::endOnTermination(*frame);
    StartUp::openNamedDrawing(*frame, drawingPath);
    StartUp::prepareSignInPageWhenIdle(*frame);
    TestHooks::driveWindow(*frame);

    app.exec(); // a normal end is exit code 0, whatever the loop returned
    // The usage report below can take seconds: a start meanwhile must open its own window rather
    // than hand its drawing to a program that no longer answers.
    delete handOver;
    StartUp::reportRunEnd(startTime, QDateTime::currentDateTime(), pack.channel);
    frame.reset();
    return 0;
}
