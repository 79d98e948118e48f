// Vx_Arc and the arc variants of the draw panel: every way a drafting program gives an arc by its
// start, a second point, its centre, its end, an included angle, a chord length, a start direction
// or a radius.
#include "commanddispatcher.h"
#include "curvepath.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

namespace {

using namespace drawgeometry;

// What a variant asks for, in order. Vx_Arc leaves the second and last steps to its options.
struct ArcPlan {
    enum class Second { Free, Center, End };
    enum class Last { Free, EndPoint, Angle, Chord, Direction, Radius };
    bool centerFirst = false;
    Second second = Second::Free;
    Last last = Last::Free;
};

class ArcCommand : public InteractiveCommand {
  public:
    // Start: the start point. Second: Vx_Arc's second point (or C / E). ThreeEnd: the end of a
    // three-point arc. Center / StartAfterCenter: centre and start in either order. CenteredEnd,
    // CenteredAngle, CenteredChord: the last step once centre and start are known. EndAfterStart:
    // the end point. EndsCenter, EndsAngle, EndsDirection, EndsRadius: the last step once start
    // and end are known. ContinuedEnd: the end of an arc going on from the last line or arc drawn.
    enum class Step {
        Start,
        ContinuedEnd,
        Second,
        ThreeEnd,
        Center,
        StartAfterCenter,
        CenteredEnd,
        CenteredAngle,
        CenteredChord,
        EndAfterStart,
        EndsCenter,
        EndsAngle,
        EndsDirection,
        EndsRadius
    };

    ArcCommand(const QString &name, ArcPlan plan, CommandContext &context)
        : InteractiveCommand(name, context), m_plan(plan) {}

