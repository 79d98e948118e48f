#pragma once

#include "packsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class MainFrame;
class InstanceHandOverServer;
namespace ZoDivoZLib {
class VxDrawApplication;
}

// The steps of the program's start-up and shut-down that main() runs in order. Each logs what
// it decided; none of them ends the process itself.
namespace StartUp {

// The arguments after the program name, as the system gave them.
QList<QByteArray> argumentsAfterProgram(int argc, char *argv[]);

// Loads and initialises the TLS library on a pool worker: the update check's request and the SSL
// step's lines would otherwise wait for it on the GUI thread, before the window.
void loadTlsInBackground();

// The drawing the command line names, or "" (nothing is logged or applied).
QString namedDrawing(const QList<QByteArray> &arguments);

// Has the engine's module start reading the named drawing in the background, as soon as its path
// is known: the steps before the window and the window itself are built meanwhile, and the drawing
// view's open takes that read (or reads again if the file changed meanwhile). Not when a running
// window may take the drawing over.
void startReadingNamedDrawing(const QString &drawingPath);

// Reads the command line: a launcher's signed-in user is set (after the backend's tenant
// lookup) and signs in; otherwise the saved sign-in is restored. Returns the drawing to open,
// or "" when none is named.
QString applyCommandLine(const QList<QByteArray> &arguments);

// Puts right an install that an updater left unfinished (killed, or the power went): it is rolled
// back or completed before anything of the installation (the engine module) is loaded. False when
// an update of this installation is under way: the installation is the updater's then.
bool putRightInterruptedInstall();

// First an install that an updater left unfinished is put right (unless an update is under way,
// which also skips the rest); then, unless this is a package installation, the update check, and
// when the user accepts, the download and the hand-over, after which the updater starts the
// program again with `drawingPath` (made absolute) when one was named. True only when the updater
// was started and the program must end.
bool runUpdateStep(const PackSettings &pack, const QString &drawingPath = QString());

// Hands the drawing, made absolute against this start's working folder, to an instance that is
// already running. True when that instance took it and this one must end; false to go on and
// open it here.
bool handOverToRunningInstance(const QString &drawingPath);

// Logs whether the network library speaks TLS and the TLS library it was built against.
void logSslSupport();

// Whether the control's application class is registered from the program folder.
bool IsOcxRegistered();
// Registers the control module of the program folder with its DllRegisterServer.
bool RegisterOcx();
// Registers the control when it is not registered from the program folder; false when it
// still is not.
bool ensureControlRegistered();
// The control could not be registered: the error box, then the failed-start event.
void reportFailedStart();

// The control's application object, given the program's start-up settings. It must outlive
// every drawing view.
std::unique_ptr<ZoDivoZLib::VxDrawApplication> createControlApplication();


// Listens for drawings handed over by later starts of the program; they open in `frame`. Also
// takes close requests before an update, which `frame` answers by closing its own way.
InstanceHandOverServer *listenForHandOver(MainFrame &frame);

// From here on SIGTERM ends the run as a close does, but without questions: unsaved drawings are
// kept in recovery copies (MainFrame::endForTermination), and the run's end is reported. From the
// signal on, later starts no longer hand their drawings to this window.
void endOnTermination(MainFrame &frame, InstanceHandOverServer *handOver);

// Replaces the window's first, empty drawing by the named one.
void openNamedDrawing(MainFrame &frame, const QString &drawingPath);

// Makes the sign-in window's web page on an idle turn once the window has painted what it shows now
// (the named drawing, whole, when it renders in slices): the web engine starts then instead of
// holding up the first picture.
void prepareSignInPageWhenIdle(MainFrame &frame);

// After the event loop: the start, end and duration lines, then the usage-time and start events.
void reportRunEnd(const QDateTime &start, const QDateTime &end, const QByteArray &channel);

} // namespace StartUp
