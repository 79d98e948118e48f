/*
 * Drives the control's typed proxies against the real engine on drawings the fixture writes to
 * disk. Before each test init() creates a new control, makes it current and opens the layered
 * drawing, so a VxDrawApplication reaches that drawing without being handed the control. A test
 * then goes from database to layer table to record, or fills a selection set through a filter, and
 * judges a write by reading it back, often through a second proxy. Some tests replace the drawing,
 * erase a layer or destroy the control and go on using the proxies they already hold.
 */
#include "controlregistry.h"
#include "drawingfixture.h"
#include "enginemodule.h"
#include "logcapture.h"
#include "zodivozlib.h"

#include <QtTest>

using namespace ZoDivoZLib;

// The control's object model as the layer panel, the properties panel and the selection helpers
// use it: through the container and the typed proxies, against the real engine.
class TestObjectModel : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layerWalkFollowsTheTableOrder();
    void layerRecordsReportTheirState_data();
    void layerRecordsReportTheirState();
    void layerLookUpByName_data();
    void layerLookUpByName();
    void objectIdLeadsToTheSameLayer();
    void layerWritesTakeEffectOrAreRefused();
    void newColourObjectGivesALayerATrueColour();
    void entitiesOfALayerAreFoundByFilter_data();
    void entitiesOfALayerAreFoundByFilter();
    void entityWritesTakeEffectOrAreRefused();
    void entityTrueColourWritesThrough();
    void emptySelectionVisitsNothing();
    void proxiesOfAReplacedDrawingAnswerInvalid();
    void proxiesOfAnErasedLayerAnswerInvalid();
    void proxiesOutliveTheirControlHarmlessly();
    void applicationActsOnTheCurrentControl();
    void applicationSettingsReachLaterControls();

  private:
    IVxDrawDatabase *database(VxDrawApplication &app) { return app.WorkingDatabase(); }
    IVxDrawLayerTableRecord *layer(VxDrawApplication &app, const QString &name);
    IVxDrawEntity *firstEntityOn(VxDrawSelectionSet &set, const QString &layer);

    // Declared before m_control, so it is destroyed after it: members go in reverse order, and a
    // control still held is released while the module exists.
    std::unique_ptr<EngineModule> m_module;
    // Both drawings are written once and shared. The tests change them in memory and do not save,
    // so each one starts from the same content.
    QString m_layered;
    QString m_other;
    std::unique_ptr<QAxWidget> m_control;
};

// A failure here makes QtTest skip the whole class, so the tests need not check the module or the
// files again. The fixture writers return an error text, empty on success.
void TestObjectModel::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_layered = m_module->tempPath(QStringLiteral("layered.dxf"));
    m_other = m_module->tempPath(QStringLiteral("other.dxf"));
    QString error = DrawingFixture::writeLayered(m_layered);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = DrawingFixture::writeOther(m_other);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Being current is what links the control to the application object: a VxDrawApplication answers
// for the current control, not for one passed to it.
void TestObjectModel::init() {
    m_control = std::make_unique<QAxWidget>(ZoDivoZ::classId());
    ZoDivoZ control(m_control.get());
    control.MakeCurrentOcx();
    QVERIFY2(control.OpenDwgFile(m_layered),
             qPrintable(m_control->dynamicCall("LastFileMessage()").toString()));
}

// Runs after failed tests too. A test that has already destroyed the control leaves a null pointer
// here, for which reset() does nothing.
void TestObjectModel::cleanup() {
    m_control.reset();
}

// Gives null for a missing drawing, a missing table and an unknown name alike, so a caller that
// expects a layer has to check the result before using it.
IVxDrawLayerTableRecord *TestObjectModel::layer(VxDrawApplication &app, const QString &name) {
    IVxDrawDatabase *db = app.WorkingDatabase();
    IVxDrawLayerTable *table = db ? db->GetLayerTable() : nullptr;
    return table ? table->GetAt(name, false) : nullptr;
}

