/*
 * Runs a DrawControl inside the test process on a small DXF drawing and checks what a host can
 * observe: signals, return values, files and the document behind them. The drawing is written
 * once; before each test or data row a new control opens a fresh copy, so undo steps, views and
 * selections do not carry over, though files in the shared temporary folder do. CustomEvent
 * announces an event, while its values are fetched separately through CustomEventParam, so the
 * helpers must read them before another event follows. Undo grouping and reports depend on
 * event-loop turns, which is why some tests wait between steps.
 */
#include "colorobject.h"
#include "drawcontrol.h"
#include "drawingview.h"
#include "entityobject.h"
#include "ezdxf.h"
#include "modaldriver.h"
#include "selectionsetobject.h"

#include <QFileDialog>
#include <QImage>
#include <QtTest>

// The control's reports of the selection, the undo steps of object-model writes, the modified
// flag across saves, the view commands and the output commands: the engine linked statically and
// driven as its host drives it, on drawings written by ezdxf.
namespace {

// Model space in this draw order:
//   0 LINE on Walls, everything ByLayer
//   1 LINE on 0, true colour (12, 200, 7), DASHED, 0.35 mm
//   2 CIRCLE on 0, index colour 1, Continuous, default lineweight
//   3 LINE on Walls, ByBlock colour, linetype and lineweight
// Current: layer "图层一", colour index 3, linetype HIDDEN, lineweight 0.50 mm.
const char *const kFixture = R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('Walls', color=5)
doc.layers.add('图层一', color=6)
doc.linetypes.add('HIDDEN', pattern=[0.375, 0.25, -0.125], description='Hidden')
doc.linetypes.add('DASHED', pattern=[0.75, 0.5, -0.25], description='Dashed')
msp = doc.modelspace()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
line = msp.add_line((0, 50), (100, 0), dxfattribs={'layer': '0', 'linetype': 'DASHED', 'lineweight': 35})
line.rgb = (12, 200, 7)
msp.add_circle((50, 25), 20, dxfattribs={'layer': '0', 'color': 1, 'linetype': 'Continuous', 'lineweight': -3})
msp.add_line((10, 10), (90, 10), dxfattribs={'layer': 'Walls', 'color': 0, 'linetype': 'ByBlock', 'lineweight': -2})
doc.header['$CLAYER'] = '图层一'
doc.header['$CECOLOR'] = 3
doc.header['$CELTYPE'] = 'HIDDEN'
doc.header['$CELWEIGHT'] = 50
doc.saveas(sys.argv[1])
)";

// Takes ownership of the buffer and deletes it, so a caller must not use the pointer afterwards. A
// null pointer or an object of another type gives an empty list, which the callers' size checks
// then turn into a test failure.
QVariantList resbufValues(QObject *resbuf) {
    auto *items = qobject_cast<ResbufObject *>(resbuf);
    QVariantList values;
    if (items) {
        for (const ResbufObject::Item &item : items->items())
            values << item.value;
    }
    // Deleted through the original pointer, not the cast one, so an object of an unexpected type
    // is released too. Deleting null does nothing.
    delete resbuf;
    return values;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, with init() and cleanup() around
// each one and around each row of a _data table. The private members below are plain helpers and
// are not run as tests.
class TestControlProperties : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportFollowsTheSelection_data();
    void reportFollowsTheSelection();
    void showingNeverWrites();
    void writesToTheSelectionAreReportedOnce();
    void writesInOneTurnUndoAsOneStep();
    void writesInsideACommandJoinItsStep();
    void aCommandAfterWritesIsAStepOfItsOwn();
    void modifiedUntilSavedToItsOwnFile();
    void aNewDrawingsFirstSaveNamesItsFile();
    void everyChangeIsAnnounced();
    void zoomCommandsAndZoomPrevious();
    void typedZoomOptions_data();
    void typedZoomOptions();
    void displayCommandsToggle();
    void regenRendersAgain();
    void exportWritesTheDrawing_data();
    void exportWritesTheDrawing();
    void cancelledExportWritesNothing();
    void failedExportSaysSo();

  private:
    QString copyOfFixture(const QString &name);
    QVector<cad::ObjectId> modelEntities();
    void select(const QVector<cad::ObjectId> &ids);
    QVariantList lastReport(QSignalSpy &customEvents);
    QStringList historyLines(QSignalSpy &customEvents);
    QString runExport(const QString &command, const QString &path, bool accept);

    // Lives as long as the test object, so files from one test are still there in the next. Tests
    // therefore use distinct names or remove their target first.
    QTemporaryDir m_dir;
    // The pristine drawing. Tests open copies of it, because saving would otherwise change the
    // starting point of later tests.
    QString m_fixture;
    std::unique_ptr<DrawControl> m_control;
};

