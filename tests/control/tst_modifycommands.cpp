/*
 * Drives a DrawControl the way a user would, with typed strings, mouse clicks and Esc, and checks
 * what the modify commands do to a known drawing. A Python script writes the fixture once; before
 * each test or data row a copy of it is opened in a new control, so no row sees the edits of
 * another. The result is saved, read back by a second script and compared as text lines, mostly
 * against tables of expected lines. Other checks look at the live document instead: prompts,
 * revision, undo state and preview geometry. Model-space positions tie it together, since
 * selections and expected lists both count entities in the fixture's draw order.
 */
#include "command.h"
#include "commanddispatcher.h"
#include "controldrawing.h"
#include "document.h"
#include "drawcontrol.h"
#include "drawingfixture.h"
#include "drawingview.h"
#include "ezdxf.h"
#include "interactivecommand.h"

#include <QtTest>

// The modify commands scripted as a user types them (points, values, options, "" for Enter) on a
// drawing written by ezdxf; the saved drawing is read back by ezdxf. The engine is linked statically.
namespace {

// Model space in this draw order:
//   0 LINE (0,0)-(100,50) on Walls
//   1 CIRCLE (50,25) r20 on 0, colour 1, DASHED, 0.35 mm
//   2 LWPOLYLINE (200,0)-(300,0), then a half circle (bulge 1) to (300,100), on Walls
//   3 INSERT of BOX (a line (0,0)-(10,0) and a circle (0,0) r5 colour 3, both on 0) at (400,0), scale 2, on
//   Walls 4 TEXT "标注" at (0,150) on 0 5 LINE (0,200)-(100,200) on the locked layer Locked
const char *const kFixture = R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('Walls', color=5)
doc.layers.add('Locked', color=2).lock()
doc.linetypes.add('DASHED', pattern=[0.75, 0.5, -0.25], description='Dashed')
box = doc.blocks.new('BOX')
box.add_line((0, 0), (10, 0))
box.add_circle((0, 0), 5, dxfattribs={'color': 3})
msp = doc.modelspace()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 25), 20, dxfattribs={'color': 1, 'linetype': 'DASHED', 'lineweight': 35})
msp.add_lwpolyline([(200, 0, 0, 0, 0), (300, 0, 0, 0, 1), (300, 100, 0, 0, 0)], format='xyseb',
                   dxfattribs={'layer': 'Walls'})
msp.add_blockref('BOX', (400, 0), dxfattribs={'layer': 'Walls', 'xscale': 2, 'yscale': 2})
msp.add_text('标注', dxfattribs={'insert': (0, 150), 'height': 5})
msp.add_line((0, 200), (100, 200), dxfattribs={'layer': 'Locked'})
doc.saveas(sys.argv[1])
)";

// Model space of each file, one line per entity, "--" after each file. Modes: "lc" the lines and
// circles, "geom" every entity's geometry, "order" type and layer, "props" the common properties.
const char *const kDump = R"(
import sys, ezdxf
mode = sys.argv[1]
def f(v):
    s = ('%.4f' % (round(v, 4) + 0.0)).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s
def p(v):
    return f(v[0]) + ',' + f(v[1])
for path in sys.argv[2:]:
    for e in ezdxf.readfile(path).modelspace():
        t, l = e.dxftype(), e.dxf.layer
        if mode == 'order':
            out = [t, l]
        elif mode == 'props':
            out = [t, l, str(e.dxf.color), e.dxf.linetype.upper(), str(e.dxf.lineweight)]
        elif t == 'LINE':
            out = [t, l, p(e.dxf.start), p(e.dxf.end)]
        elif t == 'CIRCLE':
            out = [t, l, p(e.dxf.center), f(e.dxf.radius)]
        elif mode == 'lc':
            continue
        elif t == 'ARC':
            out = [t, l, p(e.dxf.center), f(e.dxf.radius), f(e.dxf.start_angle), f(e.dxf.end_angle)]
        elif t == 'LWPOLYLINE':
            out = [t, l] + [p(v) + ('/' + f(v[4]) if v[4] else '') for v in e.get_points('xyseb')]
        elif t == 'INSERT':
            out = [t, l, e.dxf.name, p(e.dxf.insert), f(e.dxf.xscale)]
        elif t == 'TEXT':
            out = [t, l, p(e.dxf.insert), e.dxf.text]
        else:
            out = [t, l]
        print(' '.join(out))
    print('--')
)";

// What mode "lc" prints for the untouched fixture; polyline, insert and text are skipped there.
// The offset rows append their new entities to this list.
const QStringList kOriginalLinesAndCircles{"LINE Walls 0,0 100,50", "CIRCLE 0 50,25 20",
                                           "LINE Locked 0,200 100,200"};
