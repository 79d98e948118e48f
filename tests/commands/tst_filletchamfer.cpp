// Vx_Fillet and Vx_Chamfer as a user gives them: radius, distances, length and angle, trim mode,
// Shift for a sharp corner, two lines (crossing, apart, parallel), a line and an arc, two segments
// of one polyline, a whole polyline, 多个(M) and 放弃(U); the saved drawing read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

// Table-driven: commands() runs once for each row of commands_data(), and a row carries its own
// drawing, script, expected failure and check. Every run gets a temporary folder of its own, so no
// row depends on the result of another.
class TestFilletChamfer : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs this with commands() by the _data suffix, so the two must be renamed together.
    void commands_data();
    void commands();
};

namespace {

// A corner of two lines that do not meet: (1,0)-(10,0) and (0,2)-(0,10).
const char *const kCorner = R"(
    msp.add_line((1, 0), (10, 0))
    msp.add_line((0, 2), (0, 10))
)";

// The fillet arc of radius r is tangent to the lines y = 0 and x = 0 in the first quadrant.
// (Indented as the checks of the table are, so that the two dedent as one.)
const char *const kFilletChecks = R"(
        def tangent_arc(r):
            a = one('ARC')
            assert near(a.dxf.center, (r, r)) and near(a.dxf.radius, r), (a.dxf.center, a.dxf.radius)
            assert near(a.dxf.start_angle, 180) and near(a.dxf.end_angle, 270), (a.dxf.start_angle, a.dxf.end_angle)
            h, v = kinds('LINE')[:2]
            assert near(h.dxf.start, (r, 0)) and near(h.dxf.end, (10, 0)), (h.dxf.start, h.dxf.end)
            assert near(v.dxf.start, (0, r)) and near(v.dxf.end, (0, 10)), (v.dxf.start, v.dxf.end)
)";

// Only puts the definition of tangent_arc ahead of the check; the check has to call it, and has to
// be indented by eight spaces like the helper. tangent_arc takes the first two LINEs as the
// horizontal and the vertical one, so a fixture must add them in that order.
QString withChecks(const QString &check) {
    return QString::fromUtf8(kFilletChecks) + QStringLiteral("\n") + check;
}

} // namespace

