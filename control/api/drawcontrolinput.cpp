// The control's mouse and keys: points and picks for the running command, selection while none
// runs, Esc and Delete, the coordinates and the overlay (snap marker, rubber band, window, tips).
#include "drawcontrol.h"

#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawcontrolinputstate.h"
#include "drawingview.h"
#include "eventgate.h"
#include "renderer.h"
#include "selectionquery.h"
#include "viewcommands.h"
#include "viewhistory.h"
#include "virtualkeys.h"
#include "writegroup.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Screen pixels. onMouseReleased multiplies this by pixelSize() because the gesture works in world
// units, so the threshold looks the same at every zoom: at a scale of 2 pixels per unit it is 4 *
// 0.5 = 2 units.
constexpr double kDragPixels = 4;
constexpr int kMarkerPixels = 6; // half size of the snap marker
constexpr int kEscape = 27;
constexpr int kDelete = 46;

// While a command waits for input, plain printable keys are typed, not taken as window shortcuts.
class ShortcutGuard : public QObject {
  public:
    ShortcutGuard(QObject *parent, std::function<bool()> commandRuns)
        : QObject(parent), m_commandRuns(std::move(commandRuns)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Qt sends ShortcutOverride before it triggers a shortcut. Accepting it claims the key for
        // the view, where it then arrives as an ordinary key press.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Shift is left out of the test, so a capital letter still counts as typed, while
            // Ctrl+C stays a shortcut.
            const bool plain =
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            // The empty test must come before at(0). Esc and Enter carry control characters, which
            // are not printable, so they pass through here.
            if (plain && !key->text().isEmpty() && key->text().at(0).isPrint() && m_commandRuns()) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool()> m_commandRuns;
};

// Null both when nothing runs and when the running command is not an InteractiveCommand. Callers
// that must tell these apart, as the press and release handlers do, ask isRunning() first.
InteractiveCommand *interactive(CommandDispatcher &commands) {
    return dynamic_cast<InteractiveCommand *>(commands.running());
}

// `at` is in screen coordinates, so the marker keeps its size at every zoom. Screen y grows
// downwards: the midpoint triangle's corner at -h is its top. A mode without a case draws nothing.
void paintSnapMarker(QPainter &painter, const QPointF &at, objectsnap::Mode mode) {
    const double h = kMarkerPixels;
    painter.setPen(QPen(QColor(255, 200, 0), 2));
    painter.setBrush(Qt::NoBrush);
    switch (mode) {
    case objectsnap::Endpoint:
        painter.drawRect(QRectF(at.x() - h, at.y() - h, 2 * h, 2 * h));
        break;
    case objectsnap::Midpoint:
        painter.drawPolygon(QPolygonF({at + QPointF(0, -h), at + QPointF(h, h), at + QPointF(-h, h)}));
        break;
    case objectsnap::Center:
        painter.drawEllipse(at, h, h);
        break;
    case objectsnap::Quadrant:
        painter.drawPolygon(
            QPolygonF({at + QPointF(0, -h), at + QPointF(h, 0), at + QPointF(0, h), at + QPointF(-h, 0)}));
        break;
    case objectsnap::Node:
        painter.drawEllipse(at, h, h);
        painter.drawLine(at + QPointF(-h, -h), at + QPointF(h, h));
        painter.drawLine(at + QPointF(-h, h), at + QPointF(h, -h));
        break;
    case objectsnap::Intersection:
        painter.drawLine(at + QPointF(-h, -h), at + QPointF(h, h));
        painter.drawLine(at + QPointF(-h, h), at + QPointF(h, -h));
        break;
    }
}

// Window: solid edge, blue; crossing: dashed edge, green (as desktop drafting programs show them).
void paintBand(QPainter &painter, const QRectF &screen, bool crossing) {
    painter.setPen(QPen(crossing ? QColor(80, 200, 80) : QColor(60, 130, 255), 1,
                        crossing ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(crossing ? QColor(80, 200, 80, 50) : QColor(60, 130, 255, 50));
    painter.drawRect(screen);
}

// A tip box at `at`, moved back inside `area` (the view) where it would stick out: a tip near
// the right or bottom edge is never cut.
void paintTip(QPainter &painter, const QPointF &at, const QString &text, const QRectF &area) {
    const QFontMetrics metrics(painter.font());
    QRectF box(at, QSizeF(metrics.horizontalAdvance(text) + 8, metrics.height() + 4));
    // The right limit is applied first and the left one last, so a box wider than the area keeps
    // the start of its text visible. With an area from 0 to 799, a box 100 wide and a wanted left
    // of 750, min gives 699 and max leaves it there.
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width())));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height())));
    painter.setPen(QColor(200, 200, 200));
    painter.setBrush(QColor(40, 40, 40, 200));
    painter.drawRect(box);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