// Coordinates are rounded to four decimals with trailing zeros dropped, so they compare as plain
// strings. "300,0/1" is a vertex with its bulge after the slash; the bulge is left out when it is
// zero.
const QStringList kOriginalGeometry{
    "LINE Walls 0,0 100,50",    "CIRCLE 0 50,25 20", "LWPOLYLINE Walls 200,0 300,0/1 300,100",
    "INSERT Walls BOX 400,0 2", "TEXT 0 0,150 标注", "LINE Locked 0,200 100,200"};
// The script prints entities in the order they are stored in the saved file, so a change of draw
// order shows up here as a change of line order.
const QStringList kOriginalOrder{"LINE Walls",   "CIRCLE 0", "LWPOLYLINE Walls",
                                 "INSERT Walls", "TEXT 0",   "LINE Locked"};
// The fields are type, layer, colour, linetype and lineweight. In DXF, colour 256 and lineweight
// -1 mean "by layer", and lineweight 35 is 0.35 mm.
const QStringList kOriginalProps{"LINE Walls 256 BYLAYER -1",       "CIRCLE 0 1 DASHED 35",
                                 "LWPOLYLINE Walls 256 BYLAYER -1", "INSERT Walls 256 BYLAYER -1",
                                 "TEXT 0 256 BYLAYER -1",           "LINE Locked 256 BYLAYER -1"};
// The note reports how many objects were left out because their layer is locked. The count is 1
// because the rows that expect it select a single locked entity, position 5.
const QString kLockedNote = QStringLiteral("1 个对象位于锁定的图层上。");

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, initTestCase runs once at the start, and init and cleanup run around each data
// row.
class TestModifyCommands : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsChangeTheDrawing_data();
    void commandsChangeTheDrawing();
    void promptsFollowTheSteps_data();
    void promptsFollowTheSteps();
    void escapeChangesNothing_data();
    void escapeChangesNothing();
    void rubberBandShowsTheResult();
    void objectsPickedByClicks();
    void clipboardGoesBetweenControls();

  private:
    // Returns null on failure instead of using QVERIFY, because QVERIFY leaves the function with a
    // plain return and so does not compile in one that returns a value. The caller checks the
    // pointer.
    std::unique_ptr<DrawControl> openControl(const QString &fixture, const QString &name);
    QVector<cad::ObjectId> modelEntities(DrawControl &control);
    void select(DrawControl &control, const QList<int> &positions);
    QList<QStringList> dump(const QString &mode, const QStringList &paths);
    QString save(DrawControl &control, const QString &name);
    void type(DrawControl &control, const QStringList &inputs);
    void click(const QPointF &world);

    // Holds the fixtures, the working copies and the saved results; the directory is removed
    // together with the test object.
    QTemporaryDir m_dir;
    // Controls open copies of this drawing, so it stays as written and serves as the reference for
    // the state after an undo.
    QString m_fixture;
    // A second drawing with a single line on layer Other, used as the paste target.
    QString m_other;
    // Rebuilt by init and destroyed by cleanup, so a pointer or reference into its document must
    // not outlive one test row.
    std::unique_ptr<DrawControl> m_control;
    QStringList m_history; // every history text the control reported
};

// A failure here stops the whole run, with the error text of the Python script as the message,
// since no test can work without the fixtures.
void TestModifyCommands::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath(QStringLiteral("fixture.dxf"));
    bool ok = false;
    QString error;
    runPython(QString::fromUtf8(kFixture), {m_fixture}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    m_other = m_dir.filePath(QStringLiteral("other.dxf"));
    const QString otherError = DrawingFixture::writeOther(m_other);
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
}

// The history is cleared before the control is opened, so it also keeps texts reported during
// opening. The count of six guards the positions 0 to 5 that the rows use as indexes.
void TestModifyCommands::init() {
    m_history.clear();
    m_control = openControl(m_fixture, QStringLiteral("drawing.dxf"));
    QVERIFY(m_control);
    QCOMPARE(modelEntities(*m_control).size(), 6);
}

// Destroying the control drops its document, undo steps and selection before the next row. After a
// failed init the pointer may be null, which reset accepts.
void TestModifyCommands::cleanup() {
    m_control.reset();
}