// The set belongs to the caller, so it still exists while the caller works with the entity taken
// from it. Null means that the filter was refused or nothing lies on the layer.
IVxDrawEntity *TestObjectModel::firstEntityOn(VxDrawSelectionSet &set, const QString &layerName) {
    VxDrawResbuf filter;
    // 8 is the DXF group code of the layer name.
    filter.AddStringEx(layerName, 8);
    // Success alone is not enough: a filter that matches nothing is still accepted and leaves a
    // count of 0.
    if (!set.AllSelect(&filter) || set.Count() < 1)
        return nullptr;
    return set.Item(0);
}

void TestObjectModel::layerWalkFollowsTheTableOrder() {
    VxDrawApplication app;
    IVxDrawLayerTableIterator *it = app.WorkingDatabase()->GetLayerTable()->NewIterator();
    QVERIFY(it);
    QStringList names;
    // The guard ends the walk after 100 records if Done() never turns true, so a broken iterator
    // fails the comparison below instead of hanging the test.
    for (int guard = 0; !it->Done() && guard < 100; ++guard) {
        IVxDrawLayerTableRecord *record = it->GetRecord();
        QVERIFY(record);
        names << record->Name();
        it->Step(true, true);
    }
    // The order is the table's own, not alphabetical: Walls comes before Hidden.
    QCOMPARE(names,
             (QStringList{"0", "Defpoints", "Walls", "Hidden", "Frozen", "Locked", "VxDimLayer", "图层一"}));
}

void TestObjectModel::layerRecordsReportTheirState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("off");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("rgb");
    // A true colour has no fixed index to expect, so -2 marks the index as unchecked; the test
    // compares it only from 0 up.
    QTest::newRow("true colour") << "Walls" << false << false << false << -2 << QList<int>{10, 20, 30};
    // Components of -1 stand for a layer with an index colour: the colour object gives red, green
    // and blue only for a true colour.
    QTest::newRow("off, index colour") << "Hidden" << true << false << false << 3 << QList<int>{-1, -1, -1};
    QTest::newRow("frozen") << "Frozen" << false << true << false << 4 << QList<int>{-1, -1, -1};
    QTest::newRow("locked") << "Locked" << false << false << true << 5 << QList<int>{-1, -1, -1};
    QTest::newRow("Chinese name") << "图层一" << false << false << false << 6 << QList<int>{-1, -1, -1};
}

void TestObjectModel::layerRecordsReportTheirState() {
    QFETCH(QString, name);
    QFETCH(bool, off);
    QFETCH(bool, frozen);
    QFETCH(bool, locked);
    QFETCH(int, index);
    QFETCH(QList<int>, rgb);
    VxDrawApplication app;
    IVxDrawLayerTableRecord *record = layer(app, name);
    QVERIFY(record);
    QCOMPARE(record->Name(), name);
    QCOMPARE(record->IsOff(), off);
    QCOMPARE(record->IsFrozen(), frozen);
    QCOMPARE(record->IsLocked(), locked);
    IVxDrawVcCmColor *color = record->Color();
    QVERIFY(color);
    // This tells the two kinds of colour apart. Walls must read 10, 20, 30, while Hidden must read
    // -1 three times and give its 3 through colorIndex().
    QCOMPARE((QList<int>{color->GetRed(), color->GetGreen(), color->GetBlue()}), rgb);
    if (index >= 0)
        QCOMPARE(color->colorIndex(), index);
}

// The lookup ignores case but the record keeps its stored spelling, so asking for WALLS must
// answer Walls.
void TestObjectModel::layerLookUpByName_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found"); // "" = none
    QTest::newRow("exact") << "Walls"
                           << "Walls";
    QTest::newRow("other case") << "WALLS"
                                << "Walls";
    QTest::newRow("Chinese") << "图层一"
                             << "图层一";
    QTest::newRow("missing") << "NoSuchLayer"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestObjectModel::layerLookUpByName() {
    QFETCH(QString, asked);
    QFETCH(QString, found);
    VxDrawApplication app;
    IVxDrawLayerTableRecord *record = layer(app, asked);
    // A null record becomes a null QString, which compares equal to the empty text of the
    // "missing" and "empty" rows.
    QCOMPARE(record ? record->Name() : QString(), found);
}