// The pick-first set after a pick or window made while no command runs.
void selectIdle(DrawControl &control, const SelectionGesture::Result &result) {
    QVector<cad::ObjectId> found;
    {
        // Held for the document query only. setPickFirst comes after this block because it takes
        // the mutex itself and then reports the change, which should not happen under this lock.
        auto lock = control.drawingLock();
        const cad::Document &doc = *control.document();
        // The aperture is in pixels and the query in world units: 5 pixels at 0.25 units per pixel
        // give a tolerance of 1.25.
        const double tolerance = control.apertureRadius() * control.pixelSize();
        if (result.kind != SelectionGesture::Result::Pick)
            found = selectionquery::window(doc, control.currentSpace(), result.rect, result.crossing);
        else if (const cad::ObjectId id =
                     selectionquery::pick(doc, control.currentSpace(), result.point, tolerance))
            found.append(id);
    }
    control.setPickFirst(selectionquery::combine(control.pickFirst(), found, result.remove));
}

// Four decimals and a constant zero for z: the point (12.5, 3) becomes "12.5000,3.0000,0.0000".
QString coordinateText(const QPointF &world) {
    return QStringLiteral("%1,%2,%3").arg(world.x(), 0, 'f', 4).arg(world.y(), 0, 'f', 4).arg(0.0, 0, 'f', 4);
}

} // namespace

// Needs m_view and m_commands to exist already. m_input is made first because the handlers and the
// overlay connected below use it without a null check.
void DrawControl::setUpInput() {
    m_input = std::make_shared<InputState>();
    registerInteractiveCommands(*m_commands);
    connect(m_view, &cad::DrawingView::keyPressed, this, &DrawControl::onKeyPressed);
    connect(m_view, &cad::DrawingView::worldMouseMoved, this,
            [this](const QPointF &world, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
                onMouseMoved(world, buttons);
            });
    connect(m_view, &cad::DrawingView::worldMousePressed, this, &DrawControl::onMousePressed);
    connect(m_view, &cad::DrawingView::worldMouseReleased, this, &DrawControl::onMouseReleased);
    m_view->installEventFilter(new ShortcutGuard(this, [this] { return m_commands->isRunning(); }));
    m_view->setOverlay(
        [this](QPainter &painter, const cad::ViewTransform &view) { paintOverlay(painter, view); });
}

// Only stores the text and asks for a repaint; paintOverlay reads it back. SendStringToExecute and
// StopAllCommand clear it.
void DrawControl::setLiveInput(const QString &text) {
    m_liveInput = text;
    m_view->update(); // dynamic input shows it beside the cursor
}

// ---------------------------------------------------------------- CommandContext

std::unique_lock<QRecursiveMutex> DrawControl::drawingLock() {
    // The caller owns the returned lock and holds the mutex until it is destroyed. The mutex is
    // recursive, so the holder may call methods here that lock it again on the same thread.
    return std::unique_lock<QRecursiveMutex>(m_drawing->mutex);
}

// The pointer stays owned by m_drawing and no lock is taken here. Hold drawingLock() for as long
// as it is used, as selectIdle does, because opening a file on a worker can replace the document.
cad::Document *DrawControl::document() {
    return m_drawing->document.get();
}

quint64 DrawControl::drawingGeneration() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->generation;
}

cad::ObjectId DrawControl::currentSpace() const {
    return m_view->currentLayout();
}

QVector<cad::ObjectId> DrawControl::pickFirst() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->selection;
}

