/*
 * Builds the parts of one drawing control and forwards the host's calls to them. Parts share one
 * ControlDrawing, whose mutex guards the document because file calls may run on a worker. Command
 * text goes to the input session, and running commands reach the drawing, view and command line
 * through the CommandContext methods at the end. Events leave through HostEvents, which can hold
 * them back during a worker call. Construction order matters: parts take references to earlier
 * ones, and commands are registered once the parts exist.
 */
#include "drawcontrol.h"

#include "annotationcommands.h"
#include "blockcommands.h"
#include "commanddispatcher.h"
#include "controlcommandline.h"
#include "dialogcommands.h"
#include "documentdisplay.h"
#include "drawcommands.h"
#include "drawingfiles.h"
#include "drawingview.h"
#include "enginestate.h"
#include "eventgate.h"
#include "hostevents.h"
#include "hostvariables.h"
#include "imagecommand.h"
#include "inputoverlay.h"
#include "inputsession.h"
#include "inputstate.h"
#include "layercommands.h"
#include "pickfirstset.h"
#include "plotcommand.h"
#include "pointerinput.h"
#include "selectionreport.h"
#include "viewcommands.h"
#include "viewhistory.h"
#include "writegroup.h"

#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A colour as hosts hand it: a QColor, a packed 0xRRGGBB number or a colour name.
QColor colorFrom(const QVariant &value) {
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    bool isNumber = false;
    const qlonglong packed = value.toLongLong(&isNumber);
    // Text such as "123" also converts to a number, so strings are kept out and read as names
    // below. The number 0xFF8000 gives red 255, green 128 and blue 0; bits above the lowest 24 are
    // ignored.
    if (isNumber && value.userType() != QMetaType::QString)
        return QColor(int((packed >> 16) & 0xff), int((packed >> 8) & 0xff), int(packed & 0xff));
    // An unknown name gives an invalid colour, which the setters test for before they change
    // anything.
    return QColor(value.toString());
}
} // namespace

DrawControl::DrawControl(QWidget *parent) : QWidget(parent), m_drawing(std::make_shared<ControlDrawing>()) {
    m_events = new HostEvents(this);
    // The application's settings are copied in first, so a later applySettings on this control
    // overrides them here alone.
    m_settings.applyAll(EngineState::applicationSettings());
    m_view = new cad::DrawingView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the control goes to the view.
    setFocusProxy(m_view);

    m_display = std::make_unique<DocumentDisplay>(m_drawing, m_view);
    m_files = std::make_unique<DrawingFiles>(m_drawing, *m_display);
    m_variables = std::make_unique<HostVariables>(m_drawing, m_view);
    m_commands = std::make_unique<CommandDispatcher>(*this);
    m_commands->onEnded = [this](const QString &name) {
        // The tips beside the cursor belong to the command: the next paint leaves them out.
        m_view->update();
        // The event pointer and the name are captured by value, as the event may be raised after
        // this callback has returned.
        m_events->raise([events = m_events, name] { emit events->CommandEnded(name); });
    };
    m_commandLine = std::make_unique<ControlCommandLine>(*m_commands, m_settings, *m_events);
    m_selectionReport = std::make_unique<SelectionReport>(m_drawing, *m_events);
    m_pickFirst = std::make_unique<PickFirstSet>(m_drawing, m_view, *m_commands, *m_selectionReport);
    m_input = std::make_unique<InputState>();
    m_session = std::make_unique<InputSession>(m_drawing, m_view, *m_commands, *m_commandLine, *m_pickFirst,
                                               *m_input);
    m_pointer = std::make_unique<PointerInput>(PointerInput::Parts{m_drawing, m_view, *m_commands, *this,
                                                                   *m_session, *m_pickFirst, *m_commandLine,
                                                                   *m_input, *m_events});
    m_overlay = std::make_unique<InputOverlay>(InputOverlay::Parts{m_view, *m_display, *m_commands, *m_input,
                                                                   *m_commandLine, m_settings, *m_variables});
    m_view->setOverlay(
        [this](QPainter &painter, const cad::ViewTransform &view) { m_overlay->paint(painter, view); });
    // Said on the command line after the paint that ran out of memory, not from inside it.
    connect(m_view, &cad::DrawingView::renderFailed, this, &DrawControl::reportMessage, Qt::QueuedConnection);
    // This runs on the thread that made the change. The host event goes through raise, while the
    // selection report is moved to the GUI thread with its own copy of the change.
    m_display->onChange = [this](const cad::ObjectChange &change) {
        // The flag is read at each change, so switching ObjectModifyEvent on or off takes effect
        // without reconnecting anything.
        if (m_settings.flag(QLatin1String(ControlSettings::kObjectModifyEvent)))
            m_events->raise(
                [events = m_events, change] { emit events->ObjectModifyed(change.id, change.erased); });
        m_display->onGuiThread([this, change] { m_selectionReport->noteChange(change); });
    };

    registerInteractiveCommands(*m_commands);
    // Applies the initial colour through the setter, so the palette and the view's background
    // start out equal.
    SetDrawColor(m_drawColor);
    registerViewCommands(*this);
    registerLayerCommands(*this);
    registerDialogCommands(*this);
    registerAnnotationCommands(*this);
    registerBlockCommands(*this);
    registerImageCommand(*this);
    registerPlotCommand(*this);

    // From here on the drawing holds a document, which LayerName and GetAllLayoutName rely on. The
    // swap also moves the generation from 0 to 1.
    m_display->replaceDocument(std::make_unique<cad::Document>());
    // The host connects to the events after creating the control: tell it the control is ready
    // once it has had the chance to.
    QTimer::singleShot(0, this, [this] { emit InitComplete(); });
}

