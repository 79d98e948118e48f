/*
 * Drives a LayerToolBar on a drawing of seven layers and two objects, by clicking its buttons or
 * calling its slots as a popup row would. The drawing is written once, and init() opens it afresh
 * with a new panel before each test and each data row, so edits do not carry over. Two kinds of
 * evidence are checked: the signals that clear and refill the list, and the text lines that
 * saved() returns for the layers, the objects and the current layer. The second kind shows that a
 * change reached the engine and not just the panel.
 */
#include "axcallobserver.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "layerrecords.h"
#include "layertoolbar.h"
#include "logcapture.h"
#include "ribbondrawing.h"
#include "selectedentities.h"
#include "testprogramdir.h"
#include "zodivozlib.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace ZoDivoZLib;

// The layer panel and the selection and layer helpers on the real engine: the list it publishes,
// what its buttons and its rows' edits write (read back from the saved file), the current layer,
// and that without a drawing nothing is read or written.
class TestLayerPanel : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();

    void selectionWalkVisitsEachSelectedObject();
    void layerLookUpAndWalk();
    void layerRecordCarriesBothColourForms();

    void refreshPublishesEveryLayerInTableOrder();
    void rowEditsAreWrittenAndRebuildTheList_data();
    void rowEditsAreWrittenAndRebuildTheList();
    void rowColourIsWrittenWithoutRebuild();
    void currentLayerTakesTheSelection();
    void refusedCurrentLayerShowsTheRealOne_data();
    void refusedCurrentLayerShowsTheRealOne();
    void buttonsWalkEveryLayer_data();
    void buttonsWalkEveryLayer();
    void buttonsActOnTheSelectedObjectsLayers_data();
    void buttonsActOnTheSelectedObjectsLayers();
    void allOnAndOffRunTheEnginesCommands();
    void withoutDrawingNothingIsReadOrWritten();
    void panelLooksAsDesigned();

  private:
    QStringList saved(DrawWidget *view);

    // Members are destroyed from the last to the first: the panel goes before the view its getter
    // returns, and the view before the engine module. Moving m_module below m_view would turn that
    // round.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    QString m_path;
    std::unique_ptr<DrawWidget> m_view;
    std::unique_ptr<LayerToolBar> m_panel;
};

namespace {
// Layers in table order: "0" first, then as added.
const char kLayers[] = R"(
doc.layers.add('Walls', color=3)
doc.layers.add('Doors').rgb = (10, 20, 30)
doc.layers.add('Black').rgb = (0, 0, 0)
doc.layers.add('Hidden', color=5).off()
doc.layers.add('Ice').freeze()
doc.layers.add('Locked').lock()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 50), 20, dxfattribs={'layer': 'Doors'})
)";
} // namespace

// The steps build on one another: the module supplies the temporary path, and the drawing is
// written there. If a check fails here, Qt Test runs none of the tests.
void TestLayerPanel::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    m_path = m_module->tempPath(QStringLiteral("layers.dxf"));
    const QString error = RibbonDrawing::write(m_path, QString::fromUtf8(kLayers));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestLayerPanel::init() {
    // The old panel holds a raw pointer to the old view through its getter, so it is dropped
    // first. The assignment below opens the new view before it destroys the previous one, so two
    // views exist for a moment.
    m_panel.reset();
    m_view = RibbonDrawing::open(m_path);
    QVERIFY(m_view);
    DrawWidget *view = m_view.get();
    m_panel = std::make_unique<LayerToolBar>([view] { return view; });
}

// Saves the view's drawing to a temporary file and returns a summary of it as text, for example
// "layer Walls on thawed unlocked color=3 rgb=-" or, as the last line, "clayer 0". Calls share one
// file name, so compare the returned lists, not the file. An empty list is taken as a failure, and
// the reason goes to the log.
QStringList TestLayerPanel::saved(DrawWidget *view) {
    QString error;
    const QStringList lines =
        RibbonDrawing::saved(view, m_module->tempPath(QStringLiteral("saved.dxf")), &error);
    if (lines.isEmpty())
        qWarning() << error;
    return lines;
}