// Opens a working copy of the fixture under the given name, with a recorder for command line texts
// attached.
std::unique_ptr<DrawControl> TestModifyCommands::openControl(const QString &fixture, const QString &name) {
    const QString path = m_dir.filePath(name);
    // QFile::copy does not overwrite, so the copy left by the previous row has to be removed first
    // or the copy would fail.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    if (!QFile::copy(fixture, path))
        return nullptr;
    auto control = std::make_unique<DrawControl>();
    control->resize(640, 480);
    control->MakeCurrentOcx();
    control->SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
    // With OSMODE at 0 no running object snap applies, so a point is taken where it is given and
    // not pulled to a nearby end point or centre.
    control->SetSysVarLong(QStringLiteral("OSMODE"), 0);
    // The lambda needs a plain pointer, because the unique_ptr itself is moved out to the caller.
    // The connection ends when the control is destroyed, so the pointer is not used after that.
    DrawControl *raw = control.get();
    connect(raw, &DrawControl::CustomEvent, this, [this, raw](const QString &name) {
        if (name != QLatin1String("Vx_CommandLineInformation"))
            return;
        // The parameter object belongs to the receiver of the event, and the unique_ptr deletes it
        // on each path out of the lambda.
        std::unique_ptr<QObject> params(raw->CustomEventParam());
        const auto *items = qobject_cast<ResbufObject *>(params.get());
        // The text is the middle one of three items. A null or differently typed parameter makes
        // the cast return null and is skipped.
        if (items && items->items().size() == 3)
            m_history << items->items().at(1).value.toString();
    });
    // The handler is connected before this call, so texts reported while the drawing opens are
    // recorded as well.
    if (!control->OpenDwgFile(path))
        return nullptr;
    return control;
}

// Returns the ids in draw order, which is what makes a position such as 2 mean the polyline. The
// shared pointer is declared before the lock, so the mutex is released before the drawing can go
// away.
QVector<cad::ObjectId> TestModifyCommands::modelEntities(DrawControl &control) {
    std::shared_ptr<ControlDrawing> drawing = control.drawing();
    std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
    return drawing->document->entities(drawing->document->modelSpace());
}

// The pick-first set, as a pick in the view leaves it.
void TestModifyCommands::select(DrawControl &control, const QList<int> &positions) {
    // Positions are turned into ids at the time of the call, so after an edit that adds, removes
    // or reorders entities the same position may mean another object.
    const QVector<cad::ObjectId> ids = modelEntities(control);
    QVector<cad::ObjectId> selection;
    for (int position : positions)
        selection << ids.at(position);
    control.setPickFirst(selection);
}

// A rejected input marks the test as failed, but QVERIFY2 returns from this helper only; the
// calling test carries on with its next statement.
void TestModifyCommands::type(DrawControl &control, const QStringList &inputs) {
    for (const QString &input : inputs)
        QVERIFY2(control.SendStringToExecute(input), qPrintable(input));
}

// The world point goes through the view's current transform and is rounded to a whole pixel, so
// the click lands close to the point and not exactly on it. Use it where a small shift cannot
// change the expected result.
void TestModifyCommands::click(const QPointF &world) {
    cad::DrawingView *view = m_control->view();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->view().toScreen(world).toPoint());
}

// An old file of that name is removed first, so what is read back comes from this save. An empty
// string reports failure, and commandsChangeTheDrawing tests for it.
QString TestModifyCommands::save(DrawControl &control, const QString &name) {
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    return control.SaveDwgFile(path) ? path : QString();
}

// Returns one list of lines per path, in the order of the paths. When the script fails there is
// only a warning and the result may be short, so callers compare the number of lists or use
// value(), which tolerates a missing one.
QList<QStringList> TestModifyCommands::dump(const QString &mode, const QStringList &paths) {
    bool ok = false;
    QString error;
    const QString out = runPython(QString::fromUtf8(kDump), QStringList{mode} + paths, &ok, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    QList<QStringList> files;
    QStringList current;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The separator closes a file even when it printed no entity, so an empty drawing gives an
        // empty list and the later results keep their index.
        if (line == QLatin1String("--")) {
            files << current;
            current.clear();
        } else {
            current << line;
        }
    }
    return files;
}