void DrawControl::setPickFirst(const QVector<cad::ObjectId> &ids) {
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        // An unchanged set ends here without a report, which lets afterInput call this after every
        // input. The comparison includes order: the same ids in another order count as a change.
        if (m_drawing->selection == ids)
            return;
        m_drawing->selection = ids;
    }
    // The view has one highlight list, so objects a running command has gathered but not yet used
    // are merged in; passing `ids` alone would drop their highlight.
    InteractiveCommand *command = interactive(*m_commands);
    m_view->setHighlighted(selectionquery::combine(
        ids, command ? command->pendingSelection() : QVector<cad::ObjectId>(), false));
    selectionChanged();
}

// Looks only in m_variables. The variables kept in the drawing, such as LTSCALE, are not read from
// the document here.
int DrawControl::systemVariable(const QString &name, int fallback) const {
    int value = fallback;
    return m_variables.get(name, &value) ? value : fallback;
}

// World units per pixel, the inverse of the view's scale: 4 pixels per unit give 0.25.
double DrawControl::pixelSize() const {
    return 1 / m_view->view().scale();
}

// Half the pick box, but at least 5 pixels so that a small box can still hit something: a box of 6
// gives 5, one of 20 gives 10.
int DrawControl::apertureRadius() const {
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

// Only queued. The line reaches the history with the next reportCommandLine, so output of a
// command started by text appears after that text's echo.
void DrawControl::message(const QString &line) {
    m_input->messages.append(line);
}

// Goes two ways: into the history like any message, and into the list that takeFailures() hands
// out and empties.
void DrawControl::failure(const QString &line) {
    message(line);
    m_input->failures.append(line);
}

void DrawControl::zoomWindow(const QRectF &world) {
    // The step must start before the view changes, so that the history can still record the view
    // being left. Without a history the zoom happens all the same.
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
    return history && history->back();
}

void DrawControl::zoomBy(double factor) {
    if (ViewHistory *history = viewHistoryOf(*this))
        history->startStep();
    m_view->zoomBy(factor);
}

void DrawControl::panBy(const QPointF &worldDelta) {
    cad::ViewTransform view = m_view->view();
    // The centre moves against the delta so that the content moves with it: centre (100, 50) and
    // delta (10, 0) give (90, 50), and the drawing shifts 10 units to the right. Unlike the zooms,
    // this starts no history step.
    view.setCenter(view.center() - worldDelta);
    m_view->setView(view);
}

// ---------------------------------------------------------------- after every input

void DrawControl::afterInput(const QString &historyLine, bool report) {
    // Objects that undo or a command took away leave the selection.
    QVector<cad::ObjectId> kept;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        for (cad::ObjectId id : qAsConst(m_drawing->selection)) {
            if (m_drawing->document->entity(id))
                kept.append(id);
        }
    }
    // Returns early when no object vanished, so the highlight is set again below: the command's
    // pending selection may have changed even if this set did not.
    setPickFirst(kept);
    // Looked up only now, because the input just handled may have ended the command or started
    // another.
    InteractiveCommand *command = interactive(*m_commands);
    m_view->setHighlighted(selectionquery::combine(
        kept, command ? command->pendingSelection() : QVector<cad::ObjectId>(), false));
    m_input->preview = command ? command->preview(m_view->cursorWorld()) : CommandPreview();
    if (!command)
        m_input->preview.hasBand = m_input->gesture.hasBand();
    m_view->update();
    // Mouse input passes `report` as false, so the host hears of it only when there is a line to
    // echo or a message waiting.
    if (report || !historyLine.isEmpty() || !m_input->messages.isEmpty())
        reportCommandLine(historyLine);
}

// Does nothing once the command has ended, so postponed work cannot run for a command that is
// gone. The report is forced because the work may have changed the prompt without adding a line.
void DrawControl::resumeCommand(const std::function<void()> &work) {
    if (!m_commands->isRunning())
        return;
    closeWriteGroup(*m_drawing);
    m_commands->deliver([&work](Command &) { work(); });
    afterInput(QString(), true);
}

// ---------------------------------------------------------------- mouse