// Defined here because deleting the unique_ptr members needs their complete types. Members go
// before the QWidget base deletes its children, so DocumentDisplay can still detach from the view
// in its destructor.
DrawControl::~DrawControl() = default;

bool DrawControl::applySettings(const QString &settings, bool quiet) {
    return m_settings.apply(settings, quiet);
}

void DrawControl::raiseCustomEvent(const QString &name, const QList<ResbufObject::Item> &params) {
    m_events->raiseCustomEvent(name, params);
}

// ---- commands

bool DrawControl::SendStringToExecute(const QString &command) {
    return m_session->execute(command);
}

bool DrawControl::IsRuningCommand(QString &name) {
    return m_commands->isRunning(&name);
}

bool DrawControl::IsAskingText() {
    // Null when no command runs, which then counts as not asking for text.
    const Command *running = m_commands->running();
    return running && running->asksText();
}

void DrawControl::StopAllCommand() {
    m_session->stopAll();
}

// The way back into a running command from outside an input handler; DialogCommand::later uses it
// for its delayed steps.
void DrawControl::resumeCommand(const std::function<void()> &work) {
    m_session->resume(work);
}

void DrawControl::setLiveInput(const QString &text) {
    m_commandLine->setLiveInput(text);
    m_view->update(); // dynamic input shows it beside the cursor
}

void DrawControl::reportMessage(const QString &line) {
    m_commandLine->report(line);
}

QStringList DrawControl::historySince(quint64 *mark) const {
    return m_commandLine->historySince(mark);
}

QStringList DrawControl::takeFailures() {
    return m_commandLine->takeFailures();
}

// ---- system variables

bool DrawControl::GetSysVarLong(const QString &name, int &value) {
    return m_variables->getLong(name, value);
}

bool DrawControl::SetSysVarLong(const QString &name, int value) {
    return m_variables->setLong(name, value);
}

bool DrawControl::GetSysVarString(const QString &name, QString &value) {
    return m_variables->getString(name, value);
}

bool DrawControl::SetSysVarString(const QString &name, const QString &value) {
    return m_variables->setString(name, value);
}

qlonglong DrawControl::AddLayer(const QString &name) {
    DrawingAccess access = DrawingRef(m_drawing).access();
    // The access stays locked until the return, so no worker can swap the document between this
    // name check and the insertion. A result of 0 stands for no document, a name already taken or
    // a failed insertion.
    if (!access || access->layerId(name) != cad::kNoObject)
        return 0;
    cad::Layer layer;
    layer.name = name;
    cad::ObjectId id = cad::kNoObject;
    // Joined only after the checks, so a refused name does not open an undo group.
    joinWriteGroup(DrawingRef(m_drawing), access);
    return access->addLayer(layer, &id) ? qlonglong(id) : 0;
}

// ---- files: these may run on a pool worker; their events wait until the call has ended

bool DrawControl::OpenDwgFile(const QString &path) {
    // Declared first so that it lives until the return: the event raised below is held until the
    // call has ended, and the host does not hear of the open while still inside it.
    EventGate::WorkerCall call(m_events->gate());
    if (!m_files->open(path))
        return false;
    // Raised for a successful open only; a failed one is told by the return value.
    m_events->raise([events = m_events] { emit events->OpenFileComplete(); });
    return true;
}