void TestModifyCommands::commandsChangeTheDrawing_data() {
    QTest::addColumn<QList<int>>("selection"); // model-space positions picked before the command
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("note"); // a history line the command must have written

    // The transforms take the line, the circle and the locked line: the locked one stays put.
    const QList<int> three{0, 1, 5};
    // The locked line keeps its place and its coordinates in each row that uses the three-object
    // selection, even in the one for erase.
    const QString locked(QStringLiteral("LINE Locked 0,200 100,200"));
    // Shared by the three ways to enter the same move: from 0,0 to 10,5, as a displacement after
    // option D, and as a first point followed by Enter. Each shifts by (10,5), so 100,50 becomes
    // 110,55.
    const QStringList moved{"LINE Walls 10,5 110,55", "CIRCLE 0 60,30 20", locked};
    QTest::newRow("move: base and second point")
        << three << QStringList{"_Move", "0,0", "10,5"} << "lc" << moved << kLockedNote;
    QTest::newRow("move: displacement")
        << three << QStringList{"_Move", "D", "10,5"} << "lc" << moved << kLockedNote;
    QTest::newRow("move: first point as displacement")
        << three << QStringList{"_Move", "10,5", ""} << "lc" << moved << kLockedNote;
    // Both copies are measured from the base point and not from the copy before: 0,-100 puts the
    // second line at 0,-100 and not at 10,-100. New entities go to the end of the draw order, one
    // line and circle pair per copy.
    QTest::newRow("copy: two copies until Enter")
        << three << QStringList{"_Copy", "0,0", "10,0", "0,-100", ""} << "lc"
        << QStringList{"LINE Walls 0,0 100,50",  "CIRCLE 0 50,25 20", locked,
                       "LINE Walls 10,0 110,50", "CIRCLE 0 60,25 20", "LINE Walls 0,-100 100,-50",
                       "CIRCLE 0 50,-75 20"}
        << kLockedNote;
    // Positive angles turn counterclockwise: a quarter turn takes (x,y) to (-y,x), so 100,50
    // becomes -50,100.
    QTest::newRow("rotate: typed 90 degrees")
        << three << QStringList{"_Rotation", "0,0", "90"} << "lc"
        << QStringList{"LINE Walls 0,0 -50,100", "CIRCLE 0 -25,50 20", locked} << kLockedNote;
    // An angle without round results checks the precision: x = 100·0.8660 - 50·0.5 = 61.6025 and y
    // = 100·0.5 + 50·0.8660 = 93.3013.
    QTest::newRow("rotate: typed 30 degrees")
        << three << QStringList{"_Rotation", "0,0", "30"} << "lc"
        << QStringList{"LINE Walls 0,0 61.6025,93.3013", "CIRCLE 0 30.8013,46.6506 20", locked}
        << kLockedNote;
    // The angle is the direction from the base point to the given point; -10,0 lies at 180 degrees
    // from 0,0, so both coordinates change sign.
    QTest::newRow("rotate: angle by a point")
        << three << QStringList{"_Rotation", "0,0", "-10,0"} << "lc"
        << QStringList{"LINE Walls 0,0 -100,-50", "CIRCLE 0 -50,-25 20", locked} << kLockedNote;
    QTest::newRow("scale: typed factor")
        << three << QStringList{"_Scale", "0,0", "2"} << "lc"
        << QStringList{"LINE Walls 0,0 200,100", "CIRCLE 0 100,50 40", locked} << kLockedNote;
    // The factor is the distance from the base point, here 0.5. The start 0,0 moves halfway
    // towards 100,50 and becomes 50,25, and the radius goes from 20 to 10.
    QTest::newRow("scale: factor by a point's distance")
        << three << QStringList{"_Scale", "100,50", "100,50.5"} << "lc"
        << QStringList{"LINE Walls 50,25 100,50", "CIRCLE 0 75,37.5 10", locked} << kLockedNote;
    // The mirror line is the y axis, so x changes sign. Enter takes the default answer N, which
    // keeps the sources and appends the mirrored objects.
    QTest::newRow("mirror: keep the source")
        << three << QStringList{"_Mirror", "0,0", "0,10", ""} << "lc"
        << QStringList{"LINE Walls 0,0 100,50", "CIRCLE 0 50,25 20", locked, "LINE Walls 0,0 -100,50",
                       "CIRCLE 0 -50,25 20"}
        << kLockedNote;
    QTest::newRow("mirror: erase the source")
        << three << QStringList{"_Mirror", "0,0", "0,10", "Y"} << "lc"
        << QStringList{"LINE Walls 0,0 -100,50", "CIRCLE 0 -50,25 20", locked} << kLockedNote;
    // With objects already picked the command needs no further input and ends at once.
    QTest::newRow("erase") << three << QStringList{"_Erase"} << "lc" << QStringList{locked} << kLockedNote;

    // The point 20,10 lies on the line and 0,100 on its left side. The unit normal there is
    // (-0.4472, 0.8944), so distance 10 shifts the line by (-4.4721, 8.9443). Next, 70,25 lies on
    // the circle and 100,25 is 50 from its centre, outside the radius of 20, so the radius grows
    // to 30.
    QTest::newRow("offset: a line, then a circle outwards")
        << QList<int>{} << QStringList{"Vx_Offset", "10", "20,10", "0,100", "70,25", "100,25", ""} << "lc"
        << (kOriginalLinesAndCircles +
            QStringList{"LINE Walls -4.4721,8.9443 95.5279,58.9443", "CIRCLE 0 50,25 30"})
        << QString();
    // The side point 55,25 is 5 from the centre and so inside the circle, which makes the radius
    // 20 - 5 = 15.
    QTest::newRow("offset: a circle inwards")
        << QList<int>{} << QStringList{"Vx_Offset", "5", "70,25", "55,25", ""} << "lc"
        << (kOriginalLinesAndCircles + QStringList{"CIRCLE 0 50,25 15"}) << QString();
    // The point 2,151 picks the text. The refusal does not end the command, so the final Enter is
    // still needed.
    QTest::newRow("offset: a text is refused")
        << QList<int>{} << QStringList{"Vx_Offset", "5", "2,151", ""} << "lc" << kOriginalLinesAndCircles
        << QStringLiteral("无法偏移该对象。");

    // The parts take the polyline's place in the draw order. Bulge 1 is a half circle, so the
    // segment from 300,0 to 300,100 becomes an arc around 300,50 with radius 50, counterclockwise
    // from 270 to 90 degrees.
    QTest::newRow("explode: a polyline into a line and an arc")
        << QList<int>{2} << QStringList{"Vx_Explode"} << "geom"
        << QStringList{"LINE Walls 0,0 100,50",      "CIRCLE 0 50,25 20",        "LINE Walls 200,0 300,0",
                       "ARC Walls 300,50 50 270 90", "INSERT Walls BOX 400,0 2", "TEXT 0 0,150 标注",
                       "LINE Locked 0,200 100,200"}
        << QString();
    QTest::newRow("explode: an insert into its block, on the insert's layer")
        << QList<int>{3} << QStringList{"Vx_Explode"} << "geom"
        << QStringList{"LINE Walls 0,0 100,50",
                       "CIRCLE 0 50,25 20",
                       "LWPOLYLINE Walls 200,0 300,0/1 300,100",
                       "LINE Walls 400,0 420,0",
                       "CIRCLE Walls 400,0 10",
                       "TEXT 0 0,150 标注",
                       "LINE Locked 0,200 100,200"}
        << QString();
    QTest::newRow("explode: a circle is refused")
        << QList<int>{1} << QStringList{"Vx_Explode"} << "geom" << kOriginalGeometry
        << QStringLiteral("1 个对象无法分解。");

    // Topmost means last in the list, because later entities are drawn over earlier ones;
    // bottommost means first.
    QTest::newRow("draw order: topmost")
        << QList<int>{1} << QStringList{"Vx_DrawOrderTopmost"} << "order"
        << QStringList{"LINE Walls", "LWPOLYLINE Walls", "INSERT Walls", "TEXT 0", "LINE Locked", "CIRCLE 0"}
        << QString();
    QTest::newRow("draw order: bottommost")
        << QList<int>{2} << QStringList{"Vx_DrawOrderButtomost"} << "order"
        << QStringList{"LWPOLYLINE Walls", "LINE Walls", "CIRCLE 0", "INSERT Walls", "TEXT 0", "LINE Locked"}
        << QString();
    // A single step is counted against overlapping objects. The line runs through the circle, so
    // going up past it swaps positions 0 and 1; the next row reaches the same order by moving the
    // circle down.
    QTest::newRow("draw order: one step up, past the circle it overlaps")
        << QList<int>{0} << QStringList{"Vx_DrawOrderTop"} << "order"
        << QStringList{"CIRCLE 0", "LINE Walls", "LWPOLYLINE Walls", "INSERT Walls", "TEXT 0", "LINE Locked"}
        << QString();
    QTest::newRow("draw order: one step down, under the line it overlaps")
        << QList<int>{1} << QStringList{"Vx_DrawOrderButtom"} << "order"
        << QStringList{"CIRCLE 0", "LINE Walls", "LWPOLYLINE Walls", "INSERT Walls", "TEXT 0", "LINE Locked"}
        << QString();
    // The polyline overlaps nothing drawn after it, so the order stays as it was, although insert
    // and text follow it in the list.
    QTest::newRow("draw order: one step up, nothing above overlaps")
        << QList<int>{2} << QStringList{"Vx_DrawOrderTop"} << "order" << kOriginalOrder << QString();

    // The first point picks the circle as source, the next two the line and the polyline. Both
    // take over layer 0, colour 1, DASHED and lineweight 35, while their geometry is outside what
    // mode "props" compares.
    QTest::newRow("feature match: source and destinations by typed points")
        << QList<int>{} << QStringList{"Vx_FeatureMatch", "70,25", "20,10", "250,0", ""} << "props"
        << QStringList{"LINE 0 1 DASHED 35",          "CIRCLE 0 1 DASHED 35",  "LWPOLYLINE 0 1 DASHED 35",
                       "INSERT Walls 256 BYLAYER -1", "TEXT 0 256 BYLAYER -1", "LINE Locked 256 BYLAYER -1"}
        << QString();
    // A picked object skips the source prompt, so the first typed point is already a destination.
    QTest::newRow("feature match: the pick-first object is the source")
        << QList<int>{1} << QStringList{"Vx_FeatureMatch", "20,10", ""} << "props"
        << QStringList{"LINE 0 1 DASHED 35",
                       "CIRCLE 0 1 DASHED 35",
                       "LWPOLYLINE Walls 256 BYLAYER -1",
                       "INSERT Walls 256 BYLAYER -1",
                       "TEXT 0 256 BYLAYER -1",
                       "LINE Locked 256 BYLAYER -1"}
        << QString();
}