// Two proxies reached by different routes must stand for one layer: what is written through the
// second has to show in the first.
void TestObjectModel::objectIdLeadsToTheSameLayer() {
    VxDrawApplication app;
    IVxDrawLayerTableRecord *record = layer(app, QStringLiteral("Walls"));
    QVERIFY(record);
    const qlonglong id = record->ObjectID();
    QVERIFY(id != 0);
    QAxObject *object = app.WorkingDatabase()->ObjectIdToObject(id);
    // ObjectIdToObject() returns a general object, so it has to be cast to the record type; the
    // check below catches a null result.
    auto *same = VxObject::cast<IVxDrawLayerTableRecord>(object);
    QVERIFY(same);
    QCOMPARE(same->Name(), QStringLiteral("Walls"));
    same->SetIsOff(true);
    QCOMPARE(record->IsOff(), true);
    // An id that the drawing does not hold gives null, not a proxy that fails later.
    QVERIFY(!app.WorkingDatabase()->ObjectIdToObject(987654321));
}

// The setters are called without a result to test, so each write, accepted or refused, is judged
// by the value read afterwards.
void TestObjectModel::layerWritesTakeEffectOrAreRefused() {
    VxDrawApplication app;
    IVxDrawLayerTableRecord *hidden = layer(app, QStringLiteral("Hidden"));
    hidden->SetIsOff(false);
    QCOMPARE(hidden->IsOff(), false);
    hidden->SetIsLocked(true);
    QCOMPARE(hidden->IsLocked(), true);
    hidden->SetIsFrozen(true);
    QCOMPARE(hidden->IsFrozen(), true);
    // The current layer cannot be frozen: the write is refused and changes nothing.
    IVxDrawLayerTableRecord *current = layer(app, QStringLiteral("0"));
    current->SetIsFrozen(true);
    QCOMPARE(current->IsFrozen(), false);
    // A layer takes no ByLayer colour: refused.
    IVxDrawVcCmColor *color = current->Color();
    color->SetcolorIndex(256);
    // The layer had colour 7 before, and the refused 256 must leave it there.
    QCOMPARE(color->colorIndex(), 7);
    color->SetcolorIndex(1);
    // The colour object writes through to its layer: no SetColor() is needed, and a newly fetched
    // colour object already reads 1.
    QCOMPARE(current->Color()->colorIndex(), 1);
    QVERIFY(ZoDivoZ(m_control.get()).IsModifyed());
}

void TestObjectModel::newColourObjectGivesALayerATrueColour() {
    VxDrawApplication app;
    IVxDrawLayerTableRecord *record = layer(app, QStringLiteral("Hidden"));
    // This colour object belongs to no layer. Its value reaches one only when it is handed over,
    // by SetColor() or as a property.
    VxDrawVcCmColor color;
    QVERIFY(!color.isNull());
    color.SetRGB(255, 0, 0); // equals index 1, still a true colour
    record->SetColor(&color);
    // Fetched once and read again after each later write, so it also shows that a colour object
    // follows its layer and is no snapshot.
    IVxDrawVcCmColor *now = record->Color();
    QCOMPARE((QList<int>{now->GetRed(), now->GetGreen(), now->GetBlue()}), (QList<int>{255, 0, 0}));
    // A colour object set out of range keeps its value; black is a true colour, not an index one.
    color.SetRGB(300, 0, 0);
    color.SetRGB(0, 0, 0);
    record->SetColor(&color);
    QCOMPARE((QList<int>{now->GetRed(), now->GetGreen(), now->GetBlue()}), (QList<int>{0, 0, 0}));
    // Through the generic route as well: the colour object as a variant.
    color.SetRGB(1, 2, 3);
    QVERIFY(record->setProperty("Color", color.asVariant()));
    // Blue is the last of 1, 2, 3; the black set before would read 0.
    QCOMPARE(now->GetBlue(), 3);
}