// A failing QVERIFY here makes Qt Test skip the remaining tests, so a missing Python or ezdxf
// shows up as one failure that carries the script's error text.
void TestControlProperties::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath(QStringLiteral("fixture.dxf"));
    bool ok = false;
    QString error;
    runPython(QString::fromUtf8(kFixture), {m_fixture}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
}

// Also runs before each data row. A failed assertion in here skips the test function itself, so
// the tests can rely on an open drawing.
void TestControlProperties::init() {
    m_control = std::make_unique<DrawControl>();
    m_control->resize(640, 480);
    m_control->MakeCurrentOcx();
    m_control->SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
    QVERIFY2(m_control->OpenDwgFile(copyOfFixture(QStringLiteral("drawing.dxf"))),
             qPrintable(m_control->LastFileMessage()));
    // The tests address entities by position 0 to 3 without checking bounds, so the count is
    // settled here.
    QCOMPARE(modelEntities().size(), 4);
}

void TestControlProperties::cleanup() {
    m_control.reset();
}

// Returns an empty string when copying fails, which makes the following OpenDwgFile assertion
// fail.
QString TestControlProperties::copyOfFixture(const QString &name) {
    const QString path = m_dir.filePath(name);
    // QFile::copy refuses to overwrite, so a copy left by an earlier test has to go first. The
    // .bak goes as well, so that one found later can only come from a save made after this point.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    return QFile::copy(m_fixture, path) ? path : QString();
}

// The ids come in the draw order listed above kFixture, which is what lets tests use ids[0] for
// the ByLayer line or ids[2] for the circle.
QVector<cad::ObjectId> TestControlProperties::modelEntities() {
    std::shared_ptr<ControlDrawing> drawing = m_control->drawing();
    std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
    return drawing->document->entities(drawing->document->modelSpace());
}

// Sets the selection directly in the drawing and then notifies the control, in place of picking
// with the mouse. Ids are taken as given, and an empty list clears the selection.
void TestControlProperties::select(const QVector<cad::ObjectId> &ids) {
    {
        std::shared_ptr<ControlDrawing> drawing = m_control->drawing();
        std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
        drawing->selection = ids;
    }
    // Called after the inner scope has released the lock, so the control's handling and any slots
    // it triggers do not run with the lock held here.
    m_control->selectionChanged();
}

// Uses the spy just to establish that a property report was sent; the values come from the control
// as they stand now. Call it before another event replaces them. Without such an event the result
// is empty.
QVariantList TestControlProperties::lastReport(QSignalSpy &customEvents) {
    for (int i = customEvents.size() - 1; i >= 0; --i) {
        if (customEvents.at(i).at(0).toString() == QLatin1String("UserEvent_PropertyDatas"))
            return resbufValues(m_control->CustomEventParam());
    }
    return {};
}

// Expects the three-value parameter whose middle value is the history text, with lines separated
// by newlines. Any other shape gives an empty list, so a contains() check on it fails instead of
// reading the wrong value.
QStringList TestControlProperties::historyLines(QSignalSpy &customEvents) {
    Q_UNUSED(customEvents);
    const QVariantList values = resbufValues(m_control->CustomEventParam());
    return values.size() == 3 ? values.at(1).toString().split(QLatin1Char('\n')) : QStringList();
}

