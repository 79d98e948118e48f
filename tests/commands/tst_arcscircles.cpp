// Arcs and circles in every way the draw panel and the menus offer them, typed and clicked as a user
// gives them, with the inputs that make no arc or circle: each refused, and nothing drawn.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two lines meeting at the origin, a circle about (40,0) of radius 10, two parallel lines 10 apart
// and a text: picks at their middles never hit another.
const char *const kFixture = R"(
msp.add_line((0, 0), (20, 0))
msp.add_line((0, 0), (0, 20))
msp.add_circle((40, 0), 10)
msp.add_line((60, 0), (80, 0))
msp.add_line((60, 10), (80, 10))
msp.add_text('note', dxfattribs={'insert': (0, -30), 'height': 2.5})
)";

// arc(center, radius, start, end): the only ARC is this one (angles modulo 360).
const char *const kHelpers = R"(
def same_angle(a, b):
    return abs((a - b + 180) % 360 - 180) < 1e-6
def arc(center, radius, start, end):
    a = one('ARC')
    assert near(a.dxf.center, center), 'centre %s' % (a.dxf.center,)
    assert near(a.dxf.radius, radius), 'radius %s' % a.dxf.radius
    assert same_angle(a.dxf.start_angle, start) and same_angle(a.dxf.end_angle, end), \
        'angles %s..%s' % (a.dxf.start_angle, a.dxf.end_angle)
def circle(center, radius):
    c = kinds('CIRCLE')[-1]
    assert len(kinds('CIRCLE')) == 2, 'circles: %d' % len(kinds('CIRCLE'))
    assert near(c.dxf.center, center) and near(c.dxf.radius, radius), '%s %s' % (c.dxf.center, c.dxf.radius)
def unchanged():
    assert not kinds('ARC') and len(kinds('CIRCLE')) == 1 and len(kinds('LINE')) == 4
)";

} // namespace

// Each row is one drawing session on a fresh copy of the fixture, so rows do not depend on each
// other's order or on what an earlier one drew.
class TestArcsCircles : public QObject {
    Q_OBJECT
  private slots:
    void drawn_data();
    void drawn();
};

