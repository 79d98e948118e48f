// Extents of curves worked out exactly, checked against a dense sampling of the same curves (made here,
// independently of the engine's own tessellation), and the engine's drawn points never leave them.
#include "curves.h"
#include "document.h"
#include "dxfrawentities.h"
#include "entitygeometry.h"

#include <QtMath>
#include <QtTest>
#include <functional>
#include <thread>

using namespace cad;

// Builds each test shape twice from the same numbers, once as an engine entity and once as a plain
// function of u, and compares the box from computeExtents with the box of the function's points.
// The data table carries both to the comparing test, which is why Entity and Extents are declared
// as metatypes. The same box must then hold the points the engine produces for drawing. Two tests
// have no sampled curve: huge angles need only stay inside the full circle, and boxes fetched by
// four threads must equal those computed one at a time.
Q_DECLARE_METATYPE(cad::Entity)
Q_DECLARE_METATYPE(cad::Extents)

namespace {

// Over a full turn one step is about 3.1e-5 radians, so an extreme point lies at most half a step
// from a sample and the sampled box falls short by about 1.2e-10 of the radius. That is far below
// the 1e-6 relative tolerance used later; a much smaller count would make the reference box the
// weaker side.
constexpr int kSamples = 200000;

using Curve = std::function<QPointF(double)>; // a point for u in [0, 1]

Extents sampled(const Curve &curve) {
    Extents e;
    // The last index is included so that u reaches exactly 1; the end of an open arc is often
    // where its box is widest.
    for (int i = 0; i <= kSamples; ++i)
        e.add(curve(double(i) / kSamples));
    return e;
}

// Sweeps as the engine draws them: counter-clockwise, an empty sweep is a full turn.
double sweepOf(double from, double to, double full) {
    // fmod keeps the sign of its first argument, so one added turn is enough to bring a negative
    // result into range. From 350 to 20 gives -330, then 30; from 30 to 390 gives 0, then a full
    // 360.
    double s = std::fmod(to - from, full);
    return s <= 0 ? s + full : s;
}

Curve arcCurve(QPointF c, double r, double a0, double a1) {
    const double sweep = sweepOf(a0, a1, 360);
    return [=](double u) {
        // Arc angles are in degrees, while ellipse parameters below are already radians and go to
        // cos and sin unconverted.
        const double a = qDegreesToRadians(a0 + sweep * u);
        return c + QPointF(r * std::cos(a), r * std::sin(a));
    };
}

Curve ellipseCurve(const EllipseGeom &g) {
    const double sweep = sweepOf(g.startParam, g.endParam, 2 * M_PI);
    // The minor axis is the major one turned a quarter counter-clockwise and scaled: (4, 0) with
    // ratio 0.5 gives (0, 2).
    const QPointF major = g.majorAxis, minor(-g.majorAxis.y() * g.ratio, g.majorAxis.x() * g.ratio);
    // Captured by value, since major and minor are gone once the function returns; g is copied
    // into the lambda too.
    return [=](double u) {
        const double t = g.startParam + sweep * u;
        return g.center + major * std::cos(t) + minor * std::sin(t);
    };
}

Entity arc(QPointF c, double r, double a0, double a1) {
    Entity e;
    e.geom = ArcGeom{c, r, a0, a1};
    return e;
}

EllipseGeom ellipseGeom(QPointF c, QPointF major, double ratio, double t0, double t1) {
    EllipseGeom g;
    g.center = c;
    g.majorAxis = major;
    g.ratio = ratio;
    g.startParam = t0;
    g.endParam = t1;
    return g;
}

Entity ellipse(const EllipseGeom &g) {
    Entity e;
    e.geom = g;
    return e;
}

// Seen from below, a plane has its x axis reversed, so the world point is the drawn one with x
// negated.
QPointF mirrored(QPointF p) {
    return {-p.x(), p.y()};
}

} // namespace