// Codes and values are paired by position, so both lists need the same length. Conditions with the
// same code are alternatives, and different codes must hold together: 8 with Walls and 8 with 0
// find two entities, while CIRCLE on Walls finds none because the circle lies elsewhere.
void TestObjectModel::entitiesOfALayerAreFoundByFilter_data() {
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    // An empty filter lets everything through, which gives the drawing's total of 3.
    QTest::newRow("no filter") << QList<int>{} << QStringList{} << 3 << true;
    QTest::newRow("one layer") << QList<int>{8} << QStringList{"Walls"} << 1 << true;
    QTest::newRow("layer in other case") << QList<int>{8} << QStringList{"vxdimlayer"} << 1 << true;
    QTest::newRow("either layer") << QList<int>{8, 8} << QStringList{"Walls", "0"} << 2 << true;
    QTest::newRow("type") << QList<int>{0} << QStringList{"CIRCLE"} << 1 << true;
    QTest::newRow("type and layer") << QList<int>{0, 8} << QStringList{"CIRCLE", "Walls"} << 0 << true;
    // A refused filter differs from one without matches: both leave the count at 0, but only the
    // refused one returns false.
    QTest::newRow("unknown code") << QList<int>{62} << QStringList{"1"} << 0 << false;
}

void TestObjectModel::entitiesOfALayerAreFoundByFilter() {
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, values);
    QFETCH(int, count);
    QFETCH(bool, ok);
    VxDrawResbuf filter;
    for (int i = 0; i < codes.size(); ++i)
        filter.AddStringEx(values.at(i), codes.at(i));
    VxDrawSelectionSet set;
    QCOMPARE(set.AllSelect(&filter), ok);
    QCOMPARE(set.Count(), count);
    for (int i = 0; i < count; ++i)
        QVERIFY(set.Item(i));
    // The index just past the end and a negative index both give null. For a count of 0 this is
    // Item(0).
    QVERIFY(!set.Item(count));
    QVERIFY(!set.Item(-1));
}

// Each refused value follows a known good one, so a value that slipped through would show: after
// 30 is accepted and 7 refused, the lineweight must still read 30.
void TestObjectModel::entityWritesTakeEffectOrAreRefused() {
    VxDrawSelectionSet set;
    IVxDrawEntity *line = firstEntityOn(set, QStringLiteral("Walls"));
    QVERIFY(line);
    QCOMPARE(line->Layer(), QStringLiteral("Walls"));
    // The line has no settings of its own, so each property reads as ByLayer: -1 for the
    // lineweight, 256 for the colour index.
    QCOMPARE(line->Lineweight(), -1);
    QCOMPARE(line->LineType(), QStringLiteral("ByLayer"));
    QCOMPARE(line->colorIndex(), 256);
    line->SetLineweight(30);
    QCOMPARE(line->Lineweight(), 30);
    line->SetLineweight(7); // not a standard lineweight
    QCOMPARE(line->Lineweight(), 30);
    line->SetLineType(QStringLiteral("HIDDEN"));
    QCOMPARE(line->LineType(), QStringLiteral("HIDDEN"));
    line->SetLineType(QStringLiteral("NoSuchLinetype"));
    QCOMPARE(line->LineType(), QStringLiteral("HIDDEN"));
    // 0 is a valid index and means ByBlock, so it must be stored and not taken for a missing
    // value. 300 lies above the range and leaves the 0.
    line->SetcolorIndex(0);
    QCOMPARE(line->colorIndex(), 0);
    line->SetcolorIndex(300);
    QCOMPARE(line->colorIndex(), 0);
    line->SetLayer(QStringLiteral("NoSuchLayer"));
    QCOMPARE(line->Layer(), QStringLiteral("Walls"));
    line->SetLayer(QStringLiteral("Hidden"));
    QCOMPARE(line->Layer(), QStringLiteral("Hidden"));
    // A new set runs the search again. The line was the only entity on Walls, so once it has moved
    // to Hidden the search must find nothing.
    VxDrawSelectionSet again;
    QVERIFY(!firstEntityOn(again, QStringLiteral("Walls")));
}

