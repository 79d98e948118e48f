#include "drawcontrol.h"

#include "annotationcommands.h"
#include "blockcommands.h"
#include "commanddispatcher.h"
#include "dialogcommands.h"
#include "drawingview.h"
#include "enginestate.h"
#include "eventgate.h"
#include "imagecommand.h"
#include "layercommands.h"
#include "plotcommand.h"
#include "viewcommands.h"
#include "virtualkeys.h"

#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A colour as hosts hand it: a QColor, a packed 0xRRGGBB number or a colour name.
QColor colorFrom(const QVariant &value) {
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    bool isNumber = false;
    const qlonglong packed = value.toLongLong(&isNumber);
    if (isNumber && value.userType() != QMetaType::QString)
        return QColor(int((packed >> 16) & 0xff), int((packed >> 8) & 0xff), int(packed & 0xff));
    return QColor(value.toString());
}
} // namespace

DrawControl::DrawControl(QWidget *parent) : QWidget(parent), m_drawing(std::make_shared<ControlDrawing>()) {
    m_gate = new EventGate(this);
    m_commands = std::make_unique<CommandDispatcher>(*this);
    m_commands->onEnded = [this](const QString &name) {
        // The tips beside the cursor belong to the command: the next paint leaves them out.
        if (m_view)
            m_view->update();
        m_gate->raise([this, name] { emit CommandEnded(name); });
    };
    m_settings.applyAll(EngineState::applicationSettings());

    m_view = new cad::DrawingView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->installEventFilter(this);
    setUpInput();
    SetDrawColor(m_drawColor);
    registerViewCommands(*this);
    registerLayerCommands(*this);
    registerDialogCommands(*this);
    registerAnnotationCommands(*this);
    registerBlockCommands(*this);
    registerImageCommand(*this);
    registerPlotCommand(*this);

    replaceDocument(std::make_unique<cad::Document>());
    // The host connects to the events after creating the control: tell it the control is ready
    // once it has had the chance to.
    QTimer::singleShot(0, this, [this] { emit InitComplete(); });
}

DrawControl::~DrawControl() {
    m_view->setDocument(nullptr);
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (m_drawing->document && m_observer >= 0)
        m_drawing->document->removeObserver(m_observer);
    m_drawing->document.reset();
    ++m_drawing->generation; // objects handed out now find their drawing gone
}

void DrawControl::onGuiThread(std::function<void()> work) {
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void DrawControl::replaceDocument(std::unique_ptr<cad::Document> document) {
    std::shared_ptr<cad::Document> shared(document.release());
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        if (m_drawing->document && m_observer >= 0)
            m_drawing->document->removeObserver(m_observer);
        m_drawing->document = shared;
        ++m_drawing->generation;
        m_drawing->selection.clear();
        watchDocument(*shared);
    }
    onGuiThread([this, shared] { showDocument(shared); });
}

void DrawControl::showDocument(std::shared_ptr<cad::Document> document) {
    m_view->setDocument(document.get());
    m_shownDocument = std::move(document); // the previous one may go now that nothing paints it
    m_view->setShowLineweights(m_shownDocument->variable(QStringLiteral("LWDISPLAY")).toInt() != 0);
    m_view->refresh();
}

// Painting reads the document, and its caches fill as it goes, while a save on a pool worker may
// be reading it too. The view paints only while holding the drawing's lock; when a worker holds
// it, the GUI thread does not wait (the busy ring must keep turning): it skips the paint and the
// view is repainted when the save is done.
bool DrawControl::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_view || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    std::unique_lock<QRecursiveMutex> lock(m_drawing->mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_paintSkipped = true;
        return true;
    }
    static_cast<QObject *>(m_view)->event(event);
    return true;
}

void DrawControl::repaintSkipped() {
    if (m_paintSkipped) {
        m_paintSkipped = false;
        m_view->update();
    }
}

void DrawControl::watchDocument(cad::Document &document) {
    m_observer = document.addObserver([this](const cad::ObjectChange &change) {
        if (m_settings.flag(QLatin1String(ControlSettings::kObjectModifyEvent)))
            m_gate->raise([this, change] { emit ObjectModifyed(change.id, change.erased); });
        onGuiThread([this, change] {
            scheduleRefresh();
            noteChangeForReport(change);
        });
    });
}

// Many changes in one turn of the event loop (a panel writing to every selected object) are
// painted once, after the turn.
void DrawControl::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        m_view->refresh();
    });
}

bool DrawControl::applySettings(const QString &settings, bool quiet) {
    return m_settings.apply(settings, quiet);
}

void DrawControl::raiseCustomEvent(const QString &name, const QList<ResbufObject::Item> &params) {
    m_gate->raise([this, name, params] {
        m_eventParams = params;
        emit CustomEvent(name);
    });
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
    return new ResbufObject(ResbufObject::texts(m_drawing->document->layoutNames()));
}

QObject *DrawControl::CustomEventParam() {
    return new ResbufObject(m_eventParams);
}

void DrawControl::SetShowPropertyWindow(bool show) {
    m_showPropertyWindow = show;
}

QVariant DrawControl::ViewColor() const {
    return m_view->modelBackground();
}

void DrawControl::SetViewColor(const QVariant &color) {
    const QColor value = colorFrom(color);
    if (value.isValid())
        m_view->setModelBackground(value);
}

// The control's own colour, shown until a drawing colour is set, and the model background.
void DrawControl::SetDrawColor(const QVariant &color) {
    const QColor value = colorFrom(color);
    if (!value.isValid())
        return;
    m_drawColor = value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, value);
    setPalette(palette);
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