    void start() override { go(m_plan.centerFirst ? Step::Center : Step::Start); }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::Start:
            m_start = point;
            m_haveStart = true;
            if (m_plan.second == ArcPlan::Second::Center)
                return go(Step::Center);
            if (m_plan.second == ArcPlan::Second::End)
                return go(Step::EndAfterStart);
            return go(Step::Second);
        case Step::Second:
            if (point == m_start)
                return refuse(QStringLiteral("第二点不能与起点重合。"));
            m_second = point;
            return go(Step::ThreeEnd);
        case Step::Center:
            if (m_haveStart && point == m_start)
                return refuse(QStringLiteral("圆心不能与起点重合。"));
            m_center = point;
            return go(m_haveStart ? centeredLast() : Step::StartAfterCenter);
        case Step::StartAfterCenter:
            if (point == m_center)
                return refuse(QStringLiteral("起点不能与圆心重合。"));
            m_start = point;
            m_haveStart = true;
            return go(centeredLast());
        case Step::EndAfterStart:
            if (point == m_start)
                return refuse(QStringLiteral("端点不能与起点重合。"));
            m_end = point;
            return go(endsLast());
        default:
            return finishWith(arcAt(point));
        }
    }
    void onValue(double value) override { finishWith(arcOf(value)); }
    // Enter at Vx_Arc's first prompt: on from the end of the last line or arc drawn, tangent to it.
    void onEnter() override {
        if (m_step != Step::Start || !free())
            return finish();
        if (!continuation(&m_start, &m_direction))
            return refuse(QStringLiteral("没有可继续的直线或圆弧。"));
        m_haveStart = true;
        go(Step::ContinuedEnd);
    }
    void onKeyword(const QString &key) override {
        switch (m_step) {
        case Step::Start:
            if (key == QLatin1String("C"))
                return go(Step::Center);
            break;
        case Step::Second:
            if (key == QLatin1String("C"))
                return go(Step::Center);
            if (key == QLatin1String("E"))
                return go(Step::EndAfterStart);
            break;
        case Step::CenteredEnd:
            if (key == QLatin1String("A"))
                return go(Step::CenteredAngle);
            if (key == QLatin1String("L"))
                return go(Step::CenteredChord);
            break;
        case Step::EndsCenter:
            if (key == QLatin1String("A"))
                return go(Step::EndsAngle);
            if (key == QLatin1String("D"))
                return go(Step::EndsDirection);
            if (key == QLatin1String("R"))
                return go(Step::EndsRadius);
            break;
        default:
            break;
        }
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        switch (m_step) {
        case Step::Start:
            return {};
        case Step::Second:
        case Step::EndAfterStart:
            return {makeEntity(cad::LineGeom{m_start, point})};
        case Step::Center:
            if (!m_haveStart)
                return {};
            return {makeEntity(cad::LineGeom{m_start, point})};
        case Step::StartAfterCenter:
            return {makeEntity(cad::LineGeom{m_center, point})};
        case Step::ContinuedEnd:
            if (const auto arc = arcAt(point))
                return {makeEntity(*arc)};
            return {};
        default:
            if (const auto arc = arcAt(point))
                return {makeEntity(*arc), makeEntity(cad::LineGeom{base(), point})};
            return {makeEntity(cad::LineGeom{base(), point})};
        }
    }

  private:
    // The last step's arc for a point: the point itself, or the value it gives from the step's base
    // (an angle or a direction by where it lies, a chord length or radius by its distance).
    std::optional<cad::ArcGeom> arcAt(const QPointF &point) const {
        switch (m_step) {
        case Step::ThreeEnd:
            return arcThrough(m_start, m_second, point);
        case Step::ContinuedEnd:
            return arcByEndsDirection(m_start, point, m_direction);
        case Step::CenteredEnd:
            return arcByEndsCenter(m_start, point, m_center);
        case Step::EndsCenter:
            return arcByEndsCenter(m_start, m_end, point);
        case Step::CenteredAngle:
        case Step::EndsAngle:
        case Step::EndsDirection:
            return arcOf(angleOf(base(), point));
        case Step::CenteredChord:
        case Step::EndsRadius:
            return arcOf(distance(base(), point));
        default:
            return std::nullopt;
        }
    }
    std::optional<cad::ArcGeom> arcOf(double value) const {
        switch (m_step) {
        case Step::CenteredAngle:
            return arcByAngle(m_center, m_start, value);
        case Step::CenteredChord:
            return arcByChord(m_center, m_start, value);
        case Step::EndsAngle:
            return arcByEndsAngle(m_start, m_end, value);
        case Step::EndsDirection:
            return arcByEndsDirection(m_start, m_end, value);
        case Step::EndsRadius:
            return arcByEndsRadius(m_start, m_end, value);
        default:
            return std::nullopt;
        }
    }
    // Where the step's rubber band and its distances and angles start.
    QPointF base() const {
        switch (m_step) {
        case Step::ThreeEnd:
            return m_second;
        case Step::CenteredEnd:
        case Step::CenteredAngle:
            return m_center;
        case Step::EndsRadius:
            return m_end;
        default:
            return m_start;
        }
    }
    void finishWith(const std::optional<cad::ArcGeom> &arc) {
        if (!arc)
            return refuse(QStringLiteral("圆弧不存在。"));
        // Drawn from its start point round to its other end, whichever way the arc itself runs.
        const QPointF a = polar(arc->center, arc->radius, arc->startAngle);
        const QPointF b = polar(arc->center, arc->radius, arc->endAngle);
        if (const cad::ObjectId id = addEntity(*arc))
            context().setLastDrawnCurve(id, distance(a, m_start) <= distance(b, m_start) ? b : a);
        finish();
    }
    // Where the last line, arc or polyline drawn ends (the end it was drawn to) and the direction
    // it leaves there; false when there is none (none drawn, or erased or undone since).
    bool continuation(QPointF *end, double *direction) const {
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        const CommandContext::DrawnCurve drawn = context().lastDrawnCurve();
        const cad::Entity *last =
            doc && doc->ownerOf(drawn.id) == context().currentSpace() ? doc->entity(drawn.id) : nullptr;
        const std::optional<cad::CurvePath> path = last ? cad::CurvePath::of(*last) : std::nullopt;
        if (!path)
            return false;
        // At its start the curve is left going backwards.
        const bool atStart = distance(drawn.end, path->startPoint()) < distance(drawn.end, path->endPoint());
        const QPointF along = atStart ? -path->derivativeAt(0) : path->derivativeAt(path->end());
        if (along.isNull())
            return false;
        *end = atStart ? path->startPoint() : path->endPoint();
        *direction = angleOf(QPointF(), along);
        return true;
    }
    // Input that gives no arc: said, and the same step asked again.
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    Step centeredLast() const {
        switch (m_plan.last) {
        case ArcPlan::Last::Angle:
            return Step::CenteredAngle;
        case ArcPlan::Last::Chord:
            return Step::CenteredChord;
        default:
            return Step::CenteredEnd;
        }
    }
    Step endsLast() const {
        switch (m_plan.last) {
        case ArcPlan::Last::Angle:
            return Step::EndsAngle;
        case ArcPlan::Last::Direction:
            return Step::EndsDirection;
        case ArcPlan::Last::Radius:
            return Step::EndsRadius;
        default:
            return Step::EndsCenter;
        }
    }
    bool free() const { return m_plan.last == ArcPlan::Last::Free; }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::Start:
            return askPoint(free() ? QStringLiteral("指定圆弧的起点或 [圆心(C)]:")
                                   : QStringLiteral("指定圆弧的起点:"));
        case Step::ContinuedEnd:
            return askPoint(QStringLiteral("指定圆弧的端点:"), m_start);
        case Step::Second:
            return askPoint(QStringLiteral("指定圆弧的第二个点或 [圆心(C)/端点(E)]:"), m_start);
        case Step::ThreeEnd:
            return askPoint(QStringLiteral("指定圆弧的端点:"), m_second);
        case Step::Center:
            return askPoint(QStringLiteral("指定圆弧的圆心:"),
                            m_haveStart ? std::optional<QPointF>(m_start) : std::nullopt);
        case Step::StartAfterCenter:
            return askPoint(QStringLiteral("指定圆弧的起点:"), m_center);
        case Step::CenteredEnd:
            return askPoint(free() ? QStringLiteral("指定圆弧的端点或 [角度(A)/弦长(L)]:")
                                   : QStringLiteral("指定圆弧的端点:"),
                            m_center);
        case Step::CenteredAngle:
            return askAngle(QStringLiteral("指定夹角:"), base());
        case Step::CenteredChord:
            return askDistance(QStringLiteral("指定弦长:"), base());
        case Step::EndAfterStart:
            return askPoint(QStringLiteral("指定圆弧的端点:"), m_start);
        case Step::EndsCenter:
            return askPoint(free() ? QStringLiteral("指定圆弧的圆心或 [角度(A)/方向(D)/半径(R)]:")
                                   : QStringLiteral("指定圆弧的圆心:"),
                            m_start);
        case Step::EndsAngle:
            return askAngle(QStringLiteral("指定夹角:"), base());
        case Step::EndsDirection:
            return askAngle(QStringLiteral("指定圆弧的起点切向:"), base());
        case Step::EndsRadius:
            return askDistance(QStringLiteral("指定圆弧的半径:"), base());
        }
    }

    ArcPlan m_plan;
    Step m_step = Step::Start;
    bool m_haveStart = false;
    QPointF m_start, m_second, m_center, m_end;
    double m_direction = 0; // a continued arc's start direction, in degrees
};

} // namespace

