#include "startupsteps.h"

#include "afterrepaint.h"
#include "controlregistration.h"
#include "controlregistry.h"
#include "dialogseam.h"
#include "drawingpath.h"
#include "drawwidget.h"
#include "installtransaction.h"
#include "instancehandover.h"
#include "logininterfacewidget.h"
#include "logininterfacewidgetfunction.h"
#include "mainframe.h"
#include "moduleloader.h"
#include "processes.h"
#include "programdir.h"
#include "startcommandline.h"
#include "terminationsignal.h"
#include "textconvert.h"
#include "updatecheck.h"
#include "updatedownload.h"
#include "updatelock.h"
#include "usageevents.h"
#include "usagetime.h"
#include "veduduwindow.h"
#include "userinfo.h"
#include "zodivozlib.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

namespace StartUp {

namespace {
// The running instance answers as soon as it has read the path, before it opens the drawing;
// this only covers a window busy for a while between two turns of its event loop.
constexpr int kHandOverTimeoutMs = 20000;
const char kModuleFile[] = "/LumbraX.ocx";
const char kEngineSettings[] =
    "LoadVrx=PropertyEditor,EnablePropertyWindow=Y,ObjectModifyEvent=Y,DrawGridLine=Y,LoadZuRUZModule=Y,"
    "DisableExitProcess=Y";
const char kUndoSettings[] = "EnableUndo=Y";
// When the window gets no repaint (it starts minimised) or never settles, the page is made after
// this long anyway; a large drawing's first render takes seconds.
constexpr int kSignInPageLatestMs = 20000;

std::string currentUserId() {
    return g_userInfo.getUserId().toUtf8().toStdString();
}
} // namespace

QList<QByteArray> argumentsAfterProgram(int argc, char *argv[]) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

void loadTlsInBackground() {
    // Both calls take the network library's own lock: a request made meanwhile waits for the load
    // instead of doing it twice.
    QThreadPool::globalInstance()->start([] {
        if (QSslSocket::supportsSsl())
            QSslConfiguration::defaultConfiguration();
    });
}

QString namedDrawing(const QList<QByteArray> &arguments) {
    return parseStartCommandLine(arguments).drawingPath;
}

void startReadingNamedDrawing(const QString &drawingPath) {
    if (drawingPath.isEmpty())
        return;
    // A running window listens there and would take the drawing: a read here too would only slow
    // that window's own read, and this start's end would wait for it.
    if (QFileInfo::exists(InstanceHandOver::socketPath()))
        return;
    QString error;
    if (!ModuleLoader::startReadAhead(programDir() + QLatin1String(kModuleFile), drawingPath, &error))
        qDebug() << "the drawing is read when its view opens it:" << error;
}

QString applyCommandLine(const QList<QByteArray> &arguments) {
    const StartCommandLine line = parseStartCommandLine(arguments);
    if (line.kind == StartCommandLine::Kind::SignedInUser) {
        g_userInfo.setInfo(line.orgId, line.userId, line.userName, line.cookie);
        qDebug().noquote() << "User params: " + line.userParams;
        LoginInterfaceWidgetFunction::instance()->setLoginState(true);
        return QString();
    }
    if (line.kind == StartCommandLine::Kind::Drawing) {
        qDebug() << "recstr1" << line.rawArgument;
        if (line.markerFound)
            qDebug() << "recstr2" << line.decodedBytes;
        qDebug() << "openfilepath" << line.drawingPath;
    }
    LoginInterfaceWidgetFunction::instance()->setLoginState(false);
    return line.drawingPath;
}

bool putRightInterruptedInstall() {
    UpdateLock lock(programDir());
    switch (lock.tryLock()) {
    case UpdateLock::Result::Locked:
        if (const QString done = recoverInterruptedInstall(programDir()); !done.isEmpty())
            qDebug().noquote() << "an earlier update:" << done;
        return true;
    case UpdateLock::Result::HeldElsewhere:
        return false;
    case UpdateLock::Result::Unavailable:
        return true; // an installation we may not write to holds nothing of an update to put right
    }
    return true;
}

bool runUpdateStep(const PackSettings &pack, const QString &drawingPath) {
    // Before the installed version is read (and again here, for a start that did not do it first).
    if (!putRightInterruptedInstall()) {
        // An updater is installing, or another start downloading: the installation is theirs.
        qDebug() << "an update of this installation is under way: no update check";
        return false;
    }
    if (pack.isPackage)
        return false;
    qDebug() << "检测是否有新的安装包更新";
    QString ossRoot;
    QString version;
    QString updaterName;
    if (!CheckForUpdate(ossRoot, version, updaterName))
        return false;
    qDebug() << "开始下载更新资源包";
    // The updater starts the program again in our working folder; the drawing opens there.
    const QStringList reopen = drawingPath.isEmpty()
                                   ? QStringList()
                                   : QStringList{absoluteDrawingPath(drawingPath, QDir::currentPath())};
    return DownloadUpdateAndStartUpdater(ossRoot, version, updaterName, reopen);
}

bool handOverToRunningInstance(const QString &drawingPath) {
    if (drawingPath.isEmpty())
        return false;
    // This process and at least one more under the program's name.
    if (countProcessesByName(QLatin1String(kMainProgramFileName)) < 2) {
        qDebug() << "通过双击文件打开客户端";
        return false;
    }
    // The running instance has a working folder of its own: a relative path would miss there.
    const QByteArray bytes = QStringToLocal8BitString(absoluteDrawingPath(drawingPath, QDir::currentPath()));
    switch (InstanceHandOver::send(bytes, kHandOverTimeoutMs)) {
    case InstanceHandOver::SendResult::Delivered:
        qDebug() << "存在已经打开的客户端";
        return true;
    case InstanceHandOver::SendResult::NotAcknowledged:
        // Better a second window than a drawing that opens nowhere.
        qWarning() << "存在已经打开的客户端, but it did not confirm the hand-over in time; opening here";
        return false;
    case InstanceHandOver::SendResult::NoListener:
        break;
    }
    qDebug() << "通过双击文件打开客户端";
    return false;
}

void logSslSupport() {
    qDebug() << "是否支持ssl:" << QSslSocket::supportsSsl();
    qDebug() << "依赖的ssl版本:" << QSslSocket::sslLibraryBuildVersionString();
}

bool IsOcxRegistered() {
    const QString classId = QString::fromLatin1(ControlRegistry::kApplicationClassId);
    const QString registered = ControlRegistry::serverFor(classId);
    if (registered.isEmpty()) {
        qDebug() << "lists is none";
        return false;
    }
    const QString folder = programDir();
    qDebug() << "currPath=" << folder;
    qDebug() << "val=" << registered;
    return ControlRegistration::isRegisteredFrom(classId, folder);
}

bool RegisterOcx() {
    QString error;
    const bool ok = ControlRegistration::registerModule(programDir() + QLatin1String(kModuleFile), &error);
    if (!ok)
        qWarning() << "RegisterOcx:" << error;
    return ok;
}

bool ensureControlRegistered() {
    if (IsOcxRegistered())
        return true;
    qDebug() << "注册控件";
    RegisterOcx();
    return IsOcxRegistered();
}

void reportFailedStart() {
    qDebug() << "控件注册失败！";
    DialogSeam::critical(nullptr, QCoreApplication::translate("main", "错误"),
                         QCoreApplication::translate("main", "请重新启动软件或者联系Corvel客服！"));
    trackStartEvent(currentUserId(), "tw_start", true, false);
}

std::unique_ptr<ZoDivoZLib::VxDrawApplication> createControlApplication() {
    auto application = std::make_unique<ZoDivoZLib::VxDrawApplication>();
    if (application->isNull())
        qWarning() << "the control's application object could not be created";
    application->IniSet(QLatin1String(kEngineSettings));
    application->IniSet(QLatin1String(kUndoSettings));
    return application;
}

InstanceHandOverServer *listenForHandOver(MainFrame &frame) {
    auto *server = new InstanceHandOverServer(
        [&frame](const QByteArray &bytes) { frame.openHandedOverPath(bytes); }, &frame);
    QString error;
    if (!server->listen(&error))
        qWarning() << "no hand-over from later starts:" << error;
    if (!server->listenForCloseRequests([&frame] { return frame.closeForUpdate(); }, &error))
        qWarning() << "no close requests before updates:" << error;
    return server;
}

void endOnTermination(MainFrame &frame, InstanceHandOverServer *handOver) {
    auto *term = new TerminationSignal(&frame);
    QObject::connect(term, &TerminationSignal::received, &frame, [&frame, term, handOver = QPointer<InstanceHandOverServer>(handOver)] {
        QObject::disconnect(term, nullptr, &frame, nullptr); // once is enough
        if (handOver)
            handOver->stopListening();
        frame.endForTermination();
    });
}

void openNamedDrawing(MainFrame &frame, const QString &drawingPath) {
    if (drawingPath.isEmpty())
        return;
    frame.RemoveTab(0);
    frame.AddDrawTab(localDrawingRecord(drawingPath))->openFileByPath(drawingPath);
}

void prepareSignInPageWhenIdle(MainFrame &frame) {
    LoginInterfaceWidget *signIn = frame.titleBar()->loginWidget();
    AfterRepaint::run(&frame, kSignInPageLatestMs, [signIn] { signIn->preparePage(); });
}

void reportRunEnd(const QDateTime &start, const QDateTime &end, const QByteArray &channel) {
    for (const QString &line : usageTimeLogLines(start, end))
        qDebug().noquote() << line;
    const UsageTime time = usageTimeBetween(start, end);
    trackUseTimeEvent(currentUserId(), "tw_use_time", time.minutes, channel.toStdString(), std::string());
    trackStartEvent(currentUserId(), "tw_start", true, true);
}

} // namespace StartUp
