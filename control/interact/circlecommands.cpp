// Vx_Circle and its variants: centre and radius or diameter, two points, three points, and two
// tangent objects with a radius.
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "modifycommand.h"
#include "tangentcircle.h"
#include "selectionquery.h"

namespace {

using drawgeometry::distance;

// Vx_Circle (centre and radius, or its 2P/3P/D/T options) and its variants, which start at one of
// the option's steps. The tangent steps pick objects, so the command is built on ModifyCommand's
// object step; it changes nothing but what it adds.
class CircleCommand : public ModifyCommand {
  public:
    // The steps form separate routes: Center to Radius or Diameter, TwoFirst to TwoSecond, the
    // three Three steps in turn, and the three Tangent steps in turn. Keywords jump between
    // routes.
    enum class Step {
        Center,
        Radius,
        Diameter,
        TwoFirst,
        TwoSecond,
        ThreeFirst,
        ThreeSecond,
        ThreeThird,
        TangentFirst,
        TangentSecond,
        TangentRadius
    };

    // The variants differ in the step they start at and in their name, which onPoint and go also
    // consult.
    CircleCommand(const QString &name, Step first, CommandContext &context)
        : ModifyCommand(name, context), m_first(first) {}

    void start() override { go(m_first); }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::Center:
            // Assigning a fresh list, here and in the other first-point steps, drops points left
            // from a route that a keyword interrupted.
            m_points = {point};
            // Both centre variants start at the same step, so only the name tells whether the next
            // value is a radius or a diameter.
            return go(name() == QLatin1String("Vx_CircleCenterDiam") ? Step::Diameter : Step::Radius);
        case Step::TwoFirst:
        case Step::ThreeFirst:
            m_points = {point};
            return go(m_step == Step::TwoFirst ? Step::TwoSecond : Step::ThreeSecond);
        case Step::ThreeSecond:
            // Checked at once, so that only the second point is asked again. A refused point is
            // not appended, which keeps m_points at one entry until a usable one comes.
            if (point == m_points.first())
                return refuse(QStringLiteral("第二点不能与第一点重合。"));
            m_points.append(point);
            return go(Step::ThreeThird);
        case Step::TwoSecond:
        case Step::ThreeThird:
            // The last point is never stored. If it gives no circle, the earlier points remain and
            // only this one is asked again.
            if (const auto circle = circleTo(point)) {
                addEntity(*circle);
                return finish();
            }
            return refuse(QStringLiteral("圆不存在。"));
        default:
            break;
        }
    }
    // Used by both tangent steps. The pick point is kept beside the touched geometry because
    // tangentCircle needs both for each object. An unsuitable object repeats the same step, so a
    // good first pick survives a bad second one.
    void onObjectAt(cad::ObjectId id, const QPointF &at, Qt::KeyboardModifiers) override {
        cad::Entity entity;
        if (!id || !value(id, &entity))
            return refuse(QStringLiteral("未找到对象。"));
        const std::optional<tangentcircle::Touched> touched = tangentcircle::touchedOf(entity, at);
        if (!touched)
            return refuse(QStringLiteral("只能与直线、圆、圆弧或多段线相切。"));
        if (m_step == Step::TangentFirst) {
            m_touched[0] = *touched;
            m_picks[0] = at;
            return go(Step::TangentSecond);
        }
        m_touched[1] = *touched;
        m_picks[1] = at;
        go(Step::TangentRadius);
    }
    void onValue(double value) override {
        // Written as a negation so that NaN is refused too, along with zero and negative values.
        if (!(value > 0))
            return refuse(QStringLiteral("需要正数值。"));
        if (m_step == Step::TangentRadius)
            return tangentWith(value);
        // A typed value of 10 gives radius 10 in step Radius and 5 in step Diameter. The radius,
        // not the typed value, is remembered for the tangent prompt.
        const double radius = m_step == Step::Diameter ? value / 2 : value;
        s_radius = radius;
        addEntity(cad::CircleGeom{m_points.first(), radius});
        finish();
    }
    // Enter accepts the offered radius, which exists only once a positive one has been stored. In
    // any other case it ends the command with nothing drawn.
    void onEnter() override {
        if (m_step == Step::TangentRadius && s_radius > 0)
            return tangentWith(s_radius);
        finish();
    }
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("3P"))
            return go(Step::ThreeFirst);
        if (key == QLatin1String("2P"))
            return go(Step::TwoFirst);
        // The centre in m_points is kept; only the meaning of the next value changes.
        if (key == QLatin1String("D"))
            return go(Step::Diameter);
        if (key == QLatin1String("T"))
            return go(Step::TangentFirst);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        switch (m_step) {
        case Step::Radius:
        case Step::Diameter: {
            // Halves the distance as onValue does, so a cursor 8 units from the centre previews
            // radius 8, or radius 4 in step Diameter. The line still runs to the cursor, and so
            // reaches beyond the circle in the diameter case.
            const double d = distance(m_points.first(), point);
            if (!(d > 0))
                return {};
            return {makeEntity(cad::CircleGeom{m_points.first(), m_step == Step::Diameter ? d / 2 : d}),
                    makeEntity(cad::LineGeom{m_points.first(), point})};
        }
        case Step::ThreeSecond:
            return {makeEntity(cad::LineGeom{m_points.first(), point})};
        case Step::TwoSecond:
        case Step::ThreeThird:
            if (const auto circle = circleTo(point))
                return {makeEntity(*circle)};
            return {};
        case Step::TangentRadius:
            // The radius is measured from the second pick, the same base point that go passes to
            // askDistance.
            if (const auto circle = tangentCircle(distance(m_picks[1], point)))
                return {makeEntity(*circle)};
            return {};
        default:
            return {};
        }
    }

  private:
    // The circle the last point of a 2P or 3P circle gives.
    std::optional<cad::CircleGeom> circleTo(const QPointF &point) const {
        // Shared by onPoint and the preview, so what is shown is what gets added. For ends (0, 0)
        // and (6, 8) the centre is (3, 4) and the radius 5.
        if (m_step == Step::TwoSecond) {
            if (point == m_points.first())
                return std::nullopt;
            return cad::CircleGeom{(m_points.first() + point) / 2, distance(m_points.first(), point) / 2};
        }
        if (m_step == Step::ThreeThird)
            return drawgeometry::circleThrough(m_points[0], m_points[1], point);
        return std::nullopt;
    }
    std::optional<cad::CircleGeom> tangentCircle(double radius) const {
        return tangentcircle::tangentCircle(m_touched[0], m_picks[0], m_touched[1], m_picks[1], radius);
    }
    void tangentWith(double radius) {
        // Stored before the circle is sought, so when none exists the repeated prompt already
        // offers this radius.
        s_radius = radius;
        const auto circle = tangentCircle(radius);
        if (!circle)
            return refuse(QStringLiteral("圆不存在。"));
        addEntity(*circle);
        finish();
    }
    // Input that gives no circle: said, and the same step asked again.
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    // Several prompts read m_points or m_picks as their base point, so a handler must store its
    // input before it moves on. ThreeThird measures from the second point, the last one stored.
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Center:
            if (name() == QLatin1String("Vx_Circle"))
                return askPoint(QStringLiteral("指定圆的圆心或 [三点(3P)/两点(2P)/切点、切点、半径(T)]:"));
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
        case Step::TangentFirst:
            return askObject(QStringLiteral("指定对象与圆的第一个切点:"), selectionquery::isCurve);
        case Step::TangentSecond:
            return askObject(QStringLiteral("指定对象与圆的第二个切点:"), selectionquery::isCurve);
        case Step::TangentRadius:
            // The offer is rounded to four decimals for display only: 2.5 shows as 2.5000, while
            // Enter uses the stored value in full.
            return askDistance(s_radius > 0 ? QStringLiteral("指定圆的半径 <%1>:").arg(s_radius, 0, 'f', 4)
                                            : QStringLiteral("指定圆的半径:"),
                               m_picks[1]);
        }
    }

    // The last radius, offered again by the tangent circle, as a drafting program does.
    static inline double s_radius = 0;
    Step m_first;
    Step m_step = Step::Center;
    QVector<QPointF> m_points;
    tangentcircle::Touched m_touched[2];
    QPointF m_picks[2];
};

} // namespace

void registerCircleCommands(CommandDispatcher &dispatcher) {
    using Step = CircleCommand::Step;
    // A further variant needs only a row here, provided its route begins at an existing step. The
    // spellings of Vx_Circle and Vx_CircleCenterDiam must match the comparisons in go and onPoint.
    const struct {
        const char *name;
        Step first;
    } circles[] = {
        {"Vx_Circle", Step::Center},
        {"Vx_CircleCenterDiam", Step::Center},
        {"Vx_CircleTwoPoint", Step::TwoFirst},
        {"Vx_CircleThreePoint", Step::ThreeFirst},
        {"Vx_CircleTowTangentPoint", Step::TangentFirst},
    };
    for (const auto &circle : circles) {
        const QString name = QString::fromLatin1(circle.name);
        const Step first = circle.first;
        // Name and step are captured by value because the dispatcher keeps the factory long after
        // this loop has ended.
        dispatcher.registerCommand(name, [name, first](CommandContext &context) {
            return std::make_unique<CircleCommand>(name, first, context);
        });
    }
}
