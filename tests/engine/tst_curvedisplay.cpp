// Display of lines and curves: thin lines written straight into an image light the pixels the
// painter's own stroker lights (within a pixel), curves are tessellated finely enough for their size
// on screen wherever they are, a clip rectangle holds, the points of many arcs grow in linear time, and
// hostile values (also coordinates far beyond what a pixel position holds) neither hang nor crash.
#include "curves.h"
#include "document.h"
#include "renderer.h"

#include <QtTest>

#include <cmath>

using namespace cad;

Q_DECLARE_METATYPE(cad::Entity)

namespace {

const QSize kView(400, 400);
const QColor kBackground(33, 40, 48);

Entity entityOf(EntityGeom geom) {
    Entity e;
    e.props.edit().color = CadColor::fromIndex(1); // red: far from the background and from colour 7
    e.geom = std::move(geom);
    return e;
}

PolylineVertex vertex(const QPointF &point, double bulge) {
    PolylineVertex v;
    v.point = point;
    v.bulge = bulge;
    return v;
}

PolylineGeom bulgedPolyline() {
    PolylineGeom pl;
    pl.vertices = {vertex(QPointF(-150, -100), 0.6), vertex(QPointF(120, -80), -1.0),
                   vertex(QPointF(60, 130), 0.2)};
    pl.closed = true;
    return pl;
}

HatchGeom solidHatch(const QVector<QPointF> &corners) {
    HatchLoop loop;
    loop.flags = 2 | 1;
    for (const QPointF &p : corners)
        loop.vertices.append(vertex(p, 0));
    HatchGeom h;
    h.loops = {loop};
    return h;
}

// The view maps world units to pixels 1:1 with the world origin in the middle of the image.
ViewTransform centredView() {
    return ViewTransform(kView, QPointF(0, 0), 1);
}

// Renders the entity into an image of `format` (32-bit formats take the direct path, others the
// painter's), optionally clipped, and gives it back as RGB32.
QImage render(const Entity &entity, QImage::Format format, const QRect &clip = QRect()) {
    Document doc;
    QImage image(kView, format);
    image.fill(kBackground);
    QPainter painter(&image);
    if (!clip.isNull())
        painter.setClipRect(clip);
    RenderOptions options;
    options.background = kBackground;
    renderEntityValues(painter, doc, {entity}, centredView(), options);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QVector<QPoint> drawnPixels(const QImage &image) {
    QVector<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kBackground)
                out.append(QPoint(x, y));
    return out;
}

// The largest distance from a drawn pixel of `a` to the nearest drawn pixel of `b`.
double farthestFrom(const QImage &a, const QImage &b) {
    double worst = 0;
    for (const QPoint &p : drawnPixels(a)) {
        double best = 1e9;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (b.rect().contains(q) && b.pixelColor(q) != kBackground)
                    best = std::min(best, std::hypot(double(dx), double(dy)));
            }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

class TestCurveDisplay : public QObject {
    Q_OBJECT
  private slots:
    void directLinesMatchThePainter_data();
    void directLinesMatchThePainter();
    void curvesStayOnTheirTrueShape_data();
    void curvesStayOnTheirTrueShape();
    void clipRectangleHolds();
    void rectangularHatchFillsItsArea_data();
    void rectangularHatchFillsItsArea();
    void arcAfterArcGrowsByDoubling_data();
    void arcAfterArcGrowsByDoubling();
    void hostileValuesDrawNothingWrong_data();
    void hostileValuesDrawNothingWrong();
};

void TestCurveDisplay::directLinesMatchThePainter_data() {
    QTest::addColumn<Entity>("entity");
    QTest::newRow("shallow line") << entityOf(LineGeom{QPointF(-180, -30.3), QPointF(170.6, 41.2)});
    QTest::newRow("steep line backwards") << entityOf(LineGeom{QPointF(20.7, 190), QPointF(-15.2, -170.4)});
    QTest::newRow("diagonal line") << entityOf(LineGeom{QPointF(-100, -100), QPointF(100, 100)});
    QTest::newRow("line leaving the view") << entityOf(LineGeom{QPointF(-900, -50), QPointF(700, 260)});
    QTest::newRow("small circle") << entityOf(CircleGeom{QPointF(3.3, -7.6), 3});
    QTest::newRow("large circle") << entityOf(CircleGeom{QPointF(0, 0), 170});
    QTest::newRow("circle past the edges") << entityOf(CircleGeom{QPointF(150, 120), 150});
    QTest::newRow("arc") << entityOf(ArcGeom{QPointF(10, 10), 120, 300, 45});
    QTest::newRow("rotated ellipse arc")
        << entityOf(EllipseGeom{QPointF(0, 0), QPointF(150, 80), 0.4, 0.5, 5.5});
    QTest::newRow("polyline with bulges") << entityOf(bulgedPolyline());
}

void TestCurveDisplay::directLinesMatchThePainter() {
    QFETCH(Entity, entity);
    const QImage direct = render(entity, QImage::Format_ARGB32_Premultiplied);
    const QImage painted = render(entity, QImage::Format_RGB888);
    const int directCount = drawnPixels(direct).size(), paintedCount = drawnPixels(painted).size();
    QVERIFY2(paintedCount > 0, "the painter drew nothing");
    // The same line, each pixel at most a diagonal step aside, and about as many of them.
    QVERIFY2(farthestFrom(direct, painted) <= 1.5,
             qPrintable(QString::number(farthestFrom(direct, painted))));
    QVERIFY2(farthestFrom(painted, direct) <= 1.5,
             qPrintable(QString::number(farthestFrom(painted, direct))));
    QVERIFY2(std::abs(directCount - paintedCount) <= std::max(4, paintedCount / 10),
             qPrintable(QStringLiteral("direct %1 pixels, painter %2").arg(directCount).arg(paintedCount)));
}

void TestCurveDisplay::curvesStayOnTheirTrueShape_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<double>("a"); // semi-axes of the true shape, in pixels, rotated by `angle`
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("angle");
    QTest::newRow("circle of 190 px") << entityOf(CircleGeom{QPointF(0, 0), 190}) << 190.0 << 190.0 << 0.0;
    QTest::newRow("circle of 6 px") << entityOf(CircleGeom{QPointF(0, 0), 6}) << 6.0 << 6.0 << 0.0;
    for (const double bulge : {1.0, -1.0}) { // two half circles make the whole one, either way round
        PolylineGeom round;
        round.vertices = {vertex(QPointF(-120, 0), bulge), vertex(QPointF(120, 0), bulge)};
        round.closed = true;
        QTest::addRow("polyline of two bulges %g", bulge) << entityOf(round) << 120.0 << 120.0 << 0.0;
    }
    const double angle = std::atan2(100.0, 160.0);
    const double major = std::hypot(160.0, 100.0);
    QTest::newRow("rotated ellipse") << entityOf(
                                            EllipseGeom{QPointF(0, 0), QPointF(160, 100), 0.35, 0, 2 * M_PI})
                                     << major << major * 0.35 << angle;
}

void TestCurveDisplay::curvesStayOnTheirTrueShape() {
    QFETCH(Entity, entity);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, angle);
    const QImage image = render(entity, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(kView.width() / 2.0, kView.height() / 2.0);
    // The true curve at 2000 parameters (screen y down, so the world's counter-clockwise turns over).
    QVector<QPointF> truth;
    for (int i = 0; i < 2000; ++i) {
        const double t = 2 * M_PI * i / 2000;
        const QPointF local(a * std::cos(t), b * std::sin(t));
        truth.append(centre + QPointF(local.x() * std::cos(angle) - local.y() * std::sin(angle),
                                      -(local.x() * std::sin(angle) + local.y() * std::cos(angle))));
    }
    const auto distanceToTruth = [&](const QPointF &p) {
        double best = 1e9;
        for (const QPointF &q : truth)
            best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
        return best;
    };
    // Every lit pixel's centre lies on the curve (chord gap and rounding within a pixel)...
    for (const QPoint &p : drawnPixels(image))
        QVERIFY2(distanceToTruth(QPointF(p) + QPointF(0.5, 0.5)) <= 1.0,
                 qPrintable(QStringLiteral("pixel %1,%2 off the curve").arg(p.x()).arg(p.y())));
    // ...and the curve has no gap: every point of it has a lit pixel close by.
    for (int i = 0; i < truth.size(); i += 10) {
        const QPoint p = truth[i].toPoint();
        bool lit = false;
        for (int dy = -1; dy <= 1 && !lit; ++dy)
            for (int dx = -1; dx <= 1 && !lit; ++dx)
                lit = image.rect().contains(p + QPoint(dx, dy)) &&
                      image.pixelColor(p + QPoint(dx, dy)) != kBackground;
        QVERIFY2(lit, qPrintable(QStringLiteral("gap at %1,%2").arg(truth[i].x()).arg(truth[i].y())));
    }
}

void TestCurveDisplay::clipRectangleHolds() {
    const QRect clip(100, 120, 150, 90);
    const Entity circle = entityOf(CircleGeom{QPointF(0, 0), 80});
    const QImage clipped = render(circle, QImage::Format_ARGB32_Premultiplied, clip);
    const QVector<QPoint> drawn = drawnPixels(clipped);
    QVERIFY(!drawn.isEmpty());
    for (const QPoint &p : drawn)
        QVERIFY2(clip.contains(p),
                 qPrintable(QStringLiteral("pixel %1,%2 outside the clip").arg(p.x()).arg(p.y())));
    // Inside the clip, the same pixels as without it.
    const QImage whole = render(circle, QImage::Format_ARGB32_Premultiplied);
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        for (int x = clip.left(); x <= clip.right(); ++x)
            QCOMPARE(clipped.pixel(x, y), whole.pixel(x, y));
}

void TestCurveDisplay::rectangularHatchFillsItsArea_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<Entity>("asPolygon"); // the same area, with a vertex more on an edge
    QTest::addColumn<QPoint>("empty");     // a pixel the area leaves out (none: -1,-1)
    QTest::newRow("rectangle")
        << entityOf(solidHatch({{-100.3, -50.6}, {90.2, -50.6}, {90.2, 70.4}, {-100.3, 70.4}}))
        << entityOf(solidHatch({{-100.3, -50.6}, {0, -50.6}, {90.2, -50.6}, {90.2, 70.4}, {-100.3, 70.4}}))
        << QPoint(-1, -1);
    // Corners of a rectangle taken crosswise: two triangles meeting in the middle, not the rectangle.
    const Entity bowTie = entityOf(solidHatch({{-100, -50}, {100, 50}, {100, -50}, {-100, 50}}));
    QTest::newRow("bow tie on the corners") << bowTie << bowTie << QPoint(200, 200 - 45);
}