void DrawControl::onMouseMoved(const QPointF &world, Qt::MouseButtons buttons) {
    const QString text = coordinateText(world);
    // The values are captured by copy because the gate may deliver the event after this handler
    // has returned.
    m_gate->raise([this, text, world] { emit SetTipCoord(text, world.x(), world.y(), 0.0); });
    if (InteractiveCommand *command = interactive(*m_commands)) {
        // A move bypasses deliver() and afterInput(): it closes no write group and reports no
        // command line. The preview is taken afterwards so that it reflects the new position.
        command->pointerMoved(world, buttons);
        m_input->preview = command->preview(m_view->cursorWorld());
    } else {
        m_input->gesture.move(world);
        m_input->preview = CommandPreview();
    }
}

void DrawControl::onMousePressed(const QPointF &world, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers) {
    m_view->setFocus(Qt::MouseFocusReason);
    if (m_commands->isRunning()) {
        InteractiveCommand *command = interactive(*m_commands);
        // A running command that takes no mouse input swallows the press; it must not change the
        // selection behind that command.
        if (!command)
            return;
        // Both values are read before delivery, since the press may move the command to its next
        // prompt or end it, and the echo belongs to the prompt that was answered.
        const QString prompt = command->prompt();
        const bool echoes = button == Qt::RightButton || command->wantsPoint();
        closeWriteGroup(*m_drawing);
        m_commands->deliver([&](Command &running) {
            static_cast<InteractiveCommand &>(running).pointerPressed(world, button, modifiers);
        });
        afterInput(echoes ? prompt : QString(), false);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // The gesture knows nothing of the drawing, so it is told whether the press landed on an
    // object. It may return a finished selection at once or wait for later moves and the release.
    bool hits = false;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        hits = selectionquery::pick(*m_drawing->document, currentSpace(), world,
                                    apertureRadius() * pixelSize()) != cad::kNoObject;
    }
    const auto result = m_input->gesture.press(world, hits, modifiers & Qt::ShiftModifier);
    if (result)
        selectIdle(*this, *result);
    afterInput(QString(), false);
}

