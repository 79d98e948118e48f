// Circles, arcs and ellipses.
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

namespace {

using drawgeometry::distance;

// Vx_Circle (centre and radius, or its 2P/3P/D options) and its variants, which start at one of
// the option's steps.
class CircleCommand : public InteractiveCommand {
  public:
    enum class Step { Center, Radius, Diameter, TwoFirst, TwoSecond, ThreeFirst, ThreeSecond, ThreeThird };

    CircleCommand(const QString &name, Step first, CommandContext &context)
        : InteractiveCommand(name, context), m_first(first) {}

    void start() override { go(m_first); }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::Center:
            m_points = {point};
            return go(name() == QLatin1String("Vx_CircleCenterDiam") ? Step::Diameter : Step::Radius);
        case Step::TwoFirst:
        case Step::ThreeFirst:
            m_points = {point};
            return go(m_step == Step::TwoFirst ? Step::TwoSecond : Step::ThreeSecond);
        case Step::ThreeSecond:
            m_points.append(point);
            return go(Step::ThreeThird);
        case Step::TwoSecond:
        case Step::ThreeThird:
            if (const auto circle = circleTo(point)) {
                addEntity(*circle);
                return finish();
            }
            message(QStringLiteral("圆不存在。"));
            return go(m_step);
        default:
            break;
        }
    }
    void onValue(double value) override {
        if (!(value > 0)) {
            message(QStringLiteral("需要正数值。"));
            return go(m_step);
        }
        const double radius = m_step == Step::Diameter ? value / 2 : value;
        addEntity(cad::CircleGeom{m_points.first(), radius});
        finish();
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("3P"))
            return go(Step::ThreeFirst);
        if (key == QLatin1String("2P"))
            return go(Step::TwoFirst);
        if (key == QLatin1String("D"))
            return go(Step::Diameter);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step == Step::Radius || m_step == Step::Diameter) {
            const double d = distance(m_points.first(), point);
            return {makeEntity(cad::CircleGeom{m_points.first(), m_step == Step::Diameter ? d / 2 : d})};
        }
        if (m_step == Step::ThreeSecond)
            return {makeEntity(cad::LineGeom{m_points.first(), point})};
        if (const auto circle = circleTo(point))
            return {makeEntity(*circle)};
        return {};
    }

  private:
    // The circle the last point of a 2P or 3P circle gives.
    std::optional<cad::CircleGeom> circleTo(const QPointF &point) const {
        if (m_step == Step::TwoSecond) {
            if (point == m_points.first())
                return std::nullopt;
            return cad::CircleGeom{(m_points.first() + point) / 2, distance(m_points.first(), point) / 2};
        }
        if (m_step == Step::ThreeThird)
            return drawgeometry::circleThrough(m_points[0], m_points[1], point);
        return std::nullopt;
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Center:
            if (name() == QLatin1String("Vx_Circle"))
                return askPoint(QStringLiteral("指定圆的圆心或 [三点(3P)/两点(2P)]:"));
            return askPoint(QStringLiteral("指定圆的圆心:"));
        case Step::Radius:
            return askDistance(QStringLiteral("指定圆的半径或 [直径(D)]:"), m_points.first());
        case Step::Diameter:
            return askDistance(QStringLiteral("指定圆的直径:"), m_points.first());
        case Step::TwoFirst:
            return askPoint(QStringLiteral("指定圆直径的第一个端点:"));
        case Step::TwoSecond:
            return askPoint(QStringLiteral("指定圆直径的第二个端点:"), m_points.first());
        case Step::ThreeFirst:
            return askPoint(QStringLiteral("指定圆上的第一个点:"));
        case Step::ThreeSecond:
            return askPoint(QStringLiteral("指定圆上的第二个点:"), m_points.first());
        case Step::ThreeThird:
            return askPoint(QStringLiteral("指定圆上的第三个点:"), m_points.last());
        }
    }

    Step m_first;
    Step m_step = Step::Center;
    QVector<QPointF> m_points;
};

// Vx_Arc through three points (or by centre with its C option), and the variants that give
// start, centre and end, or centre, start and end.
class ArcCommand : public InteractiveCommand {
  public:
    enum class Step { Start, Second, End, Center };
    enum class Order { ThreePoints, StartCenterEnd, CenterStartEnd };

    ArcCommand(const QString &name, Order order, CommandContext &context)
        : InteractiveCommand(name, context), m_order(order) {}

