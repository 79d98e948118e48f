// Divide and measure on every kind of curve they take, with points or a block's inserts, and the
// distance command's report; each checked where ezdxf finds the points.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A line, an arc, a circle, an open polyline, an ellipse, a spline on control points and a text, apart
// from each other; a block "MARK".
const char *const kFixture = R"(
mark = doc.blocks.new('MARK')
mark.add_line((-1, 0), (1, 0))
msp.add_line((0, 0), (12, 0))
msp.add_arc((0, 20), 10, 0, 180)
msp.add_circle((40, 0), 10)
msp.add_lwpolyline([(0, 40), (10, 40), (10, 50)])
msp.add_ellipse((40, 40), major_axis=(10, 0), ratio=0.5)
msp.add_open_spline([(60, 0), (70, 10), (80, 0), (90, 10)])
msp.add_text('note', dxfattribs={'insert': (60, 40), 'height': 2.5})
)";

// Python put in front of each row's check. points() drops z. same_points ignores order: equal
// counts come first, then every wanted point needs a found one within tol, so a doubled point
// cannot stand in for a missing one when the wanted points are distinct.
const char *const kHelpers = R"(
import math
def points():
    return [tuple(p.dxf.location)[:2] for p in kinds('POINT')]
def same_points(found, wanted, tol=1e-6):
    assert len(found) == len(wanted), 'points %s, wanted %s' % (found, wanted)
    for w in wanted:
        assert any(near(f, w, tol) for f in found), 'no point at %s in %s' % (w, found)
)";

} // namespace

// Qt Test pairs placed() with placed_data() by name: the _data slot fills the table and placed()
// then runs once for each row, so a new case is a new row and no new code.
class TestAlongObjects : public QObject {
    Q_OBJECT
  private slots:
    void placed_data();
    void placed();
};