// Each command ends by itself, leaves the expected drawing, clears the pick-first set, and one U
// puts the original back.
void TestModifyCommands::commandsChangeTheDrawing() {
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, inputs);
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);
    QFETCH(QString, note);
    DrawControl &control = *m_control;
    select(control, selection);
    type(control, inputs);
    QString running;
    // The inputs of a row must bring the command to its end, with a last Enter where it repeats. A
    // command still waiting would take the U below as its own input.
    QVERIFY2(!control.IsRuningCommand(running), qPrintable(running));
    QVERIFY(control.pickFirst().isEmpty());
    // An empty note means that the row makes no claim about the history.
    if (!note.isEmpty())
        QVERIFY2(m_history.join(QLatin1Char('\n')).contains(note),
                 qPrintable(m_history.join(QLatin1Char('\n'))));
    // Saved before the undo, because the two states have to be compared side by side afterwards.
    const QString after = save(control, QStringLiteral("after.dxf"));
    QVERIFY(!after.isEmpty());
    QVERIFY(control.SendStringToExecute(QStringLiteral("U")));
    const QString undone = save(control, QStringLiteral("undone.dxf"));
    QVERIFY(!undone.isEmpty());

    // The fixture is dumped in the same mode as the results, so the undone drawing is compared
    // with the original only in the properties that this mode prints.
    const QList<QStringList> files = dump(mode, {after, undone, m_fixture});
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(0), expected);
    QCOMPARE(files.at(1), files.at(2));
}