// The values of a row are streamed in the order of these columns, and commands() fetches them by
// these names.
void TestFilletChamfer::commands_data() {
    QTest::addColumn<QString>("fixture"); // ezdxf
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QString>("check");   // ezdxf on the saved drawing

    const QString corner = QString::fromUtf8(kCorner);
    // OSMODE 0 turns object snap off, so a click stays at the coordinates given. The starts move
    // from (1,0) to (3,0) and from (0,2) to (0,3), the far ends stay.
    QTest::newRow("fillet: radius 3, the lines cut and lengthened to the arc")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n3\nclick 8,0\nclick 0,8\n" << ""
        << withChecks("        tangent_arc(3)");
    // Both picks lie on the pieces the fillet removes (1.5 and 2.5 are below 3), yet the result
    // must equal that of the far picks.
    QTest::newRow("fillet: picks near the corner keep the far parts")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n3\nclick 1.5,0\nclick 0,2.5\n" << ""
        << withChecks("        tangent_arc(3)");
    // Here the lines are lengthened instead of cut: their starts at 1 and 2 from the origin both
    // move to (0,0).
    QTest::newRow("fillet: radius 0 makes a sharp corner")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n0\nclick 8,0\nclick 0,8\n" << ""
        << R"(
        assert not kinds('ARC')
        h, v = kinds('LINE')
        assert near(h.dxf.start, (0, 0)) and near(v.dxf.start, (0, 0)), (h.dxf.start, v.dxf.start))";
    // The radius is set to 3 on purpose, so that the corner at (0,0) can come only from Shift and
    // not from a radius of 0.
    QTest::newRow("fillet: Shift with the second pick makes a sharp corner")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n3\nclick 8,0\nshift-click 0,8\n" << ""
        << "assert not kinds('ARC') and near(kinds('LINE')[0].dxf.start, (0, 0))";
    // T and N switch trimming off before the picks; the arc is centred at (3,3) while the lines
    // still start at (1,0) and (0,2).
    QTest::newRow("fillet: without trimming only the arc is added")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n3\nT\nN\nclick 8,0\nclick 0,8\n" << ""
        << R"(
        a = one('ARC')
        assert near(a.dxf.center, (3, 3))
        h, v = kinds('LINE')
        assert near(h.dxf.start, (1, 0)) and near(v.dxf.start, (0, 2)))";
    // No radius is given: the gap of 5 between the lines fixes it at 2.5. The half circle sits at
    // x = 30, the end of the line picked first, and the second line is lengthened from 28 to 30 to
    // reach it.
    QTest::newRow("fillet: parallel lines get a half circle")
        << R"(
        msp.add_line((20, 0), (30, 0))
        msp.add_line((20, 5), (28, 5))
        )"
        << "set OSMODE 0\nVx_Fillet\nclick 29,0\nclick 25,5\n" << ""
        << R"(
        a = one('ARC')
        assert near(a.dxf.center, (30, 2.5)) and near(a.dxf.radius, 2.5), (a.dxf.center, a.dxf.radius)
        assert near(a.dxf.start_angle, 270) and near(a.dxf.end_angle, 90), (a.dxf.start_angle, a.dxf.end_angle)
        assert near(kinds('LINE')[1].dxf.end, (30, 5)), kinds('LINE')[1].dxf.end)";
    // The fillet touches the arc from outside, so its centre is 5 + 2 = 7 from (0,6) and 2 above
    // the line: x = sqrt(49 - 16), about 5.745. The picks decide which parts stay: the line to the
    // right of that x, and the arc from about 325 degrees to 360, where the pick at about 345
    // degrees lies.
    QTest::newRow("fillet: a line and an arc")
        << R"(
        msp.add_line((-20, 0), (20, 0))
        msp.add_arc((0, 6), 5, 180, 360)
        )"
        << "set OSMODE 0\nVx_Fillet\nR\n2\nclick 15,0\nclick 4.83,4.706\n" << ""
        << R"(
        src, f = kinds('ARC')
        assert near(f.dxf.radius, 2)
        c = f.dxf.center
        assert near(c, (math.sqrt(33), 2)), c                 # 2 above the line, 7 from the arc's centre
        line = one('LINE')
        assert near(line.dxf.start, (c[0], 0)) and near(line.dxf.end, (20, 0)), (line.dxf.start, line.dxf.end)
        tangent = math.degrees(math.atan2(2 - 6, c[0]))  # where the arc meets the fillet
        assert near(src.dxf.start_angle, tangent % 360) and near(src.dxf.end_angle % 360, 0), (src.dxf.start_angle, src.dxf.end_angle)
        assert on_circle(f.dxf.center, (0, 6), 7))";
    // The corner vertex gives way to two tangent points 2 away from it. A bulge is the tangent of
    // a quarter of the arc's angle, so 90 degrees gives tan(pi/8), positive because the path turns
    // left. Rounding to nine places makes the exact comparison possible.
    QTest::newRow("fillet: two segments of one polyline")
        << "msp.add_lwpolyline([(0, 10), (0, 0), (10, 0)])"
        << "set OSMODE 0\nVx_Fillet\nR\n2\nclick 0,5\nclick 5,0\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        pts = [tuple(round(x, 9) for x in v) for v in p.get_points('xyb')]
        assert pts == [(0, 10, 0), (0, 2, round(math.tan(math.pi / 8), 9)), (2, 0, 0), (10, 0, 0)], pts)";
    // The edge from (20,20) to (19,21) is about 1.41 long, but fillets at both its ends would need
    // about 0.83 + 0.89. Only the right angles at (0,0) and (20,0) give a bulge of tan(pi/8); the
    // corner at (0,20) turns by about 87 degrees, so it does not count among the two.
    QTest::newRow("fillet: a whole closed polyline, a corner too short left as it is")
        << "msp.add_lwpolyline([(0, 0), (20, 0), (20, 20), (19, 21), (0, 20)], close=True)"
        << "set OSMODE 0\nVx_Fillet\nR\n2\nP\nclick 10,0\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        assert p.closed
        bulges = [round(b, 9) for x, y, b in p.get_points('xyb')]
        assert bulges.count(round(math.tan(math.pi / 8), 9)) == 2, bulges)";
    // The second pair would lengthen the horizontal line to x = 17 and cut the third to start at
    // (20,3). After U the horizontal line must end at 10 again and the third start at (20,1), with
    // the first fillet still in place.
    QTest::newRow("fillet: 多个(M) fillets corners until Enter, 放弃(U) takes the last back")
        << R"(
        msp.add_line((1, 0), (10, 0))
        msp.add_line((0, 2), (0, 10))
        msp.add_line((20, 1), (20, 10))
        )"
        << "set OSMODE 0\nVx_Fillet\nR\n3\nM\nclick 8,0\nclick 0,8\nclick 8,0\nclick 20,8\nU\nenter\n" << ""
        << withChecks(R"(
        tangent_arc(3)
        assert near(kinds('LINE')[2].dxf.start, (20, 1)))");
    // A radius of 30 puts the tangent points at (30,0) and (0,30), beyond the far ends at 10. The
    // refusal must also leave the first line uncut.
    QTest::newRow("fillet: a radius too large for the lines is refused")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n30\nclick 8,0\nclick 0,8\n" << "对象太短或半径太大，无法圆角。"
        << "assert not kinds('ARC') and near(kinds('LINE')[0].dxf.start, (1, 0))";
    // Esc is a cancel and not a failed step, hence the empty failure.
    QTest::newRow("fillet: Esc at the second pick changes nothing")
        << corner << "set OSMODE 0\nVx_Fillet\nR\n3\nclick 8,0\nesc\n" << ""
        << "assert not kinds('ARC') and near(kinds('LINE')[0].dxf.start, (1, 0))";

    // The first distance belongs to the line picked first: 3 along the horizontal, 4 along the
    // vertical. The chamfer comes last among the LINEs and runs from the first line to the second.
    QTest::newRow("chamfer: two distances")
        << corner << "set OSMODE 0\nVx_Chamfer\nD\n3\n4\nclick 8,0\nclick 0,8\n" << ""
        << R"(
        h, v, c = kinds('LINE')
        assert near(h.dxf.start, (3, 0)) and near(v.dxf.start, (0, 4)), (h.dxf.start, v.dxf.start)
        assert near(c.dxf.start, (3, 0)) and near(c.dxf.end, (0, 4)), (c.dxf.start, c.dxf.end))";
    // The length is measured on the first line and the angle from it, so the second line is cut at
    // 2 * tan(45) = 2.
    QTest::newRow("chamfer: a length and an angle")
        << corner << "set OSMODE 0\nVx_Chamfer\nA\n2\n45\nclick 8,0\nclick 0,8\n" << ""
        << R"(
        h, v, c = kinds('LINE')
        assert near(h.dxf.start, (2, 0)) and near(v.dxf.start, (0, 2)), (h.dxf.start, v.dxf.start))";
    // The same pair of lines that a fillet joins with a half circle; the second line must keep its
    // end at 28.
    QTest::newRow("chamfer: parallel lines are refused")
        << R"(
        msp.add_line((20, 0), (30, 0))
        msp.add_line((20, 5), (28, 5))
        )"
        << "set OSMODE 0\nVx_Chamfer\nclick 29,0\nclick 25,5\n" << "直线平行，无法倒角。"
        << "assert len(kinds('LINE')) == 2 and near(kinds('LINE')[1].dxf.end, (28, 5))";
    // The second pick lies on the arc, since 4.33 and 2.5 from its centre make a distance of 5, so
    // the refusal is about the kind of object and not a missed pick.
    QTest::newRow("chamfer: an arc is refused")
        << R"(
        msp.add_line((-20, 0), (20, 0))
        msp.add_arc((0, 10), 5, 180, 360)
        )"
        << "set OSMODE 0\nVx_Chamfer\nclick 15,0\nclick 4.33,7.5\n" << "只能对直线和多段线的直线段倒角。"
        << "assert len(kinds('ARC')) == 1";
    // Four corners become eight vertices, two for each corner at a distance of 2 along its edges:
    // (2,0) and (0,2) replace (0,0).
    QTest::newRow("chamfer: every corner of a polyline")
        << "msp.add_lwpolyline([(0, 0), (20, 0), (20, 20), (0, 20)], close=True)"
        << "set OSMODE 0\nVx_Chamfer\nD\n2\n2\nP\nclick 10,0\n" << ""
        << R"(
        p = one('LWPOLYLINE')
        pts = [tuple(v) for v in p.get_points('xy')]
        assert len(pts) == 8 and (2, 0) in pts and (0, 2) in pts and (18, 20) in pts, pts)";
}

// The folder lives until the function returns, because the saved drawing is checked after the run.
// An empty problem text means that the row passed; the empty braces stand for no expected history
// lines.
void TestFilletChamfer::commands() {
    QFETCH(QString, fixture);
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), fixture, script);
    const QString problems = scriptRunProblems(run, failure, {}, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// QTEST_MAIN supplies main(). The moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp and not in a header.
QTEST_MAIN(TestFilletChamfer)
#include "tst_filletchamfer.moc"
