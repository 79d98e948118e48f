// The review markups as a user gives them: free-hand lines, leaders to a note or to a point's
// coordinates, circle and rectangle marks with a note, and showing or hiding them; all on the markup
// layer, each one undo step, Esc changing nothing; the saved drawing read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

namespace {

// A frame of 100 x 75 fills the runner's 800 x 600 view: a pixel is at least 0.125 drawing units.
// The diagonal gives the snaps something to find.
const char *const kFrame = R"(
msp.add_lwpolyline([(0, 0), (100, 0), (100, 75), (0, 75)], close=True)
msp.add_line((12.3456, 7.89), (50, 40))
)";
// 100 / 800 and 75 / 600 both give 0.125. pencilKeepsToTheTrack() uses this as the bound on how
// far the stroke may stray, so it has to follow a change of the frame or of the view size.
constexpr double kPixel = 0.125;

// What every markup shares: its entities on the markup layer, by layer, and the layer red.
const char *const kOnMarkupLayer = R"(
marks = [e for e in msp if e.dxf.layer == '审图批注']
layer = doc.layers.get('审图批注')
assert layer.color == 1 and layer.is_on() and not layer.is_frozen()
assert all(e.dxf.color == 256 for e in marks)
)";

// A sine over the frame, as a hand draws it: 400 pointer positions.
QVector<QPointF> wavyTrack() {
    QVector<QPointF> track;
    // Dividing by 399, not 400, puts the last position exactly at x = 90: i = 0 gives 10 and i =
    // 399 gives 10 + 80. The sine's argument runs from 1.25 to 11.25, about one and a half waves,
    // and y stays between 22.5 and 52.5, inside the frame.
    for (int i = 0; i < 400; ++i) {
        const double x = 10 + 80.0 * i / 399;
        track.append(QPointF(x, 37.5 + 15 * std::sin(x / 8)));
    }
    return track;
}

// Builds one script step, "drag x,y x,y ...", with no newline at the end; the caller adds it.
// Fixed notation keeps exponents out of the script.
QString dragLine(const QVector<QPointF> &track) {
    QString line = QStringLiteral("drag");
    for (const QPointF &p : track)
        line += QStringLiteral(" %1,%2").arg(p.x(), 0, 'f', 6).arg(p.y(), 0, 'f', 6);
    return line;
}

// Writes the track as a Python list of tuples, starting "[(10.000000, 51.734769), ". It uses the
// same six decimals as dragLine(), so the check compares against the positions the script really
// gave and not against unrounded ones.
QString pythonPoints(const QVector<QPointF> &track) {
    QStringList points;
    for (const QPointF &p : track)
        points << QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 6).arg(p.y(), 0, 'f', 6);
    return QStringLiteral("[%1]").arg(points.join(QStringLiteral(", ")));
}

} // namespace

// Qt Test calls a slot named like a test plus _data() first, then runs that test once for each row
// it made. The tests share no state: a run gets its own temporary folder and a drawing built
// afresh from a Python fixture.
class TestMarkups : public QObject {
    Q_OBJECT
  private slots:
    void markups_data();
    void markups();
    void pencilKeepsToTheTrack();
    void eachMarkupIsOneUndoStep_data();
    void eachMarkupIsOneUndoStep();
    void showingAndHidingTouchesOnlyTheOnFlag_data();
    void showingAndHidingTouchesOnlyTheOnFlag();
};

// The values streamed into a row must follow the order and the types of the columns declared here,
// and markups() fetches them by column name. Rows that start with "set OSMODE 0" want the clicked
// points taken as they are; rows without it rely on the snaps.
void TestMarkups::markups_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("check"); // ezdxf on the saved drawing

    // The click at 12.4,7.95 is about 0.08 units from the line's endpoint (12.3456, 7.89), less
    // than a pixel, so the snap replaces it and the label shows the endpoint's coordinates. In the
    // check, '\\P' is a backslash and P for Python, the paragraph break of MTEXT, which
    // plain_text() turns into a newline.
    QTest::newRow("coordinates: the picked point snaps to the endpoint and is its label")
        << "ET_CoorDinate\nclick 12.4,7.95\nclick 30,20\n" << "" << QStringList{"X = 12.3456   Y = 7.8900"}
        << QString::fromUtf8(kOnMarkupLayer) + R"(
