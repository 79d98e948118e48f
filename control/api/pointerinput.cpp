/*
 * Turns the view's mouse and key signals into input for the running command or, while none runs,
 * into changes of the pick-first set. Presses and releases go to an interactive command through
 * the dispatcher; otherwise the shared selection gesture collects them until it yields a pick or a
 * window, which selectIdle resolves against the drawing. Handled clicks end with a settle call on
 * the session. Keys are told to the host first, and the host can veto what Esc and Delete do here.
 * The document is read and changed under the drawing's mutex.
 */
#include "pointerinput.h"

#include "controlcommandline.h"
#include "drawingview.h"
#include "hostevents.h"
#include "inputsession.h"
#include "inputstate.h"
#include "pickfirstset.h"
#include "selectionquery.h"
#include "virtualkeys.h"
#include "writegroup.h"

#include <QKeyEvent>

namespace {

// In screen pixels; the release handler turns it into world units, so the same hand movement
// counts as a drag at every zoom.
constexpr double kDragPixels = 4;
// Virtual-key codes as virtualKeyCode returns them, not Qt::Key values.
constexpr int kEscape = 27;
constexpr int kDelete = 46;

// While a command waits for input, plain printable keys are typed, not taken as window shortcuts.
class ShortcutGuard : public QObject {
  public:
    ShortcutGuard(QObject *parent, std::function<bool()> commandRuns)
        : QObject(parent), m_commandRuns(std::move(commandRuns)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes
        // the key arrive as an ordinary key press instead.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Shift is left out on purpose of the test: a capital letter is still typed text,
            // while Ctrl+C stays a shortcut. Enter and Esc carry no printable character and pass
            // through as well.
            const bool plain =
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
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

} // namespace

// The parts are held as references and a plain view pointer, so what they name must outlive this
// object.
PointerInput::PointerInput(const Parts &parts) : m_parts(parts) {
    cad::DrawingView *view = m_parts.view;
    connect(view, &cad::DrawingView::keyPressed, this, &PointerInput::onKeyPressed);
    connect(view, &cad::DrawingView::worldMouseMoved, this,
            [this](const QPointF &world, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
                onMouseMoved(world, buttons);
            });
    connect(view, &cad::DrawingView::worldMousePressed, this, &PointerInput::onMousePressed);
    connect(view, &cad::DrawingView::worldMouseReleased, this, &PointerInput::onMouseReleased);
    // The guard is a child of this object, because its lambda reads m_parts.
    view->installEventFilter(new ShortcutGuard(this, [this] { return m_parts.commands.isRunning(); }));
}

// Aperture in pixels times world units per pixel: a radius of 5 at 0.2 units a pixel picks within
// 1 unit, so the reach on screen does not change with the zoom.
double PointerInput::pickTolerance() const {
    return m_parts.context.apertureRadius() * m_parts.context.pixelSize();
}

// ---------------------------------------------------------------- mouse

void PointerInput::onMouseMoved(const QPointF &world, Qt::MouseButtons buttons) {
    const QString text = coordinateText(world);
    HostEvents *events = &m_parts.events;
    events->raise([events, text, world] { emit events->SetTipCoord(text, world.x(), world.y(), 0.0); });
    if (InteractiveCommand *command = runningInteractive(m_parts.commands)) {
        command->pointerMoved(world, buttons);
        // A move may end a command (a free-hand cloud closing on its start): it ends as after a click.
        if (command->isFinished()) {
            // The delivery carries no input; it only takes the finished command through the
            // dispatcher. The return matters too: the command must not be asked for a preview
            // after this.
            m_parts.commands.deliver([](Command &) {});
            m_parts.session.settle(QString(), false);
            return;
        }
        m_parts.state.preview = command->preview(m_parts.view->cursorWorld());
    } else {
        m_parts.state.gesture.move(world);
        m_parts.state.preview = CommandPreview();
    }
}

void PointerInput::onMousePressed(const QPointF &world, Qt::MouseButton button,
                                  Qt::KeyboardModifiers modifiers) {
    m_parts.view->setFocus(Qt::MouseFocusReason);
    if (m_parts.commands.isRunning()) {
        InteractiveCommand *command = runningInteractive(m_parts.commands);
        // A running command that takes no pointer input swallows the click, which must not change
        // the selection behind its back.
        if (!command)
            return;
        // Read before the delivery, since the click may move the command on to another prompt or
        // end it.
        const QString prompt = command->prompt();
        const bool echoes = button == Qt::RightButton || command->wantsPoint();
        closeWriteGroup(*m_parts.drawing);
        // The cast relies on the runningInteractive check above.
        m_parts.commands.deliver([&](Command &running) {
            static_cast<InteractiveCommand &>(running).pointerPressed(world, button, modifiers);
        });
        m_parts.session.settle(echoes ? prompt : QString(), false);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    bool hits = false;
    {
        std::lock_guard<QRecursiveMutex> lock(m_parts.drawing->mutex);
        // The gesture needs to know whether the press met an object. The lock covers just this
        // lookup; selectIdle takes it again for its own.
        hits = selectionquery::pick(*m_parts.drawing->document, m_parts.context.currentSpace(), world,
                                    pickTolerance()) != cad::kNoObject;
    }
    if (const auto result = m_parts.state.gesture.press(world, hits, modifiers & Qt::ShiftModifier))
        selectIdle(*result);
    m_parts.session.settle(QString(), false);
}

void PointerInput::onMouseReleased(const QPointF &world, Qt::MouseButton button,
                                   Qt::KeyboardModifiers modifiers) {
    if (m_parts.commands.isRunning()) {
        if (!runningInteractive(m_parts.commands))
            return;
        m_parts.commands.deliver([&](Command &running) {
            static_cast<InteractiveCommand &>(running).pointerReleased(world, button, modifiers);
        });
        m_parts.session.settle(QString(), false);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // With 0.5 world units a pixel the threshold is 4 * 0.5 = 2 units.
    const double drag = kDragPixels * m_parts.context.pixelSize();
    if (const auto result = m_parts.state.gesture.release(world, drag, modifiers & Qt::ShiftModifier))
        selectIdle(*result);
    m_parts.session.settle(QString(), false);
}

// The pick-first set after a pick or window made while no command runs.
void PointerInput::selectIdle(const SelectionGesture::Result &result) {
    QVector<cad::ObjectId> found;
    {
        std::lock_guard<QRecursiveMutex> lock(m_parts.drawing->mutex);
        const cad::Document &doc = *m_parts.drawing->document;
        const cad::ObjectId space = m_parts.context.currentSpace();
        // Results other than a pick carry a rectangle. A pick that meets nothing leaves the list
        // empty, and combine still decides what becomes of the present set.
        if (result.kind != SelectionGesture::Result::Pick)
            found = selectionquery::window(doc, space, result.rect, result.crossing);
        else if (const cad::ObjectId id = selectionquery::pick(doc, space, result.point, pickTolerance()))
            found.append(id);
    }
    // Set after the lock is released, from the old ids and the found ones; result.remove tells
    // combine to take objects out.
    m_parts.pickFirst.set(selectionquery::combine(m_parts.pickFirst.ids(), found, result.remove));
}

// ---------------------------------------------------------------- keys

void PointerInput::onKeyPressed(QKeyEvent *event) {
    const int key = virtualKeyCode(event->key(), event->modifiers());
    const QString typed = typedKeyText(event->text(), event->modifiers());
    if (!key && typed.isEmpty())
        return;
    int result = 0;
    // Slots answer through result, so it has to be read after the emit. A non-zero answer stops
    // the actions below but not the text signal.
    if (key)
        emit m_parts.events.VxKeyDown(key, result);
    // A virtual-key code cannot tell "@" from "2" or "<" from ",": the characters go on their own.
    if (!typed.isEmpty())
        emit m_parts.events.VxKeyText(typed);
    // The host has handled a key it was told about (it types it into its command line); the key
    // must not travel on to the window, or the host would see it twice.
    event->accept();
    if (result != 0)
        return; // the host asked the control to leave the key alone
    if (key == kEscape)
        cancelOrClearSelection();
    else if (key == kDelete && !m_parts.commands.isRunning())
        eraseSelection();
}

void PointerInput::cancelOrClearSelection() {
    // Dropped in both cases, so a half-made window cannot be completed by a later click. With a
    // command running Esc stops it and keeps the selection; only an idle Esc clears the set.
    m_parts.state.gesture.reset();
    if (m_parts.commands.isRunning()) {
        m_parts.session.stopAll();
        return;
    }
    m_parts.pickFirst.set({});
    m_parts.session.settle(QString(), false);
}

void PointerInput::eraseSelection() {
    // A write group still open is closed first, so the erasures form a group of their own, one for
    // the whole selection.
    closeWriteGroup(*m_parts.drawing);
    int refused = 0;
    {
        std::lock_guard<QRecursiveMutex> lock(m_parts.drawing->mutex);
        cad::Document &doc = *m_parts.drawing->document;
        doc.beginGroup(QStringLiteral("_Erase"));
        for (cad::ObjectId id : qAsConst(m_parts.drawing->selection)) {
            // A refused object does not stop the others; it is counted and reported once, after
            // the lock is released.
            if (!doc.eraseEntity(id))
                ++refused;
        }
        doc.endGroup();
    }
    if (refused)
        m_parts.commandLine.message(QStringLiteral("%1 个对象位于锁定的图层上。").arg(refused));
    m_parts.pickFirst.set({});
    m_parts.session.settle(QString(), false);
}