// An expected report holds eight values: colour kind, colour index, red, green, blue, layer,
// linetype and lineweight text. In these rows the kind is 1 for ByLayer, 2 for ByBlock, 3 for a
// true colour and 4 for an index. ByLayer and ByBlock have no colour of their own, so their
// components are -1.
void TestControlProperties::reportFollowsTheSelection_data() {
    QTest::addColumn<QList<int>>("picked"); // positions in model space
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("single ByLayer line")
        << QList<int>{0} << QVariantList{1, 256, -1, -1, -1, "Walls", "ByLayer", "随层"};
    // A true colour still reports an index, the nearest one. It is computed with the engine's own
    // function, so the row does not fix a particular palette match.
    QTest::newRow("true colour") << QList<int>{1} << QVariantList{3,        cad::nearestAci(qRgb(12, 200, 7)),
                                                                  12,       200,
                                                                  7,        "0",
                                                                  "DASHED", "0.35毫米"};
    // The components are derived from the index: 1 becomes 255, 0, 0. The stored lineweight -3 is
    // shown as the word for default.
    QTest::newRow("index colour") << QList<int>{2}
                                  << QVariantList{4, 1, 255, 0, 0, "0", "Continuous", "缺省"};
    QTest::newRow("ByBlock") << QList<int>{3} << QVariantList{2, 0, -1, -1, -1, "Walls", "ByBlock", "随块"};
    // Both entities are on Walls, so that layer is reported. Their colours (256 and 0), linetypes
    // and lineweights differ, so each of those falls back to the drawing's current value: index 3
    // as 0, 255, 0, then HIDDEN and 0.50 mm.
    QTest::newRow("mixed: shared layer, the rest current")
        << QList<int>{0, 3} << QVariantList{4, 3, 0, 255, 0, "Walls", "HIDDEN", "0.50毫米"};
    // Two of the three are on layer 0, but a value has to be shared by the whole selection to be
    // reported, so the current layer appears instead.
    QTest::newRow("mixed: nothing shared")
        << QList<int>{0, 1, 2} << QVariantList{4, 3, 0, 255, 0, "图层一", "HIDDEN", "0.50毫米"};
    QTest::newRow("empty: the current properties")
        << QList<int>{} << QVariantList{4, 3, 0, 255, 0, "图层一", "HIDDEN", "0.50毫米"};
}

void TestControlProperties::reportFollowsTheSelection() {
    QFETCH(QList<int>, picked);
    QFETCH(QVariantList, expected);
    const QVector<cad::ObjectId> ids = modelEntities();
    QVector<cad::ObjectId> selection;
    for (int position : picked)
        selection << ids.at(position);
    QSignalSpy events(m_control.get(), &DrawControl::CustomEvent);
    select(selection);
    // Counted without waiting: a change of selection is reported synchronously and once, unlike
    // property writes, whose report comes in a later turn.
    QCOMPARE(events.count(), 1);
    const QVariantList values = lastReport(events);
    QCOMPARE(values.size(), 8);
    // Compared after conversion, the first five as integers and the other three as text, so the
    // check does not depend on the exact variant types in the buffer.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(values.at(i).toInt(), expected.at(i).toInt());
    for (int i = 5; i < 8; ++i)
        QCOMPARE(values.at(i).toString(), expected.at(i).toString());
}

// Guards against a report that writes the shown values back into the drawing. The document
// revision, the modified flag and the change signal are each checked, over a single, a mixed and
// an empty selection.
void TestControlProperties::showingNeverWrites() {
    const quint64 revision = m_control->drawing()->document->revision();
    QSignalSpy modified(m_control.get(), &DrawControl::ObjectModifyed);
    // The signal is sent only when the host has asked for it. Without this setting the count of
    // zero at the end would prove nothing.
    m_control->SetIniset(QStringLiteral("ObjectModifyEvent=Y"));
    const QVector<cad::ObjectId> ids = modelEntities();
    for (const QVector<cad::ObjectId> &selection :
         {QVector<cad::ObjectId>{ids[0]}, QVector<cad::ObjectId>{ids[1], ids[2]}, QVector<cad::ObjectId>{}}) {
        select(selection);
        // Lets work queued by the selection run before the next one, so a deferred write would be
        // caught as well.
        QTest::qWait(1);
    }
    QCOMPARE(m_control->drawing()->document->revision(), revision);
    QVERIFY(!m_control->IsModifyed());
    QCOMPARE(modified.count(), 0);
}