void registerArcCommands(CommandDispatcher &dispatcher) {
    using Second = ArcPlan::Second;
    using Last = ArcPlan::Last;
    const struct {
        const char *name;
        ArcPlan plan;
    } arcs[] = {
        {"Vx_Arc", {false, Second::Free, Last::Free}},
        {"Vx_ArcStartCenterPt", {false, Second::Center, Last::EndPoint}},
        {"Vx_ArcStartCenterAngle", {false, Second::Center, Last::Angle}},
        {"Vx_ArcStartCenterLength", {false, Second::Center, Last::Chord}},
        {"Vx_StartPointAngle", {false, Second::End, Last::Angle}},
        {"Vx_StartPointDirection", {false, Second::End, Last::Direction}},
        {"Vx_StartPointRadius", {false, Second::End, Last::Radius}},
        {"Vx_ArcCenterStartPt", {true, Second::Center, Last::EndPoint}},
        {"Vx_ArcCenterStartAngle", {true, Second::Center, Last::Angle}},
        {"Vx_ArcCenterStartLength", {true, Second::Center, Last::Chord}},
    };
    for (const auto &arc : arcs) {
        const QString name = QString::fromLatin1(arc.name);
        const ArcPlan plan = arc.plan;
        dispatcher.registerCommand(name, [name, plan](CommandContext &context) {
            return std::make_unique<ArcCommand>(name, plan, context);
        });
    }
}