text = one('MTEXT')
assert text.text == 'X=12.3456\\PY=7.8900', text.text
assert text.plain_text() == 'X=12.3456\nY=7.8900'
path = [e for e in marks if e.dxftype() == 'LWPOLYLINE'][0]
points = path.get_points('xy')
assert near(points[0], (12.3456, 7.89)) and near(points[1], (30, 20)), points
arrow = one('SOLID')
assert near(arrow.dxf.vtx0, (12.3456, 7.89))
# The arrowhead lies along the leader, pointing at the picked point.
base = (arrow.dxf.vtx1 + arrow.dxf.vtx2) / 2
along = (base - arrow.dxf.vtx0).normalize()
leg = (ezdxf.math.Vec3(30, 20) - arrow.dxf.vtx0).normalize()
assert near(along, leg), (along, leg)
assert sorted(e.dxftype() for e in marks) == ['LWPOLYLINE', 'MTEXT', 'SOLID'])";
    // From (10,10) the pointer at (30,13) has moved 20 across and 3 up, so ortho keeps the larger
    // move and the second point becomes (30,10). Braces and backslashes are formatting characters
    // in MTEXT; getting them back from plain_text() shows they were stored as literal text.
    // Attachment point 4 is middle left, so the note grows away from the landing.
    QTest::newRow("leader: ortho takes the note's place level, the note is what was typed")
        << "set OSMODE 0\nset ORTHOMODE 1\nET_Arrow\nclick 10,10\nclick 30,13\n漏水 {A}\\B\n" << ""
        << QStringList{"输入标注文字: 漏水 {A}\\B"}
        << QString::fromUtf8(kOnMarkupLayer) + R"(
text = one('MTEXT')
assert text.plain_text() == '漏水 {A}\\B', text.plain_text()
path = [e for e in marks if e.dxftype() == 'LWPOLYLINE'][0]
points = path.get_points('xy')
assert near(points[0], (10, 10)) and near(points[1], (30, 10)), points
# The landing runs on to the right and the note starts beyond it, at its height.
assert points[2][0] > 30 and near(points[2][1], 10)
assert text.dxf.insert[0] > points[2][0] and near(text.dxf.insert[1], 10)
assert text.dxf.attachment_point == 4)";
    // The second click lies to the left of the first, so the landing runs on to the left, below x
    // = 40. Attachment point 6 is middle right: the insertion point is the note's right-hand end,
    // and the text grows away from the leader.
    QTest::newRow("leader to the left: the note ends at the landing")
        << "set OSMODE 0\nET_Arrow\nclick 60,40\nclick 40,50\nA\n" << "" << QStringList()
        << R"(
path = [e for e in msp if e.dxftype() == 'LWPOLYLINE' and e.dxf.layer == '审图批注'][0]
points = path.get_points('xy')
text = one('MTEXT')
assert points[2][0] < 40 and text.dxf.insert[0] < points[2][0] and text.dxf.attachment_point == 6)";
    // Enter at the text prompt gives an empty note. The two entities left are the frame and its
    // diagonal, and the missing layer shows that the markup layer is not left behind by a command
    // that draws nothing.
    QTest::newRow("leader: no text typed, no leader")
        << "set OSMODE 0\nET_Arrow\nclick 60,40\nclick 40,50\nenter\n" << "" << QStringList{"未输入文字，未创建引出标注。"}
        << "assert '审图批注' not in doc.layers and len(msp) == 2";
    // The typed 10 is the radius. The note's insertion point must lie more than 10 from the
    // centre, which puts it outside the circle whatever side it is on.
    QTest::newRow("circle mark with a note outside it")
        << "set OSMODE 0\nET_CircleMark\nclick 50,30\n10\nRevision A\n" << "" << QStringList()
        << QString::fromUtf8(kOnMarkupLayer) + R"(