void TestObjectModel::entityTrueColourWritesThrough() {
    VxDrawSelectionSet set;
    IVxDrawEntity *circle = firstEntityOn(set, QStringLiteral("0"));
    QVERIFY(circle);
    IVxDrawVcCmColor *color = circle->TrueColor();
    QVERIFY(color);
    // The circle starts with index colour 1, so its components read -1 until a true colour is set.
    QCOMPARE(color->GetRed(), -1);
    QCOMPARE(color->colorIndex(), 1);
    color->SetRGB(200, 100, 50);
    // Read through a newly fetched colour object, to show that SetRGB() changed the circle and not
    // just the object in hand.
    QCOMPARE(circle->TrueColor()->GetRed(), 200);
    QCOMPARE(color->GetGreen(), 100);
    // Setting an index replaces the true colour, and the colour object fetched earlier must see
    // that.
    circle->SetcolorIndex(256);
    QCOMPARE(color->GetRed(), -1);
}

void TestObjectModel::emptySelectionVisitsNothing() {
    VxDrawSelectionSet set;
    VxDrawResbuf filter;
    // Having nothing picked is no error: the call succeeds with a count of 0, so a loop up to
    // Count() does not run.
    QVERIFY(set.CurrentSelect(&filter));
    QCOMPARE(set.Count(), 0);
    QVERIFY(!set.Item(0));
}

// Collects one proxy of each kind while the first drawing is open, then opens another in the same
// control. The old proxies must neither crash nor reach the new drawing.
void TestObjectModel::proxiesOfAReplacedDrawingAnswerInvalid() {
    VxDrawApplication app;
    IVxDrawDatabase *db = app.WorkingDatabase();
    IVxDrawLayerTableRecord *walls = layer(app, QStringLiteral("Walls"));
    IVxDrawLayerTableIterator *it = db->GetLayerTable()->NewIterator();
    VxDrawSelectionSet set;
    IVxDrawEntity *line = firstEntityOn(set, QStringLiteral("Walls"));
    IVxDrawVcCmColor *color = walls->Color();
    QVERIFY(walls && it && line && color);

    QVERIFY(ZoDivoZ(m_control.get()).OpenDwgFile(m_other));
    LogCapture log;
    // Read through property() because an invalid variant can be told from an empty name, which the
    // QString returned by Name() could not show.
    QVERIFY(!walls->property("Name").isValid());
    walls->SetIsOff(true);
    QVERIFY(!walls->property("IsOff").isValid());
    // The iterator reports its end, so a loop that was under way stops instead of asking for more
    // records.
    QVERIFY(it->Done());
    QVERIFY(!it->GetRecord());
    QVERIFY(!line->property("Layer").isValid());
    // The new drawing does have a layer named Other, so the name itself is valid there; the write
    // has to fail because the line's drawing is gone.
    line->SetLayer(QStringLiteral("Other"));
    QCOMPARE(color->GetRed(), -1);
    // The database proxy is tied to the drawing it came from, so after an open it has to be
    // fetched again from an application object.
    QVERIFY(!db->GetLayerTable());
    // The new drawing is untouched and reached afresh.
    VxDrawApplication fresh;
    IVxDrawLayerTableRecord *other = layer(fresh, QStringLiteral("Other"));
    QVERIFY(other);
    // Guards against the SetIsOff(true) on the old Walls proxy having landed on a layer of the new
    // drawing.
    QCOMPARE(other->IsOff(), false);
    QVERIFY(!layer(fresh, QStringLiteral("Walls")));
}