class TestExtents : public QObject {
    Q_OBJECT
  private slots:
    void curvesAreBoxedExactly_data();
    void curvesAreBoxedExactly();
    void hatchEdgesAreBoxedExactly();
    void hugeAnglesStayBounded();
    void boxesAreSharedSafelyAcrossThreads();
};

void TestExtents::curvesAreBoxedExactly_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<Extents>("expected");
    // Entity and expected box come from the same four numbers, so a row cannot describe two
    // different arcs.
    auto arcRow = [](const char *name, QPointF c, double r, double a0, double a1) {
        QTest::newRow(name) << arc(c, r, a0, a1) << sampled(arcCurve(c, r, a0, a1));
    };
    arcRow("arc inside one quadrant", {1, 2}, 5, 10, 80);
    arcRow("arc over two quadrants", {1, 2}, 5, 10, 100);
    arcRow("arc across zero degrees", {-3, 4}, 2, 350, 20);
    arcRow("arc from the end round to the start", {0, 0}, 7, 200, 10);
    arcRow("arc of negative angles", {0, 0}, 3, -135, -45);
    arcRow("arc over a whole turn", {2, 2}, 1, 30, 390);
    arcRow("arc with equal angles", {2, 2}, 1, 30, 30);
    // 765 degrees of sweep reduce to 45, so the expected box is that of the short arc from 10 to
    // 55 degrees, not of the circle.
    arcRow("arc of several turns", {0, 0}, 4, 10, 10 + 720 + 45);
    {
        // An arc written with its plane seen from below: the reader mirrors it into the world.
        Entity flipped = arc({3, 1}, 2, 20, 110);
        mirrorToWorld(flipped);
        // Mirroring turns an angle a into 180 - a, so this arc about (3, 1) from 20 to 110 ends up
        // about (-3, 1) from 70 to 160.
        const Curve original = arcCurve({3, 1}, 2, 20, 110);
        QTest::newRow("arc flipped by its extrusion")
            << flipped << sampled([&](double u) { return mirrored(original(u)); });
    }
    auto ellipseRow = [](const char *name, const EllipseGeom &g) {
        QTest::newRow(name) << ellipse(g) << sampled(ellipseCurve(g));
    };
    ellipseRow("ellipse along x", ellipseGeom({0, 0}, {4, 0}, 0.5, 0, 2 * M_PI));
    // 0.5236 radians is 30 degrees, and equal start and end parameters stand for the whole
    // ellipse.
    ellipseRow("ellipse turned 30 degrees",
               ellipseGeom({5, -2}, {4 * std::cos(0.5236), 4 * std::sin(0.5236)}, 0.4, 0, 0));
    ellipseRow("ellipse turned 120 degrees, arc", ellipseGeom({1, 1}, {-3, 5.196}, 0.3, 0.3, 2.5));
    // The sweep is 1.0 - 5.5 + 2 pi, about 1.78 radians, and passes parameter 0, where the end of
    // the major axis lies on the arc.
    ellipseRow("ellipse arc across the start", ellipseGeom({0, 0}, {2, 1}, 0.6, 5.5, 1.0));
    ellipseRow("ellipse arc of negative parameters", ellipseGeom({0, 0}, {0, 3}, 0.9, -2.0, -0.5));
    ellipseRow("ellipse nearly a circle, short arc", ellipseGeom({10, 10}, {1, 1}, 1.0, 0.1, 0.2));
    ellipseRow("ellipse pointing down-left", ellipseGeom({0, 0}, {-2, -3}, 0.25, 4.0, 5.9));
}

