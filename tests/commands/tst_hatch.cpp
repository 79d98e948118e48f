// Vx_Hatch as a user gives it: the dialog's pattern, scale, angle and island style, the boundary by
// points picked inside regions (islands found) or by selected closed objects, one HATCH with its
// pattern lines that ezdxf reads back as written.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A room of four lines with a round column in it, a second room of a closed polyline beside it, and
// a half-round bay (a line and an arc) below. ezdxf's new drawings are metric.
const char *const kRooms = R"(
for a, b in [((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)), ((0, 100), (0, 0))]:
    msp.add_line(a, b)
msp.add_circle((50, 50), 20)
msp.add_lwpolyline([(150, 0), (250, 0), (250, 100), (150, 100)], close=True)
msp.add_circle((200, 50), 30)
msp.add_lwpolyline([(190, 40), (210, 40), (210, 60), (190, 60)], close=True)
msp.add_line((0, -100), (100, -100))
msp.add_arc((50, -100), 50, 0, 180)
)";

// The helpers the checks share: the loops as (x, y, bulge) lists, a family's spacing.
const char *const kHelpers = R"(
h = one('HATCH')
loops = [[(round(v[0], 6), round(v[1], 6), round(v[2], 6)) for v in p.vertices] for p in h.paths]
def spacing(line):
    return math.hypot(line.offset[0], line.offset[1])
def corners(loop):
    return sorted((x, y) for x, y, b in loop)
)";

} // namespace

// Each row of hatches_data() runs its script on a fresh copy of the same rooms, so the coordinates
// in the scripts only make sense against that one fixture. hatches() then judges the exit code,
// the failure line and the saved drawing, in that order.
class TestHatch : public QObject {
    Q_OBJECT
  private slots:
    void hatches_data();
    void hatches();
};