// Inputs and prompts must have the same length, since the test reads both with one index. A
// trailing * asks for a match of the beginning only.
void TestModifyCommands::promptsFollowTheSteps_data() {
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("prompts"); // after each input; "" once the command has ended

    QTest::newRow("_Move") << QList<int>{0} << QStringList{"_Move", "0,0", "10,5"}
                           << QStringList{
                                  "指定基点或 [位移(D)]:", "指定第二个点或 <使用第一个点作为位移>:", ""};
    QTest::newRow("_Copy") << QList<int>{0} << QStringList{"_Copy", "0,0", "10,0", "20,0", ""}
                           << QStringList{
                                  "指定基点或 [位移(D)]:", "指定第二个点或 <使用第一个点作为位移>:",
                                  "指定第二个点或 [退出(E)] <退出>:", "指定第二个点或 [退出(E)] <退出>:", ""};
    QTest::newRow("_Rotation") << QList<int>{0} << QStringList{"_Rotation", "0,0", "45"}
                               << QStringList{"指定基点:", "指定旋转角度:", ""};
    // The factor 0 is accepted as input but not as a value: the same prompt comes back, and the 3
    // that follows ends the command.
    QTest::newRow("_Scale refuses a zero factor")
        << QList<int>{0} << QStringList{"_Scale", "0,0", "0", "3"}
        << QStringList{"指定基点:", "指定比例因子:", "指定比例因子:", ""};
    QTest::newRow("_Mirror") << QList<int>{0} << QStringList{"_Mirror", "0,0", "0,10", "N"}
                             << QStringList{"指定镜像线的第一点:", "指定镜像线的第二点:",
                                            "要删除源对象吗？[是(Y)/否(N)] <N>:", ""};
    QTest::newRow("_Erase without a selection")
        << QList<int>{} << QStringList{"_Erase", ""} << QStringList{"选择对象:", ""};
    QTest::newRow("Vx_Offset") << QList<int>{} << QStringList{"Vx_Offset", "10", "20,10", "0,100", ""}
                               << QStringList{"指定偏移距离*", "选择要偏移的对象:",
                                              "指定要在哪一侧上偏移的点:", "选择要偏移的对象:", ""};
    QTest::newRow("Vx_FeatureMatch") << QList<int>{} << QStringList{"Vx_FeatureMatch", "70,25", ""}
                                     << QStringList{"选择源对象:", "选择目标对象:", ""};
    // Copying ends at once, so its prompt is empty. It also fills the clipboard that the paste
    // then reads.
    QTest::newRow("Vx_PasteClip") << QList<int>{0} << QStringList{"Vx_CopyClip", "Vx_PasteClip", "300,300"}
                                  << QStringList{"", "指定插入点:", ""};
}

void TestModifyCommands::promptsFollowTheSteps() {
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, prompts);
    select(*m_control, selection);
    for (int i = 0; i < inputs.size(); ++i) {
        QVERIFY2(m_control->SendStringToExecute(inputs.at(i)), qPrintable(inputs.at(i)));
        const QString prompt = m_control->commands().prompt();
        // The * itself is cut off before the comparison; what follows the prefix in the real
        // prompt is not checked.
        if (prompts.at(i).endsWith(QLatin1Char('*')))
            QVERIFY2(prompt.startsWith(prompts.at(i).chopped(1)), qPrintable(prompt));
        else
            QCOMPARE(prompt, prompts.at(i));
    }
    QString running;
    QVERIFY(!m_control->IsRuningCommand(running));
}