void TestCurveDisplay::rectangularHatchFillsItsArea() {
    QFETCH(Entity, entity);
    QFETCH(Entity, asPolygon);
    QFETCH(QPoint, empty);
    const QImage image = render(entity, QImage::Format_ARGB32_Premultiplied);
    const QImage reference = render(asPolygon, QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!drawnPixels(image).isEmpty());
    QVERIFY2(farthestFrom(image, reference) <= 1,
             qPrintable(QString::number(farthestFrom(image, reference))));
    QVERIFY2(farthestFrom(reference, image) <= 1,
             qPrintable(QString::number(farthestFrom(reference, image))));
    if (empty.x() >= 0)
        QCOMPARE(image.pixelColor(empty), kBackground);
}

void TestCurveDisplay::arcAfterArcGrowsByDoubling_data() {
    QTest::addColumn<bool>("bulges");
    QTest::newRow("arcs of a conic (the display's polylines)") << false;
    QTest::newRow("bulge segments (a polyline's points, hatch boundaries)") << true;
}

// A polyline of many arcs is sampled arc after arc into one vector: it must grow by doubling, not by
// an exact size per arc (which copies everything so far for every arc: quadratic). Counted by the
// capacities it passes through, and each arc's points all there.
void TestCurveDisplay::arcAfterArcGrowsByDoubling() {
    QFETCH(bool, bulges);
    constexpr int kArcs = 20000;
    QVector<QPointF> points{QPointF(0, 0)};
    int capacities = 0, lastCapacity = points.capacity();
    for (int i = 0; i < kArcs; ++i) {
        if (bulges)
            appendBulgeSegment(points, QPointF(i, 0), QPointF(i + 1, 0), 0.5, 0.01);
        else
            appendConicArc(points, QPointF(i + 0.5, 0), QPointF(-0.5, 0), QPointF(0, 0.5), 0, M_PI, 6);
        if (points.capacity() != lastCapacity) {
            ++capacities;
            lastCapacity = points.capacity();
        }
    }
    QVERIFY2(capacities <= 40, qPrintable(QString::number(capacities)));
    // A bulge of 0.5 on a chord of 1: radius 0.625; its first point is the one already there.
    const int perArc = bulges ? arcSegments(0.625, 4 * std::atan(0.5), 0.01) : 7;
    QCOMPARE(points.size(), 1 + kArcs * perArc);
    QCOMPARE(points.last(), QPointF(kArcs, 0));
}