// A check that expects no hatch must begin with the exact words "assert not", because hatches()
// goes by them when it decides whether to add the helpers.
void TestHatch::hatches_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one failure line ("" none)
    QTest::addColumn<QString>("check");

    // The outer loop comes first, with straight edges and so no bulge. A circle is stored as arcs
    // between vertices on it, and a bulge of 1 either way is a half circle.
    QTest::newRow("a point inside a room with a round column: two loops, ANSI31")
        << "Vx_Hatch\ndialog comboBox_pattern=ANSI31; pushButton_pickPoints\nclick 10,10\nenter\n" << ""
        << "assert len(loops) == 2, loops\n"
           "assert corners(loops[0]) == [(0, 0), (0, 100), (100, 0), (100, 100)] and all(b == 0 for x, y, b in loops[0])\n"
           "assert all(on_circle((x, y), (50, 50), 20) and abs(abs(b) - 1) < 1e-6 for x, y, b in loops[1])\n"
           "assert h.dxf.pattern_name == 'ANSI31' and h.dxf.solid_fill == 0 and h.dxf.hatch_style == 0\n"
           "assert len(h.pattern.lines) == 1 and near(h.pattern.lines[0].angle, 45) and near(spacing(h.pattern.lines[0]), 3.175)";
    // The column becomes the outer loop itself; the room around it must not appear.
    QTest::newRow("the point inside the column hatches the column only")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nclick 50,50\nenter\n" << ""
        << "assert len(loops) == 1 and all(on_circle((x, y), (50, 50), 20) for x, y, b in loops[0])";
    // The pick at (160,10) lies in the second room outside its circle. Room, circle and square are
    // nested, which makes three loops, and style 0 leaves it to the reader to fill them
    // alternately.
    QTest::newRow("normal style: the island in the island is hatched again")
        << "Vx_Hatch\ndialog radioButton_normal=1; pushButton_pickPoints\nclick 160,10\nenter\n" << ""
        << "assert len(loops) == 3 and h.dxf.hatch_style == 0";
    // The square inside the circle is dropped, so the loops are the room and the circle.
    QTest::newRow("outer style: only the first island")
        << "Vx_Hatch\ndialog radioButton_outer=1; pushButton_pickPoints\nclick 160,10\nenter\n" << ""
        << "assert len(loops) == 2 and h.dxf.hatch_style == 1\n"
           "assert all(on_circle((x, y), (200, 50), 30) for x, y, b in loops[1])";
    // Same pick again, but only the room's own outline is left.
    QTest::newRow("ignore style: no islands")
        << "Vx_Hatch\ndialog radioButton_ignore=1; pushButton_pickPoints\nclick 160,10\nenter\n" << ""
        << "assert len(loops) == 1 and h.dxf.hatch_style == 2";
    // The region has two edges: the line with bulge 0 and the half circle with bulge 1. The sign
    // depends on the direction of the loop, so the check takes absolute values.
    QTest::newRow("a region closed by a line and an arc keeps the arc")
        << "Vx_Hatch\ndialog comboBox_pattern=NET; pushButton_pickPoints\nclick 50,-90\nenter\n" << ""
        << "assert len(loops) == 1 and sorted(abs(b) for x, y, b in loops[0]) == [0, 1], loops\n"
           "assert h.dxf.pattern_name == 'NET' and sorted(round(l.angle) for l in h.pattern.lines) == [0, 90]";
    // Two loops from the first room (outline, column) and three from the second (outline, circle,
    // square), in a single HATCH.
    QTest::newRow("two rooms picked: one hatch, both rooms")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nclick 10,10\nclick 160,10\nenter\n" << ""
        << "assert len(loops) == 5";
    // The angle is added to the pattern's own 45 and 135 degrees, giving 60 and 150, and the scale
    // doubles the spacing of 3.175 to 6.35.
    QTest::newRow("scale and angle turn and space the pattern lines")
        << "Vx_Hatch\ndialog comboBox_pattern=ANSI37; doubleSpinBox_scale=2; doubleSpinBox_angle=15; pushButton_pickPoints\n"
           "click 10,10\nenter\n"
        << ""
        << "assert near(h.dxf.pattern_scale, 2) and near(h.dxf.pattern_angle, 15)\n"
           "assert sorted(round(l.angle, 6) for l in h.pattern.lines) == [60, 150]\n"
           "assert all(near(spacing(l), 6.35) for l in h.pattern.lines)";
    // In a dash list a positive length is drawn and a negative one is a gap. The other lines of
    // the pattern are continuous and are filtered out by their empty lists.
    QTest::newRow("dashed patterns keep their dashes in drawing units")
        << "Vx_Hatch\ndialog comboBox_pattern=ANSI33; pushButton_pickPoints\nclick 10,10\nenter\n" << ""
        << "dashed = [l for l in h.pattern.lines if l.dash_length_items]\n"
           "assert len(dashed) == 1 and near(dashed[0].dash_length_items[0], 3.175) and near(dashed[0].dash_length_items[1], -1.5875)";
    // The clicks hit the outlines themselves: (250,50) on the room's right edge and (230,50) on
    // the circle of radius 30 round (200,50). The square was not selected, so there are two loops
    // and not three.
    QTest::newRow("selected closed objects, solid")
        << "Vx_Hatch\ndialog comboBox_pattern=SOLID; pushButton_selectObjects\nclick 250,50\nclick 230,50\nenter\n"
        << ""
        << "assert h.dxf.solid_fill == 1 and h.dxf.pattern_name == 'SOLID' and len(loops) == 2\n"
           "assert corners(loops[0]) == [(150, 0), (150, 100), (250, 0), (250, 100)]";
    // The circle alone is the boundary, although the square lies inside it: selecting objects adds
    // no islands.
    QTest::newRow("S switches to selecting objects at the prompt")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nS\nclick 230,50\nenter\n" << ""
        << "assert len(loops) == 1 and all(on_circle((x, y), (200, 50), 30) for x, y, b in loops[0])";
    // x = 120 lies in the gap between the rooms, which end at 100 and begin at 150.
    QTest::newRow("a pick outside every region fails and adds nothing")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nclick 120,50\nenter\n" << "未找到有效的图案填充边界。"
        << "assert not kinds('HATCH')";
    // The click is on the bottom line of the first room, which is one of four separate lines and
    // not closed by itself.
    QTest::newRow("an open object selected is no boundary")
        << "Vx_Hatch\ndialog pushButton_selectObjects\nclick 50,0\nenter\n" << "未选择闭合的对象。"
        << "assert not kinds('HATCH')";
    QTest::newRow("Esc after a pick cancels with nothing changed")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nclick 10,10\nesc\n" << "" << "assert not kinds('HATCH')";
    QTest::newRow("the dialog cancelled draws nothing")
        << "Vx_Hatch\ndialog cancel\n" << "" << "assert not kinds('HATCH')";
    // Both picks went into one hatch, so a single U has to remove it whole.
    QTest::newRow("one undo step takes the hatch back")
        << "Vx_Hatch\ndialog pushButton_pickPoints\nclick 10,10\nclick 160,10\nenter\nU\n" << ""
        << "assert not kinds('HATCH')";
}

// The drawing is checked even when a step is expected to fail, which proves that the failure left
// no hatch behind.
void TestHatch::hatches() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kRooms), script);
    // A run ends with 1 when a step failed and with 0 otherwise; an unexpected code prints the
    // errors and the history.
    QVERIFY2(run.exitCode == (failure.isEmpty() ? 0 : 1), qPrintable(run.errors + run.history));
    // Exactly one failure is allowed, so a second error that follows from the first does not go
    // unnoticed.
    if (!failure.isEmpty())
        QVERIFY2(run.failures.size() == 1 && run.failures.first().endsWith(failure), qPrintable(run.errors));
    // The helpers read the hatch as soon as they run, which cannot work in a drawing without one,
    // so they are left out for those rows.
    const bool hatched = !check.startsWith(QLatin1String("assert not"));
    // checkDrawing answers with an empty string when the check holds, and QCOMPARE shows its text
    // otherwise.
    QCOMPARE(checkDrawing(run.saved, (hatched ? QString::fromUtf8(kHelpers) : QString()) + check), QString());
}

QTEST_MAIN(TestHatch)
#include "tst_hatch.moc"