void TestControlProperties::writesToTheSelectionAreReportedOnce() {
    const QVector<cad::ObjectId> ids = modelEntities();
    // Selected before the spy exists, so the report caused by this call is not among the events
    // counted below.
    select({ids[0], ids[2]});
    QSignalSpy events(m_control.get(), &DrawControl::CustomEvent);
    // As a properties panel does it: every selected object, one after the other, in one turn.
    SelectionSetObject set;
    QVERIFY(set.CurrentSelect());
    QCOMPARE(set.Count(), 2);
    for (int i = 0; i < set.Count(); ++i) {
        // The caller owns the object returned by Item(), so it is released at the end of each
        // pass. The write has to survive that, since the report is read later.
        std::unique_ptr<QObject> item(set.Item(i));
        auto *entity = qobject_cast<EntityObject *>(item.get());
        QVERIFY(entity->SetcolorIndex(5));
        QVERIFY(entity->SetLineweight(70));
    }
    // Four writes have been made by now, two on each of two objects. Their report is held back
    // until the event loop runs, which QTRY_COMPARE below makes happen.
    QCOMPARE(events.count(), 0); // not one per write
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(events.first().at(0).toString(), QStringLiteral("UserEvent_PropertyDatas"));
    const QVariantList values = lastReport(events);
    // The line and the circle now share index 5, so the kind is 4 and the index 5 instead of the
    // current colour 3. Lineweights are stored in hundredths of a millimetre, so 70 reads 0.70.
    QCOMPARE(values.at(0).toInt(), 4);
    QCOMPARE(values.at(1).toInt(), 5);
    QCOMPARE(values.at(7).toString(), QStringLiteral("0.70毫米"));
    // A write to an object that is not selected reports nothing.
    EntityObject other(DrawingRef(m_control->drawing()), ids[1]);
    QVERIFY(other.SetcolorIndex(2));
    // Gives an unwanted report time to arrive. Comparing at once would pass even if one were
    // queued.
    QTest::qWait(20);
    QCOMPARE(events.count(), 1);
}

void TestControlProperties::writesInOneTurnUndoAsOneStep() {
    const QVector<cad::ObjectId> ids = modelEntities();
    cad::Document &doc = *m_control->drawing()->document;
    // Entity values are copied before the first write; the comparisons after the undo steps need
    // the state from before the changes.
    const cad::Entity first = *doc.entity(ids[0]);
    const cad::Entity second = *doc.entity(ids[2]);
    const DrawingRef ref(m_control->drawing());
    EntityObject a(ref, ids[0]);
    EntityObject b(ref, ids[2]);
    QVERIFY(a.SetcolorIndex(4));
    // The variant carries an object that the caller owns, hence the unique_ptr. A write through it
    // counts towards the same turn as the direct setters around it.
    std::unique_ptr<QObject> color(qvariant_cast<QObject *>(b.TrueColor()));
    QVERIFY(qobject_cast<ColorObject *>(color.get())->SetRGB(1, 2, 3));
    QVERIFY(b.SetLineType(QStringLiteral("HIDDEN")));
    QTest::qWait(1); // the turn ends
    // A write in a later turn is a step of its own.
    QVERIFY(a.SetLineweight(50));
    QTest::qWait(1);
    // Takes back just the later lineweight, so the colour index 4 from the first turn must still
    // be there.
    QVERIFY(doc.undo());
    QCOMPARE(doc.entity(ids[0])->props->lineweight, first.props->lineweight);
    QCOMPARE(doc.entity(ids[0])->props->color, cad::CadColor::fromIndex(4));
    // Takes back the three writes of the first turn together, although they touch two entities and
    // go through different objects.
    QVERIFY(doc.undo());
    QCOMPARE(doc.entity(ids[0])->props->color, first.props->color);
    QCOMPARE(doc.entity(ids[2])->props->color, second.props->color);
    QCOMPARE(doc.entity(ids[2])->props->linetype, second.props->linetype);
    // Exactly two steps existed, then: each turn left one, and opening the drawing left none.
    QVERIFY(!doc.canUndo());
}

// While a command has its own group open, the end of a turn must not close it, and writes must not
// start steps of their own. Otherwise undoing one command would take several undo steps.
void TestControlProperties::writesInsideACommandJoinItsStep() {
    const QVector<cad::ObjectId> ids = modelEntities();
    cad::Document &doc = *m_control->drawing()->document;
    const cad::CadColor before = doc.entity(ids[0])->props->color;
    EntityObject a(DrawingRef(m_control->drawing()), ids[0]);
    doc.beginGroup(QStringLiteral("a command")); // a command's own group, open across turns
    QVERIFY(a.SetcolorIndex(4));
    QTest::qWait(1);
    QVERIFY(a.SetcolorIndex(6));
    QTest::qWait(1);
    doc.endGroup();
    QVERIFY(doc.canUndo());
    // The step keeps the command's name, not one given by the property writes inside it.
    QCOMPARE(doc.undoName(), QStringLiteral("a command"));
    // A single undo goes back past both 6 and 4 to the colour before the command, and nothing is
    // left to undo.
    QVERIFY(doc.undo());
    QCOMPARE(doc.entity(ids[0])->props->color, before);
    QVERIFY(!doc.canUndo());
}