void TestModifyCommands::escapeChangesNothing_data() {
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QStringList>("inputs"); // Esc follows them

    QTest::newRow("_Move at the second point") << QList<int>{0, 1} << QStringList{"_Move", "0,0"};
    QTest::newRow("_Copy at the second point") << QList<int>{0, 1} << QStringList{"_Copy", "0,0"};
    QTest::newRow("_Rotation at the angle") << QList<int>{0, 1} << QStringList{"_Rotation", "0,0"};
    QTest::newRow("_Scale at the factor") << QList<int>{0, 1} << QStringList{"_Scale", "0,0"};
    QTest::newRow("_Mirror at keep or erase") << QList<int>{0, 1} << QStringList{"_Mirror", "0,0", "0,10"};
    QTest::newRow("_Erase while selecting") << QList<int>{} << QStringList{"_Erase"};
    QTest::newRow("Vx_Offset at the side") << QList<int>{} << QStringList{"Vx_Offset", "10", "20,10"};
    QTest::newRow("Vx_FeatureMatch at the destinations")
        << QList<int>{} << QStringList{"Vx_FeatureMatch", "70,25"};
    // The copy that fills the clipboard runs after the revision was noted, so this row also
    // requires that copying leaves the revision alone.
    QTest::newRow("Vx_PasteClip at the insertion point")
        << QList<int>{0} << QStringList{"Vx_CopyClip", "Vx_PasteClip"};
}

void TestModifyCommands::escapeChangesNothing() {
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, inputs);
    const cad::Document &doc = *m_control->drawing()->document;
    // Taken before the selection is set, so neither picking objects nor the steps before Esc may
    // change the revision.
    const quint64 revision = doc.revision();
    select(*m_control, selection);
    type(*m_control, inputs);
    QString running;
    // Without this check a command that had already ended would make the Esc test meaningless.
    QVERIFY(m_control->IsRuningCommand(running));
    QTest::keyClick(m_control->view(), Qt::Key_Escape);
    QVERIFY(!m_control->IsRuningCommand(running));
    // The three checks cover different traces: an edit to the document, an undo step left behind
    // and a drawing marked as modified.
    QCOMPARE(doc.revision(), revision);
    QVERIFY(!doc.canUndo());
    QVERIFY(!m_control->IsModifyed());
}

// What the rubber band shows is what the command then makes.
void TestModifyCommands::rubberBandShowsTheResult() {
    select(*m_control, {0, 1});
    type(*m_control, {QStringLiteral("_Move"), QStringLiteral("0,0")});
    // The cast gives access to preview(). The pointer is valid only while the command runs, so it
    // is not used after the second point is typed.
    auto *command = dynamic_cast<InteractiveCommand *>(m_control->commands().running());
    QVERIFY(command);
    // The preview is kept by value until the end of the function, so the line found in it can
    // still be compared after the command has finished. Its entities come in the order of the
    // selection, line first.
    const CommandPreview preview = command->preview(QPointF(10, 5));
    QCOMPARE(preview.entities.size(), 2);
    const cad::LineGeom *line = preview.entities.at(0).as<cad::LineGeom>();
    const cad::CircleGeom *circle = preview.entities.at(1).as<cad::CircleGeom>();
    QVERIFY(line && circle);
    QCOMPARE(line->start, QPointF(10, 5));
    QCOMPARE(line->end, QPointF(110, 55));
    QCOMPARE(circle->center, QPointF(60, 30));

    type(*m_control, {QStringLiteral("10,5")});
    // Moving changes the entity in place and keeps its position, so index 0 is still the line.
    const cad::Entity *moved = m_control->drawing()->document->entity(modelEntities(*m_control).at(0));
    QCOMPARE(moved->as<cad::LineGeom>()->end, line->end);
}

// The object steps take clicks as well as typed points; destinations of a feature match also by a
// crossing window.
void TestModifyCommands::objectsPickedByClicks() {
    const cad::Document &doc = *m_control->drawing()->document;
    type(*m_control, {QStringLiteral("Vx_Offset"), QStringLiteral("10")});
    click(QPointF(20, 10));
    click(QPointF(0, 100));
    type(*m_control, {QString()});
    // The ids are taken after the offset, which added one entity at the end: six from the fixture
    // plus the new line. Positions 2 to 4 still mean polyline, insert and text.
    QVector<cad::ObjectId> ids = modelEntities(*m_control);
    QCOMPARE(ids.size(), 7);
    const cad::LineGeom *offset = doc.entity(ids.last())->as<cad::LineGeom>();
    QVERIFY(offset);
    // The clicks choose only the object and the side, and the distance was typed, so pixel
    // rounding does not affect the result. The tolerance covers the shortened decimals of the
    // expected values.
    QVERIFY(qAbs(offset->start.x() + 4.47214) < 1e-4 && qAbs(offset->start.y() - 8.94427) < 1e-4);

    type(*m_control, {QStringLiteral("Vx_FeatureMatch")});
    click(QPointF(70, 25));  // the circle is the source
    click(QPointF(250, 0));  // the polyline
    // The corners span x 380 to 450 and y -20 to 20. The insert covers x 390 to 420 and is inside,
    // while the polyline's arc ends at x 350 and stays outside.
    click(QPointF(450, 20)); // a crossing window, right to left, over the insert
    click(QPointF(380, -20));
    type(*m_control, {QString()});
    QString running;
    QVERIFY(!m_control->IsRuningCommand(running));
    for (int position : {2, 3}) {
        const cad::Entity *e = doc.entity(ids.at(position));
        QCOMPARE(e->props->layer, QStringLiteral("0"));
        QCOMPARE(e->props->color, cad::CadColor::fromIndex(1));
        QCOMPARE(e->props->linetype, QStringLiteral("DASHED"));
        QCOMPARE(e->props->lineweight, 35);
    }
    QCOMPARE(doc.entity(ids.at(4))->props->color, cad::CadColor()); // the text was not matched
}

