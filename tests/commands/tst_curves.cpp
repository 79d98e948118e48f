// Splines (through fit points, on control vertices), ellipses and elliptical arcs, and revision
// clouds, as a user gives them; the saved curves read back by ezdxf, whose own evaluation of the knots
// and control points must pass through what was asked.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A circle to turn into a cloud, a line to snap to, and a spline by fit points with end tangents as another program
// writes one (fit data only).
const char *const kFixture = R"(
msp.add_circle((40, 0), 10)
msp.add_line((30, -20), (50, -20))
s = msp.add_spline(fit_points=[(0, 60), (10, 70), (20, 60)])
s.dxf.start_tangent = (0, 1, 0)
s.dxf.end_tangent = (0, -1, 0)
)";

// Runs ahead of each row's check. The fixture already holds one spline, so spline() insists on two
// and returns the later one; a row that expects no new spline must count kinds('SPLINE') itself.
// set(s.knots) folds the repeated end knots together, leaving one knot per fit point, plus one
// more for the return to the start when the curve is closed. same_angle() wraps the difference
// into -180..180, so 359.9999999 and 0 count as equal.
const char *const kHelpers = R"(
import math
def spline():
    found = kinds('SPLINE')
    assert len(found) == 2, 'splines: %d' % len(found)
    return found[-1]
# The knots of a fitted spline are the fit points' parameters: the curve passes through each there.
def passes_through_fit_points(s):
    bs = s.construction_tool()
    ks = sorted(set(s.knots))
    fit = list(s.fit_points)
    if s.closed:
        fit.append(fit[0])
    assert len(ks) == len(fit), 'knots %s for %d fit points' % (ks, len(fit))
    for u, p in zip(ks, fit):
        assert near(bs.point(u), p, 1e-6), 'at %s: %s, not %s' % (u, bs.point(u), p)
def direction(v):
    return math.degrees(math.atan2(v[1], v[0])) % 360
def same_angle(a, b, tol=1e-6):
    return abs((a - b + 180) % 360 - 180) < tol
def ellipse():
    found = kinds('ELLIPSE')
    assert len(found) == 1, 'ellipses: %d' % len(found)
    return found[0]
def cloud():
    found = kinds('LWPOLYLINE')
    assert len(found) == 1, 'clouds: %d' % len(found)
    return found[0]
)";

} // namespace

// One data-driven test: a new case is a new row in drawn_data(), and drawn() holds the steps
// common to them.
class TestCurves : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs this with drawn() by the _data suffix, so the two have to be renamed together.
    void drawn_data();
    void drawn();
};