// The reverse case of a command's group: a property write is still waiting for its turn to end
// when a command starts. The pending writes must be closed off first, or undoing the command would
// take the colour change with it.
void TestControlProperties::aCommandAfterWritesIsAStepOfItsOwn() {
    const QVector<cad::ObjectId> ids = modelEntities();
    cad::Document &doc = *m_control->drawing()->document;
    EntityObject a(DrawingRef(m_control->drawing()), ids[0]);
    QVERIFY(a.SetcolorIndex(4));
    const int lineweightsShown = doc.variable(QStringLiteral("LWDISPLAY")).toInt();
    // Sent without waiting after the write, because the case needs both to fall into the same
    // turn.
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("_ShowLineWeight")));
    QVERIFY(doc.variable(QStringLiteral("LWDISPLAY")).toInt() != lineweightsShown);
    QTest::qWait(1);
    QVERIFY(doc.undo());
    // The display setting is part of the undo history. It goes back while colour 4 stays, which
    // shows that the command and the write are separate steps.
    QCOMPARE(doc.variable(QStringLiteral("LWDISPLAY")).toInt(), lineweightsShown);
    QCOMPARE(doc.entity(ids[0])->props->color, cad::CadColor::fromIndex(4));
}

void TestControlProperties::modifiedUntilSavedToItsOwnFile() {
    const QString own = copyOfFixture(QStringLiteral("own.dxf"));
    QVERIFY(m_control->OpenDwgFile(own));
    QVERIFY(!m_control->IsModifyed());
    EntityObject a(DrawingRef(m_control->drawing()), modelEntities().at(0));
    QVERIFY(a.SetcolorIndex(4));
    QVERIFY(m_control->IsModifyed());

    // A copy elsewhere (as a cloud save makes) leaves the drawing modified.
    const QString copy = m_dir.filePath(QStringLiteral("cloud-copy.dwg"));
    QVERIFY2(m_control->SaveDwgFile(copy), qPrintable(m_control->LastFileMessage()));
    QVERIFY(QFileInfo(copy).size() > 0);
    QVERIFY(m_control->IsModifyed());

    // A failed save never clears it: a folder that is a file.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is an ordinary file, so the save cannot succeed on any platform,
    // whatever the user's rights.
    QVERIFY(!m_control->SaveDwgFile(blocker.fileName() + QStringLiteral("/x.dxf")));
    QVERIFY(m_control->IsModifyed());

    // A failed open keeps the drawing and its own file.
    QVERIFY(!m_control->OpenDwgFile(m_dir.filePath(QStringLiteral("missing.dxf"))));
    QVERIFY(m_control->IsModifyed());

    // Saving to its own file clears it, and the file holds the change.
    QVERIFY2(m_control->SaveDwgFile(own), qPrintable(m_control->LastFileMessage()));
    QVERIFY(!m_control->IsModifyed());
    // Saving over an existing file leaves a .bak beside it. copyOfFixture removed any older one,
    // so this one belongs to the save above.
    QVERIFY(QFile::exists(own + QStringLiteral(".bak")));
    // Read again from disk, so the colour checked below comes from the file and not from the
    // document still in memory.
    QVERIFY(m_control->OpenDwgFile(own));
    // Fetched after reopening, together with a fresh list of ids, so that both belong to the
    // drawing just read.
    std::shared_ptr<ControlDrawing> drawing = m_control->drawing();
    QCOMPARE(drawing->document->entity(modelEntities().at(0))->props->color, cad::CadColor::fromIndex(4));
}

// A drawing that was never opened from a file has no file of its own until the first save. From
// then on that path is the one that clears the modified flag, and a later save under another name
// counts as a copy.
void TestControlProperties::aNewDrawingsFirstSaveNamesItsFile() {
    DrawControl control;
    cad::Document &doc = *control.drawing()->document;
    cad::Entity line;
    line.geom = cad::LineGeom{QPointF(0, 0), QPointF(5, 5)};
    QVERIFY(doc.addEntity(doc.modelSpace(), line));
    QVERIFY(control.IsModifyed());
    const QString first = m_dir.filePath(QStringLiteral("new.dxf"));
    QVERIFY2(control.SaveDwgFile(first), qPrintable(control.LastFileMessage()));
    QVERIFY(!control.IsModifyed());
    // Makes the drawing differ from its file again. Without this the flag would be clear anyway
    // and the copy below would test nothing.
    QVERIFY(doc.addEntity(doc.modelSpace(), line));
    QVERIFY(control.SaveDwgFile(m_dir.filePath(QStringLiteral("new-copy.dxf"))));
    QVERIFY(control.IsModifyed());
    QVERIFY(control.SaveDwgFile(first));
    QVERIFY(!control.IsModifyed());
}

