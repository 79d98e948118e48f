// Rectangles, regular polygons and points.
#include "commanddispatcher.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

#include <cmath>

namespace {

// Vx_Rectang: two opposite corners give a closed polyline.
class RectangCommand : public InteractiveCommand {
  public:
    explicit RectangCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("Vx_Rectang"), context) {}

    void start() override {
        askCorners(QStringLiteral("指定第一个角点:"), QStringLiteral("指定另一个角点:"));
    }

  protected:
    void onCorners(const QPointF &first, const QPointF &opposite) override {
        // Corners that share an x or a y would give a flat outline. The first corner is kept and
        // the opposite one is asked for again.
        if (opposite.x() == first.x() || opposite.y() == first.y()) {
            message(QStringLiteral("矩形的宽度和高度不能为零。"));
            return askOppositeCorner();
        }
        addEntity(drawgeometry::rectangle(first, opposite));
        finish();
    }
};

// Vx_Polygon: number of sides, centre, inscribed or circumscribed, then the radius (a point sets
// size and rotation; a typed radius goes the way the cursor points).
class PolygonCommand : public InteractiveCommand {
  public:
    enum class Step { Sides, Center, Kind, Radius };

    explicit PolygonCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("Vx_Polygon"), context) {}

    void start() override { go(Step::Sides); }

  protected:
    void onValue(double value) override {
        // The whole-number test comes before the cast to int, so 4.5 is refused rather than cut to
        // 4. NaN fails it too, as it is unequal to itself, and infinity fails the upper limit.
        if (value != std::floor(value) || value < 3 || value > 1024) {
            message(QStringLiteral("需要 3 到 1024 之间的整数。"));
            return go(Step::Sides);
        }
        s_sides = int(value);
        go(Step::Center);
    }
    // Enter accepts the default shown at the number of sides and at the kind. At the centre and
    // the radius there is no default, so it ends the command without a polygon.
    void onEnter() override {
        if (m_step == Step::Sides)
            return go(Step::Center);
        if (m_step == Step::Kind)
            return go(Step::Radius);
        finish();
    }
    void onKeyword(const QString &key) override {
        s_inscribed = key == QLatin1String("I");
        go(Step::Radius);
    }
    void onPoint(const QPointF &point) override {
        if (m_step == Step::Center) {
            m_center = point;
            return go(Step::Kind);
        }
        // A point on the centre gives neither a size nor a rotation, so the radius is asked for
        // again.
        if (point == m_center)
            return go(Step::Radius);
        addEntity(shape(point));
        finish();
    }
    // Uses the same `shape` as `onPoint`, so the preview matches what a click would add. The
    // centre is tested here as well, because the cursor may rest on it.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step != Step::Radius || point == m_center)
            return {};
        return {makeEntity(shape(point))};
    }

  private:
    cad::PolylineGeom shape(const QPointF &point) const {
        return drawgeometry::regularPolygon(s_sides, m_center, point, s_inscribed);
    }
    // Sets the step and asks its question together. The answer handlers read `m_step` to know what
    // an answer means, so a step changed elsewhere would have its answer misread.
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Sides:
            return askNumber(QStringLiteral("输入侧面数 <%1>:").arg(s_sides));
        case Step::Center:
            return askPoint(QStringLiteral("指定正多边形的中心点:"));
        case Step::Kind:
            return askKeyword(QStringLiteral("输入选项 [内接于圆(I)/外切于圆(C)] <%1>:")
                                  .arg(s_inscribed ? QLatin1Char('I') : QLatin1Char('C')));
        case Step::Radius:
            return askPoint(QStringLiteral("指定圆的半径:"), m_center);
        }
    }

    // Remembered for the next polygon, as a drafting program does.
    static inline int s_sides = 4;
    // Static, so it outlives the command object. It and the number of sides change as soon as they
    // are answered, even if the polygon is then abandoned.
    static inline bool s_inscribed = true;
    Step m_step = Step::Sides;
    QPointF m_center;
};

// _DrawPoint: points until Enter or Esc.
class PointCommand : public InteractiveCommand {
  public:
    explicit PointCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("_DrawPoint"), context) {}

    void start() override {
        {
            // The block ends the lock before the first point is asked for, so the drawing is not
            // held while the user decides.
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                message(QStringLiteral("当前点模式:  PDMODE=%1  PDSIZE=%2")
                            .arg(doc->variable(QStringLiteral("PDMODE")).toInt())
                            .arg(doc->variable(QStringLiteral("PDSIZE")).toDouble(), 0, 'f', 4));
        }
        askPoint(QStringLiteral("指定点:"));
    }

  protected:
    // Adds the point at once and asks for the next, so points already placed do not depend on how
    // the command ends.
    void onPoint(const QPointF &point) override {
        addEntity(cad::PointGeom{point});
        askPoint(QStringLiteral("指定点:"));
    }
};

} // namespace

void registerShapeCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_Rectang"),
                               [](CommandContext &c) { return std::make_unique<RectangCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("Vx_Polygon"),
                               [](CommandContext &c) { return std::make_unique<PolygonCommand>(c); });
    dispatcher.registerCommand(QStringLiteral("_DrawPoint"),
                               [](CommandContext &c) { return std::make_unique<PointCommand>(c); });
}