circle = one('CIRCLE')
assert near(circle.dxf.center, (50, 30)) and near(circle.dxf.radius, 10)
text = one('MTEXT')
assert text.plain_text() == 'Revision A'
assert (text.dxf.insert - circle.dxf.center).magnitude > 10
assert circle.dxf.layer == text.dxf.layer == '审图批注')";
    // The second click sets the radius by its distance from the centre: from (50,30) to (50,42) is
    // 12. Enter then declines the note, so no MTEXT may appear.
    QTest::newRow("circle mark by a picked radius, no note")
        << "set OSMODE 0\nET_CircleMark\nclick 50,30\nclick 50,42\nenter\n" << "" << QStringList()
        << QString::fromUtf8(kOnMarkupLayer) + R"(
circle = one('CIRCLE')
assert near(circle.dxf.radius, 12) and not kinds('MTEXT'))";
    // The refused radius counts as the run's one failed step. The command still waits for a radius
    // afterwards, which is why the script needs Esc to leave it.
    QTest::newRow("circle mark: no radius, asked again")
        << "set OSMODE 0\nET_CircleMark\nclick 50,30\n0\nesc\n" << "半径必须大于零。" << QStringList()
        << "assert '审图批注' not in doc.layers and not kinds('CIRCLE')";
    // The corners are rounded and sorted before comparing, so the check does not depend on the
    // corner the polyline starts from or on its direction. The note starts at the left edge, x =
    // 10, and above the top edge, y = 30.
    QTest::newRow("rectangle mark with a note above it")
        << "set OSMODE 0\nET_MatrixMark\nclick 10,10\nclick 40,30\n复核\n" << "" << QStringList()
        << QString::fromUtf8(kOnMarkupLayer) + R"(
box = [e for e in marks if e.dxftype() == 'LWPOLYLINE'][0]
corners = sorted((round(x, 6), round(y, 6)) for x, y in box.get_points('xy'))
assert box.closed and corners == [(10, 10), (10, 30), (40, 10), (40, 30)], corners
text = one('MTEXT')
assert text.plain_text() == '复核' and text.dxf.insert[1] > 30 and near(text.dxf.insert[0], 10))";
    // Both clicks are slightly off on purpose: 12.4,7.95 goes to the diagonal's endpoint and
    // 99.9,74.9 to the frame's corner (100, 75). The other two corners combine those coordinates,
    // for example (12.3456, 75).
    QTest::newRow("rectangle mark: snaps take the corners")
        << "ET_MatrixMark\nclick 12.4,7.95\nclick 99.9,74.9\nenter\n" << "" << QStringList()
        << R"(
box = [e for e in msp if e.dxftype() == 'LWPOLYLINE' and e.dxf.layer == '审图批注'][0]
corners = sorted((round(x, 6), round(y, 6)) for x, y in box.get_points('xy'))
assert corners == sorted([(12.3456, 7.89), (12.3456, 75), (100, 7.89), (100, 75)]), corners)";
    // Both commands have their points and wait only for the note when Esc comes, the last moment
    // at which they can still be dropped. An empty failure text means Esc itself is not a failed
    // step.
    QTest::newRow("Esc before the last step changes nothing")
        << "set OSMODE 0\nET_Arrow\nclick 10,10\nclick 30,20\nesc\nET_MatrixMark\nclick 1,1\nclick 5,5\nesc\n" << ""
        << QStringList() << "assert '审图批注' not in doc.layers and len(msp) == 2";
    // The first circle creates the layer and the toggle hides it; the second circle must then turn
    // it on again and say so. The shared check asserts that the layer is on, and the count of two
    // shows that the hidden circle was kept.
    QTest::newRow("a markup shows the layer again when it was hidden")
        << "set OSMODE 0\nET_CircleMark\nclick 50,30\n5\nenter\nOpenOrCloseLayer\nET_CircleMark\nclick 20,30\n5\nenter\n"
        << "" << QStringList{"标注已隐藏。", "标注图层“审图批注”已打开。"}
        << QString::fromUtf8(kOnMarkupLayer) + "\nassert len(kinds('CIRCLE')) == 2";
    // A click has no pointer movement with the button held, so there is no stroke to draw. The
    // command reports that as a failed step and goes on waiting, hence the Esc.
    QTest::newRow("a pencil click is no line")
        << "set OSMODE 0\nET_Pencil\nclick 30,30\nesc\n" << "任意线需按住鼠标左键拖动绘制。" << QStringList()
        << "assert '审图批注' not in doc.layers";
    // The start 0.1,0.1 goes to the frame's corner (0, 0) and the end 49.9,39.9 to the diagonal's
    // endpoint (50, 40). Only the ends are checked, since the positions between them may be
    // thinned out.
    QTest::newRow("pencil: the stroke's ends snap")
        << "ET_Pencil\ndrag 0.1,0.1 20,10 30,5 49.9,39.9\n" << "" << QStringList()
        << R"(
