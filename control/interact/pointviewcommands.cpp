// The view commands that take points: WindowZoom and P (pan).
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "interactivecommand.h"

#include <cmath>

namespace {

// WindowZoom: two corners of the area to show.
class WindowZoomCommand : public InteractiveCommand {
  public:
    explicit WindowZoomCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("WindowZoom"), context) {}

    void start() override { askCorners(QStringLiteral("指定第一个角点:"), QStringLiteral("指定对角点:")); }

  protected:
    void onCorners(const QPointF &first, const QPointF &opposite) override {
        const QRectF area = QRectF(first, opposite).normalized();
        if (area.width() > 0 && area.height() > 0)
            context().zoomWindow(area);
        finish();
    }
};

// P: drag the drawing with the left button, or give a base point and a second point; the drawing
// moves by the distance between them.
class PanCommand : public InteractiveCommand {
  public:
    explicit PanCommand(CommandContext &context) : InteractiveCommand(QStringLiteral("P"), context) {}

    void start() override { askPoint(QStringLiteral("指定基点或位移:")); }

    void pointerPressed(const QPointF &world, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers) override {
        if (button == Qt::LeftButton && !m_base) {
            m_grab = world;
            m_dragged = false;
            return;
        }
        InteractiveCommand::pointerPressed(world, button, modifiers);
    }
    void pointerMoved(const QPointF &world, Qt::MouseButtons buttons) override {
        if (!m_grab || !(buttons & Qt::LeftButton))
            return;
        // The grabbed point stays under the cursor: the drawing follows the mouse.
        const QPointF delta = world - *m_grab;
        if (!m_dragged && std::hypot(delta.x(), delta.y()) < 4 * context().pixelSize())
            return;
        m_dragged = true;
        context().panBy(delta);
    }
    void pointerReleased(const QPointF &world, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers) override {
        if (button != Qt::LeftButton || !m_grab)
            return;
        m_grab.reset();
        if (m_dragged)
            return finish();
        InteractiveCommand::pointerPressed(world, button, modifiers); // a click: the base point
    }

  protected:
    void onPoint(const QPointF &point) override {
        if (!m_base) {
            m_base = point;
            return askPoint(QStringLiteral("指定第二点:"), point);
        }
        context().panBy(point - *m_base);
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_base)
            return {};
        return {makeEntity(cad::LineGeom{*m_base, point})};
    }

  private:
    std::optional<QPointF> m_grab;
    bool m_dragged = false;
    std::optional<QPointF> m_base;
};

} // namespace

void registerPointViewCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("WindowZoom"),
                               [](CommandContext &c) { return std::make_unique<WindowZoomCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("P"),
                               [](CommandContext &c) { return std::make_unique<PanCommand>(c); });
}
