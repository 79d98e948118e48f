// Ellipses and elliptical arcs.
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

#include <QtMath>
#include <cmath>

namespace {

using drawgeometry::angleOf;
using drawgeometry::distance;

// _DrawEllipse: by the two ends of one axis and the other half axis (or a rotation about the first
// axis), or (C) by its centre; with A, and as _DrawEllipseArc, then a start and an end angle (or the
// included angle) measured counter-clockwise from the first axis point given.
class EllipseCommand : public InteractiveCommand {
  public:
    enum class Step { AxisStart, AxisEnd, Center, CenterAxisEnd, OtherAxis, Rotation, StartAngle, EndAngle, Included };

    EllipseCommand(const QString &name, CommandContext &context)
        : InteractiveCommand(name, context), m_arc(name == QLatin1String("_DrawEllipseArc")) {}

    void start() override { go(Step::AxisStart); }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::AxisStart:
            m_axisStart = point;
            return go(Step::AxisEnd);
        case Step::AxisEnd:
            if (point == m_axisStart)
                return refuse(QStringLiteral("轴的两个端点不能重合。"));
            m_center = (m_axisStart + point) / 2;
            m_axisEnd = point;
            m_reference = m_axisStart;
            return go(Step::OtherAxis);
        case Step::Center:
            m_center = point;
            return go(Step::CenterAxisEnd);
        case Step::CenterAxisEnd:
            if (point == m_center)
                return refuse(QStringLiteral("轴的端点不能与中心点重合。"));
            m_axisEnd = point;
            m_reference = point;
            return go(Step::OtherAxis);
        default:
            break;
        }
    }
    void onValue(double value) override {
        switch (m_step) {
        case Step::OtherAxis:
        case Step::Rotation: {
            const auto e = shapeOf(value);
            if (!e)
                return refuse(m_step == Step::Rotation ? QStringLiteral("旋转角度必须在 0 到 89.4 度之间。")
                                                       : QStringLiteral("需要正数值。"));
            m_shape = *e;
            if (!m_arc) {
                addEntity(*e);
                return finish();
            }
            return go(Step::StartAngle);
        }
        case Step::StartAngle:
            m_startAngle = value;
            return go(Step::EndAngle);
        case Step::EndAngle:
        case Step::Included: {
            const auto e = arcOf(value);
            if (!e)
                return refuse(QStringLiteral("椭圆弧不存在。"));
            addEntity(*e);
            return finish();
        }
        default:
            break;
        }
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("A") && m_step == Step::AxisStart) {
            m_arc = true;
            return go(Step::AxisStart);
        }
        if (key == QLatin1String("C"))
            return go(Step::Center);
        if (key == QLatin1String("R"))
            return go(Step::Rotation);
        if (key == QLatin1String("I"))
            return go(Step::Included);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        switch (m_step) {
        case Step::AxisEnd:
            return {makeEntity(cad::LineGeom{m_axisStart, point})};
        case Step::CenterAxisEnd:
            return {makeEntity(cad::LineGeom{m_center, point})};
        case Step::OtherAxis:
        case Step::Rotation:
            if (const auto e = shapeOf(valueAt(point)))
                return {makeEntity(*e), makeEntity(cad::LineGeom{m_center, point})};
            return {};
        case Step::StartAngle:
            return {makeEntity(m_shape), makeEntity(cad::LineGeom{m_center, point})};
        case Step::EndAngle:
        case Step::Included:
            if (const auto e = arcOf(valueAt(point)))
                return {makeEntity(*e), makeEntity(cad::LineGeom{m_center, point})};
            return {};
        default:
            return {};
        }
    }

  private:
    // The value a point gives the step: a half axis by its distance, a rotation or an angle by its
    // direction (angles from the first axis point).
    double valueAt(const QPointF &point) const {
        if (m_step == Step::OtherAxis)
            return distance(m_center, point);
        if (m_step == Step::Rotation)
            return angleOf(m_center, point);
        return drawgeometry::normalizedDegrees(angleOf(m_center, point) - angleZero());
    }
    // Where the angle steps measure from: the first axis point, and for the included angle the start.
    double angleZero() const {
        const double axis = angleOf(m_center, m_reference);
        return m_step == Step::Included ? axis + m_startAngle : axis;
    }
    std::optional<cad::EllipseGeom> shapeOf(double value) const {
        if (m_step == Step::Rotation) {
            const double turned = drawgeometry::normalizedDegrees(value);
            const double folded = turned > 180 ? 360 - turned : turned;
            const double rotation = folded > 90 ? 180 - folded : folded;
            if (rotation > 89.4)
                return std::nullopt;
            return drawgeometry::ellipse(m_center, m_axisEnd,
                                         distance(m_center, m_axisEnd) * std::cos(qDegreesToRadians(rotation)));
        }
        return drawgeometry::ellipse(m_center, m_axisEnd, value);
    }
    // The elliptical arc from the start angle to `value` (the end angle, or the included angle).
    std::optional<cad::EllipseGeom> arcOf(double value) const {
        const double end = m_step == Step::Included ? m_startAngle + value : value;
        if (m_step == Step::Included && (std::abs(value) < 1e-9 || std::abs(value) >= 360))
            return std::nullopt;
        cad::EllipseGeom e = m_shape;
        // Angles from the first axis point, turned to angles from the major axis; each becomes the
        // parameter of the point of the ellipse in that direction.
        const double offset =
            angleOf(m_center, m_reference) - qRadiansToDegrees(std::atan2(e.majorAxis.y(), e.majorAxis.x()));
        double a0 = m_startAngle + offset, a1 = end + offset;
        if (m_step == Step::Included && value < 0)
            std::swap(a0, a1);
        const double p0 = parameterAt(a0, e.ratio), p1 = parameterAt(a1, e.ratio);
        if (std::abs(p1 - p0) < 1e-9 || std::abs(std::abs(p1 - p0) - 2 * M_PI) < 1e-9)
            return std::nullopt;
        // Both within one turn, as files store them: an end below the start runs on through 0.
        e.startParam = p0;
        e.endParam = p1;
        return e;
    }
    static double parameterAt(double degrees, double ratio) {
        const double radians = qDegreesToRadians(drawgeometry::normalizedDegrees(degrees));
        double t = std::atan2(std::sin(radians), ratio * std::cos(radians));
        return t < 0 ? t + 2 * M_PI : t;
    }
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::AxisStart:
            if (m_arc)
                return askPoint(QStringLiteral("指定椭圆弧的轴端点或 [中心点(C)]:"));
            return askPoint(QStringLiteral("指定椭圆的轴端点或 [圆弧(A)/中心点(C)]:"));
        case Step::AxisEnd:
            return askPoint(QStringLiteral("指定轴的另一个端点:"), m_axisStart);
        case Step::Center:
            return askPoint(m_arc ? QStringLiteral("指定椭圆弧的中心点:") : QStringLiteral("指定椭圆的中心点:"));
        case Step::CenterAxisEnd:
            return askPoint(QStringLiteral("指定轴的端点:"), m_center);
        case Step::OtherAxis:
            return askDistance(QStringLiteral("指定另一条半轴长度或 [旋转(R)]:"), m_center);
        case Step::Rotation:
            return askAngle(QStringLiteral("指定绕长轴旋转的角度:"), m_center);
        case Step::StartAngle:
            return askAngle(QStringLiteral("指定起点角度:"), m_center, angleZero());
        case Step::EndAngle:
            return askAngle(QStringLiteral("指定端点角度或 [夹角(I)]:"), m_center, angleZero());
        case Step::Included:
            return askAngle(QStringLiteral("指定圆弧的夹角:"), m_center, angleZero());
        }
    }

    bool m_arc;
    Step m_step = Step::AxisStart;
    QPointF m_axisStart, m_axisEnd, m_center;
    QPointF m_reference; // the first axis point given: angles are measured from its direction
    cad::EllipseGeom m_shape;
    double m_startAngle = 0;
};

} // namespace

void registerCurveCommands(CommandDispatcher &dispatcher) {
    for (const char *name : {"_DrawEllipse", "_DrawEllipseArc"}) {
        const QString command = QString::fromLatin1(name);
        dispatcher.registerCommand(command, [command](CommandContext &context) {
            return std::make_unique<EllipseCommand>(command, context);
        });
    }
}