line = [e for e in msp if e.dxftype() == 'LWPOLYLINE' and e.dxf.layer == '审图批注'][0]
points = line.get_points('xy')
assert near(points[0], (0, 0)) and near(points[-1], (50, 40)) and not line.closed, points)";
}

void TestMarkups::markups() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, history);
    QFETCH(QString, check);
    // The folder and the drawing in it are deleted when this object goes out of scope, so it has
    // to outlive both the run and the check of the saved file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFrame), script);
    // One call weighs the whole row: the expected failure, the history texts and the Python check.
    // It answers with a description of what went wrong, and an empty string is a pass.
    const QString problems = scriptRunProblems(run, failure, history, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The stroke becomes one polyline with far fewer vertices than the pointer gave, and no pointer
// position lies a pixel or more from it.
void TestMarkups::pencilKeepsToTheTrack() {
    // The same track feeds both the script and the check, so the polyline is measured against the
    // very positions that were dragged.
    const QVector<QPointF> track = wavyTrack();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFrame),
                                                QStringLiteral("set OSMODE 0\nET_Pencil\n") + dragLine(track) + '\n');
    // The calls to arg() apply to the literal alone, before the shared check is joined to it. The
    // vertex limit for 400 positions is 100. gap() gives the distance from a position to the
    // nearest segment: t is the foot of the perpendicular along the segment, held to 0..1 so that
    // a position beyond an end is measured to that end. The largest gap must stay strictly below
    // kPixel.
    const QString check = QString::fromUtf8(kOnMarkupLayer) + QStringLiteral(R"(
track = %1
pixel = %2
lines = [e for e in marks if e.dxftype() == 'LWPOLYLINE']
assert len(marks) == 1 and len(lines) == 1
points = [ezdxf.math.Vec2(p) for p in lines[0].get_points('xy')]
assert len(points) * 4 <= len(track), len(points)
assert near(points[0], track[0]) and near(points[-1], track[-1])
def gap(p):
    p = ezdxf.math.Vec2(p)
    best = float('inf')
    for a, b in zip(points, points[1:]):
        ab = b - a
        t = max(0.0, min(1.0, (p - a).dot(ab) / ab.dot(ab)))
        best = min(best, (p - (a + ab * t)).magnitude)
    return best
worst = max(gap(p) for p in track)
assert worst < pixel, (worst, len(points))
)").arg(pythonPoints(track))
                                                                     .arg(kPixel);
    const QString problems = scriptRunProblems(run, QString(), {}, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// A row's script must finish its command, with the note or the last point, because the test adds
// "U" straight after it. An unfinished command would take that "U" as its own input.
void TestMarkups::eachMarkupIsOneUndoStep_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("pencil") << "ET_Pencil\ndrag 10,10 20,30 40,10\n";
    QTest::newRow("leader") << "ET_Arrow\nclick 10,10\nclick 30,30\nnote\n";
    QTest::newRow("coordinates") << "ET_CoorDinate\nclick 10,10\nclick 30,30\n";
    QTest::newRow("circle") << "ET_CircleMark\nclick 30,30\n5\nnote\n";
    QTest::newRow("rectangle") << "ET_MatrixMark\nclick 10,10\nclick 30,30\nnote\n";
}