// ObjectModifyed carries an entity id and a flag that is true when the entity was erased. It is
// sent synchronously, once the host has turned it on, for object-model writes, direct document
// edits and undo alike.
void TestControlProperties::everyChangeIsAnnounced() {
    const QVector<cad::ObjectId> ids = modelEntities();
    QSignalSpy modified(m_control.get(), &DrawControl::ObjectModifyed);
    EntityObject a(DrawingRef(m_control->drawing()), ids[0]);
    QVERIFY(a.SetcolorIndex(4));
    QCOMPARE(modified.count(), 0); // only when the host asks for it
    m_control->SetIniset(QStringLiteral("ObjectModifyEvent=Y"));
    QVERIFY(a.SetcolorIndex(5));
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.last().at(0).toLongLong(), qlonglong(ids[0]));
    QCOMPARE(modified.last().at(1).toBool(), false);
    cad::Document &doc = *m_control->drawing()->document;
    QVERIFY(doc.eraseEntity(ids[1]));
    QCOMPARE(modified.last().at(0).toLongLong(), qlonglong(ids[1]));
    QCOMPARE(modified.last().at(1).toBool(), true);
    // Ends the turn so that its changes form a finished step. Clearing the spy afterwards leaves
    // just the signals of the undo itself.
    QTest::qWait(1);
    modified.clear();
    QVERIFY(doc.undo()); // the writes and the erase of that turn, as one step
    // The erased entity is back, so its flag is now false. contains() compares whole argument
    // lists and leaves the order of the signals open.
    QVERIFY(modified.contains(QVariantList{qlonglong(ids[1]), false}));
    QVERIFY(modified.contains(QVariantList{qlonglong(ids[0]), false}));
}

void TestControlProperties::zoomCommandsAndZoomPrevious() {
    cad::DrawingView &view = *m_control->view();
    const cad::ViewTransform start = view.view();
    QSignalSpy ended(m_control.get(), &DrawControl::CommandEnded);
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("ZoomE")));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.last().at(0).toString(), QStringLiteral("ZoomE"));
    const cad::ViewTransform extents = view.view();
    // The expected view is worked out separately, by applying the same viewport size and extents
    // to a copy of the starting view.
    cad::ViewTransform expected = start;
    expected.setViewport(view.size());
    expected.zoomToExtents(
        m_control->drawing()->document->extents(m_control->drawing()->document->modelSpace()));
    QCOMPARE(extents, expected);

    QVERIFY(m_control->SendStringToExecute(QStringLiteral("zoomr")));
    // Halves the scale and keeps the centre, so twice the width of the drawing is visible.
    QCOMPARE(view.view().scale(), extents.scale() * 0.5);
    QCOMPARE(view.view().center(), extents.center());

    // Steps back through the history of views: the first call returns to the extents, the second
    // to the view before ZoomE. ZoomP must not record views itself, or the second call would go
    // forward again.
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("ZoomP")));
    QCOMPARE(view.view(), extents);
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("ZoomP")));
    QCOMPARE(view.view().scale(), start.scale());
    QCOMPARE(view.view().center(), start.center());
    // Each of the four commands sent must end once; none may stay open waiting for input.
    QCOMPARE(ended.count(), 4);
}

void TestControlProperties::typedZoomOptions_data() {
    QTest::addColumn<QStringList>("typed"); // after "Z"; "" is Enter
    QTest::addColumn<QString>("expected");  // extents, start, window, scale 2, scale 0.5
    QTest::newRow("E: extents") << QStringList{"E"} << "extents";
    QTest::newRow("A: all, the extents") << QStringList{"a"} << "extents";
    QTest::newRow("P: the previous view") << QStringList{"P"} << "start";
    QTest::newRow("W: window by corners") << QStringList{"W", "0,0", "10,10"} << "window";
    // An empty line takes the default option, so the same two corners must give the same window as
    // typing W first.
    QTest::newRow("Enter: the window, the default") << QStringList{"", "0,0", "10,10"} << "window";
    QTest::newRow("a corner at once: window") << QStringList{"0,0", "10,10"} << "window";
    // Factors with and without X both apply to the view at the start of the row. That view is
    // already at half the extents scale, so 0.5 leads to a quarter of it.
    QTest::newRow("2X: twice as large") << QStringList{"2X"} << "scale 2";
    QTest::newRow("bare 0.5: half as large") << QStringList{"0.5"} << "scale 0.5";
}