void DrawControl::onMouseReleased(const QPointF &world, Qt::MouseButton button,
                                  Qt::KeyboardModifiers modifiers) {
    if (m_commands->isRunning()) {
        if (!interactive(*m_commands))
            return;
        m_commands->deliver([&](Command &running) {
            static_cast<InteractiveCommand &>(running).pointerReleased(world, button, modifiers);
        });
        afterInput(QString(), false);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (const auto result =
            m_input->gesture.release(world, kDragPixels * pixelSize(), modifiers & Qt::ShiftModifier))
        selectIdle(*this, *result);
    afterInput(QString(), false);
}

// ---------------------------------------------------------------- keys

void DrawControl::onKeyPressed(QKeyEvent *event) {
    const int key = virtualKeyCode(event->key(), event->modifiers());
    const QString typed = typedKeyText(event->text(), event->modifiers());
    if (!key && typed.isEmpty())
        return;
    // A connected host writes its answer into `result` during the emit, so it can be tested
    // straight after. Non-zero skips only the Esc and Delete handling below; the typed text has
    // already gone out.
    int result = 0;
    if (key)
        emit VxKeyDown(key, result);
    // A virtual-key code cannot tell "@" from "2" or "<" from ",": the characters go on their own.
    if (!typed.isEmpty())
        emit VxKeyText(typed);
    // The host has handled a key it was told about (it types it into its command line); the key
    // must not travel on to the window, or the host would see it twice.
    event->accept();
    if (result != 0)
        return; // the host asked the control to leave the key alone
    if (key == kEscape)
        cancelOrClearSelection();
    else if (key == kDelete && !m_commands->isRunning())
        eraseSelection();
}

void DrawControl::cancelOrClearSelection() {
    // Dropped in either case, so no half-drawn window survives Esc. With a command running, Esc
    // cancels just that and keeps the selection; a further Esc then clears it. StopAllCommand runs
    // afterInput itself, hence the early return.
    m_input->gesture.reset();
    if (m_commands->isRunning()) {
        StopAllCommand();
        return;
    }
    setPickFirst({});
    afterInput(QString(), false);
}

void DrawControl::eraseSelection() {
    // Ends any group left open by earlier writes, so the erase does not become part of it.
    closeWriteGroup(*m_drawing);
    int refused = 0;
    {
        // One lock spans the whole group, so the document cannot be replaced between beginGroup
        // and endGroup.
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        cad::Document &doc = *m_drawing->document;
        doc.beginGroup(QStringLiteral("_Erase"));
        for (cad::ObjectId id : qAsConst(m_drawing->selection)) {
            if (!doc.eraseEntity(id))
                ++refused;
        }
        doc.endGroup();
    }
    // Queued before afterInput, which then reports because a message is waiting, although `report`
    // is false.
    if (refused)
        message(QStringLiteral("%1 个对象位于锁定的图层上。").arg(refused));
    // Clears the whole set, including the objects that could not be erased.
    setPickFirst({});
    afterInput(QString(), false);
}

// ---------------------------------------------------------------- overlay

void DrawControl::paintOverlay(QPainter &painter, const cad::ViewTransform &view) {
    const CommandPreview &preview = m_input->preview;
    painter.save();
    if (!preview.entities.isEmpty() && m_shownDocument) {
        cad::RenderOptions options =
            cad::RenderOptions::fromDocument(*m_shownDocument, m_view->currentBackground());
        // The overlay is painted over the finished drawing; a filled background would hide it.
        options.fillBackground = false;
        options.showLineweights = m_view->showLineweights();
        cad::renderEntityValues(painter, *m_shownDocument, preview.entities, view, options);
    }
    const bool band = preview.hasBand || (!m_commands->isRunning() && m_input->gesture.hasBand());
    if (band) {
        const SelectionGesture *gesture = &m_input->gesture;
        QRectF world = gesture->band();
        bool crossing = gesture->bandIsCrossing();
        if (preview.hasBand) {
            world = preview.band;
            crossing = preview.crossing;
        }
        // The two mapped corners can come out in either order on screen; normalized() makes width
        // and height positive.
        paintBand(painter,
                  QRectF(view.toScreen(world.topLeft()), view.toScreen(world.bottomRight())).normalized(),
                  crossing);
    }
    if (preview.hasSnap)
        paintSnapMarker(painter, view.toScreen(preview.snap.point), preview.snap.mode);

    const QPoint cursor = m_view->cursorPosition();
    if (m_view->rect().contains(cursor)) {
        // The frame's last line of pixels is the view's last column and row, not one past them.
        const QRectF area = QRectF(m_view->rect()).adjusted(0, 0, -1, -1);
        const QString coordinates = coordinateText(view.toWorld(cursor));
        const bool fixed = m_settings.flag(QLatin1String(ControlSettings::kFixedCoordinates));
        const bool running = m_commands->isRunning();
        // A tip box is the text height plus 4. The fixed tip starts at view height minus text
        // height minus 8, which leaves 4 pixels below it: in a view 600 high with text 15 high it
        // spans 577 to 596.
        const QFontMetrics metrics(painter.font());
        // The fixed display stays; the tips beside the cursor show only while a command runs.
        if (fixed)
            paintTip(painter, QPointF(4, m_view->height() - metrics.height() - 8), coordinates, area);
        else if (running)
            paintTip(painter, QPointF(cursor) + QPointF(16, 16), coordinates, area);
        // Stays 0, meaning off, if the variable cannot be read.
        int dynamicInput = 0;
        m_variables.get(QStringLiteral("DYNINPUT"), &dynamicInput);
        if (dynamicInput && running) {
            const QString typed = QStringLiteral("%1 %2").arg(m_commands->prompt(), m_liveInput);
            // With the coordinates in the corner this tip takes their place beside the cursor.
            // Otherwise it goes right below them: their box starts 16 down and is the text height
            // plus 4 tall, so for a height of 15 it ends at 35, where this one begins.
            paintTip(painter, QPointF(cursor) + QPointF(16, fixed ? 16 : 20 + metrics.height()), typed, area);
        }
    }
    painter.restore();
}