void TestLayerPanel::selectionWalkVisitsEachSelectedObject() {
    int visits = 0;
    ForEachSelectedEntity([&visits](IVxDrawEntity *) { return ++visits, false; });
    QCOMPARE(visits, 0);
    RibbonDrawing::selectAll(m_view.get());
    QStringList layers;
    ForEachSelectedEntity([&layers](IVxDrawEntity *entity) {
        layers << (entity ? entity->Layer() : QStringLiteral("none"));
        return false;
    });
    QCOMPARE(layers, (QStringList{"Walls", "Doors"}));
    visits = 0;
    // The callback's result steers the walk: false goes on to the next object and true stops. With
    // two objects selected the count is therefore 1 here, not 2.
    ForEachSelectedEntity([&visits](IVxDrawEntity *) { return ++visits, true; });
    QCOMPARE(visits, 1);
    ForEachSelectedEntity(nullptr); // visits and does nothing
}

void TestLayerPanel::layerLookUpAndWalk() {
    std::unique_ptr<IVxDrawLayerTableRecord> record = GetLayerRecordByName(QStringLiteral("Walls"));
    QVERIFY(record);
    QCOMPARE(record->Name(), QStringLiteral("Walls"));
    QVERIFY(!GetLayerRecordByName(QStringLiteral("Nowhere")));
    // The record outlives the objects used to find it, and writes through to the drawing.
    record->SetIsLocked(true);
    // The space after the name keeps the prefix from matching a longer layer name. If no line
    // matches, value(0) gives an empty string and the check fails instead of reading past the
    // list.
    QVERIFY(RibbonDrawing::linesStartingWith(saved(m_view.get()), QStringLiteral("layer Walls "))
                .value(0)
                .contains(QLatin1String(" locked ")));

    QStringList names;
    forEachLayerRecord([&names](IVxDrawLayerTableRecord *r) { return names << r->Name(), false; });
    QCOMPARE(names, (QStringList{"0", "Walls", "Doors", "Black", "Hidden", "Ice", "Locked"}));
    names.clear();
    m_panel->ForEachLayerRecord([&names](IVxDrawLayerTableRecord *r) { return names << r->Name(), true; });
    QCOMPARE(names, QStringList{"0"});
}

void TestLayerPanel::layerRecordCarriesBothColourForms() {
    // An index colour leaves the RGB parts at -1, and an RGB colour is reported as having no
    // index. "Black" separates a real 0,0,0 from an unset colour, which a test for zero would mix
    // up.
    const struct {
        const char *layer;
        bool index;
        int colorIndex;
        QList<int> rgb;
    } expected[] = {{"Walls", true, 3, {-1, -1, -1}},
                    {"Doors", false, -1, {10, 20, 30}},
                    {"Black", false, -1, {0, 0, 0}}};
    for (const auto &e : expected) {
        std::unique_ptr<IVxDrawLayerTableRecord> record = GetLayerRecordByName(QString::fromLatin1(e.layer));
        const std::optional<LayerProperty> layer = layerPropertyOf(record.get());
        // layerPropertyOf() gives no value for a null record, so this one check covers a failed
        // look-up as well, and it must come before layer is dereferenced.
        QVERIFY(layer);
        QCOMPARE(layer->qsName, QString::fromLatin1(e.layer));
        QCOMPARE(layer->hasIndexColor(), e.index);
        QCOMPARE((QList<int>{layer->red, layer->green, layer->blue}), e.rgb);
        if (e.index)
            QCOMPARE(layer->colorIndex, e.colorIndex);
    }
    QVERIFY(!layerPropertyOf(nullptr));
}