void TestExtents::curvesAreBoxedExactly() {
    QFETCH(Entity, entity);
    QFETCH(Extents, expected);
    Document doc;
    const Extents box = computeExtents(entity, doc);
    QVERIFY(box.valid);
    // Relative to the larger side, so tiny and large curves are held to the same precision: a
    // circle of radius 1 gets 2e-6.
    const double tolerance = std::max(expected.width(), expected.height()) * 1e-6;
    QVERIFY2(
        std::abs(box.minX - expected.minX) < tolerance && std::abs(box.maxX - expected.maxX) < tolerance &&
            std::abs(box.minY - expected.minY) < tolerance && std::abs(box.maxY - expected.maxY) < tolerance,
        qPrintable(QStringLiteral("box (%1 %2)-(%3 %4), sampled (%5 %6)-(%7 %8)")
                       .arg(box.minX)
                       .arg(box.minY)
                       .arg(box.maxX)
                       .arg(box.maxY)
                       .arg(expected.minX)
                       .arg(expected.minY)
                       .arg(expected.maxX)
                       .arg(expected.maxY)));
    // What the display draws stays inside.
    QVector<QPointF> drawn;
    // An entity holds one kind of geometry, so just one of these two branches fills the list.
    if (const auto *a = entity.as<ArcGeom>())
        appendArc(drawn, a->center, a->radius, a->startAngle, a->endAngle, 1e-4);
    if (const auto *g = entity.as<EllipseGeom>())
        appendEllipse(drawn, *g, 1e-4);
    for (const QPointF &p : drawn)
        QVERIFY(p.x() >= box.minX - tolerance && p.x() <= box.maxX + tolerance &&
                p.y() >= box.minY - tolerance && p.y() <= box.maxY + tolerance);
}

void TestExtents::hatchEdgesAreBoxedExactly() {
    // One loop of edges: a line, a clockwise arc, a clockwise elliptical arc (angles stored mirrored).
    HatchLoop loop;
    loop.flags = 1;
    HatchEdge line;
    line.type = HatchEdge::Line;
    line.start = {-1, -1};
    line.end = {0.5, -1};
    HatchEdge arcEdge;
    arcEdge.type = HatchEdge::Arc;
    arcEdge.center = {4, 0};
    arcEdge.radius = 3;
    arcEdge.startAngle = 30;
    arcEdge.endAngle = 200;
    arcEdge.counterClockwise = false;
    HatchEdge ellipseEdge;
    ellipseEdge.type = HatchEdge::EllipseArc;
    ellipseEdge.center = {0, 6};
    ellipseEdge.majorAxis = {2, 2};
    ellipseEdge.ratio = 0.5;
    ellipseEdge.startAngle = 45;
    ellipseEdge.endAngle = 300;
    ellipseEdge.counterClockwise = false;
    loop.edges = {line, arcEdge, ellipseEdge};
    HatchGeom hatch;
    hatch.loops = {loop};
    Entity e;
    e.geom = hatch;

    Extents expected;
    // A segment's box is set by its two ends, so the line needs no sampling.
    expected.add(line.start);
    expected.add(line.end);
    // A clockwise edge from 30 to 200 covers 160 to 330 counter-clockwise. It passes 180 and 270,
    // reaching x = 1 and y = -3; taken unmirrored it would pass 90 instead and reach y = 3.
    expected.add(sampled(arcCurve(arcEdge.center, 3, 360 - 200, 360 - 30)));
    // Hatch edges give elliptical angles in degrees too, so 45 to 300 becomes 60 to 315 and is
    // then converted to radians.
    expected.add(sampled(ellipseCurve(
        ellipseGeom({0, 6}, {2, 2}, 0.5, qDegreesToRadians(360.0 - 300), qDegreesToRadians(360.0 - 45)))));
    Document doc;
    const Extents box = computeExtents(e, doc);
    const double tolerance = 1e-5;
    QVERIFY(std::abs(box.minX - expected.minX) < tolerance && std::abs(box.maxX - expected.maxX) < tolerance);
    QVERIFY(std::abs(box.minY - expected.minY) < tolerance && std::abs(box.maxY - expected.maxY) < tolerance);
    // The boundary the display fills lies inside.
    for (const QPointF &p : hatchLoopPoints(loop, 1e-4))
        QVERIFY(p.x() >= box.minX - tolerance && p.x() <= box.maxX + tolerance &&
                p.y() >= box.minY - tolerance && p.y() <= box.maxY + tolerance);
}