// Undo takes the whole markup back, the layer it made with it.
void TestMarkups::eachMarkupIsOneUndoStep() {
    QFETCH(QString, script);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A single U is given on purpose. If a markup were recorded as several steps, say the layer,
    // the shape and the note, one U would leave some of them behind and the check would find the
    // layer or a third entity.
    const EngineScriptRun run =
        runEngineScript(dir.path(), QString::fromUtf8(kFrame), QStringLiteral("set OSMODE 0\n") + script + "U\n");
    const QString problems =
        scriptRunProblems(run, QString(), {}, "assert '审图批注' not in doc.layers and len(msp) == 2, len(msp)");
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The fixture's layer starts out on, so one toggle ends with it off and two end with it on; the
// column holds that final state.
void TestMarkups::showingAndHidingTouchesOnlyTheOnFlag_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("on");
    QTest::newRow("hide") << "OpenOrCloseLayer\n" << false;
    QTest::newRow("hide and show again") << "OpenOrCloseLayer\nOpenOrCloseLayer\n" << true;
}

// The markup layer of a drawing (locked, with its own linetype and lineweight, beside other layers):
// the command flips its on flag and leaves everything else as it was, undo puts it back.
void TestMarkups::showingAndHidingTouchesOnlyTheOnFlag() {
    QFETCH(QString, script);
    QFETCH(bool, on);
    // The settings differ from a new layer's defaults, so a command that rebuilt the layer instead
    // of flipping one flag would show up. "Walls" is already off, to catch a toggle that reaches
    // other layers.
    const char *fixture = R"(
doc.linetypes.add('DASHED', [0.6, 0.5, -0.1])
marks = doc.layers.add('审图批注', color=1, linetype='DASHED')
marks.lock()
marks.dxf.lineweight = 35
doc.layers.add('Walls', color=3).off()
msp.add_circle((10, 10), 5, dxfattribs={'layer': '审图批注'})
msp.add_line((0, 0), (20, 0), dxfattribs={'layer': 'Walls'})
)";
    // The on flag is left out of state() because it is the one thing that may differ; the callers
    // add it to the check. DXF marks a layer that is off by a negative colour number, but ezdxf's
    // color property gives the plain number, so 1 and 3 hold for hidden layers too.
    const char *check = R"(
def state(name):
    l = doc.layers.get(name)
    return (l.color, l.is_frozen(), l.is_locked(), l.dxf.linetype, l.dxf.lineweight, l.dxf.plot)
assert state('审图批注') == (1, False, True, 'DASHED', 35, 1), state('审图批注')
assert state('Walls') == (3, False, False, 'Continuous', -3, 1) and doc.layers.get('Walls').is_off()
assert doc.layers.get('0').is_on()
assert [e.dxftype() for e in msp] == ['CIRCLE', 'LINE'] and one('CIRCLE').dxf.layer == '审图批注'
)";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(fixture), script);
    // The expected message is that of the last toggle: after hiding and showing again it is the
    // one for shown markups.
    QString problems =
        scriptRunProblems(run, QString(), {on ? QStringLiteral("标注已显示。") : QStringLiteral("标注已隐藏。")},
                          QString::fromUtf8(check) +
                              QStringLiteral("\nassert doc.layers.get('审图批注').is_on() == %1\n")
                                  .arg(on ? QStringLiteral("True") : QStringLiteral("False")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    // Undo puts the flag back; a drawing without markups has nothing to show or hide.
    const EngineScriptRun undone = runEngineScript(dir.path(), QString::fromUtf8(fixture), script + "U\n");
    problems = scriptRunProblems(undone, QString(), {},
                                 QString::fromUtf8(check) +
                                     (on ? "\nassert doc.layers.get('审图批注').is_off()\n"
                                         : "\nassert doc.layers.get('审图批注').is_on()\n"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // The plain frame has no markup layer. The command must say so and must not create the layer
    // just to toggle it.
    const EngineScriptRun none = runEngineScript(dir.path(), QString::fromUtf8(kFrame), script);
    problems = scriptRunProblems(none, QString(), {QStringLiteral("图形中还没有标注。")},
                                 "assert '审图批注' not in doc.layers and len(msp) == 2");
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// This supplies main(), which runs the class's private slots. The moc file is included below
// because a Q_OBJECT class declared in a .cpp file needs its generated code compiled along with
// it.
QTEST_MAIN(TestMarkups)
#include "tst_markups.moc"
