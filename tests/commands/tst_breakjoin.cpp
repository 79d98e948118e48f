// Vx_Break and Vx_Join as a user gives them: two points on lines, circles, arcs across 0°, closed
// polylines, ellipses and splines, a split at one point ("@"), the first point given apart (F); joins
// of collinear lines, arcs of one circle, chains end to end into a polyline, an arc closed into a
// circle; the saved drawing read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

// Data-driven test in which each row builds a small drawing, plays a user's script against it and
// inspects what was saved. Qt Test calls commands() once for every row that commands_data() adds,
// pairing the two by the _data suffix, so neither can be renamed alone. Rows share no drawing:
// each run gets its own temporary directory and fixture. A row passes when the text gathered from
// the run, the expected failure and the check comes back empty.
class TestBreakJoin : public QObject {
    Q_OBJECT
  private slots:
    void commands_data();
    void commands();
};

// Each row streams its four values in the order the columns are added here, so a new column means
// a new value in every row.
void TestBreakJoin::commands_data() {
    QTest::addColumn<QString>("fixture"); // ezdxf
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QString>("check");   // ezdxf on the saved drawing

    // OSMODE 0 turns object snap off, so a click counts at its own coordinates instead of jumping
    // to a nearby end. Unpacking into a, b also requires exactly two lines, the piece from the
    // original start first.
    QTest::newRow("break: a line between two points")
        << "msp.add_line((0, 0), (40, 0))" << "set OSMODE 0\nVx_Break\nclick 10,0\nclick 25,0\n" << ""
        << R"(
        a, b = kinds('LINE')
        assert near(a.dxf.start, (0, 0)) and near(a.dxf.end, (10, 0)), (a.dxf.start, a.dxf.end)
        assert near(b.dxf.start, (25, 0)) and near(b.dxf.end, (40, 0)), (b.dxf.start, b.dxf.end))";
    // The second point is off the line and beyond its end at x = 40, so nothing is left after the
    // gap and a single line remains.
    QTest::newRow("break: a second point past the end takes the rest")
        << "msp.add_line((0, 0), (40, 0))" << "set OSMODE 0\nVx_Break\nclick 10,0\nclick 50,3\n" << ""
        << "l = one('LINE')\nassert near(l.dxf.end, (10, 0)), l.dxf.end";
    // Without F the pick at (30, 0) would be the first break point. @ repeats (10, 0) as the
    // second, so no length is lost and both pieces meet there.
    QTest::newRow("break: at one point with @, the first point given apart")
        << "msp.add_line((0, 0), (40, 0))" << "set OSMODE 0\nVx_Break\nclick 30,0\nF\n10,0\n@\n" << ""
        << R"(
        a, b = kinds('LINE')
        assert near(a.dxf.end, (10, 0)) and near(b.dxf.start, (10, 0)) and near(b.dxf.end, (40, 0)))";
    // The clicks lie at 0° and 90°; that quarter goes and 90° to 360° stays. The modulo accepts an
    // end stored as 0 or 360.
    QTest::newRow("break: a circle counter-clockwise from the first point")
        << "msp.add_circle((0, 0), 10)" << "set OSMODE 0\nVx_Break\nclick 10,0\nclick 0,10\n" << ""
        << R"(
        a = one('ARC')
        assert near(a.dxf.start_angle, 90) and near(a.dxf.end_angle % 360, 0), (a.dxf.start_angle, a.dxf.end_angle))";
    QTest::newRow("break: a circle at one point is refused")
        << "msp.add_circle((0, 0), 10)" << "set OSMODE 0\nVx_Break\nclick 10,0\n@\n"
        << "无法在一点打断闭合的对象。" << "assert one('CIRCLE')";
    // The clicks are at 345° and 15° (10·cos 15° = 9.659), so the gap spans 0°. Rounding absorbs
    // the three-decimal input, and sorting makes the order of the pieces irrelevant.
    QTest::newRow("break: an arc across 0 degrees")
        << "msp.add_arc((0, 0), 10, 300, 60)" << "set OSMODE 0\nVx_Break\nclick 9.659,-2.588\nclick 9.659,2.588\n" << ""
        << R"(
        arcs = sorted((round(a.dxf.start_angle, 2), round(a.dxf.end_angle, 2)) for a in kinds('ARC'))
        assert arcs == [(15, 60), (300, 345)], arcs)";
    // The removed stretch runs through the corner (120, 0), which disappears. The rest starts at
    // the second point and passes over the former closing edge to the first.
    QTest::newRow("break: a closed polyline along its direction")
        << "msp.add_lwpolyline([(100, 0), (120, 0), (120, 20), (100, 20)], close=True)"
        << "set OSMODE 0\nVx_Break\nclick 110,0\nclick 120,10\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        assert not p.closed
        assert [tuple(v) for v in p.get_points('xy')] == [(120, 10), (120, 20), (100, 20), (100, 0), (110, 0)])";
    // The clicks are at parameters 0 and π/2. Unlike the circle row, the end must be stored as 2π,
    // not 0.
    QTest::newRow("break: an ellipse")
        << "msp.add_ellipse((0, 0), major_axis=(20, 0), ratio=0.5)"
        << "set OSMODE 0\nVx_Break\nclick 20,0\nclick 0,10\n" << ""
        << R"(
        e = one('ELLIPSE')
        assert near(e.dxf.start_param, math.pi / 2) and near(e.dxf.end_param, 2 * math.pi), (e.dxf.start_param, e.dxf.end_param))";
    // The typed point is near the curve, not on it: x is 30t here, so x = 10 gives t = 1/3 and y ≈
    // 2.222. The check compares the outer ends and requires the pieces to meet within 1e-9.
    QTest::newRow("break: a spline into two that keep its shape")
        << "msp.add_open_spline([(0, 0), (10, 10), (20, -10), (30, 0)], degree=3)"
        << "set OSMODE 0\nVx_Break\nclick 0,0\nF\n10,1.875\n@\n" << ""
        << R"(
        a, b = kinds('SPLINE')
        pa, pb = list(a.construction_tool().approximate(8)), list(b.construction_tool().approximate(8))
        assert near(pa[0], (0, 0)) and near(pb[-1], (30, 0)), (pa[0], pb[-1])
        assert near(pa[-1], pb[0], 1e-9), (pa[-1], pb[0]))";
    // A fill drawn over its walls runs along them: the wall under the pick is what breaks and joins.
    QTest::newRow("break: a wall picked where a fill runs along it")
        << R"(
        msp.add_line((0, 0), (40, 0))
        msp.add_hatch(color=2).paths.add_polyline_path([(0, 0), (40, 0), (40, 20), (0, 20)], is_closed=True)
        )"
        << "set OSMODE 0\nVx_Break\nclick 10,0\nclick 25,0\n" << ""
        << R"(
        a, b = kinds('LINE')
        assert near(a.dxf.end, (10, 0)) and near(b.dxf.start, (25, 0)), (a.dxf.end, b.dxf.start)
        assert len(one('HATCH').paths) == 1)";
    QTest::newRow("join: walls picked where a fill runs along them")
        << R"(
        msp.add_line((0, 0), (10, 0))
        msp.add_line((10, 0), (20, 0))
        msp.add_hatch(color=2).paths.add_polyline_path([(0, 0), (20, 0), (20, 10), (0, 10)], is_closed=True)
        )"
        << "set OSMODE 0\nVx_Join\nclick 5,0\nclick 15,0\nenter\n" << ""
        << R"(
        l = one('LINE')
        assert near(l.dxf.start, (0, 0)) and near(l.dxf.end, (20, 0)), (l.dxf.start, l.dxf.end)
        assert one('HATCH'))";
    QTest::newRow("break: text cannot be broken")
        << "msp.add_text('A', dxfattribs={'insert': (0, 0), 'height': 5})" << "set OSMODE 0\nVx_Break\nclick 1,2\nesc\n"
        << "无法打断此对象。" << "assert one('TEXT')";

    QTest::newRow("join: collinear lines, a gap between them closed")
        << R"(
        msp.add_line((0, 0), (10, 0))
        msp.add_line((12, 0), (20, 0))
        msp.add_line((25, 0), (30, 0))
        )"
        << "set OSMODE 0\nVx_Join\nclick 5,0\nclick 15,0\nclick 28,0\nenter\n" << ""
        << R"(
        l = one('LINE')
        assert near(l.dxf.start, (0, 0)) and near(l.dxf.end, (30, 0)), (l.dxf.start, l.dxf.end))";
    // The picks at 45° and 180° join 0–90 and 120–200 across the gap into 0–200. The second
    // Vx_Join gets one arc only, and L closes it; one('ARC') also proves that this arc was
    // replaced.
    QTest::newRow("join: arcs of one circle, and a lone arc closed into a circle")
        << R"(
        msp.add_arc((0, 0), 10, 0, 90)
        msp.add_arc((0, 0), 10, 120, 200)
        msp.add_arc((50, 0), 5, 10, 40)
        )"
        << "set OSMODE 0\nVx_Join\nclick 7.071,7.071\nclick -10,0\nenter\nVx_Join\nclick 54.33,2.5\nenter\nL\n" << ""
        << R"(
        a = one('ARC')
        assert near(a.dxf.start_angle, 0) and near(a.dxf.end_angle, 200), (a.dxf.start_angle, a.dxf.end_angle)
        c = one('CIRCLE')
        assert near(c.dxf.center, (50, 0)) and near(c.dxf.radius, 5))";
    // The half circle from (10, 0) to (10, 10) becomes bulge tan(180°/4) = 1 on its starting
    // vertex. Sorting allows any start vertex, but a reversed direction would give -1 and fail.
    QTest::newRow("join: a line, an arc and a polyline end to end into one closed polyline")
        << R"(
        msp.add_line((0, 0), (10, 0))
        msp.add_arc((10, 5), 5, 270, 90)
        msp.add_lwpolyline([(0, 0), (0, 10), (10, 10)])
        )"
        << "set OSMODE 0\nVx_Join\nclick 5,0\nclick 15,5\nclick 0,5\nenter\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        assert p.closed and not kinds('LINE') and not kinds('ARC')
        pts = [tuple(round(x, 9) for x in v) for v in p.get_points('xyb')]
        assert sorted(pts) == sorted([(0, 0, 0), (10, 0, 1), (10, 10, 0), (0, 10, 0)]), pts)";
    // The lines are parallel, 5 apart and share no end, so neither a collinear join nor a chain
    // applies.
    QTest::newRow("join: objects that do not meet are left as they are")
        << R"(
        msp.add_line((0, 0), (10, 0))
        msp.add_line((20, 5), (30, 5))
        )"
        << "set OSMODE 0\nVx_Join\nclick 5,0\nclick 25,5\nenter\n" << "没有可以合并的对象。"
        << "assert len(kinds('LINE')) == 2";
}

void TestBreakJoin::commands() {
    QFETCH(QString, fixture);
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    // Declared before the run so that it outlives the check on the saved drawing; its destructor
    // then deletes the files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), fixture, script);
    const QString problems = scriptRunProblems(run, failure, {}, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestBreakJoin)
#include "tst_breakjoin.moc"