// Near 1e20 neighbouring doubles are 16384 apart, so adding or taking off 360 changes nothing and
// a loop reducing the angle turn by turn would not end. Which arc such angles mean is left open;
// only the circle's box is required.
void TestExtents::hugeAnglesStayBounded() {
    // Angles far beyond a turn (hostile files hold them): answered at once, within the circle's box.
    for (const Entity &e : {arc({0, 0}, 2, 1e20, -3e19), arc({0, 0}, 2, -1e300, 5),
                            ellipse(ellipseGeom({0, 0}, {2, 0}, 0.5, 1e18, -1e18))}) {
        Document doc;
        const Extents box = computeExtents(e, doc);
        QVERIFY(box.valid);
        QVERIFY(box.minX >= -2 - 1e-9 && box.maxX <= 2 + 1e-9 && box.minY >= -2 - 1e-9 &&
                box.maxY <= 2 + 1e-9);
        QVector<QPointF> drawn;
        if (const auto *a = e.as<ArcGeom>())
            appendArc(drawn, a->center, a->radius, a->startAngle, a->endAngle, 0.01);
        if (const auto *g = e.as<EllipseGeom>())
            appendEllipse(drawn, *g, 0.01);
        // Without this an engine that drew nothing for such angles would pass.
        QVERIFY(!drawn.isEmpty());
    }
}

void TestExtents::boxesAreSharedSafelyAcrossThreads() {
    // Several threads ask a const document for boxes at once (as the render's bands do) while the
    // first asker works them all out, a large drawing's over several cores: every thread sees the box
    // each entity has on its own, references included.
    Document doc;
    ObjectId block = kNoObject;
    Block b;
    b.name = QStringLiteral("PART");
    QVERIFY(doc.addBlock(b, &block));
    Entity part;
    part.geom = LineGeom{{0, 0}, {2, 1}};
    QVERIFY(doc.addEntity(block, part));
    QVector<ObjectId> ids;
    // The four kinds take turns, 3000 of each, so that costlier boxes such as text and block
    // references are mixed with plain lines. The ellipse parameters also cover special sweeps: at
    // i = 40 both are 4.0, a whole turn.
    for (int i = 0; i < 12000; ++i) {
        Entity e;
        switch (i % 4) {
        case 0:
            e = ellipse(ellipseGeom({double(i), 0}, {1, 1}, 0.5, 0.1 * (i % 50), 3 + 0.1 * (i % 30)));
            break;
        case 1: {
            TextGeom text;
            text.position = {double(i), 5};
            text.text = QStringLiteral("文字 %1").arg(i);
            text.rotation = i % 90;
            e.geom = text;
            break;
        }
        case 2: {
            InsertGeom insert;
            insert.block = b.name;
            insert.position = {double(i), -5};
            insert.rotation = i % 360;
            e.geom = insert;
            break;
        }
        default:
            e.geom = LineGeom{{double(i), 1}, {double(i) + 0.5, 2}};
        }
        ObjectId id = kNoObject;
        QVERIFY(doc.addEntity(doc.modelSpace(), e, &id));
        ids.append(id);
    }
    const Document &shared = doc;
    // All four lists exist before a thread starts, and each thread appends only to its own, so the
    // threads share nothing here but the document.
    QVector<QVector<Extents>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Every thread walks the ids in the same order, so position i in its list belongs to
            // ids[i]; the comparison below depends on that.
            for (ObjectId id : ids)
                seen[t].append(shared.entityExtents(id));
        });
    // The lists may be read only after all threads have ended.
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < ids.size(); ++i) {
        // Worked out directly rather than through entityExtents, and compared without tolerance,
        // since the same calculation must give identical numbers whichever thread did it.
        const Extents once = computeExtents(*doc.entity(ids[i]), doc);
        QVERIFY(once.valid);
        for (const QVector<Extents> &boxes : seen)
            QVERIFY(boxes[i].minX == once.minX && boxes[i].maxX == once.maxX && boxes[i].minY == once.minY &&
                    boxes[i].maxY == once.maxY);
    }
}

QTEST_GUILESS_MAIN(TestExtents)
#include "tst_extents.moc"