void TestArcsCircles::drawn_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails ("" none)
    // An entry may be just the beginning of a history line: "8.66" stands for the typed
    // 8.660254037844387.
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("check");

    // ---- arcs: every variant of the panel, and Vx_Arc's options
    QTest::newRow("three points, counter-clockwise")
        << "Vx_Arc\n10,0\n0,10\n-10,0\n" << "" << QStringList{"指定圆弧的起点或 [圆心(C)]: 10,0"}
        << "arc((0, 0), 10, 0, 180)";
    // A DXF arc is stored counter-clockwise from start angle to end angle, so drawing it the other
    // way round must give the same 0 to 180.
    QTest::newRow("three points, clockwise") << "Vx_Arc\n-10,0\n0,10\n10,0\n" << "" << QStringList()
                                             << "arc((0, 0), 10, 0, 180)";
    // The start is at sqrt(75 + 25) = 10 from the centre, at -30 degrees, stored as 330. The end
    // point is about 23 away and gives its direction alone, 30 degrees, so the arc passes through
    // 0.
    QTest::newRow("start, centre, end across 0 degrees")
        << "Vx_ArcStartCenterPt\n8.660254037844387,-5\n0,0\n20,11.547005383792516\n" << ""
        << QStringList{"指定圆弧的起点: 8.66", "指定圆弧的圆心: 0,0", "指定圆弧的端点: 20,"} << "arc((0, 0), 10, 330, 30)";
    QTest::newRow("start, centre, angle") << "Vx_ArcStartCenterAngle\n10,0\n0,0\n90\n" << ""
                                          << QStringList{"指定夹角: 90"} << "arc((0, 0), 10, 0, 90)";
    // Going 90 degrees clockwise from angle 0 ends at 270. As arcs are stored counter-clockwise,
    // the drawn end becomes the stored start: 270 to 0.
    QTest::newRow("start, centre, negative angle runs clockwise")
        << "Vx_ArcStartCenterAngle\n10,0\n0,0\n-90\n" << "" << QStringList() << "arc((0, 0), 10, 270, 0)";
    // A chord is 2 r sin(a / 2): 14.142 = 20 sin 45, so the included angle is 90 degrees.
    QTest::newRow("start, centre, chord") << "Vx_ArcStartCenterLength\n10,0\n0,0\n14.142135623730951\n" << ""
                                          << QStringList{"指定弦长: 14.14"} << "arc((0, 0), 10, 0, 90)";
    // The sign chooses between the two arcs with this chord: the negative one takes 360 - 90 = 270
    // degrees, still counter-clockwise from the start.
    QTest::newRow("start, centre, negative chord gives the major arc")
        << "Vx_ArcStartCenterLength\n10,0\n0,0\n-14.142135623730951\n" << "" << QStringList()
        << "arc((0, 0), 10, 0, 270)";
    // The chord from (10,0) to (0,10) is 14.142 long, so 90 degrees needs a radius of 14.142 / (2
    // sin 45) = 10. Running counter-clockwise puts the centre at the origin.
    QTest::newRow("start, end, angle") << "Vx_StartPointAngle\n10,0\n0,10\n90\n" << "" << QStringList()
                                       << "arc((0, 0), 10, 0, 90)";
    // Clockwise between the same points, the centre moves to the other side of the chord, (10,10).
    // Seen from there the end is at 180 degrees and the start at 270, which is the stored order.
    QTest::newRow("start, end, negative angle") << "Vx_StartPointAngle\n10,0\n0,10\n-90\n" << "" << QStringList()
                                                << "arc((10, 10), 10, 180, 270)";
    // The radius is perpendicular to the tangent. Leaving (10,0) straight up puts the centre on y
    // = 0, and the point there equally far from both ends is the origin.
    QTest::newRow("start, end, direction") << "Vx_StartPointDirection\n10,0\n0,10\n90\n" << ""
                                           << QStringList{"指定圆弧的起点切向: 90"} << "arc((0, 0), 10, 0, 90)";
    // Leaving to the left puts the centre on x = 10 instead, at (10,10), and the arc runs
    // clockwise.
    QTest::newRow("start, end, direction clockwise")
        << "Vx_StartPointDirection\n10,0\n0,10\n180\n" << "" << QStringList() << "arc((10, 10), 10, 180, 270)";
    // Two circles of radius 10 pass through both points, about (0,0) and about (10,10). A positive
    // radius takes the shorter counter-clockwise arc.
    QTest::newRow("start, end, radius") << "Vx_StartPointRadius\n10,0\n0,10\n10\n" << ""
                                        << QStringList{"指定圆弧的半径: 10"} << "arc((0, 0), 10, 0, 90)";
    // The negative radius takes the centre (10,10), from where the arc runs counter-clockwise from
    // 270 through 0 to 180: 270 degrees in all.
    QTest::newRow("start, end, negative radius gives the major arc")
        << "Vx_StartPointRadius\n10,0\n0,10\n-10\n" << "" << QStringList() << "arc((10, 10), 10, 270, 180)";
    // The end point (0,5) is not on the circle of radius 10; its direction from the centre, 90
    // degrees, is what ends the arc.
    QTest::newRow("centre, start, end") << "Vx_ArcCenterStartPt\n0,0\n10,0\n0,5\n" << ""
                                        << QStringList{"指定圆弧的圆心: 0,0", "指定圆弧的起点: 10,0"}
                                        << "arc((0, 0), 10, 0, 90)";
    QTest::newRow("centre, start, angle") << "Vx_ArcCenterStartAngle\n0,0\n0,10\n180\n" << "" << QStringList()
                                          << "arc((0, 0), 10, 90, 270)";
    // 20 is the longest chord a radius of 10 allows: sin(a / 2) = 1, a half circle. This is the
    // limit that the refused chord of 25 passes.
    QTest::newRow("centre, start, chord of a diameter")
        << "Vx_ArcCenterStartLength\n0,0\n10,0\n20\n" << "" << QStringList() << "arc((0, 0), 10, 0, 180)";
    // Vx_Arc reaches the same arcs through its options, each letter changing what the next prompt
    // asks, so these rows expect the results of the direct commands above.
    QTest::newRow("Vx_Arc: start, C, centre, A")
        << "Vx_Arc\n10,0\nC\n0,0\nA\n90\n" << ""
        << QStringList{"指定圆弧的第二个点或 [圆心(C)/端点(E)]: C", "指定圆弧的端点或 [角度(A)/弦长(L)]: A"}
        << "arc((0, 0), 10, 0, 90)";
    QTest::newRow("Vx_Arc: C first, chord by L") << "Vx_Arc\nC\n0,0\n10,0\nL\n14.142135623730951\n" << ""
                                                << QStringList() << "arc((0, 0), 10, 0, 90)";
    QTest::newRow("Vx_Arc: start, E, end, R") << "Vx_Arc\n10,0\nE\n0,10\nR\n10\n" << ""
                                             << QStringList{"指定圆弧的圆心或 [角度(A)/方向(D)/半径(R)]: R"}
                                             << "arc((0, 0), 10, 0, 90)";
    QTest::newRow("Vx_Arc: start, E, end, D") << "Vx_Arc\n10,0\nE\n0,10\nD\n90\n" << "" << QStringList()
                                             << "arc((0, 0), 10, 0, 90)";
    // At this prompt a point is taken as the centre, with no option letter before it.
    QTest::newRow("Vx_Arc: start, E, end, centre") << "Vx_Arc\n10,0\nE\n0,10\n0,0\n" << "" << QStringList()
                                                  << "arc((0, 0), 10, 0, 90)";
    // The clicks miss the line ends by about 0.14; the exact result, with radius 20, shows that
    // they were snapped. This row therefore leaves OSMODE alone.
    QTest::newRow("clicks snap to end points") << "Vx_ArcCenterStartPt\nclick 0.1,0.1\nclick 19.9,0.1\n"
                                                  "click 0.1,19.9\n"
                                               << "" << QStringList() << "arc((0, 0), 20, 0, 90)";
    // Snaps are off, so that ortho alone moves the click. From (10,5) to (2,5.7) the x distance of
    // 8 outweighs 0.7, so y is held at 5 and the radius is 8.
    QTest::newRow("ortho keeps a clicked centre level with the start")
        << "set OSMODE 0\nset ORTHOMODE 1\nVx_ArcStartCenterAngle\n10,5\nclick 2,5.7\n180\n" << ""
        << QStringList() << "arc((2, 5), 8, 0, 180)";
    // ---- Enter at Vx_Arc's first prompt: on from the end the last line or arc was drawn to, tangent
    QTest::newRow("Enter goes on from the last line")
        << "Vx_Line\n100,0\n110,0\nenter\nVx_Arc\nenter\n110,10\n" << ""
        << QStringList{"指定圆弧的起点或 [圆心(C)]:", "指定圆弧的端点: 110,10"} << "arc((110, 5), 5, 270, 90)";
    // The first arc is stored from 0 to 180, so its stored end is (100,0), but it was drawn to
    // (110,0). Going on from there, heading down, gives the centre (115,0) and the lower half, 180
    // to 0.
    QTest::newRow("Enter goes on from a clockwise arc at the end it was drawn to")
        << "Vx_Arc\n100,0\n105,5\n110,0\nVx_Arc\nenter\n120,0\n" << "" << QStringList()
        << "a = kinds('ARC')\nassert len(a) == 2\n"
           "assert near(a[1].dxf.center, (115, 0)) and near(a[1].dxf.radius, 5) and same_angle(a[1].dxf.start_angle, 180)"
           " and same_angle(a[1].dxf.end_angle, 0), a[1].dxf";
    // The polyline ends heading up at (100,10), so the first arc goes over the top to (110,10) and
    // arrives heading down. The second takes up that direction, about (115,10).
    QTest::newRow("Enter goes on from the arc it continued, and from a polyline's last segment")
        << "Vx_Pline\n100,0\n100,10\nenter\nVx_Arc\nenter\n110,10\nVx_Arc\nenter\n120,10\n" << ""
        << QStringList() << "a = kinds('ARC')\nassert len(a) == 2\n"
                            "assert near(a[0].dxf.center, (105, 10)) and near(a[1].dxf.center, (115, 10)), (a[0].dxf, a[1].dxf)";
    // The fixture's four lines do not count: there must be one drawn in this session.
    QTest::newRow("Enter with no line or arc drawn is refused")
        << "Vx_Arc\nenter\nesc\n" << "没有可继续的直线或圆弧。"
        << QStringList{"没有可继续的直线或圆弧。", "指定圆弧的起点或 [圆心(C)]: *取消*"} << "unchanged()";
    // Undoing the line must also take away the end to go on from, or the arc would start at a line
    // that is gone.
    QTest::newRow("Enter after the line was undone is refused")
        << "Vx_Line\n100,0\n110,0\nenter\nU\nVx_Arc\nenter\nesc\n" << "没有可继续的直线或圆弧。"
        << QStringList() << "unchanged()";
    // Five lines are the fixture's four and the new one: esc drops the arc but not the line
    // finished before it.
    QTest::newRow("Esc after the continued arc's start changes nothing")
        << "Vx_Line\n100,0\n110,0\nenter\nVx_Arc\nenter\nesc\n" << "" << QStringList{"指定圆弧的端点: *取消*"}
        << "assert not kinds('ARC') and len(kinds('LINE')) == 5";
    QTest::newRow("one undo step takes the arc back")
        << "Vx_ArcStartCenterAngle\n10,0\n0,0\n90\nU\n" << "" << QStringList() << "unchanged()";

    // ---- arcs that cannot exist: refused, the step asked again, nothing drawn
    QTest::newRow("three points on a line") << "Vx_Arc\n0,50\n5,50\n10,50\nesc\n" << "圆弧不存在。"
                                            << QStringList{"圆弧不存在。", "指定圆弧的端点: *取消*"}
                                            << "unchanged()";
    QTest::newRow("zero radius: centre on the start") << "Vx_ArcStartCenterPt\n10,0\n10,0\nesc\n"
                                                      << "圆心不能与起点重合。" << QStringList() << "unchanged()";
    // The chord needs sin(a / 2) = 25 / 20, which no angle has.
    QTest::newRow("chord longer than the diameter") << "Vx_ArcStartCenterLength\n10,0\n0,0\n25\nesc\n"
                                                    << "圆弧不存在。" << QStringList() << "unchanged()";
    // The ends are 10 apart, so no circle with a radius below 5 reaches both.
    QTest::newRow("radius shorter than half the chord") << "Vx_StartPointRadius\n0,50\n10,50\n4\nesc\n"
                                                        << "圆弧不存在。" << QStringList() << "unchanged()";
    // A tangent that points along the chord leads straight to the end point, which is a line with
    // no centre.
    QTest::newRow("direction along the chord") << "Vx_StartPointDirection\n0,50\n10,50\n0\nesc\n"
                                               << "圆弧不存在。" << QStringList() << "unchanged()";
    // After 360 degrees the end falls on the start, and equal angles would not tell a full turn
    // from an empty arc.
    QTest::newRow("a whole turn is no arc") << "Vx_ArcCenterStartAngle\n0,50\n10,50\n360\nesc\n"
                                            << "圆弧不存在。" << QStringList() << "unchanged()";
    QTest::newRow("Esc half way changes nothing") << "Vx_ArcCenterStartAngle\n0,50\n10,50\nesc\n" << ""
                                                  << QStringList{"指定夹角: *取消*"} << "unchanged()";

    // ---- circles
    QTest::newRow("centre and diameter") << "Vx_CircleCenterDiam\n5,50\n8\n" << ""
                                         << QStringList{"指定圆的直径: 8"} << "circle((5, 50), 4)";
    // The two points are the ends of a diameter, so the centre is their midpoint.
    QTest::newRow("two points") << "Vx_CircleTwoPoint\n0,50\n10,50\n" << "" << QStringList()
                                << "circle((5, 50), 5)";
    QTest::newRow("three points") << "Vx_CircleThreePoint\n10,50\n0,60\n-10,50\n" << "" << QStringList()
                                  << "circle((0, 50), 10)";
    QTest::newRow("Vx_Circle 3P") << "Vx_Circle\n3P\n10,50\n0,60\n-10,50\n" << "" << QStringList()
                                  << "circle((0, 50), 10)";
    // Circles of radius 5 touch both axes in all four quadrants; the picks on the positive halves
    // choose (5,5).
    QTest::newRow("tangent to two lines")
        << "Vx_CircleTowTangentPoint\nclick 10,0\nclick 0,10\n5\n" << ""
        << QStringList{"指定对象与圆的第一个切点:", "指定对象与圆的第二个切点:", "指定圆的半径: 5"}
        << "circle((5, 5), 5)";
    QTest::newRow("tangent, tangent, radius from Vx_Circle's T")
        << "Vx_Circle\nT\nclick 10,0\nclick 0,10\n5\n" << ""
        << QStringList{"指定圆的圆心或 [三点(3P)/两点(2P)/切点、切点、半径(T)]: T"} << "circle((5, 5), 5)";
    // Touching from outside puts the centre 10 + 2 = 12 from (40,0) and 2 from the line. With y =
    // 2, x is 40 plus or minus 11.83, and the check accepts either. Both lie past the line's end
    // at 20, so the line counts as extended.
    QTest::newRow("tangent to a circle and a line, above")
        << "Vx_CircleTowTangentPoint\nclick 47.0710678,7.0710678\nclick 19,0\n2\n" << "" << QStringList()
        << "c = kinds('CIRCLE')[-1]\n"
           "assert on_circle(c.dxf.center, (40, 0), 12) and near(c.dxf.center[1], 2) and near(c.dxf.radius, 2)";
    // The same pair with the circle picked at its lowest point: the solution below the line is now
    // the nearer one, so y is -2.
    QTest::newRow("tangent to a circle and a line, the picks choose below")
        << "Vx_CircleTowTangentPoint\nclick 40,-10\nclick 19,0\n2\n" << "" << QStringList()
        << "c = kinds('CIRCLE')[-1]\n"
           "assert on_circle(c.dxf.center, (40, 0), 12) and near(c.dxf.center[1], -2) and near(c.dxf.radius, 2)";
    // The lines are 10 apart, so 5 is the one radius that touches both. The centre could slide
    // along them; the picks at x = 70 fix it.
    QTest::newRow("between two parallel lines") << "Vx_CircleTowTangentPoint\nclick 70,0\nclick 70,10\n5\n" << ""
                                                << QStringList() << "circle((70, 5), 5)";
    // The first circle is undone because circle() expects exactly two in the drawing. The undo
    // does not clear the remembered radius, which is offered as the default.
    QTest::newRow("Enter takes the last radius")
        << "Vx_CircleTowTangentPoint\nclick 10,0\nclick 0,10\n5\nU\nVx_CircleTowTangentPoint\nclick 10,0\n"
           "click 0,10\nenter\n"
        << "" << QStringList{"指定圆的半径 <5.0000>:"} << "circle((5, 5), 5)";

    // ---- circles that cannot exist
    QTest::newRow("tangent circle too small for parallel lines")
        << "Vx_CircleTowTangentPoint\nclick 70,0\nclick 70,10\n3\nesc\n" << "圆不存在。" << QStringList()
        << "unchanged()";
    // The refusal comes at the first pick, before a second object or a radius is asked.
    QTest::newRow("a text cannot be touched") << "Vx_CircleTowTangentPoint\nclick 1,-29\nesc\n"
                                              << "只能与直线、圆、圆弧或多段线相切。" << QStringList() << "unchanged()";
    QTest::newRow("three points on a line make no circle") << "Vx_CircleThreePoint\n0,50\n5,50\n10,50\nesc\n"
                                                           << "圆不存在。" << QStringList() << "unchanged()";
    QTest::newRow("zero radius") << "Vx_Circle\n5,50\n0\nesc\n" << "需要正数值。" << QStringList()
                                 << "unchanged()";
}

void TestArcsCircles::drawn() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, history);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The fixture and script are decoded as UTF-8 text, and the directory is new for the row, so
    // no saved drawing of another row can be read by mistake.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFixture), script);
    const QString problems =
        scriptRunProblems(run, failure, history, QString::fromUtf8(kHelpers) + QLatin1Char('\n') + check);
    // The problems are the message shown on failure, so a failing row tells what differed without
    // a second run.
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestArcsCircles)
#include "tst_arcscircles.moc"