// The values streamed into a row must follow the order and types of the columns added here. Each
// script line is one input: a command, an option, a typed value or a click.
void TestAlongObjects::placed_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("check");

    // ---- divide
    QTest::newRow("divide a line") << "divide\nclick 5,0\n4\n" << ""
                                   << QStringList{"选择要定数等分的对象:", "输入线段数目或 [块(B)]: 4", "已放置 3 个点。"}
                                   << "same_points(points(), [(3, 0), (6, 0), (9, 0)])";
    // The half circle of radius 10 about (0,20) is cut into three parts of 60 degrees. The cuts at
    // 60 and 120 degrees lie at x = 10 cos 60 = 5 and -5, 8.66 above the centre.
    QTest::newRow("divide an arc") << "divide\nclick 0,30\n3\n" << "" << QStringList()
                                   << "same_points(points(), [(5, 20 + 8.660254037844387), "
                                      "(-5, 20 + 8.660254037844387)])";
    // An open curve cut into n parts gets n - 1 points; a closed one has no free ends, so 4 parts
    // give 4 points, beginning at angle 0.
    QTest::newRow("divide a circle: its start is a point too")
        << "divide\nclick 50,0\n4\n" << "" << QStringList()
        << "same_points(points(), [(50, 0), (40, 10), (30, 0), (40, -10)])";
    // The length is 10 + 10 = 20, so the cuts come at 5, 10 and 15: on the first leg, on the
    // corner itself and 5 up the second leg.
    QTest::newRow("divide a polyline across its corner") << "divide\nclick 5,40\n4\n" << "" << QStringList()
                                                         << "same_points(points(), [(5, 40), (10, 40), (10, 45)])";
    // With semi-axes 10 and 5 about (40,40), symmetry puts the quarter lengths at the ends of the
    // axes. The tolerance is 1e-4 here instead of 1e-6.
    QTest::newRow("divide an ellipse into equal lengths") << "divide\nclick 50,40\n4\n" << "" << QStringList()
                                                          << "same_points(points(), [(50, 40), (40, 45), (30, 40), "
                                                             "(40, 35)], 1e-4)";
    // No point can be written down in advance here, so the check measures: the curve is flattened
    // to short chords, each point is projected onto its nearest chord, and the length up to that
    // foot must be a third and two thirds of the total. Sorting by length makes the order of the
    // points irrelevant.
    QTest::newRow("divide a spline")
        << "divide\nclick 60,0\n3\n" << "" << QStringList()
        << "s = one('SPLINE')\n"
           "curve = list(s.construction_tool().flattening(0.00001))\n"
           "# where a point lies along the curve: the length up to its foot on the nearest chord\n"
           "def along(p):\n"
           "    total, best = 0, (None, 0)\n"
           "    for a, b in zip(curve, curve[1:]):\n"
           "        ab = (b[0] - a[0], b[1] - a[1]); l = math.hypot(*ab)\n"
           "        t = max(0, min(1, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / (l * l)))\n"
           "        d = math.hypot(p[0] - a[0] - t * ab[0], p[1] - a[1] - t * ab[1])\n"
           "        if best[0] is None or d < best[0]: best = (d, total + t * l)\n"
           "        total += l\n"
           "    return best[0], best[1], total\n"
           "found = sorted((along(p) for p in points()), key=lambda f: f[1])\nassert len(found) == 2\n"
           "assert all(d < 1e-4 for d, _, _ in found), found\n"
           "total = found[0][2]\n"
           "assert near(found[0][1], total / 3, 1e-3) and near(found[1][1], 2 * total / 3, 1e-3), found";
    // Two parts of the half circle meet at its top, (0,30), where the tangent runs at 180 degrees;
    // the modulo also accepts -180. Blocks take the place of points, so no POINT may appear.
    QTest::newRow("divide with aligned blocks")
        << "divide\nclick 0,30\nB\nMARK\nY\n2\n" << ""
        << QStringList{"输入要插入的块名: MARK", "是否对齐块和对象？[是(Y)/否(N)] <Y>: Y", "输入线段数目: 2"}
        << "i = one('INSERT')\nassert i.dxf.name == 'MARK' and near(i.dxf.insert, (0, 30)) and "
           "near(i.dxf.rotation % 360, 180)\nassert not kinds('POINT')";
    QTest::newRow("divide with blocks not aligned") << "divide\nclick 5,0\nB\nMARK\nN\n3\n" << "" << QStringList()
                                                    << "ins = kinds('INSERT')\nassert len(ins) == 2 and "
                                                       "all(near(i.dxf.rotation, 0) for i in ins)";
    // The click comes before the command, so the object question is skipped and the 2 already
    // answers the number of parts.
    QTest::newRow("the object selected beforehand") << "click 5,0\ndivide\n2\n" << "" << QStringList()
                                                    << "same_points(points(), [(6, 0)])";
    QTest::newRow("one undo step") << "divide\nclick 5,0\n6\nU\n" << "" << QStringList()
                                   << "assert not kinds('POINT')";
    QTest::newRow("Esc changes nothing") << "divide\nclick 5,0\nesc\n" << "" << QStringList()
                                         << "assert not kinds('POINT')";
    // A refused value leaves the prompt open, which is why esc must follow to end the command.
    QTest::newRow("one part is refused") << "divide\nclick 5,0\n1\nesc\n" << "需要 2 到 32767 之间的整数。"
                                         << QStringList() << "assert not kinds('POINT')";
    QTest::newRow("a text is refused") << "divide\nclick 61,41\nesc\n" << "不能定数等分该对象。" << QStringList()
                                       << "assert not kinds('POINT')";
    QTest::newRow("a missing block is refused") << "divide\nclick 5,0\nB\nNOPE\nesc\n" << "块“NOPE”不存在。"
                                                << QStringList() << "assert not kinds('INSERT')";

    // ---- measure
    QTest::newRow("measure from the end nearer the pick") << "measure\nclick 11,0\n5\n" << ""
                                                          << QStringList{"指定线段长度或 [块(B)]: 5"}
                                                          << "same_points(points(), [(7, 0), (2, 0)])";
    // Measuring runs from the end nearer the pick. Here that gives 5 and 10 with 2 left over;
    // picked at 11,0 the same line is measured back from (12,0), giving 7 and 2.
    QTest::newRow("measure from the start") << "measure\nclick 1,0\n5\n" << "" << QStringList()
                                            << "same_points(points(), [(5, 0), (10, 0)])";
    // The second step is at 15 along the curve: 10 for the first leg and 5 up the second, so
    // (10,45). A third at 22.5 would pass the length of 20.
    QTest::newRow("measure a polyline") << "measure\nclick 1,40\n7.5\n" << "" << QStringList()
                                        << "same_points(points(), [(7.5, 40), (10, 45)])";
    // The length is a quarter of the circumference, 10 * pi / 2. Measuring starts at (50,0) and
    // puts no point there, unlike divide.
    QTest::newRow("measure a circle") << "measure\nclick 50,0\n15.707963267948966\n" << "" << QStringList()
                                      << "same_points(points(), [(40, 10), (30, 0), (40, -10)])";
    // 20 exceeds the line's 12. This is reported in the history but is no failed step, and the
    // command ends without esc.
    QTest::newRow("a length longer than the object places nothing")
        << "measure\nclick 5,0\n20\n" << "" << QStringList{"线段长度大于对象长度，未放置点。"}
        << "assert not kinds('POINT')";
    QTest::newRow("a zero length is refused") << "measure\nclick 5,0\n0\nesc\n" << "需要正数值。" << QStringList()
                                              << "assert not kinds('POINT')";

    // ---- distance: reported, nothing drawn
    QTest::newRow("distance") << "_VxMeasurementDistance\n0,-50\n3,-46\n" << ""
                              << QStringList{"距离 = 5.0000，XY 平面中的倾角 = 53.130102，与 XY 平面的夹角 = 0",
                                             "X 增量 = 3.0000，Y 增量 = 4.0000，Z 增量 = 0.0000"}
                              << "assert len(msp) == 7";
    // The distances add up: 5 to the second point, then 6 more make 11, and enter reports the
    // total once more. The 7 entities are those of the fixture, so nothing was drawn.
    QTest::newRow("distance along several points")
        << "_VxMeasurementDistance\n0,-50\nM\n3,-46\n3,-40\nenter\n" << ""
        << QStringList{"距离 = 5.0000", "距离 = 11.0000", "距离 = 11.0000"} << "assert len(msp) == 7";
}

void TestAlongObjects::placed() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, history);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFixture), script);
    // The newline keeps the first statement of the check off the last line of the helpers. An
    // empty result means that the run, its expected failure, its history and the saved drawing all
    // agree with the row.
    const QString problems =
        scriptRunProblems(run, failure, history, QString::fromUtf8(kHelpers) + QLatin1Char('\n') + check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestAlongObjects)
#include "tst_alongobjects.moc"