void TestObjectModel::proxiesOfAnErasedLayerAnswerInvalid() {
    VxDrawApplication app;
    IVxDrawLayerTableRecord *frozen = layer(app, QStringLiteral("Frozen"));
    QVERIFY(frozen->Erase());
    QVERIFY(!frozen->property("Name").isValid());
    // The layer has already gone, so a second erase reports failure.
    QVERIFY(!frozen->Erase());
    QVERIFY(!layer(app, QStringLiteral("Frozen")));
    // "0", the current layer and layers in use stay.
    QVERIFY(!layer(app, QStringLiteral("0"))->Erase());
    QVERIFY(!layer(app, QStringLiteral("Walls"))->Erase());
    // A walk started before the erase passes over it.
    IVxDrawLayerTableIterator *it = app.WorkingDatabase()->GetLayerTable()->NewIterator();
    // Erased after the iterator was created but before its first step. With Frozen erased earlier,
    // six of the eight names remain.
    layer(app, QStringLiteral("Locked"))->Erase();
    QStringList names;
    for (; !it->Done(); it->Step(true, true))
        names << it->GetRecord()->Name();
    QCOMPARE(names, (QStringList{"0", "Defpoints", "Walls", "Hidden", "VxDimLayer", "图层一"}));
}

void TestObjectModel::proxiesOutliveTheirControlHarmlessly() {
    VxDrawApplication app;
    IVxDrawLayerTableRecord *walls = layer(app, QStringLiteral("Walls"));
    VxDrawSelectionSet set;
    IVxDrawEntity *line = firstEntityOn(set, QStringLiteral("Walls"));
    QVERIFY(walls && line);
    // Destroys the control while its proxies are still held. From here on reads must give invalid
    // variants and writes must return quietly.
    m_control.reset();
    QVERIFY(!walls->property("Name").isValid());
    walls->SetIsOff(true);
    QVERIFY(!line->property("Lineweight").isValid());
    // No current control any more: the application has no drawing to give.
    QVERIFY(!app.WorkingDatabase());
    VxDrawSelectionSet after;
    // A set created with no current control has nothing to search, so it returns false even
    // without a filter.
    QVERIFY(!after.AllSelect(nullptr));
    QCOMPARE(after.Count(), 0);
}

void TestObjectModel::applicationActsOnTheCurrentControl() {
    QAxWidget second(ZoDivoZ::classId()); // a new, empty drawing: layer "0" only
    VxDrawApplication app;
    // Creating a second control does not make it current: the application still finds Walls in the
    // first.
    QVERIFY(layer(app, QStringLiteral("Walls")));
    // The same application object is used throughout, so it must look up the current control on
    // each call and not keep the one it met first.
    ZoDivoZ(&second).MakeCurrentOcx();
    QVERIFY(!layer(app, QStringLiteral("Walls")));
    QVERIFY(layer(app, QStringLiteral("0")));
    ZoDivoZ(m_control.get()).MakeCurrentOcx();
    QVERIFY(layer(app, QStringLiteral("Walls")));
}

void TestObjectModel::applicationSettingsReachLaterControls() {
    VxDrawApplication app;
    // The settings must reach the control that exists already as well as one created later; one
    // key is checked on each.
    QVERIFY(app.IniSet(QStringLiteral("ObjectModifyEvent=Y,DrawGridLine=Y")));
    QVERIFY(ZoDivoZ(m_control.get()).Iniset().contains(QLatin1String("DrawGridLine=Y")));
    QAxWidget later(ZoDivoZ::classId());
    QVERIFY(ZoDivoZ(&later).Iniset().contains(QLatin1String("ObjectModifyEvent=Y")));
    LogCapture log;
    // Starts the count afresh, so that the single line expected below comes from the next call.
    log.clear();
    // An entry without "=" makes the call return false and log one line, yet the valid pair before
    // it is applied. A false result therefore does not mean that nothing changed.
    QVERIFY(!app.IniSet(QStringLiteral("EnableUndo=Y,broken")));
    QVERIFY2(log.lines().size() == 1, qPrintable(log.lines().join('\n')));
    QVERIFY(ZoDivoZ(m_control.get()).Iniset().contains(QLatin1String("EnableUndo=Y")));
}

// The tests create widgets, so they need the application object that QTEST_MAIN sets up.
QTEST_MAIN(TestObjectModel)
#include "tst_objectmodel.moc"
