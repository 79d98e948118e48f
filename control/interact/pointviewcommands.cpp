// The view commands that take points: WindowZoom and P (pan).
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "interactivecommand.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// WindowZoom (typed Z or ZOOM): a window by two corners, the default, or one of the options a
// draftsman types: the extents (E), the whole drawing (A, the same here: there are no limits),
// the previous view (P), or a scale of the current view ("2", "0.5X").
class WindowZoomCommand : public InteractiveCommand {
  public:
    explicit WindowZoomCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("WindowZoom"), context) {}

    void start() override {
        m_choosing = true;
        askPoint(QStringLiteral(
            "指定窗口的角点，输入比例因子 (nX)，或者 [全部(A)/范围(E)/上一个(P)/窗口(W)] <窗口>:"));
    }

    bool input(const QString &text) override {
        if (m_choosing) {
            if (const std::optional<double> factor = scaleFactor(text)) {
                if (*factor > 0)
                    context().zoomBy(*factor);
                else
                    message(QStringLiteral("比例因子必须为正数。"));
                finish();
                return true;
            }
        }
        return InteractiveCommand::input(text);
    }

  protected:
    // The first corner, given while the options were offered, then the opposite one.
    void onPoint(const QPointF &point) override {
        m_choosing = false;
        if (!m_first) {
            m_first = point;
            return askPoint(QStringLiteral("指定对角点:"), point);
        }
        onCorners(*m_first, point);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_first)
            return {};
        const QPointF a = *m_first;
        const QPointF b(point.x(), a.y()), c = point, d(a.x(), point.y());
        return {makeEntity(cad::LineGeom{a, b}), makeEntity(cad::LineGeom{b, c}),
                makeEntity(cad::LineGeom{c, d}), makeEntity(cad::LineGeom{d, a})};
    }
    void onKeyword(const QString &key) override {
        m_choosing = false;
        if (key == QLatin1String("W"))
            return askCorners(QStringLiteral("指定第一个角点:"), QStringLiteral("指定对角点:"));
        if (key == QLatin1String("P")) {
            if (!context().zoomPrevious())
                message(QStringLiteral("没有上一个视图。"));
        } else {
            context().zoomExtents(); // E and A
        }
        finish();
    }
    void onEnter() override {
        if (!m_choosing)
            return finish();
        onKeyword(QStringLiteral("W")); // the default
    }
    void onCorners(const QPointF &first, const QPointF &opposite) override {
        const QRectF area = QRectF(first, opposite).normalized();
        if (area.width() > 0 && area.height() > 0)
            context().zoomWindow(area);
        finish();
    }

  private:
    // "2", "2X", "0.5x": a factor on the current view; anything else is not a scale.
    static std::optional<double> scaleFactor(const QString &text) {
        static const QRegularExpression scale(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*[xX]?\\s*$"));
        const QRegularExpressionMatch match = scale.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toDouble();
    }

    bool m_choosing = false;
    std::optional<QPointF> m_first;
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