    void start() override {
        if (m_order == Order::CenterStartEnd)
            return go(Step::Center);
        go(Step::Start);
    }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::Start:
            m_start = point;
            if (m_order == Order::ThreePoints)
                return go(Step::Second);
            return go(m_order == Order::StartCenterEnd ? Step::Center : Step::End);
        case Step::Second:
            m_second = point;
            return go(Step::End);
        case Step::Center:
            m_center = point;
            return go(m_order == Order::StartCenterEnd ? Step::End : Step::Start);
        case Step::End:
            if (const auto arc = arcTo(point)) {
                addEntity(*arc);
                return finish();
            }
            message(QStringLiteral("圆弧不存在。"));
            return go(Step::End);
        }
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("C")) {
            m_order = Order::CenterStartEnd;
            go(Step::Center);
        }
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step == Step::Second)
            return {makeEntity(cad::LineGeom{m_start, point})};
        if ((m_step == Step::Center && m_order == Order::StartCenterEnd) ||
            (m_step == Step::Start && m_order == Order::CenterStartEnd))
            return {makeEntity(cad::LineGeom{m_step == Step::Center ? m_start : m_center, point})};
        if (m_step == Step::End) {
            if (const auto arc = arcTo(point))
                return {makeEntity(*arc)};
        }
        return {};
    }

  private:
    std::optional<cad::ArcGeom> arcTo(const QPointF &end) const {
        if (m_order == Order::ThreePoints)
            return drawgeometry::arcThrough(m_start, m_second, end);
        if (m_start == m_center || end == m_center)
            return std::nullopt;
        return drawgeometry::arcFromCenter(m_center, m_start, end);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Start:
            if (m_order == Order::CenterStartEnd)
                return askPoint(QStringLiteral("指定圆弧的起点:"), m_center);
            if (name() == QLatin1String("Vx_Arc"))
                return askPoint(QStringLiteral("指定圆弧的起点或 [圆心(C)]:"));
            return askPoint(QStringLiteral("指定圆弧的起点:"));
        case Step::Second:
            return askPoint(QStringLiteral("指定圆弧的第二个点:"), m_start);
        case Step::Center:
            if (m_order == Order::StartCenterEnd)
                return askPoint(QStringLiteral("指定圆弧的圆心:"), m_start);
            return askPoint(QStringLiteral("指定圆弧的圆心:"));
        case Step::End:
            return askPoint(QStringLiteral("指定圆弧的端点:"),
                            m_order == Order::ThreePoints ? m_second : m_center);
        }
    }

    Order m_order;
    Step m_step = Step::Start;
    QPointF m_start, m_second, m_center;
};

// _DrawEllipse: by the two ends of one axis and the other half axis, or (C) by its centre.
class EllipseCommand : public InteractiveCommand {
  public:
    enum class Step { AxisStart, AxisEnd, Center, CenterAxisEnd, OtherAxis };

    explicit EllipseCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("_DrawEllipse"), context) {}

    void start() override { go(Step::AxisStart); }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::AxisStart:
            m_axisStart = point;
            return go(Step::AxisEnd);
        case Step::AxisEnd:
            if (point == m_axisStart)
                return go(m_step);
            m_center = (m_axisStart + point) / 2;
            m_axisEnd = point;
            return go(Step::OtherAxis);
        case Step::Center:
            m_center = point;
            return go(Step::CenterAxisEnd);
        case Step::CenterAxisEnd:
            if (point == m_center)
                return go(m_step);
            m_axisEnd = point;
            return go(Step::OtherAxis);
        case Step::OtherAxis:
            break;
        }
    }
    void onValue(double value) override {
        if (const auto e = drawgeometry::ellipse(m_center, m_axisEnd, value)) {
            addEntity(*e);
            return finish();
        }
        message(QStringLiteral("需要正数值。"));
        go(m_step);
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("C"))
            go(Step::Center);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (m_step == Step::AxisEnd)
            return {makeEntity(cad::LineGeom{m_axisStart, point})};
        if (m_step == Step::CenterAxisEnd)
            return {makeEntity(cad::LineGeom{m_center, point})};
        if (m_step == Step::OtherAxis) {
            if (const auto e = drawgeometry::ellipse(m_center, m_axisEnd, distance(m_center, point)))
                return {makeEntity(*e)};
        }
        return {};
    }

  private:
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::AxisStart:
            return askPoint(QStringLiteral("指定椭圆的轴端点或 [中心点(C)]:"));
        case Step::AxisEnd:
            return askPoint(QStringLiteral("指定轴的另一个端点:"), m_axisStart);
        case Step::Center:
            return askPoint(QStringLiteral("指定椭圆的中心点:"));
        case Step::CenterAxisEnd:
            return askPoint(QStringLiteral("指定轴的端点:"), m_center);
        case Step::OtherAxis:
            return askDistance(QStringLiteral("指定另一条半轴长度:"), m_center);
        }
    }

    Step m_step = Step::AxisStart;
    QPointF m_axisStart, m_axisEnd, m_center;
};

template <class C, class... Args> CommandDispatcher::Factory factory(Args... args) {
    return [=](CommandContext &context) { return std::make_unique<C>(args..., context); };
}

} // namespace

void registerCurveCommands(CommandDispatcher &dispatcher) {
    using Step = CircleCommand::Step;
    const struct {
        const char *name;
        Step first;
    } circles[] = {
        {"Vx_Circle", Step::Center},
        {"Vx_CircleCenterDiam", Step::Center},
        {"Vx_CircleTwoPoint", Step::TwoFirst},
        {"Vx_CircleThreePoint", Step::ThreeFirst},
    };
    for (const auto &circle : circles)
        dispatcher.registerCommand(QLatin1String(circle.name),
                                   factory<CircleCommand>(QString::fromLatin1(circle.name), circle.first));
    using Order = ArcCommand::Order;
    const struct {
        const char *name;
        Order order;
    } arcs[] = {
        {"Vx_Arc", Order::ThreePoints},
        {"Vx_ArcStartCenterPt", Order::StartCenterEnd},
        {"Vx_ArcCenterStartPt", Order::CenterStartEnd},
    };
    for (const auto &arc : arcs)
        dispatcher.registerCommand(QLatin1String(arc.name),
                                   factory<ArcCommand>(QString::fromLatin1(arc.name), arc.order));
    dispatcher.registerCommand(QStringLiteral("_DrawEllipse"), factory<EllipseCommand>());
}
