// _Revcloud: a revision cloud, a polyline of arcs bulging outwards, round a rectangle (the default), a
// polygon, the pointer's free-hand track, or an object it replaces.
#include "commanddispatcher.h"
#include "curvewalk.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "modifycommand.h"
#include "selectionquery.h"

#include <QtMath>
#include <cmath>

namespace {

using drawgeometry::distance;

// Each arc of a cloud turns through 120 degrees.
const double kCloudBulge = std::tan(qDegreesToRadians(120.0) / 4);
// Without an arc length of its own, a cloud has about this many arcs round its outline.
constexpr int kAutomaticArcs = 24;
constexpr int kMaxArcs = 10000;
// A free-hand cloud without an arc length of its own takes arcs of this many pixels of the view.
constexpr double kFreehandArcPixels = 40;

double signedArea(const QVector<QPointF> &loop) {
    double twice = 0;
    for (int i = 0; i < loop.size(); ++i) {
        const QPointF &a = loop[i], &b = loop[(i + 1) % loop.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

double outlineLength(const QVector<QPointF> &points, bool closed) {
    double total = 0;
    for (int i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    if (closed && points.size() > 2)
        total += distance(points.last(), points.first());
    return total;
}

// The cloud along `outline`: every edge cut into arcs about `arcLength` long (corners stay corners),
// bulging away from a closed outline's inside. Nothing for an outline without length.
std::optional<cad::PolylineGeom> cloudAlong(const QVector<QPointF> &outline, bool closed, double arcLength) {
    const double total = outlineLength(outline, closed);
    if (!(total > 0) || !(arcLength > 0))
        return std::nullopt;
    arcLength = std::max(arcLength, total / kMaxArcs);
    // Arcs bulge to the right of the direction of travel: outwards on a counter-clockwise loop.
    const double bulge = closed && signedArea(outline) < 0 ? kCloudBulge : -kCloudBulge;
    cad::PolylineGeom cloud;
    cloud.closed = closed;
    const int edges = closed ? outline.size() : outline.size() - 1;
    for (int i = 0; i < edges; ++i) {
        const QPointF p = outline[i], q = outline[(i + 1) % outline.size()];
        const double length = distance(p, q);
        if (!(length > 0))
            continue;
        const int arcs = std::max(1, int(std::lround(length / arcLength)));
        for (int k = 0; k < arcs; ++k)
            cloud.vertices.append(cad::PolylineVertex{p + (q - p) * (double(k) / arcs), bulge});
    }
    if (!closed)
        cloud.vertices.append(cad::PolylineVertex{outline.last(), 0});
    if (cloud.vertices.size() < 2)
        return std::nullopt;
    return cloud;
}

class RevcloudCommand : public ModifyCommand {
  public:
    enum class Shape { Rectangle, Polygon, Freehand };
    enum class Step { First, Corner, PolygonPoint, Freehand, ArcLength, Object };

    explicit RevcloudCommand(CommandContext &context) : ModifyCommand(QStringLiteral("_Revcloud"), context) {}

    void start() override {
        message(QStringLiteral("弧长: %1   样式: 普通   类型: %2")
                    .arg(s_arcLength > 0 ? QString::number(s_arcLength, 'f', 4) : QStringLiteral("自动"),
                         shapeName()));
        go(Step::First);
    }
    // The free-hand cloud follows the pointer: a point wherever it has gone an arc length on.
    void pointerMoved(const QPointF &world, Qt::MouseButtons buttons) override {
        if (m_step == Step::Freehand)
            follow(world);
        ModifyCommand::pointerMoved(world, buttons);
    }

  protected:
    void onPoint(const QPointF &point) override {
        switch (m_step) {
        case Step::First:
            m_points = {point};
            m_farthest = 0;
            m_freehandArc = s_arcLength > 0 ? s_arcLength : kFreehandArcPixels * context().pixelSize();
            return go(s_shape == Shape::Rectangle ? Step::Corner
                      : s_shape == Shape::Polygon ? Step::PolygonPoint
                                                  : Step::Freehand);
        case Step::Corner:
            if (point.x() == m_points.first().x() || point.y() == m_points.first().y())
                return refuse(QStringLiteral("矩形的宽度和高度不能为零。"));
            addEntity(*rectangleCloud(point));
            return finish();
        case Step::PolygonPoint:
            if (point != m_points.last())
                m_points.append(point);
            return go(Step::PolygonPoint);
        case Step::Freehand:
            return follow(point, true);
        default:
            break;
        }
    }
    void onValue(double value) override {
        if (m_step != Step::ArcLength)
            return;
        if (!(value > 0))
            return refuse(QStringLiteral("需要正数值。"));
        s_arcLength = value;
        go(Step::First);
    }
    void onKeyword(const QString &key) override {
        if (m_step != Step::First)
            return;
        if (key == QLatin1String("A"))
            return go(Step::ArcLength);
        if (key == QLatin1String("O"))
            return go(Step::Object);
        if (key == QLatin1String("R") || key == QLatin1String("P") || key == QLatin1String("F")) {
            s_shape = key == QLatin1String("R")   ? Shape::Rectangle
                      : key == QLatin1String("P") ? Shape::Polygon
                                                  : Shape::Freehand;
            return go(Step::First);
        }
    }
    void onEnter() override {
        switch (m_step) {
        case Step::First:
            return go(Step::Object); // the default
        case Step::ArcLength:
            return go(Step::First);
        case Step::PolygonPoint:
            if (m_points.size() < 3)
                return refuse(QStringLiteral("多边形至少需要三个点。"));
            addEntity(*polygonCloud(m_points));
            return finish();
        case Step::Freehand:
            // Ended before the track came back to its start: an open cloud along it.
            if (m_points.size() >= 2) {
                if (const auto cloud = cloudAlong(m_points, false, m_freehandArc))
                    addEntity(*cloud);
            }
            return finish();
        default:
            return finish();
        }
    }
    void onObjectAt(cad::ObjectId id, const QPointF &, Qt::KeyboardModifiers) override {
        cad::Entity entity;
        if (!id || !value(id, &entity))
            return refuse(QStringLiteral("未找到对象。"));
        if (onLockedLayer(entity))
            return refuse(QStringLiteral("对象位于锁定的图层上。"));
        const std::optional<cad::CurveWalk> walk = cad::CurveWalk::of(entity);
        if (!walk)
            return refuse(QStringLiteral("只能将直线、圆弧、圆、椭圆、多段线或样条曲线转换为修订云线。"));
        // Points along the object about an arc apart; the cloud's arcs join them.
        const double arc = arcLengthFor(walk->length());
        const int arcs = std::clamp(int(std::lround(walk->length() / arc)), walk->isClosed() ? 3 : 1, kMaxArcs);
        QVector<QPointF> outline;
        for (int i = 0; i < arcs; ++i)
            outline.append(walk->pointAt(walk->length() * i / arcs));
        if (!walk->isClosed())
            outline.append(walk->end());
        const auto cloud = cloudAlong(outline, walk->isClosed(), arc);
        if (!cloud)
            return refuse(QStringLiteral("无法转换该对象。"));
        entity.geom = *cloud;
        if (replaceEntity(id, entity))
            clearPickFirst();
        finish();
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        switch (m_step) {
        case Step::Corner:
            if (const auto cloud = rectangleCloud(point))
                return {makeEntity(*cloud)};
            return {};
        case Step::PolygonPoint: {
            QVector<QPointF> points = m_points;
            if (point != points.last())
                points.append(point);
            if (const auto cloud = polygonCloud(points))
                return {makeEntity(*cloud)};
            return {};
        }
        case Step::Freehand: {
            QVector<QPointF> points = m_points;
            if (point != points.last())
                points.append(point);
            if (const auto cloud = cloudAlong(points, false, m_freehandArc))
                return {makeEntity(*cloud)};
            return {};
        }
        default:
            return {};
        }
    }

  private:
    QString shapeName() const {
        switch (s_shape) {
        case Shape::Rectangle:
            return QStringLiteral("矩形");
        case Shape::Polygon:
            return QStringLiteral("多边形");
        case Shape::Freehand:
            break;
        }
        return QStringLiteral("徒手画");
    }
    // The free-hand track reaching `point` (a click takes any point, a move one an arc length on). Once
    // it has gone away and comes back within an arc length of its start, the cloud closes there.
    void follow(const QPointF &point, bool clicked = false) {
        const QPointF start = m_points.first();
        if (m_points.size() >= 3 && m_farthest > 2 * m_freehandArc && distance(point, start) < m_freehandArc) {
            if (const auto cloud = cloudAlong(m_points, true, m_freehandArc))
                addEntity(*cloud);
            message(QStringLiteral("修订云线完成。"));
            return finish();
        }
        const double step = distance(point, m_points.last());
        if (clicked ? step > 0 : step >= m_freehandArc) {
            if (m_points.size() >= kMaxArcs)
                return;
            m_points.append(point);
            m_farthest = std::max(m_farthest, distance(point, start));
        }
        if (clicked)
            go(Step::Freehand);
    }
    double arcLengthFor(double perimeter) const {
        return s_arcLength > 0 ? s_arcLength : perimeter / kAutomaticArcs;
    }
    std::optional<cad::PolylineGeom> rectangleCloud(const QPointF &corner) const {
        const cad::PolylineGeom box = drawgeometry::rectangle(m_points.first(), corner);
        QVector<QPointF> outline;
        for (const cad::PolylineVertex &v : box.vertices)
            outline.append(v.point);
        return cloudAlong(outline, true, arcLengthFor(outlineLength(outline, true)));
    }
    std::optional<cad::PolylineGeom> polygonCloud(const QVector<QPointF> &points) const {
        const bool closed = points.size() > 2;
        return cloudAlong(points, closed, arcLengthFor(outlineLength(points, closed)));
    }
    void refuse(const QString &why) {
        fail(why);
        go(m_step);
    }
    void go(Step step) {
        m_step = step;
        switch (step) {
        case Step::First:
            return askPoint(QStringLiteral("指定第一个角点或 [弧长(A)/对象(O)/矩形(R)/多边形(P)/徒手画(F)] <对象>:"));
        case Step::Corner:
            return askPoint(QStringLiteral("指定对角点:"), m_points.first());
        case Step::PolygonPoint:
            return askPoint(m_points.size() < 3 ? QStringLiteral("指定下一点:")
                                                : QStringLiteral("指定下一点或 <完成>:"),
                            m_points.last());
        case Step::Freehand:
            return askPlainPoint(QStringLiteral("沿云线路径引导十字光标..."));
        case Step::ArcLength:
            return askNumber(s_arcLength > 0 ? QStringLiteral("指定弧长 <%1>:").arg(s_arcLength, 0, 'f', 4)
                                             : QStringLiteral("指定弧长 <自动>:"));
        case Step::Object:
            return askObject(QStringLiteral("选择对象:"), selectionquery::isCurve);
        }
    }

    // Kept for the next cloud, as a drafting program does.
    static inline double s_arcLength = 0; // 0: automatic
    static inline Shape s_shape = Shape::Rectangle;
    Step m_step = Step::First;
    QVector<QPointF> m_points;
    double m_freehandArc = 1; // the arc length of the free-hand cloud being drawn
    double m_farthest = 0;    // how far its track has gone from its start
};

} // namespace

void registerRevcloudCommand(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_Revcloud"),
                               [](CommandContext &c) { return std::make_unique<RevcloudCommand>(c); });
}
