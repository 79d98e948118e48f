// The curve geometry behind trim, extend and break, where it is hardest to get right: splines cut
// by knot insertion (clamped, unclamped, rational, across a closed one's seam) keep their shape, and
// crossings with ellipses and splines are exact, not chord approximations.
#include "curveedit.h"
#include "curvepath.h"

#include <QtTest>
#include <cmath>

namespace {

// Plain distance between two points, used for the tolerance checks in both tests below.
double distance(const QPointF &a, const QPointF &b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The largest distance from points of `piece` to the curve `whole`.
double offCurve(const cad::CurvePath &piece, const cad::CurvePath &whole) {
    // The check is one-sided: it shows that the piece strays nowhere from the curve, but a piece
    // that is too short would pass as well. The caller therefore compares the two ends separately.
    double worst = 0;
    // Samples 101 points, both ends included, taking the piece's own parameter to run from 0 to
    // end().
    for (int i = 0; i <= 100; ++i) {
        const QPointF p = piece.pointAt(piece.end() * i / 100);
        worst = std::max(worst, distance(p, whole.pointAt(whole.nearestParam(p))));
    }
    return worst;
}

// The knot vector needs degree + 1 more values than there are control points: five points of
// degree 3 take 9 knots, three points of degree 2 take 6. Leaving out the weights gives a
// non-rational spline.
cad::Entity spline(int degree, const QVector<QPointF> &points, const QVector<double> &knots,
                   const QVector<double> &weights = {}, int flags = 8) {
    cad::SplineGeom s;
    s.degree = degree;
    s.controlPoints = points;
    s.knots = knots;
    s.weights = weights;
    s.flags = flags;
    cad::Entity e;
    e.geom = s;
    return e;
}

cad::Entity line(const QPointF &a, const QPointF &b) {
    cad::Entity e;
    e.geom = cad::LineGeom{a, b};
    return e;
}

} // namespace

// QtTest carries column values in a QVariant, so the type has to be declared here, outside any
// namespace and ahead of the first addColumn or QFETCH that names it.
Q_DECLARE_METATYPE(cad::Entity)

class TestCurvePath : public QObject {
    Q_OBJECT
  private slots:
    void splinePiecesKeepTheShape_data();
    void splinePiecesKeepTheShape();
    void crossingsAreExact_data();
    void crossingsAreExact();
};

void TestCurvePath::splinePiecesKeepTheShape_data() {
    QTest::addColumn<cad::Entity>("curve");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    const QVector<QPointF> wave{{0, 0}, {10, 10}, {20, -10}, {30, 0}, {40, 10}};
    QTest::newRow("clamped cubic, a middle part") << spline(3, wave, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}) << 0.2 << 0.7;
    // 0.5 is already a knot, so the cut there starts from a knot of multiplicity one, not from a
    // fresh one.
    QTest::newRow("clamped cubic, cut on a knot") << spline(3, wave, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}) << 0.5 << 1.0;
    // Nine evenly spaced knots define a cubic only between knots 3 and 5, so this curve does not
    // begin or end on its outer control points.
    QTest::newRow("unclamped cubic") << spline(3, wave, {0, 1, 2, 3, 4, 5, 6, 7, 8}) << 0.1 << 0.9;
    // The middle weight is the cosine of 45 degrees, which makes the quadratic an exact arc of
    // radius 10; a cut that dropped or misscaled the weights would leave the circle.
    QTest::newRow("rational quarter circle")
        << spline(2, {{10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 1, 1, 1}, {1, std::sqrt(0.5), 1}) << 0.3 << 0.8;
    // A closed cubic whose first point is its last: a piece across the seam joins two cuts.
    QTest::newRow("closed cubic across its seam")
        << spline(3, {{0, 0}, {10, -10}, {20, 0}, {10, 10}, {0, 0}}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {}, 8 | 1) << 0.7
        << 1.3;
}

void TestCurvePath::splinePiecesKeepTheShape() {
    QFETCH(cad::Entity, curve);
    QFETCH(double, from);
    QFETCH(double, to);
    const std::optional<cad::CurvePath> whole = cad::CurvePath::of(curve);
    QVERIFY(whole);
    const std::optional<cad::Entity> piece = whole->piece(from, to);
    QVERIFY(piece);
    // The piece is turned back into a path from its entity, so the checks see the degree, knots
    // and weights that a drawing would store.
    const std::optional<cad::CurvePath> part = cad::CurvePath::of(*piece);
    QVERIFY(part);
    QVERIFY2(distance(part->startPoint(), whole->pointAt(from)) < 1e-9, "the piece starts at the cut");
    QVERIFY2(distance(part->endPoint(), whole->pointAt(to)) < 1e-9, "the piece ends at the cut");
    QVERIFY2(offCurve(*part, *whole) < 1e-6, "the piece lies on the curve");
}

void TestCurvePath::crossingsAreExact_data() {
    QTest::addColumn<cad::Entity>("curve");
    QTest::addColumn<cad::Entity>("edge");
    QTest::addColumn<int>("count");

    cad::Entity ellipse;
    // Semi-axes 20 and 10. The line passes through (0, 1), inside the ellipse, and has both ends
    // outside, hence two crossings.
    ellipse.geom = cad::EllipseGeom{{0, 0}, {20, 0}, 0.5, 0, 2 * M_PI};
    QTest::newRow("ellipse and a slanted line") << ellipse << line({-30, -7}, {30, 9}) << 2;
    cad::Entity tilted;
    // The major axis (6, 8) is 10 long and the minor one 0.3 × 10 = 3. A circle of radius 5 about
    // the same centre lies between the two, so it meets the ellipse four times.
    tilted.geom = cad::EllipseGeom{{5, 5}, {6, 8}, 0.3, 0, 2 * M_PI};
    QTest::newRow("tilted ellipse and a circle") << tilted << [] {
        cad::Entity c;
        c.geom = cad::CircleGeom{{5, 5}, 5};
        return c;
    }() << 4;
    // The height is 30t(1-t)(1-2t): it peaks near 2.9 in the first half and is negative in the
    // second, so y = 0.5 is met once going up and once coming down.
    QTest::newRow("spline and a line")
        << spline(3, {{0, 0}, {10, 10}, {20, -10}, {30, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}) << line({0, 0.5}, {30, 0.5}) << 2;
}

void TestCurvePath::crossingsAreExact() {
    QFETCH(cad::Entity, curve);
    QFETCH(cad::Entity, edge);
    QFETCH(int, count);
    const std::optional<cad::CurvePath> path = cad::CurvePath::of(curve), other = cad::CurvePath::of(edge);
    QVERIFY(path && other);
    const QVector<double> cuts = path->crossings(*other);
    // The count catches a crossing that is missed or reported twice, which the distance check
    // below cannot.
    QCOMPARE(cuts.size(), count);
    for (double t : cuts) {
        const QPointF p = path->pointAt(t);
        // The parameters belong to the first curve, so the point is projected onto the other one.
        // Intersecting chords in place of the curves would miss this bound by far.
        QVERIFY2(distance(p, other->pointAt(other->nearestParam(p))) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2) is off the edge").arg(p.x()).arg(p.y())));
    }
}

QTEST_MAIN(TestCurvePath)
#include "tst_curvepath.moc"