// Cut in one control, paste in another: the objects arrive with their layer and linetype, placed by
// their base point (the lower left corner of their extents); each side undoes in one step.
void TestModifyCommands::clipboardGoesBetweenControls() {
    std::unique_ptr<DrawControl> other = openControl(m_other, QStringLiteral("other-drawing.dxf"));
    QVERIFY(other);
    const cad::Document &target = *other->drawing()->document;
    // The layer must be absent at first; otherwise finding it after the paste would not show that
    // the paste brought it along.
    QVERIFY(!target.layerId(QStringLiteral("Walls")));

    // A copy changes nothing and keeps the selection.
    select(*m_control, {4});
    const quint64 revision = m_control->drawing()->document->revision();
    type(*m_control, {QStringLiteral("Vx_CopyClip")});
    QCOMPARE(m_control->drawing()->document->revision(), revision);
    QCOMPARE(m_control->pickFirst().size(), 1);

    // The cut replaces the text that the copy above put on the clipboard, so the paste brings in
    // the line and the circle and no text.
    select(*m_control, {0, 1});
    type(*m_control, {QStringLiteral("Vx_CutClip")});
    // The extents of line and circle together have their lower left corner at 0,0, so pasting at
    // 200,200 shifts both by (200,200).
    type(*other, {QStringLiteral("Vx_PasteClip"), QStringLiteral("200,200")});
    QString running;
    QVERIFY(!other->IsRuningCommand(running));
    QVERIFY(target.layerId(QStringLiteral("Walls")));
    QVERIFY(target.linetypeId(QStringLiteral("DASHED")));

    // Both results are saved before either side is undone, so that one dump can compare the states
    // before and after.
    const QString cut = save(*m_control, QStringLiteral("cut.dxf"));
    const QString pasted = save(*other, QStringLiteral("pasted.dxf"));
    QVERIFY(other->SendStringToExecute(QStringLiteral("U")));
    // One U takes back the layer that came with the objects, as well as the objects themselves.
    QVERIFY(!target.layerId(QStringLiteral("Walls")));
    const QString pasteUndone = save(*other, QStringLiteral("paste-undone.dxf"));
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("U")));
    const QString cutUndone = save(*m_control, QStringLiteral("cut-undone.dxf"));

    // The checks below use the order of these paths: index 3 is the source after its undo, and
    // index 4 the fixture it has to equal.
    const QList<QStringList> files =
        dump(QStringLiteral("props"), {cut, pasted, pasteUndone, cutUndone, m_fixture});
    QCOMPARE(files.size(), 5);
    QCOMPARE(files.at(0), (QStringList{"LWPOLYLINE Walls 256 BYLAYER -1", "INSERT Walls 256 BYLAYER -1",
                                       "TEXT 0 256 BYLAYER -1", "LINE Locked 256 BYLAYER -1"}));
    QCOMPARE(files.at(1),
             (QStringList{"LINE Other 256 BYLAYER -1", "LINE Walls 256 BYLAYER -1", "CIRCLE 0 1 DASHED 35"}));
    QCOMPARE(files.at(2), QStringList{"LINE Other 256 BYLAYER -1"});
    QCOMPARE(files.at(3), files.at(4));
    const QList<QStringList> geometry = dump(QStringLiteral("lc"), {pasted});
    // value(0) gives an empty list when the dump failed, so the comparison fails normally instead
    // of reading past the end.
    QCOMPARE(geometry.value(0),
             (QStringList{"LINE Other 0,0 10,10", "LINE Walls 200,200 300,250", "CIRCLE 0 250,225 20"}));
}

// Supplies main() and runs the slots of the class. Because a class with Q_OBJECT is defined in a
// .cpp file, its generated moc code has to be included after the definition, or the program does
// not link.
QTEST_MAIN(TestModifyCommands)
#include "tst_modifycommands.moc"
