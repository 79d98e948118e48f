// _DrawSpline (through fit points) and _SampleCurve (on control vertices): one SPLINE, added when
// the points are given.
#include "commanddispatcher.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"
#include "splinefit.h"

#include <QtMath>
#include <cmath>

namespace {

// Collects points in `m_points` and builds the curve from all of them at the end. `go` moves
// between the steps, and the side steps for tangents, method and degree lead back to the points or
// on to `commit`. The preview and the final curve both come from `shape`.
class SplineCommand : public InteractiveCommand {
  public:
    enum class Method { Fit, ControlVertices };
    enum class Step { Point, StartTangent, EndTangent, Method, Degree };

    SplineCommand(const QString &name, Method method, CommandContext &context)
        : InteractiveCommand(name, context), m_method(method) {}

    void start() override {
        message(settings());
        go(Step::Point);
    }

  protected:
    void onPoint(const QPointF &point) override {
        // The other steps take their answers through `onValue`, `onKeyword` or `onEnter`, so a
        // point arriving there must not join the curve.
        if (m_step != Step::Point)
            return;
        // A point repeated straight after itself adds nothing to the curve and is dropped without
        // a message. A return to an earlier point is accepted.
        if (!m_points.isEmpty() && point == m_points.last())
            return go(Step::Point);
        // At the limit the new point is refused but those collected stay, so the curve can still
        // be finished or a point taken back.
        if (m_points.size() >= cad::kMaxSplinePoints) {
            fail(QStringLiteral("点数已达上限 %1。").arg(cad::kMaxSplinePoints));
            return go(Step::Point);
        }
        m_points.append(point);
        go(Step::Point);
    }
    void onValue(double value) override {
        switch (m_step) {
        // A start tangent is given while points are still being collected, so the command returns
        // to them. An end tangent closes the input and adds the curve.
        case Step::StartTangent:
            m_startTangent = direction(value);
            return go(Step::Point);
        case Step::EndTangent:
            m_endTangent = direction(value);
            return commit(false);
        case Step::Degree:
            // Whole numbers from 1 to 10 pass. A value such as 2.5 is refused before the cast
            // would turn it into 2.
            if (value != std::floor(value) || value < 1 || value > 10) {
                fail(QStringLiteral("需要 1 到 10 之间的整数。"));
                return go(Step::Degree);
            }
            s_degree = int(value);
            return go(Step::Point);
        default:
            break;
        }
    }
    void onKeyword(const QString &key) override {
        switch (m_step) {
        case Step::Point:
            if (key == QLatin1String("M"))
                return go(Step::Method);
            if (key == QLatin1String("D"))
                return go(Step::Degree);
            // With one point T means the tangent at the start, and with more it means the tangent
            // at the end.
            if (key == QLatin1String("T"))
                return go(m_points.size() == 1 ? Step::StartTangent : Step::EndTangent);
            if (key == QLatin1String("U")) {
                if (!m_points.isEmpty())
                    m_points.removeLast();
                // The start tangent belongs to the first point. Once that point is taken back, the
                // tangent must go as well, or it would bend a curve begun elsewhere.
                if (m_points.isEmpty())
                    m_startTangent = QPointF();
                return go(Step::Point);
            }
            if (key == QLatin1String("C"))
                return commit(true);
            break;
        case Step::Method:
            // The points already given are kept, so a change of method reinterprets them as fit
            // points or control vertices.
            m_method = key == QLatin1String("CV") ? Method::ControlVertices : Method::Fit;
            message(settings());
            return go(Step::Point);
        default:
            break;
        }
    }
    void onEnter() override {
        switch (m_step) {
        case Step::Point:
            // Fewer than two points make no curve, so Enter ends the command here without an
            // error.
            if (m_points.size() < 2)
                return finish();
            return commit(false);
        case Step::Method:
        case Step::Degree:
            return go(Step::Point); // the default: as it was
        case Step::StartTangent:
            return go(Step::Point);
        case Step::EndTangent:
            // Enter leaves the end tangent as it was, which is (0, 0) unless an angle was given
            // before.
            return commit(false);
        }
    }
    // Shows the curve as it would be if the cursor were the next answer: one more point, or the
    // far end of a tangent. It works on copies, since moving the cursor must not change the
    // collected points.
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        QVector<cad::Entity> out;
        // The calls to `first()` and `last()` below need at least one point.
        if (m_points.isEmpty())
            return out;
        QVector<QPointF> points = m_points;
        QPointF endTangent = m_endTangent;
        if (m_step == Step::Point)
            points.append(point);
        else if (m_step == Step::EndTangent)
            endTangent = point - m_points.last();
        const QPointF startTangent = m_step == Step::StartTangent ? point - m_points.first() : m_startTangent;
        if (const auto spline = shape(points, startTangent, endTangent, false))
            out.append(makeEntity(*spline));
        // The straight lines between the control vertices are drawn too, because the curve does
        // not generally pass through them.
        if (m_method == Method::ControlVertices) {
            for (int i = 1; i < points.size(); ++i)
                out.append(makeEntity(cad::LineGeom{points[i - 1], points[i]}));
        }
        if (m_step == Step::StartTangent)
            out.append(makeEntity(cad::LineGeom{m_points.first(), point}));
        if (m_step == Step::EndTangent)
            out.append(makeEntity(cad::LineGeom{m_points.last(), point}));
        return out;
    }

