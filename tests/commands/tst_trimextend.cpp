// Vx_Trim and Vx_Extend as a user gives them: edges by selection or Enter for all, picks, Shift with
// a pick for the other command, the edge mode, 放弃(U), Esc; lines, arcs (one across 0°), circles,
// polylines (closed, with a zero-length segment), ellipses and splines; the saved drawing read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

class TestTrimExtend : public QObject {
    Q_OBJECT
  private slots:
    void commands_data();
    void commands();
};

void TestTrimExtend::commands_data() {
    // Python that fills the model space of a new drawing. The order of its add_ calls matters,
    // since the checks pick entities by index, as in kinds('LINE')[0].
    QTest::addColumn<QString>("fixture"); // ezdxf
    // One step to a line. OSMODE 0 turns object snap off, so a click such as 0.5,60 is used as
    // given and is not pulled to the end point at 0,60.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QString>("check");   // ezdxf on the saved drawing

    // A horizontal line crossed by a vertical one at (5,0); a far line that crosses nothing.
    const QString cross = R"(
        msp.add_line((0, 0), (10, 0))
        msp.add_line((5, -5), (5, 5))
        msp.add_line((0, 40), (10, 40))
    )";
    QTest::newRow("trim: the line ends at the crossing")
        << cross << "set OSMODE 0\nVx_Trim\nclick 5,3\nenter\nclick 8,0\nenter\n" << ""
        << R"(
        l = kinds('LINE')[0]
        assert near(l.dxf.start, (0, 0)) and near(l.dxf.end, (5, 0)), (l.dxf.start, l.dxf.end)
        assert len(kinds('LINE')) == 3)";
    // After the first pick the horizontal line is (5,0)-(10,0) and just touches the vertical one
    // at (5,0), which still counts for the second pick. What goes is the side of the pick: x below
    // 5, then y below 0.
    QTest::newRow("trim: Enter takes every object as an edge, both sides of a pick")
        << cross << "set OSMODE 0\nVx_Trim\nenter\nclick 2,0\nclick 5,-3\nenter\n" << ""
        << R"(
        a, b = kinds('LINE')[0], kinds('LINE')[1]
        assert near(a.dxf.start, (5, 0)) and near(a.dxf.end, (10, 0)), (a.dxf.start, a.dxf.end)
        assert near(b.dxf.start, (5, 0)) and near(b.dxf.end, (5, 5)), (b.dxf.start, b.dxf.end))";
    QTest::newRow("trim: an edge that misses changes nothing")
        << cross << "set OSMODE 0\nVx_Trim\nclick 2,40\nenter\nclick 8,0\nenter\n" << "对象未与边相交。"
        << R"(
        l = kinds('LINE')[0]
        assert near(l.dxf.start, (0, 0)) and near(l.dxf.end, (10, 0)))";
    // On radius 10, the lines at y = 5 and y = -5 cut at 30, 150, 210 and 330 degrees. The first
    // pick leaves an arc from 150 round to 30, the second splits that arc in two. Angles are
    // rounded and sorted, so neither float noise nor entity order decides.
    QTest::newRow("trim: a circle between two lines keeps an arc on each side")
        << R"(
        msp.add_circle((0, 0), 10)
        msp.add_line((-20, 5), (20, 5))
        msp.add_line((-20, -5), (20, -5))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 0,10\nclick 0,-10\nenter\n" << ""
        << R"(
        arcs = sorted((round(a.dxf.start_angle, 6), round(a.dxf.end_angle, 6)) for a in kinds('ARC'))
        assert arcs == [(150, 210), (330, 30)], arcs
        assert not kinds('CIRCLE'))";
    QTest::newRow("trim: an edge picked where a fill runs along it is the wall under it")
        << R"(
        msp.add_line((0, 0), (20, 0))
        msp.add_line((10, -10), (10, 10))
        msp.add_hatch(color=2).paths.add_polyline_path([(0, 0), (20, 0), (20, 10), (0, 10)], is_closed=True)
        )"
        << "set OSMODE 0\nVx_Trim\nclick 5,0\nenter\nclick 10,-5\nenter\n" << ""
        << R"(
        wall, post = kinds('LINE')
        assert near(post.dxf.start, (10, 0)) and near(post.dxf.end, (10, 10)), (post.dxf.start, post.dxf.end)
        assert near(wall.dxf.start, (0, 0)) and near(wall.dxf.end, (20, 0)) and one('HATCH'))";
    // The cosine at x = 55 is 5 / 10, so the cuts are at 60 and 300 degrees. The picked part runs
    // from 300 through 0 to 60, which a plain test of start < angle < end would miss.
    QTest::newRow("trim: an arc across 0 degrees")
        << R"(
        msp.add_arc((50, 0), 10, 270, 90)
        msp.add_line((55, -20), (55, 20))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 60,0\nenter\n" << ""
        << R"(
        arcs = sorted((round(a.dxf.start_angle, 6), round(a.dxf.end_angle, 6)) for a in kinds('ARC'))
        assert arcs == [(60, 90), (270, 300)], arcs)";
    // The cuts are (110,0) and (110,20). Dropping the left side leaves one run from the first cut
    // to the second in the old direction, and the closed flag has to go or the gap would be
    // bridged again.
    QTest::newRow("trim: a closed polyline opens where the edge crosses it")
        << R"(
        msp.add_lwpolyline([(100, 0), (120, 0), (120, 20), (100, 20)], close=True)
        msp.add_line((110, -10), (110, 30))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 100,10\nenter\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        assert not p.closed
        assert [tuple(v) for v in p.get_points('xy')] == [(110, 0), (120, 0), (120, 20), (110, 20)], list(p.get_points('xy')))";
    QTest::newRow("trim: a polyline with a zero-length segment")
        << R"(
        msp.add_lwpolyline([(0, 0), (10, 0), (10, 0), (10, 10)])
        msp.add_line((5, -5), (5, 5))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 2,0\nenter\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        pts = [tuple(v) for v in p.get_points('xy')]
        assert pts[0] == (5, 0) and pts[-1] == (10, 10), pts)";
    // The edge runs along the minor axis, so it cuts at parameters pi/2 and 3 pi/2. The pick at
    // (220,0) is parameter 0, so the left half remains.
    QTest::newRow("trim: a whole ellipse between two lines")
        << R"(
        msp.add_ellipse((200, 0), major_axis=(20, 0), ratio=0.5)
        msp.add_line((200, -20), (200, 20))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 220,0\nenter\n" << ""
        << R"(
        e = one('ELLIPSE')
        assert near(e.dxf.start_param, math.pi / 2) and near(e.dxf.end_param, 3 * math.pi / 2), (e.dxf.start_param, e.dxf.end_param))";
    // The control points have evenly spaced x, so x = 30t and the edge cuts at t = 0.5, where y is
    // (30 - 30) / 8 = 0. Shape is compared by sampling: points of the trimmed spline must lie
    // within 0.02 of a dense sampling of the whole one.
    QTest::newRow("trim: a spline keeps its shape up to the edge")
        << R"(
        msp.add_open_spline([(0, 0), (10, 10), (20, -10), (30, 0)], degree=3)
        msp.add_line((15, -20), (15, 20))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 1.3,1\nenter\n" << ""
        << R"(
        s = one('SPLINE')
        tool = s.construction_tool()
        pts = list(tool.approximate(50))
        assert near(pts[0], (15, 0), 1e-6), pts[0]
        assert near(pts[-1], (30, 0), 1e-9), pts[-1]
        from ezdxf.math import BSpline
        whole = list(BSpline([(0, 0), (10, 10), (20, -10), (30, 0)], order=4).approximate(4000))
        for p in pts:
            assert min(math.hypot(p[0] - q[0], p[1] - q[1]) for q in whole) < 0.02, p)";
    // The end nearest to the pick moves. The line going right meets the circle at x = 15 before x
    // = 25, and the nearer crossing wins; the pick at (0.5,60) moves the polyline's first vertex
    // left to x = -10.
    QTest::newRow("extend: a line to the circle's near side, a polyline's start")
        << R"(
        msp.add_line((0, 0), (5, 0))
        msp.add_circle((20, 0), 5)
        msp.add_lwpolyline([(0, 60), (5, 60), (5, 65)])
        msp.add_line((-10, 50), (-10, 80))
        )"
        << "set OSMODE 0\nVx_Extend\nenter\nclick 4,0\nclick 0.5,60\nenter\n" << ""
        << R"(
        l = one('LINE') if False else kinds('LINE')[0]
        assert near(l.dxf.end, (15, 0)), l.dxf.end
        p = one('LWPOLYLINE')
        assert near(p.get_points('xy')[0], (-10, 60)), list(p.get_points('xy')))";
    // The pick at (1,9.95) is at about 84 degrees, near the 90 degree end, so that end travels on.
    // It meets x = -5 where the cosine is -0.5, at 120 degrees.
    QTest::newRow("extend: an arc round its circle to a line")
        << R"(
        msp.add_arc((0, 0), 10, 0, 90)
        msp.add_line((-5, 0), (-5, 20))
        )"
        << "set OSMODE 0\nVx_Extend\nenter\nclick 1,9.95\nenter\n" << ""
        << R"(
        a = one('ARC')
        assert near(a.dxf.start_angle, 0) and near(a.dxf.end_angle, 120), (a.dxf.start_angle, a.dxf.end_angle))";
    // Right of x = 20 there is no edge, so the plain pick fails; the same point with Shift cuts at
    // x = 15. The failed pick must leave the command running for this.
    QTest::newRow("extend: nothing in the way fails, Shift-pick trims instead")
        << R"(
        msp.add_line((10, 100), (20, 100))
        msp.add_line((15, 90), (15, 110))
        )"
        << "set OSMODE 0\nVx_Extend\nenter\nclick 19,100\nshift-click 19,100\nenter\n" << "对象未与边相交。"
        << R"(
        l = kinds('LINE')[0]
        assert near(l.dxf.start, (10, 100)) and near(l.dxf.end, (15, 100)), (l.dxf.start, l.dxf.end))";
    QTest::newRow("trim: Shift-pick extends")
        << cross << "set OSMODE 0\nVx_Trim\nclick 5,3\nenter\nshift-click 2,40\nenter\n" << "对象未与边相交。"
        << "assert near(kinds('LINE')[2].dxf.start, (0, 40))";
    // The edge stops at y = 5, above the line at y = 0. The two E steps switch the edge mode on,
    // which lets the edge count as running down to (10,0).
    QTest::newRow("extend: with the edge mode, to where an edge would run on")
        << R"(
        msp.add_line((0, 0), (5, 0))
        msp.add_line((10, 5), (10, 20))
        )"
        << "set OSMODE 0\nVx_Extend\nclick 10,10\nenter\nE\nE\nclick 4,0\nenter\n" << ""
        << R"(
        l = kinds('LINE')[0]
        assert near(l.dxf.end, (10, 0)), l.dxf.end)";
    // U inside the command is an option and takes back the second pick; UNDO after the end is a
    // command and restores the rest. One undo step must therefore cover the picks that remain.
    QTest::newRow("trim: 放弃(U) takes the last pick back, UNDO the whole command")
        << cross << "set OSMODE 0\nVx_Trim\nenter\nclick 8,0\nclick 5,4\nU\nenter\nUNDO\n" << ""
        << R"(
        lines = [(tuple(l.dxf.start)[:2], tuple(l.dxf.end)[:2]) for l in kinds('LINE')]
        assert lines == [((0, 0), (10, 0)), ((5, -5), (5, 5)), ((0, 40), (10, 40))], lines)";
    QTest::newRow("trim: Esc at the pick leaves what was not picked")
        << cross << "set OSMODE 0\nVx_Trim\nclick 5,3\nenter\nesc\n" << ""
        << "assert near(kinds('LINE')[0].dxf.end, (10, 0))";
    // The edge at (5,0) would cut the line, so it is the lock alone that stops the pick, with a
    // message of its own.
    QTest::newRow("trim: an object on a locked layer is refused")
        << R"(
        doc.layers.add('Locked').lock()
        msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'Locked'})
        msp.add_line((5, -5), (5, 5))
        )"
        << "set OSMODE 0\nVx_Trim\nenter\nclick 8,0\nenter\n" << "对象位于锁定的图层上。"
        << "assert near(kinds('LINE')[0].dxf.end, (10, 0))";
}

void TestTrimExtend::commands() {
    QFETCH(QString, fixture);
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    // Removed with its contents when it goes out of scope, so it has to outlive the check of the
    // run.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), fixture, script);
    const QString problems = scriptRunProblems(run, failure, {}, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestTrimExtend)
#include "tst_trimextend.moc"