// Rows fill the columns in the order they are added here, so a row with nothing to expect still
// passes "" or an empty QStringList to keep the later values in place.
void TestCurves::drawn_data() {
    QTest::addColumn<QString>("script");
    // The message of the one step that should be refused, or "" when the whole script should go
    // through.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("history");
    // Python run on the saved drawing after kHelpers, so it can call spline(), ellipse() and
    // cloud().
    QTest::addColumn<QString>("check");

    // ---- splines through fit points
    QTest::newRow("through fit points, free ends")
        << "_DrawSpline\n0,0\n10,10\n20,0\n30,10\nenter\n" << ""
        << QStringList{"当前设置: 方式=拟合  节点=弦", "指定第一个点或 [方式(M)]: 0,0",
                       "输入下一个点或 [起点切向(T)/放弃(U)]: 10,10",
                       "输入下一个点或 [端点相切(T)/放弃(U)/闭合(C)]: 30,10"}
        << "s = spline()\nassert s.dxf.degree == 3 and not s.closed\n"
           "assert [tuple(p)[:2] for p in s.fit_points] == [(0, 0), (10, 10), (20, 0), (30, 10)]\n"
           "passes_through_fit_points(s)\n"
           "assert not s.dxf.hasattr('start_tangent') and not s.dxf.hasattr('end_tangent')";
    // The angles are typed in degrees: 90 becomes the vector (0, 1, 0) and -90 becomes (0, -1, 0).
    // The stored tangents alone would not show that the control points follow them, so the first
    // derivative at the first and last knots is checked too. direction() answers in 0..360, hence
    // 270 for -90. The second T comes after the last point, and its angle also ends the command,
    // so no enter follows.
    QTest::newRow("start and end tangents")
        << "_DrawSpline\n0,0\nT\n90\n10,10\n20,0\nT\n-90\n" << ""
        << QStringList{"指定起点切向: 90", "指定端点切向: -90"}
        << "s = spline()\npasses_through_fit_points(s)\n"
           "assert near(s.dxf.start_tangent, (0, 1, 0)) and near(s.dxf.end_tangent, (0, -1, 0))\n"
           "bs = s.construction_tool()\n"
           "assert same_angle(direction(bs.derivative(s.knots[0], 1)[1]), 90)\n"
           "assert same_angle(direction(bs.derivative(s.knots[-1], 1)[1]), 270)";
    // Four fit points give five distinct knots, since the curve comes back to the first one.
    // Position, first and second derivatives have to agree at both ends of the knot range, or the
    // seam would show a corner or a jump in curvature. The tolerance is loosened for the
    // derivatives.
    QTest::newRow("closed: smooth through its first point")
        << "_DrawSpline\n0,0\n10,0\n10,10\n0,10\nC\n" << "" << QStringList{"[端点相切(T)/放弃(U)/闭合(C)]: C"}
        << "s = spline()\nassert s.closed\npasses_through_fit_points(s)\n"
           "bs = s.construction_tool()\n"
           "a, b = bs.derivative(s.knots[0], 2), bs.derivative(s.knots[-1], 2)\n"
           "assert near(a[0], b[0]) and near(a[1], b[1], 1e-6) and near(a[2], b[2], 1e-5), (a, b)";
    // Inside the command U drops a point instead of undoing a command: 50,50 goes and 20,0 takes
    // its place. The repeated 0,0 adds no second fit point, because two equal neighbours would
    // have no chord length between them to space their knots.
    QTest::newRow("U takes the last point back, repeats count once")
        << "_DrawSpline\n0,0\n0,0\n10,10\n50,50\nU\n20,0\nenter\n" << "" << QStringList()
        << "s = spline()\nassert [tuple(p)[:2] for p in s.fit_points] == [(0, 0), (10, 10), (20, 0)]\n"
           "passes_through_fit_points(s)";
    // A point lies on the line from (0, 0) to (10, 5) when x * 5 - y * 10 is zero; for (4, 2) that
    // is 20 - 20. Testing sampled points catches a curve that meets both ends but bows between
    // them.
    QTest::newRow("two points make a straight spline")
        << "_DrawSpline\n0,0\n10,5\nenter\n" << "" << QStringList()
        << "s = spline()\npasses_through_fit_points(s)\nbs = s.construction_tool()\n"
           "assert all(abs(p[0] * 5 - p[1] * 10) < 1e-9 for p in bs.approximate(10))";
    // The first and last clicks miss the ends of the fixture's line by a few tenths and must land
    // on (30, -20) and (50, -20). The middle click is ten units below the line, and its result is
    // not checked.
    QTest::newRow("clicked fit points snap")
        << "_DrawSpline\nclick 30.2,-19.8\nclick 40,-30\nclick 50.2,-20.1\nenter\n" << "" << QStringList()
        << "s = spline()\nassert near(s.fit_points[0], (30, -20)) and near(s.fit_points[2], (50, -20))";
    // The one spline left is the fixture's own.
    QTest::newRow("Esc leaves no spline") << "_DrawSpline\n0,0\n10,10\n20,0\nesc\n" << "" << QStringList()
                                          << "assert len(kinds('SPLINE')) == 1";
    // This U comes after enter has ended the command, so it undoes the whole spline, unlike the U
    // typed between points, which takes back a single one.
    QTest::newRow("one undo step") << "_DrawSpline\n0,0\n10,10\n20,0\nenter\nU\n" << "" << QStringList()
                                   << "assert len(kinds('SPLINE')) == 1";
    QTest::newRow("Enter after one point draws nothing") << "_DrawSpline\n0,0\nenter\n" << "" << QStringList()
                                                         << "assert len(kinds('SPLINE')) == 1";
    // Turning by 90 degrees about the origin maps (x, y) to (-y, x): (0, 60) goes to (-60, 0),
    // (10, 70) to (-70, 10), and the start tangent (0, 1) to (-1, 0). Tangents are directions, so
    // they have to turn with the points, or the curve would change shape. The click is on the
    // middle fit point, which the curve passes through.
    QTest::newRow("another program's spline keeps its tangents when turned")
        << "_Rotation\nclick 10,70\nenter\n0,0\n90\n" << "" << QStringList()
        << "s = kinds('SPLINE')[0]\n"
           "assert near(s.fit_points[0], (-60, 0)) and near(s.fit_points[1], (-70, 10))\n"
           "assert near(s.dxf.start_tangent, (-1, 0, 0)) and near(s.dxf.end_tangent, (1, 0, 0))";

    // ---- splines on control vertices
    QTest::newRow("control vertices, clamped")
        << "_SampleCurve\n0,0\n10,10\n20,0\n30,10\nenter\n" << ""
        << QStringList{"当前设置: 方式=控制点  阶数=3", "指定第一个点或 [方式(M)/阶数(D)]: 0,0"}
        << "s = spline()\nassert s.dxf.degree == 3 and not s.fit_points\n"
           "assert [tuple(p)[:2] for p in s.control_points] == [(0, 0), (10, 10), (20, 0), (30, 10)]\n"
           "assert list(s.knots) == [0, 0, 0, 0, 1, 1, 1, 1]\n"
           "bs = s.construction_tool()\n"
           "assert near(bs.point(0), (0, 0)) and near(bs.point(1), (30, 10))";
    // The four vertices given become 4 + 2 = 6 control points, the degree's worth being added to
    // close the curve. Six control points of degree 2 need nine knots, and the curve is defined
    // only from ks[2] to ks[6], which is ks[-3]; those are the two parameters that must give the
    // same point.
    QTest::newRow("control vertices, degree 2, closed")
        << "_SampleCurve\nD\n2\n0,0\n10,0\n10,10\n0,10\nC\n" << "" << QStringList{"输入样条曲线阶数 <3>: 2"}
        << "s = spline()\nassert s.dxf.degree == 2 and s.closed and len(s.control_points) == 6\n"
           "bs = s.construction_tool()\nks = s.knots\n"
           "assert near(bs.point(ks[2]), bs.point(ks[-3]))";
    // Three vertices are fewer than the four a cubic needs, so this also covers a curve with too
    // few points for the degree shown in the prompt.
    QTest::newRow("the method switches to control vertices") << "_DrawSpline\nM\nCV\n0,0\n10,10\n20,0\nenter\n"
                                                             << "" << QStringList{"当前设置: 方式=控制点  阶数=3"}
                                                             << "s = spline()\nassert not s.fit_points and "
                                                                "len(s.control_points) == 3";

    // ---- ellipses and elliptical arcs (angles from the first axis point)
    QTest::newRow("elliptical arc by axis ends")
        << "_DrawEllipseArc\n0,0\n20,0\n5\n0\n90\n" << ""
        << QStringList{"指定椭圆弧的轴端点或 [中心点(C)]: 0,0", "指定起点角度: 0", "指定端点角度或 [夹角(I)]: 90"}
        << "e = ellipse()\nassert near(e.dxf.center, (10, 0)) and near(e.dxf.ratio, 0.5)\n"
           "assert near(e.start_point, (0, 0)) and near(e.end_point, (10, -5))";
    // The arc runs counterclockwise from 300 through 0 to 60, so the end parameter is the smaller
    // one. The angles are directions from the centre, not ellipse parameters: with half axes 10
    // and 5, direction 60 has parameter atan(2 * tan 60), about 73.9 degrees. That is why the
    // check compares directions of points.
    QTest::newRow("elliptical arc by centre, across 0 degrees")
        << "_DrawEllipseArc\nC\n0,0\n10,0\n5\n300\n60\n" << "" << QStringList()
        << "e = ellipse()\nassert same_angle(direction(e.start_point), 300) and "
           "same_angle(direction(e.end_point), 60)\n"
           "assert 0 <= e.dxf.end_param < e.dxf.start_param < 2 * math.pi";
    // From 90 degrees, an included angle of -90 leads clockwise to 0. A DXF elliptical arc runs
    // counterclockwise, so the ends are stored swapped: it starts at (10, 0) and ends at (0, 5).
    QTest::newRow("elliptical arc by included angle, clockwise")
        << "_DrawEllipseArc\nC\n0,0\n10,0\n5\n90\nI\n-90\n" << "" << QStringList()
        << "e = ellipse()\nassert near(e.start_point, (10, 0)) and near(e.end_point, (0, 5))";
    // The DXF major axis must be the longer one, so here it is the second axis given, along y,
    // with ratio 5 / 10. The angles still count from the first axis point, so 0 and 180 are (5, 0)
    // and (-5, 0). Both halves of the ellipse share those ends; finding (0, 10) on the arc proves
    // that the upper one was drawn.
    QTest::newRow("_DrawEllipse's arc option, other axis the longer")
        << "_DrawEllipse\nA\nC\n0,0\n5,0\n10\n0\n180\n" << "" << QStringList()
        << "e = ellipse()\nassert near(e.dxf.ratio, 0.5) and near(abs(e.dxf.major_axis[1]), 10)\n"
           "assert near(e.start_point, (5, 0)) and near(e.end_point, (-5, 0))\n"
           "assert any(near(p, (0, 10), 1e-3) for p in e.flattening(0.0001))";
    // The rotation tilts a circle out of the plane, so the ratio is its cosine: cos 60 = 0.5.
    QTest::newRow("ellipse by rotation") << "_DrawEllipse\n0,0\n20,0\nR\n60\n" << "" << QStringList()
                                         << "e = ellipse()\nassert near(e.dxf.ratio, 0.5) and near(e.dxf.center, "
                                            "(10, 0))";
    // The refused angle leaves the command running, so the script needs esc to end it.
    QTest::newRow("equal start and end angles make no arc")
        << "_DrawEllipseArc\nC\n0,0\n10,0\n5\n30\n30\nesc\n" << "椭圆弧不存在。" << QStringList()
        << "assert not kinds('ELLIPSE')";
    // cos 90 is 0, which would flatten the ellipse to a line.
    QTest::newRow("a rotation of 90 degrees makes no ellipse") << "_DrawEllipse\n0,0\n20,0\nR\n90\nesc\n"
                                                               << "旋转角度必须在 0 到 89.4 度之间。" << QStringList()
                                                               << "assert not kinds('ELLIPSE')";

    // ---- revision clouds
    QTest::newRow("rectangular cloud, arcs bulging out")
        << "_Revcloud\nA\n2\n0,50\n10,56\n" << ""
        << QStringList{"弧长: 自动   样式: 普通   类型: 矩形", "指定弧长 <自动>: 2", "指定对角点: 10,56"}
        << "c = cloud()\nassert c.closed and len(c) == 16\n"
           "assert all(near(b, -math.tan(math.radians(30))) for b, in c.get_points('b'))\n"
           "assert all(50 <= p[1] <= 56 for p in c.get_points('xy'))";
    // The sides are 10, 14.14 and 10 long. At arc length 5 each takes at least two arcs, hence the
    // lower bound of six; how the slanted side is rounded is left open.
    QTest::newRow("polygonal cloud") << "_Revcloud\nA\n5\nP\n0,50\n10,50\n0,60\nenter\n" << "" << QStringList()
                                     << "c = cloud()\nassert c.closed and len(c) >= 6";
    // The click is on the circle's rightmost point, 40 + 10. The cloud has to replace the circle,
    // with its vertices on the old outline and only the arcs leaving it.
    QTest::newRow("a circle becomes a cloud")
        << "_Revcloud\nO\nclick 50,0\n" << "" << QStringList()
        << "c = cloud()\nassert not kinds('CIRCLE') and c.closed and len(c) == 24\n"
           "assert all(on_circle(p, (40, 0), 10) for p in c.get_points('xy'))";
    QTest::newRow("Esc leaves no cloud") << "_Revcloud\n0,50\nesc\n" << "" << QStringList()
                                         << "assert not kinds('LWPOLYLINE')";
    // The track is about 40 long, so arcs of length 2 make 20 vertices. It ends at 0,80.5, half a
    // unit from its start, and that closes the cloud without enter. A bulge is the tangent of a
    // quarter of the arc's angle, so -tan 30 means an arc of 120 degrees run clockwise.
    QTest::newRow("free-hand cloud closes where the pointer comes back to its start")
        << "_Revcloud\nA\n2\nF\ndrag 0,80 10,80 10,90 0,90 0,80.5\n" << ""
        << QStringList{"指定第一个角点或 [弧长(A)/对象(O)/矩形(R)/多边形(P)/徒手画(F)] <对象>: F",
                       "修订云线完成。"}
        << "c = cloud()\nassert c.closed and len(c) == 20, len(c)\n"
           "assert all(near(b, -math.tan(math.radians(30))) for b, in c.get_points('b'))\n"
           "assert all(0 <= p[0] <= 10 and 80 <= p[1] <= 90 for p in c.get_points('xy'))";
    // The track is 20 long, giving ten arcs of length 2. An open polyline needs one vertex more
    // than it has arcs, so there are eleven, the first and last being the ends of the track.
    QTest::newRow("free-hand cloud ended by Enter stays open along the track")
        << "_Revcloud\nA\n2\nF\ndrag 0,80 10,80 10,90\nenter\n" << "" << QStringList()
        << "c = cloud()\nassert not c.closed and len(c) == 11, len(c)\n"
           "assert near(c[0][:2], (0, 80)) and near(c[-1][:2], (10, 90))";
    QTest::newRow("Esc leaves no free-hand cloud") << "_Revcloud\nF\ndrag 0,80 10,80 10,90\nesc\n" << ""
                                                   << QStringList() << "assert not kinds('LWPOLYLINE')";
    // The second command is given points straight away, with no A or P, so its prompt and its
    // closed result show that length and kind carried over. cloud() allows only one polyline, so
    // the check counts for itself.
    QTest::newRow("the kind chosen stays for the next cloud")
        << "_Revcloud\nA\n5\nP\n0,50\n10,50\n0,60\nenter\n_Revcloud\n0,80\n10,80\n0,90\nenter\n" << ""
        << QStringList{"弧长: 5.0000   样式: 普通   类型: 多边形"}
        << "c = kinds('LWPOLYLINE')\nassert len(c) == 2 and c[1].closed";
}

// Runs one row in a directory of its own, so no row can read a drawing saved by another. The
// directory is declared before the run and is deleted only when the function returns, after the
// saved file has been read.
void TestCurves::drawn() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, history);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFixture), script);
    // The helpers come first because the check calls functions they define. An empty string means
    // that nothing went wrong; otherwise the text is shown as the failure.
    const QString problems =
        scriptRunProblems(run, failure, history, QString::fromUtf8(kHelpers) + QLatin1Char('\n') + check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The class is declared in this source file, so the moc output has to be included here, below the
// declaration, or its meta-object would not be linked.
QTEST_MAIN(TestCurves)
#include "tst_curves.moc"