void TestLayerPanel::refreshPublishesEveryLayerInTableOrder() {
    // One list takes both signals, because two separate spies would not show whether the clear
    // came before the first layer.
    QList<QString> order; // "clear" or a layer name, as the signals come
    QList<LayerProperty> published;
    connect(m_panel.get(), &LayerToolBar::ClearLayerSig, this,
            [&order] { order << QStringLiteral("clear"); });
    connect(m_panel.get(), &LayerToolBar::updateLayerListSignal, this, [&](LayerProperty layer) {
        order << layer.qsName;
        published << layer;
    });
    LogCapture log;
    m_panel->UpdateLayerList();
    QCOMPARE(order, (QStringList{"clear", "0", "Walls", "Doors", "Black", "Hidden", "Ice", "Locked"}));
    // Gives off, frozen and locked in that order. An unpublished name gives an empty list, which
    // cannot equal the three expected values, so a missing layer fails.
    const auto states = [&published](const QString &name) {
        for (const LayerProperty &l : published)
            if (l.qsName == name)
                return QList<bool>{l.isOff, l.isFrozen, l.isLocked};
        return QList<bool>();
    };
    QCOMPARE(states("Hidden"), (QList<bool>{true, false, false}));
    QCOMPARE(states("Ice"), (QList<bool>{false, true, false}));
    QCOMPARE(states("Locked"), (QList<bool>{false, false, true}));
    QCOMPARE(states("Walls"), (QList<bool>{false, false, false}));
    QCOMPARE(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 0"));

    // The log counts published layers across refreshes.
    m_panel->UpdateLayerList();
    QStringList counts;
    // The last word of each line is the running count. Two refreshes of seven layers give 14
    // lines, and entry 7 is the first of the second refresh, so it must be 7 above entry 0.
    // Comparing the difference leaves the starting number free.
    for (const QString &line : log.linesStartingWith(QStringLiteral("init layer")))
        counts << line.section(QLatin1Char(' '), -1);
    QCOMPARE(counts.size(), 14);
    QCOMPARE(counts.at(7).toInt(), counts.at(0).toInt() + 7);
}

// The meaning of value depends on the slot: true switches a layer on, freezes it or locks it. The
// expected text is the whole saved line, so the freeze row also checks that "Doors" stays on and
// keeps rgb=10,20,30.
void TestLayerPanel::rowEditsAreWrittenAndRebuildTheList_data() {
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("savedLayer"); // "" when the drawing must stay as it was
    // clang-format off
    QTest::newRow("switch off") << "onoff" << "Walls" << false << "layer Walls off thawed unlocked color=3 rgb=-";
    QTest::newRow("switch on") << "onoff" << "Hidden" << true << "layer Hidden on thawed unlocked color=5 rgb=-";
    QTest::newRow("freeze") << "freeze" << "Doors" << true << "layer Doors on frozen unlocked color=* rgb=10,20,30";
    QTest::newRow("thaw") << "freeze" << "Ice" << false << "layer Ice on thawed unlocked color=7 rgb=-";
    QTest::newRow("lock") << "lock" << "Walls" << true << "layer Walls on thawed locked color=3 rgb=-";
    QTest::newRow("unlock") << "lock" << "Locked" << false << "layer Locked on thawed unlocked color=7 rgb=-";
    // The last two rows change nothing in the drawing, yet the test still expects one clear and
    // seven published layers. The rebuild replaces a clicked row that may already show the refused
    // state.
    QTest::newRow("unknown name") << "lock" << "Nowhere" << true << "";
    QTest::newRow("current layer cannot freeze") << "freeze" << "0" << true << "";
    // clang-format on
}

void TestLayerPanel::rowEditsAreWrittenAndRebuildTheList() {
    QFETCH(QString, slot);
    QFETCH(QString, layer);
    QFETCH(bool, value);
    QFETCH(QString, savedLayer);
    // Taken before the edit, so the rows with no expected line can compare the whole summary and
    // would notice a change to another layer.
    const QStringList before = saved(m_view.get());
    QSignalSpy cleared(m_panel.get(), &LayerToolBar::ClearLayerSig);
    QSignalSpy published(m_panel.get(), &LayerToolBar::updateLayerListSignal);
    if (slot == QLatin1String("onoff"))
        m_panel->LayerIsOnOffChangedSlot(layer, value);
    else if (slot == QLatin1String("freeze"))
        m_panel->LayerIsFrzOrUnFrzChangedSlot(layer, value);
    else
        m_panel->LayerIsLckOrUnLckChangedSlot(layer, value);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(published.size(), 7);
    const QStringList after = saved(m_view.get());
    if (savedLayer.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(RibbonDrawing::linesStartingWith(after, QStringLiteral("layer %1 ").arg(layer)),
                 QStringList{savedLayer});
    }
}

// Starts from "Walls" with index 3 and expects "color=* rgb=255,0,0": the colour is stored as
// given and not turned back into an index. Neither this edit nor the one for an unknown layer may
// clear the list, so the row that sent the colour stays in place.
void TestLayerPanel::rowColourIsWrittenWithoutRebuild() {
    QSignalSpy cleared(m_panel.get(), &LayerToolBar::ClearLayerSig);
    m_panel->LayerColorChangedSlot(QStringLiteral("Walls"), 255, 0, 0); // an index colour's RGB
    m_panel->LayerColorChangedSlot(QStringLiteral("Nowhere"), 1, 2, 3);
    QCOMPARE(cleared.size(), 0);
    QCOMPARE(RibbonDrawing::linesStartingWith(saved(m_view.get()), QStringLiteral("layer Walls ")).value(0),
             QStringLiteral("layer Walls on thawed unlocked color=* rgb=255,0,0"));
}

// Making a layer current also moves the selected objects to it: the line leaves "Walls", the
// circle leaves "Doors", and both are saved on "Black".
void TestLayerPanel::currentLayerTakesTheSelection() {
    RibbonDrawing::selectAll(m_view.get());
    QSignalSpy cleared(m_panel.get(), &LayerToolBar::ClearLayerSig);
    m_panel->CurLayerChangedSlot(QStringLiteral("Black"));
    QCOMPARE(cleared.size(), 0);
    QCOMPARE(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 Black"));
    const QStringList after = saved(m_view.get());
    QCOMPARE(after.last(), QStringLiteral("clayer Black"));
    const QStringList objects = RibbonDrawing::linesStartingWith(after, QStringLiteral("LINE")) +
                                RibbonDrawing::linesStartingWith(after, QStringLiteral("CIRCLE"));
    QCOMPARE(objects.size(), 2);
    for (const QString &object : objects)
        QVERIFY2(object.contains(QLatin1String("layer=Black")), qPrintable(object));
}

void TestLayerPanel::refusedCurrentLayerShowsTheRealOne_data() {
    QTest::addColumn<QString>("layer");
    QTest::newRow("frozen") << "Ice";
    QTest::newRow("missing") << "Nowhere";
}

// SetCurrentLayer() reports the refusal by returning false, and the slot then shows the layer the
// drawing really has. The objects are selected first, so the comparison with before also checks
// that they kept their layers.
void TestLayerPanel::refusedCurrentLayerShowsTheRealOne() {
    QFETCH(QString, layer);
    RibbonDrawing::selectAll(m_view.get());
    const QStringList before = saved(m_view.get());
    QVERIFY(!m_panel->SetCurrentLayer(layer));
    m_panel->CurLayerChangedSlot(layer);
    QCOMPARE(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 0"));
    QCOMPARE(saved(m_view.get()), before);
}

void TestLayerPanel::buttonsWalkEveryLayer_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("layers"); // the saved layers' states afterwards
    QTest::addColumn<bool>("rebuilds");
    const QStringList unchanged{"0 on thawed unlocked",       "Walls on thawed unlocked",
                                "Doors on thawed unlocked",   "Black on thawed unlocked",
                                "Hidden off thawed unlocked", "Ice on frozen unlocked",
                                "Locked on thawed locked"};
    // Copies the starting states and replaces one entry. The index is the layer's place in the
    // table, so 4 is "Hidden", 5 is "Ice" and 6 is "Locked".
    auto with = [&unchanged](int row, const char *state) {
        QStringList s = unchanged;
        s[row] = QString::fromLatin1(state);
        return s;
    };
    QTest::newRow("un-isolate") << "toolButton_unIsolate" << with(4, "Hidden on thawed unlocked") << true;
    QTest::newRow("unfreeze all") << "toolButton_unfreeze" << with(5, "Ice on thawed unlocked") << true;
    QTest::newRow("unlock all") << "toolButton_unLocking" << with(6, "Locked on thawed unlocked") << true;
}

void TestLayerPanel::buttonsWalkEveryLayer() {
    QFETCH(QString, button);
    QFETCH(QStringList, layers);
    QFETCH(bool, rebuilds);
    m_panel->show();
    QSignalSpy cleared(m_panel.get(), &LayerToolBar::ClearLayerSig);
    QTest::mouseClick(m_panel->findChild<QToolButton *>(button), Qt::LeftButton);
    // Words 1 to 4 are the name and three states: "layer Ice on frozen unlocked color=7 rgb=-"
    // becomes "Ice on frozen unlocked". This works because these layer names contain no space. The
    // lists are then joined so that a failure prints them whole.
    QStringList states;
    for (const QString &line :
         RibbonDrawing::linesStartingWith(saved(m_view.get()), QStringLiteral("layer ")))
        states << line.section(QLatin1Char(' '), 1, 4);
    QCOMPARE(states.join(QLatin1Char('|')), layers.join(QLatin1Char('|')));
    QCOMPARE(cleared.size(), rebuilds ? 1 : 0);
}

// Isolate, freeze, lock and set current act on the layers of the objects selected first, or ask for
// them (a point typed on an object, as a click gives it); the view then reports a layer change,
// which brings the list up to date.
void TestLayerPanel::buttonsActOnTheSelectedObjectsLayers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("selected");    // the line and the circle selected before the click
    QTest::addColumn<QStringList>("input"); // typed for the command afterwards; "esc" presses Esc
    QTest::addColumn<QStringList>("layers"); // the saved layers' states afterwards
    QTest::addColumn<QString>("current");
    const QStringList unchanged{"0 on thawed unlocked",       "Walls on thawed unlocked",
                                "Doors on thawed unlocked",   "Black on thawed unlocked",
                                "Hidden off thawed unlocked", "Ice on frozen unlocked",
                                "Locked on thawed locked"};
    auto with = [&unchanged](std::initializer_list<std::pair<int, const char *>> rows) {
        QStringList s = unchanged;
        for (const auto &row : rows)
            s[row.first] = QString::fromLatin1(row.second);
        return s;
    };
    // The two objects' layers stay on and the others go off. "Hidden", index 4, was off already
    // and so is not listed, while "Ice" and "Locked" keep their frozen and locked states. The
    // current layer moves from "0", now off, to "Walls".
    QTest::newRow("isolate the selection's layers")
        << "toolButton_layIsolate" << true << QStringList()
        << with({{0, "0 off thawed unlocked"},
                 {3, "Black off thawed unlocked"},
                 {5, "Ice off frozen unlocked"},
                 {6, "Locked off thawed locked"}})
        << "Walls";
    // 50,25 is the middle of the line from 0,0 to 100,50, and it is 25 from the circle's centre,
    // outside its radius of 20. The pick therefore meets the line alone.
    QTest::newRow("freeze asks for an object") << "toolButton_freeze" << false << QStringList{"50,25"}
                                               << with({{1, "Walls on frozen unlocked"}}) << "0";
    QTest::newRow("lock the selection's layers")
        << "toolButton_LayLocking" << true << QStringList()
        << with({{1, "Walls on thawed locked"}, {2, "Doors on thawed locked"}}) << "0";
    // 70,50 is on the circle, 20 to the right of its centre at 50,50, while the line passes at y =
    // 35 there.
    QTest::newRow("set current asks for an object")
        << "toolButton_SetToCurrent" << false << QStringList{"70,50"} << unchanged << "Doors";
    // The selection spans "Walls" and "Doors", so it names no single layer and the command still
    // needs the typed point.
    QTest::newRow("set current of objects on two layers asks for one")
        << "toolButton_SetToCurrent" << true << QStringList{"50,25"} << unchanged << "Walls";
    QTest::newRow("Esc while asking changes nothing")
        << "toolButton_freeze" << false << QStringList{"esc"} << unchanged << "0";
}

void TestLayerPanel::buttonsActOnTheSelectedObjectsLayers() {
    QFETCH(QString, button);
    QFETCH(bool, selected);
    QFETCH(QStringList, input);
    QFETCH(QStringList, layers);
    QFETCH(QString, current);
    m_panel->show();
    if (selected)
        RibbonDrawing::selectAll(m_view.get());
    QSignalSpy layerChanged(m_view.get(), &DrawWidget::updateLayerSig);
    QTest::mouseClick(m_panel->findChild<QToolButton *>(button), Qt::LeftButton);
    // The click has started the command, so the points it asks for are sent afterwards. "esc" is
    // not typed but ends the command through the engine.
    for (const QString &text : qAsConst(input)) {
        if (text == QLatin1String("esc"))
            ZoDivoZ(m_view->GetAxWidget()).StopAllCommand();
        else
            m_view->GetExeCommand()->SendInput(text);
    }
    QString running;
    QVERIFY(!ZoDivoZ(m_view->GetAxWidget()).IsRuningCommand(running));
    // The report can come later from the event loop, so the check keeps processing events until
    // one arrives or the time runs out. A cancelled command need not report.
    if (!input.contains(QStringLiteral("esc")))
        QTRY_VERIFY(layerChanged.size() >= 1);
    const QStringList summary = saved(m_view.get());
    QStringList states;
    for (const QString &line : RibbonDrawing::linesStartingWith(summary, QStringLiteral("layer ")))
        states << line.section(QLatin1Char(' '), 1, 4);
    QCOMPARE(states.join(QLatin1Char('|')), layers.join(QLatin1Char('|')));
    // On an empty summary the index is -1, and value() then gives an empty string, where last()
    // must not be called at all.
    QCOMPARE(summary.value(summary.size() - 1), QStringLiteral("clayer ") + current);
}

void TestLayerPanel::allOnAndOffRunTheEnginesCommands() {
    m_panel->show();
    QSignalSpy cleared(m_panel.get(), &LayerToolBar::ClearLayerSig);
    QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_layAllOn")),
                      Qt::LeftButton);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(RibbonDrawing::linesStartingWith(saved(m_view.get()), QStringLiteral("layer Hidden "))
                 .value(0)
                 .section(' ', 2, 2),
             QStringLiteral("on"));

    // Switching the selected objects' layers off: the line's layer goes off.
    RibbonDrawing::selectAll(m_view.get());
    QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_layoff")), Qt::LeftButton);
    QCOMPARE(cleared.size(), 2);
    QCOMPARE(RibbonDrawing::linesStartingWith(saved(m_view.get()), QStringLiteral("layer Walls "))
                 .value(0)
                 .section(' ', 2, 2),
             QStringLiteral("off"));
}