// "Z" offers what a draftsman types after it; a letter after Z is an option, not a new command.
void TestControlProperties::typedZoomOptions() {
    QFETCH(QStringList, typed);
    QFETCH(QString, expected);
    cad::DrawingView &view = *m_control->view();
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("ZoomE")));
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("zoomr"))); // away from the extents
    const cad::ViewTransform start = view.view();
    QSignalSpy ended(m_control.get(), &DrawControl::CommandEnded);

    QVERIFY(m_control->SendStringToExecute(QStringLiteral("Z")));
    // The command is waiting for input here, and the third value of its report holds the prompt
    // with the option letters.
    const QVariantList report = resbufValues(m_control->CustomEventParam());
    QCOMPARE(report.size(), 3);
    QVERIFY2(report.at(2).toString().contains(QStringLiteral("[全部(A)/范围(E)/上一个(P)/窗口(W)]")),
             qPrintable(report.at(2).toString()));
    // Results of the single inputs are not checked; the state after the last one decides. No
    // command may still run, and exactly one may have ended.
    for (const QString &text : typed)
        m_control->SendStringToExecute(text);
    QString running;
    QVERIFY2(!m_control->IsRuningCommand(running), qPrintable(running));
    QCOMPARE(ended.count(), 1);
    // The command ends under this name whichever option was typed, also for extents or a factor.
    QCOMPARE(ended.last().at(0).toString(), QStringLiteral("WindowZoom"));
    QCOMPARE(modelEntities().size(), 4); // nothing erased

    const cad::ViewTransform now = view.view();
    if (expected == QLatin1String("extents")) {
        cad::ViewTransform extents = start;
        extents.zoomToExtents(
            m_control->drawing()->document->extents(m_control->drawing()->document->modelSpace()));
        QCOMPARE(now, extents);
    } else if (expected == QLatin1String("start")) {
        // The view before "zoomr", the one before the start of this row.
        QCOMPARE(now.scale(), start.scale() * 2);
    } else if (expected == QLatin1String("window")) {
        // The window of 10 by 10 units is much smaller than what is visible at the start, so the
        // scale must grow. Its exact value depends on the widget's shape, but the centre is fixed
        // at 5, 5.
        QVERIFY(now.scale() > start.scale());
        QCOMPARE(now.center(), QPointF(5, 5));
    } else {
        // Reads the number after the blank: "scale 2" gives 2.0.
        const double factor = expected.section(QLatin1Char(' '), 1).toDouble();
        QCOMPARE(now.scale(), start.scale() * factor);
        QCOMPARE(now.center(), start.center());
    }
}

void TestControlProperties::displayCommandsToggle() {
    cad::DrawingView &view = *m_control->view();
    // Sets a known background first, since the command switches between two colours and its result
    // depends on where it starts.
    m_control->SetViewColor(QColor(Qt::black));
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("_ViewColor")));
    QCOMPARE(view.modelBackground(), QColor(Qt::white));
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("_ViewColor")));
    QCOMPARE(view.modelBackground(), QColor(Qt::black));

    // Starts at -1, which is neither on nor off, so the comparisons below depend on a value that
    // was really read.
    int shown = -1;
    QVERIFY(m_control->GetSysVarLong(QStringLiteral("LWDISPLAY"), shown));
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("_ShowLineWeight")));
    int now = -1;
    QVERIFY(m_control->GetSysVarLong(QStringLiteral("LWDISPLAY"), now));
    QCOMPARE(now, shown ? 0 : 1);
    // The variable and the view must agree; a change of the variable alone would not alter what is
    // drawn.
    QCOMPARE(view.showLineweights(), now != 0);
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("_ShowLineWeight")));
    QVERIFY(m_control->GetSysVarLong(QStringLiteral("LWDISPLAY"), now));
    QCOMPARE(now, shown);

    // Unlike the two toggles above, monochrome display has one command for on and another for off.
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("Vx_BlackAndwhiteDisplay")));
    QVERIFY(view.monochrome());
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("Vx_ColorDisplay")));
    QVERIFY(!view.monochrome());
}

// The other tests never show the control. This one has to, because it counts real renders.
void TestControlProperties::regenRendersAgain() {
    m_control->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_control.get()));
    cad::DrawingView &view = *m_control->view();
    QTRY_VERIFY(view.renderCount() > 0);
    // Lets renders still pending from showing the window finish, so that they are not mistaken for
    // the effect of the command.
    QTest::qWait(20);
    const int rendered = view.renderCount();
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("Re")));
    QTRY_VERIFY(view.renderCount() > rendered);
}