void TestCurveDisplay::hostileValuesDrawNothingWrong_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<bool>("drawsInView");
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    QTest::newRow("arc angles of 1e300") << entityOf(ArcGeom{QPointF(0, 0), 50, -1e300, 1e300}) << true;
    QTest::newRow("ellipse parameters of 1e300")
        << entityOf(EllipseGeom{QPointF(0, 0), QPointF(60, 0), 0.5, 1e300, -1e300}) << true;
    QTest::newRow("circle of radius 1e15") << entityOf(CircleGeom{QPointF(0, 0), 1e15}) << false;
    QTest::newRow("line to 1e300") << entityOf(LineGeom{QPointF(0, 0), QPointF(1e300, 1e300)}) << false;
    QTest::newRow("line to infinity") << entityOf(LineGeom{QPointF(0, 0), QPointF(inf, 0)}) << false;
    QTest::newRow("circle of NaN radius") << entityOf(CircleGeom{QPointF(0, 0), nan}) << false;
    PolylineGeom bulges;
    bulges.vertices = {vertex(QPointF(0, 0), 1e300), vertex(QPointF(50, 0), nan),
                       vertex(QPointF(50, 50), -inf)};
    QTest::newRow("polyline of wild bulges") << entityOf(bulges) << false;
    HatchGeom arcs; // boundary edges are sampled by the shared curve code
    HatchLoop loop;
    HatchEdge arc;
    arc.type = HatchEdge::Arc;
    arc.radius = 50;
    arc.startAngle = -1e300;
    arc.endAngle = 1e300;
    HatchEdge ellipse = arc;
    ellipse.type = HatchEdge::EllipseArc;
    ellipse.majorAxis = QPointF(80, 0);
    ellipse.ratio = 0.5;
    loop.edges = {arc, ellipse};
    arcs.loops = {loop};
    QTest::newRow("hatch edges of angles 1e300") << entityOf(arcs) << true;
    // Far beyond what a pixel position holds as an integer: texts (readable, and so small that they
    // show as a bar), a point, and a leader reaching there from the view (its arrowhead shows).
    constexpr double kFar = 9.2e18;
    TextGeom bar;
    bar.position = QPointF(kFar, -kFar);
    bar.height = 1;
    bar.text = QStringLiteral("far");
    QTest::newRow("small text at 9.2e18") << entityOf(bar) << false;
    TextGeom readable = bar;
    readable.height = 20;
    QTest::newRow("readable text at 9.2e18") << entityOf(readable) << false;
    TextGeom wide = bar; // from the view to far beyond it
    wide.position = QPointF(-10, 0);
    wide.setWidthFactor(1e18);
    QTest::newRow("small text a 1e18 wide") << entityOf(wide) << true;
    QTest::newRow("point at 9.2e18") << entityOf(PointGeom{QPointF(-kFar, kFar)}) << false;
    LeaderGeom leader;
    leader.vertices = {QPointF(0, 0), QPointF(kFar, kFar)};
    QTest::newRow("leader to 9.2e18") << entityOf(leader) << true;
}

void TestCurveDisplay::hostileValuesDrawNothingWrong() {
    QFETCH(Entity, entity);
    QFETCH(bool, drawsInView);
    const QImage image = render(entity, QImage::Format_ARGB32_Premultiplied); // returns, and promptly
    if (drawsInView)
        QVERIFY(!drawnPixels(image).isEmpty());
}

QTEST_MAIN(TestCurveDisplay)
#include "tst_curvedisplay.moc"