void DrawControl::ZoomAll() {
    EventGate::WorkerCall call(m_events->gate());
    // Called from a worker, this is queued behind the display of a document the same worker has
    // just opened, so the zoom applies to the new drawing. Unlike zoomExtents() below, it starts
    // no view history step.
    m_display->onGuiThread([view = m_view] { view->zoomExtents(); });
}

bool DrawControl::SaveDwgFile(const QString &path) {
    EventGate::WorkerCall call(m_events->gate());
    return m_files->save(path, DrawingFiles::SaveKind::OwnFile);
}

bool DrawControl::SaveDwgFileAs(const QString &path) {
    EventGate::WorkerCall call(m_events->gate());
    return m_files->save(path, DrawingFiles::SaveKind::SaveAs);
}

bool DrawControl::SaveDwgCopy(const QString &path) {
    // The empty name selects the owner-only permissions in the overload below.
    return SaveDwgCopy(path, QString());
}

bool DrawControl::SaveDwgCopy(const QString &path, const QString &permissionsOf) {
    EventGate::WorkerCall call(m_events->gate());
    cad::FilePermissions permissions;
    // The copy takes its permissions from an existing file when one is named. With no name, or a
    // file that is not there, it gets 0600: read and write for the owner alone.
    if (!permissionsOf.isEmpty() && QFileInfo::exists(permissionsOf))
        permissions.like = permissionsOf;
    else
        permissions.mode = 0600;
    return m_files->save(path, DrawingFiles::SaveKind::Copy, permissions);
}

bool DrawControl::SaveDwgCopyRevision(const QString &path, QString &revision) {
    EventGate::WorkerCall call(m_events->gate());
    // Cleared first, so a save that fails before writing it cannot leave the caller with a
    // revision from an earlier call.
    revision.clear();
    cad::FilePermissions permissions;
    permissions.mode = 0600; // a copy to upload is the user's alone
    return m_files->save(path, DrawingFiles::SaveKind::Copy, permissions, &revision);
}

bool DrawControl::IsModifyed() {
    EventGate::WorkerCall call(m_events->gate());
    return m_files->isModified();
}

bool DrawControl::MarkSaved(const QString &revision) {
    EventGate::WorkerCall call(m_events->gate());
    return m_files->markSaved(revision);
}

QString DrawControl::LastFileMessage() {
    return m_files->lastMessage();
}

// ---- display

bool DrawControl::Regen() {
    m_view->regenerate();
    return true;
}

void DrawControl::UpdateDisplay() {
    m_view->refresh();
}

void DrawControl::MakeCurrentOcx() {
    EngineState::makeCurrent(this);
}

void DrawControl::SetCursorCrossLong(int size) {
    // Out of range sizes are clamped and not refused: 150 becomes 100 and -5 becomes 0.
    m_view->setCrosshairSize(qBound(0, size, 100));
}

void DrawControl::SetCursorPickRect(int size) {
    m_view->setPickBoxSize(qBound(0, size, 100));
}

bool DrawControl::SetCurrentLayout(const QString &name) {
    return m_view->setCurrentLayout(name);
}

QObject *DrawControl::GetAllLayoutName() {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    // The names are read under the lock; the new object is given no parent here.
    return new ResbufObject(ResbufObject::texts(m_drawing->document->layoutNames()));
}

QObject *DrawControl::CustomEventParam() {
    return new ResbufObject(m_events->customEventParams());
}

void DrawControl::SetShowPropertyWindow(bool show) {
    m_showPropertyWindow = show;
}

QVariant DrawControl::ViewColor() const {
    return m_view->modelBackground();
}

void DrawControl::SetViewColor(const QVariant &color) {
    const QColor value = colorFrom(color);
    // An unreadable colour leaves the background as it was. Only the model background changes
    // here, while SetDrawColor also recolours the control itself.
    if (value.isValid())
        m_view->setModelBackground(value);
}

// The control's own colour, shown until a drawing colour is set, and the model background.
void DrawControl::SetDrawColor(const QVariant &color) {
    const QColor value = colorFrom(color);
    // Tested before m_drawColor is assigned, so a bad value keeps the last good colour in all
    // three places.
    if (!value.isValid())
        return;
    m_drawColor = value;
    // palette() gives a const reference, so the colour is changed in a copy and takes effect with
    // setPalette.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, value);
    setPalette(palette);
    // Without this a child widget does not fill itself with the palette's window colour.
    setAutoFillBackground(true);
    m_view->setModelBackground(value);
}