// With no drawing open the engine may still hold the last drawing as its current one: nothing of
// it may be read into the list or written.
void TestLayerPanel::withoutDrawingNothingIsReadOrWritten() {
    // This panel has no view, while m_view stays open and gets both objects selected. The engine
    // therefore has something to change if a button or a slot went ahead without a drawing.
    LayerToolBar panel([] { return static_cast<DrawWidget *>(nullptr); });
    panel.show();
    RibbonDrawing::selectAll(m_view.get());
    QSignalSpy cleared(&panel, &LayerToolBar::ClearLayerSig);
    QSignalSpy published(&panel, &LayerToolBar::updateLayerListSignal);
    AxCallRecorder recorder;
    panel.UpdateLayerList();
    for (const char *name : {"toolButton_layoff", "toolButton_layAllOn", "toolButton_unIsolate",
                             "toolButton_unfreeze", "toolButton_unLocking", "toolButton_layerProperty",
                             "toolButton_layIsolate", "toolButton_freeze", "toolButton_LayLocking",
                             "toolButton_SetToCurrent"})
        QTest::mouseClick(panel.findChild<QToolButton *>(QLatin1String(name)), Qt::LeftButton);
    panel.LayerIsOnOffChangedSlot(QStringLiteral("Hidden"), true);
    panel.LayerIsFrzOrUnFrzChangedSlot(QStringLiteral("Ice"), false);
    panel.LayerIsLckOrUnLckChangedSlot(QStringLiteral("Locked"), false);
    panel.LayerColorChangedSlot(QStringLiteral("Walls"), 1, 2, 3);
    panel.CurLayerChangedSlot(QStringLiteral("Walls"));
    // Read before saved() below, which works on the engine itself. The refresh, the ten buttons
    // and the five slots must together make no call.
    QCOMPARE(recorder.calls().size(), 0);
    QCOMPARE(cleared.size(), 1); // the list is emptied
    QCOMPARE(published.size(), 0);
    QCOMPARE(panel.findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 "));
    const QStringList after = saved(m_view.get());
    QCOMPARE(
        RibbonDrawing::linesStartingWith(after, QStringLiteral("layer Hidden ")).value(0).section(' ', 2, 2),
        QStringLiteral("off"));
    QCOMPARE(after.last(), QStringLiteral("clayer 0"));
}

void TestLayerPanel::panelLooksAsDesigned() {
    QSignalSpy open(m_panel.get(), &LayerToolBar::openLayerList);
    m_panel->show();
    QCOMPARE(m_panel->size(), QSize(308, 112));
    auto *quick = m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"));
    // init() makes the panel without a refresh, so the button still has its first caption.
    // UpdateLayerList() replaces it with the current layer's name.
    QCOMPARE(quick->text(), QStringLiteral("图层列表"));
    QTest::mouseClick(quick, Qt::LeftButton);
    QCOMPARE(open.size(), 1);
    QVERIFY(!m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_layerMatch"))->isVisible());
    QVERIFY(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_SetToCurrent"))->isVisible());
    auto *manager = m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_layerProperty"));
    QCOMPARE(manager->iconSize(), QSize(40, 40));
    QVERIFY(!manager->icon().isNull());
    QCOMPARE(manager->toolTip(), QStringLiteral("图层特性(LAYER)\n管理图层和图层特性 "));
    // Width 24 picks out the small buttons, and direct children of other widths are skipped. The
    // object name in the message tells which button lacks an icon or a tool tip.
    for (QToolButton *b : m_panel->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->geometry().width() == 24)
            QVERIFY2(!b->icon().isNull() && !b->toolTip().isEmpty(), qPrintable(b->objectName()));
    }
}

// QTEST_MAIN supplies main() and the application object that widgets need. The .moc file has to be
// included because the Q_OBJECT class is declared in a .cpp file, and without it the program would
// not link.
QTEST_MAIN(TestLayerPanel)
#include "tst_layerpanel.moc"