// Runs an export command and answers its file dialog. Returns the dialog's object name, or "not
// started" or "did not end", so a caller checks the whole course with one comparison. The name
// stays empty if no modal window appeared.
QString TestControlProperties::runExport(const QString &command, const QString &path, bool accept) {
    QString dialogName;
    // Armed before the command is sent, because the dialog blocks inside SendStringToExecute until
    // it is answered. The lambda refers to local variables, so it has to run before this function
    // returns.
    whenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        dialogName = modal->objectName();
        if (!dialog || !accept) {
            if (dialog)
                dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // QFileDialog::accept is protected but public in QDialog, hence the cast. The function is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept(); // as the dialog's own Save button does
    });
    QSignalSpy ended(m_control.get(), &DrawControl::CommandEnded);
    if (!m_control->SendStringToExecute(command))
        return QStringLiteral("not started");
    if (ended.count() != 1)
        return QStringLiteral("did not end");
    return dialogName;
}

void TestControlProperties::exportWritesTheDrawing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("pdf") << "ExportPdf"
                         << "drawing.pdf";
    QTest::newRow("jpg") << "_ExportJpg"
                         << "drawing.jpg";
}

void TestControlProperties::exportWritesTheDrawing() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    const QString path = m_dir.filePath(file);
    // A file left by an earlier run of the row would otherwise satisfy the size check below.
    QFile::remove(path);
    const quint64 revision = m_control->drawing()->document->revision();
    QSignalSpy events(m_control.get(), &DrawControl::CustomEvent);
    QCOMPARE(runExport(command, path, true), QStringLiteral("exportFileDialog"));
    QVERIFY(QFileInfo(path).size() > 0);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    if (file.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(content.startsWith("%PDF"));
    } else {
        QImage image;
        QVERIFY(image.loadFromData(content, "JPG"));
        const QColor background = m_control->view()->currentBackground();
        int drawn = 0;
        // Samples every second pixel in both directions, about a quarter of the image, which is
        // plenty for thin lines to show up.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds up the differences of the three channels, so slight JPEG noise near the
                // background colour is not counted. On black, pure green gives 255 and counts,
                // while a grey of 40, 40, 40 gives exactly 120 and does not.
                if (qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green()) +
                        qAbs(pixel.blue() - background.blue()) >
                    120)
                    ++drawn;
            }
        }
        QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
    }
    // The success message must name the file written. It is read from the control's latest event,
    // so no other command may come in between.
    QVERIFY(historyLines(events).join(QLatin1Char('\n')).contains(path));
    // Exporting only reads the drawing; a changed revision would make it look modified.
    QCOMPARE(m_control->drawing()->document->revision(), revision);
}

void TestControlProperties::cancelledExportWritesNothing() {
    // Compares the names of all files in the folder, so a file written under any other name is
    // noticed too.
    const QString before = QDir(m_dir.path()).entryList(QDir::Files).join(QLatin1Char(','));
    QSignalSpy events(m_control.get(), &DrawControl::CustomEvent);
    QCOMPARE(runExport(QStringLiteral("ExportPdf"), m_dir.filePath(QStringLiteral("never.pdf")), false),
             QStringLiteral("exportFileDialog"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).join(QLatin1Char(',')), before);
    // The list must hold this text as a complete line; a longer line that merely includes it does
    // not match.
    QVERIFY(historyLines(events).contains(QStringLiteral("*取消*")));
}

void TestControlProperties::failedExportSaysSo() {
    QFile blocker(m_dir.filePath(QStringLiteral("file-not-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = blocker.fileName() + QStringLiteral("/out.jpg");
    QSignalSpy events(m_control.get(), &DrawControl::CustomEvent);
    // The dialog name is also expected here: a failed export must still end its command once, not
    // leave it running.
    QCOMPARE(runExport(QStringLiteral("_ExportJpg"), path, true), QStringLiteral("exportFileDialog"));
    const QString history = historyLines(events).join(QLatin1Char('\n'));
    QVERIFY2(history.contains(QStringLiteral("输出失败")), qPrintable(history));
    QVERIFY(!history.contains(QStringLiteral("已输出")));
}

// Creates the application object that widgets need before running the tests. The moc include after
// it is required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestControlProperties)
#include "tst_controlproperties.moc"