void DrawControl::setLayoutBackground(const QColor &color) {
    m_view->setLayoutBackground(color);
}

void DrawControl::setShowLineweights(bool on) {
    m_view->setShowLineweights(on);
}

QString DrawControl::LayerName() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->document->currentLayer();
}

void DrawControl::SetLayerName(const QString &name) {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    m_drawing->document->setCurrentLayer(name);
}

void DrawControl::selectionChanged() {
    m_selectionReport->report();
}

// ---------------------------------------------------------------- CommandContext

std::unique_lock<QRecursiveMutex> DrawControl::drawingLock() {
    // The lock moves to the caller, who must keep it for as long as the pointer from document() is
    // in use.
    return std::unique_lock<QRecursiveMutex>(m_drawing->mutex);
}

cad::Document *DrawControl::document() {
    // Takes no lock itself: callers hold drawingLock() around the call and the use of the result,
    // as DialogCommand::change does.
    return m_drawing->document.get();
}

quint64 DrawControl::drawingGeneration() const {
    // DialogCommand::change calls this while already holding the lock, which works only because
    // the mutex is recursive.
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->generation;
}

cad::ObjectId DrawControl::currentSpace() const {
    return m_view->currentLayout();
}

QVector<cad::ObjectId> DrawControl::pickFirst() const {
    return m_pickFirst->ids();
}

void DrawControl::setPickFirst(const QVector<cad::ObjectId> &ids) {
    m_pickFirst->set(ids);
}

int DrawControl::systemVariable(const QString &name, int fallback) const {
    return m_variables->controlVariable(name, fallback);
}

double DrawControl::pixelSize() const {
    // The length of one pixel in drawing units: at a scale of 4 it is 0.25.
    return 1 / m_view->view().scale();
}

int DrawControl::apertureRadius() const {
    // Half the pick box, but at least 5, so picking still has some reach with a tiny box: size 20
    // gives 10, while sizes 6 and 0 both give 5.
    return qMax(5, m_view->pickBoxSize() / 2);
}

QPointF DrawControl::cursorWorld() const {
    return m_view->cursorWorld();
}

QPointF DrawControl::lastPoint() const {
    return m_input->lastPoint;
}

void DrawControl::setLastPoint(const QPointF &point) {
    m_input->lastPoint = point;
}

// An id of the drawing that was replaced since names nothing in this one.
CommandContext::DrawnCurve DrawControl::lastDrawnCurve() const {
    return m_input->lastDrawnGeneration == drawingGeneration() ? m_input->lastDrawn : DrawnCurve();
}

void DrawControl::setLastDrawnCurve(cad::ObjectId id, const QPointF &end) {
    m_input->lastDrawn = {id, end};
    // Stored together with the id, since lastDrawnCurve() compares it with the current generation
    // before giving the curve out.
    m_input->lastDrawnGeneration = drawingGeneration();
}

void DrawControl::message(const QString &line) {
    // Only adds the line to the waiting messages; reportMessage() is the call that also updates
    // the history and reports.
    m_commandLine->message(line);
}

void DrawControl::failure(const QString &line) {
    m_commandLine->failure(line);
}

void DrawControl::zoomWindow(const QRectF &world) {
    // The step starts before the view moves, so that zoomPrevious() can lead back to the view
    // being left. A control without a history still zooms.
    if (ViewHistory *history = viewHistoryOf(*this))
        history->startStep();
    m_view->zoomWindow(world);
}

void DrawControl::zoomExtents() {
    if (ViewHistory *history = viewHistoryOf(*this))
        history->startStep();
    m_view->zoomExtents();
}

bool DrawControl::zoomPrevious() {
    ViewHistory *history = viewHistoryOf(*this);
    // False when there is no history or it cannot go back.
    return history && history->back();
}

void DrawControl::zoomBy(double factor) {
    if (ViewHistory *history = viewHistoryOf(*this))
        history->startStep();
    m_view->zoomBy(factor);
}

void DrawControl::panBy(const QPointF &worldDelta) {
    cad::ViewTransform view = m_view->view();
    // The centre moves against the delta so that the drawing follows it: with the centre at (10,
    // 0), a delta of (3, 0) puts it at (7, 0) and the content shifts right by 3 units. No history
    // step is started here.
    view.setCenter(view.center() - worldDelta);
    m_view->setView(view);
}