  private:
    QString settings() const {
        return m_method == Method::Fit ? QStringLiteral("当前设置: 方式=拟合  节点=弦")
                                       : QStringLiteral("当前设置: 方式=控制点  阶数=%1").arg(s_degree);
    }
    // Turns a typed angle in degrees into a vector of length 1, so 0 gives (1, 0) and 90 gives (0,
    // 1) up to rounding.
    static QPointF direction(double degrees) {
        const double radians = qDegreesToRadians(degrees);
        return {std::cos(radians), std::sin(radians)};
    }
    std::optional<cad::SplineGeom> shape(const QVector<QPointF> &points, const QPointF &startTangent,
                                         const QPointF &endTangent, bool closed) const {
        // Control vertices use the degree and ignore the tangents, while fit points do the
        // reverse.
        if (m_method == Method::ControlVertices)
            return cad::controlSpline(points, s_degree, closed);
        return cad::fitSpline(points, startTangent, endTangent, closed);
    }
    // Adds the curve and ends the command. If the points cannot make one, they are kept and the
    // command goes on asking, so the user can add or take back points instead of starting again.
    void commit(bool closed) {
        const auto spline = shape(m_points, m_startTangent, m_endTangent, closed);
        if (!spline) {
            fail(closed ? QStringLiteral("闭合的样条曲线至少需要三个不同的点。")
                        : QStringLiteral("样条曲线至少需要两个不同的点。"));
            return go(Step::Point);
        }
        addEntity(*spline);
        finish();
    }
    void go(Step step) {
        m_step = step;
        const int n = m_points.size();
        switch (step) {
        case Step::Point:
            // Handled before the other prompts, because they start from `m_points.last()`, which
            // needs a point.
            if (n == 0)
                return askPoint(m_method == Method::Fit ? QStringLiteral("指定第一个点或 [方式(M)]:")
                                                        : QStringLiteral("指定第一个点或 [方式(M)/阶数(D)]:"));
            if (m_method == Method::ControlVertices)
                return askPoint(n < 2 ? QStringLiteral("输入下一个点或 [放弃(U)]:")
                                      : QStringLiteral("输入下一个点或 [闭合(C)/放弃(U)]:"),
                                m_points.last());
            if (n == 1)
                return askPoint(QStringLiteral("输入下一个点或 [起点切向(T)/放弃(U)]:"), m_points.last());
            return askPoint(n < 3 ? QStringLiteral("输入下一个点或 [端点相切(T)/放弃(U)]:")
                                  : QStringLiteral("输入下一个点或 [端点相切(T)/放弃(U)/闭合(C)]:"),
                            m_points.last());
        case Step::StartTangent:
            return askAngle(QStringLiteral("指定起点切向:"), m_points.first());
        case Step::EndTangent:
            return askAngle(QStringLiteral("指定端点切向:"), m_points.last());
        case Step::Method:
            return askKeyword(m_method == Method::Fit
                                  ? QStringLiteral("输入样条曲线创建方式 [拟合(F)/控制点(CV)] <拟合>:")
                                  : QStringLiteral("输入样条曲线创建方式 [拟合(F)/控制点(CV)] <控制点>:"));
        case Step::Degree:
            return askNumber(QStringLiteral("输入样条曲线阶数 <%1>:").arg(s_degree));
        }
    }

    // The degree of control-vertex splines, offered again by the next one.
    static inline int s_degree = 3;
    Method m_method;
    Step m_step = Step::Point;
    QVector<QPointF> m_points;
    QPointF m_startTangent, m_endTangent;
};

} // namespace

// Both commands run the same class and differ in the method they start with. Switching by M lasts
// for that run, whereas the degree is static and carries over to the next.
void registerSplineCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_DrawSpline"), [](CommandContext &context) {
        return std::make_unique<SplineCommand>(QStringLiteral("_DrawSpline"), SplineCommand::Method::Fit, context);
    });
    dispatcher.registerCommand(QStringLiteral("_SampleCurve"), [](CommandContext &context) {
        return std::make_unique<SplineCommand>(QStringLiteral("_SampleCurve"),
                                               SplineCommand::Method::ControlVertices, context);
    });
}
