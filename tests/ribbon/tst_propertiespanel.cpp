/*
 * Checks the properties panel in both directions against a real engine view. Most cases write a
 * small DXF file from ezdxf script text, open it in a view, drive the panel through its own child
 * widgets, save the drawing again and compare the text lines that describe the saved objects. A
 * choice goes from the panel to the selected objects, while a report goes from the view's signal
 * through relayReports to the panel and must leave the saved drawing unchanged. Cases about
 * display alone give the panel a null view and call its setters directly. The engine module has to
 * exist before any drawing is made, since it supplies the temporary paths.
 */
#include "attributetoolbar.h"
#include "axcallobserver.h"
#include "colorsettingform.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "ribbondrawing.h"
#include "testprogramdir.h"
#include "zodivozlib.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The properties panel on the real engine: what a choice writes to the selected objects (read
// back from the saved file), what a report of the selection shows, and that showing never writes.
class TestPropertiesPanel : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this once before the other slots; if it fails, none of them run.
    void initTestCase();

    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names must change together.
    void choiceWritesEverySelectedObject_data();
    void choiceWritesEverySelectedObject();
    void choiceWithNothingSelectedWritesNothing();
    void withoutDrawingNothingIsWritten();

    void reportIsShownButNeverWritten_data();
    void reportIsShownButNeverWritten();
    void reportedColoursAreShown_data();
    void reportedColoursAreShown();
    void reportedLineweightsAreShown_data();
    void reportedLineweightsAreShown();

    void listsHoldTheirItems();
    void featureMatchRunsItsCommand();

  private:
    // Returns the path of the written file, or an empty string when writing failed.
    QString drawing(const QString &name, const QString &body);

    // Declared before m_programDir, so the module is destroyed after it.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
};

namespace {
// The panel hosted like in the main window: with the drawing view's getter.
struct Panel {
    // The lambda keeps the bare pointer, so the view must outlive every use of the panel. A null
    // view stands for no open drawing.
    explicit Panel(DrawWidget *view) : panel([view] { return view; }) {}
    AttributeToolBar panel;
    // Child widgets are reached by object name, so a renamed widget in the panel needs the same
    // change here.
    QComboBox *widths() { return panel.findChild<QComboBox *>(QStringLiteral("comboBox_linewidth")); }
    QComboBox *types() { return panel.findChild<QComboBox *>(QStringLiteral("comboBox_linetype")); }
    ColorSettingForm *picker() { return panel.findChild<ColorSettingForm *>(); }
    // The class is matched by its meta-object name, which spares this test the button's header.
    QToolButton *colorButton() {
        for (QToolButton *b : panel.findChildren<QToolButton *>())
            if (b->inherits("ColorButton"))
                return b;
        return nullptr;
    }
    // The button's labels are told apart by order alone: the first is the swatch, the second the
    // name. Adding or reordering labels in the button breaks both helpers.
    QString colorName() { return colorButton()->findChildren<QLabel *>().at(1)->text(); }
    QString swatch() { return colorButton()->findChildren<QLabel *>().at(0)->styleSheet(); }
};

// How the main window relays a report of the selection to the panel.
void relayReports(DrawWidget *view, AttributeToolBar *panel) {
    // The panel is the context object, so the connection ends when the panel is destroyed.
    QObject::connect(
        view, &DrawWidget::getObjParamsSig, panel,
        [panel](bool isIndex, int index, int r, int g, int b, QString, QString lineType, QString lineWidth) {
            // The reset has to come first: a report without a colour, or with a line type or
            // lineweight not in the lists, leaves the panel as it is, and the previous selection's
            // values would stay on show.
            panel->ResetToByLayer();
            panel->GetCurObjectColor(isIndex, index, r, g, b);
            panel->GetCurObjLineType(lineType);
            panel->GetCurObjLineWidth(lineWidth);
        });
}

// The line takes everything from its layer, while the circle has its own colour 2 and lineweight
// 50. A choice must therefore overwrite inherited and explicit values alike.
const char kTwoObjects[] = R"(
doc.layers.add('Walls', color=3)
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 50), 20, dxfattribs={'layer': '0', 'color': 2, 'lineweight': 50})
)";

// A choice made in the panel, as the user makes it.
using Choice = std::function<void(Panel &)>;
} // namespace

// Lets QVariant hold a Choice, which addColumn and QFETCH need. The macro must stand at global
// scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Choice)

void TestPropertiesPanel::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
}

// The error text is dropped here, so a caller only sees that the path is empty.
QString TestPropertiesPanel::drawing(const QString &name, const QString &body) {
    const QString path = m_module->tempPath(name);
    const QString error = RibbonDrawing::write(path, body);
    return error.isEmpty() ? path : QString();
}

void TestPropertiesPanel::choiceWritesEverySelectedObject_data() {
    // The column names are looked up as strings by QFETCH, with the same type, when the row runs.
    QTest::addColumn<Choice>("choose");
    QTest::addColumn<QString>("written"); // in every saved object's line
    QTest::addColumn<QString>("shownName");
    // The helpers keep the char pointer until the row runs, which works because they are given
    // string literals.
    auto pick = [](const char *name) {
        return Choice([name](Panel &p) {
            QTest::mouseClick(p.picker()->findChild<QToolButton *>(QLatin1String(name)), Qt::LeftButton);
        });
    };
    // Changing the current text moves the list to that item, so the panel reacts through its own
    // signal handling. The item text must match exactly.
    auto width = [](const char *text) {
        return Choice([text](Panel &p) { p.widths()->setCurrentText(QString::fromUtf8(text)); });
    };
    auto type = [](const char *text) {
        return Choice([text](Panel &p) { p.types()->setCurrentText(QString::fromUtf8(text)); });
    };
    // clang-format off
    QTest::newRow("red swatch") << pick("toolButton_red") << "color=1 rgb=-" << "红色";
    // The trailing rgb=- matters: the check is a substring search, so color=5 alone would also
    // match color=50, and it proves that no true colour was stored as well.
    QTest::newRow("blue swatch") << pick("toolButton_blue") << "color=5 rgb=-" << "蓝";
    QTest::newRow("ByBlock row") << Choice([](Panel &p) { p.picker()->OnBlockButton(); })
                                 << "color=0 rgb=-" << "ByBlock";
    QTest::newRow("ByLayer row") << Choice([](Panel &p) { p.picker()->OnLayerButton(); })
                                 << "color=256 rgb=-" << "ByLayer";
    // Only the rgb part is checked, which leaves open what colour index is stored beside a true
    // colour.
    QTest::newRow("free colour") << Choice([](Panel &p) { p.picker()->slot_GetColor(QColor(12, 200, 7)); })
                                 << "rgb=12,200,7" << "12,200,7";
    // The list shows one spelling and carries another as item data. The data is what reaches the
    // drawing: the item HLDDEN writes HIDDEN. The colour name stays ByLayer in these rows because
    // a line type or lineweight choice must not touch the colour.
    QTest::newRow("HLDDEN writes HIDDEN") << type("HLDDEN") << "linetype=HIDDEN" << "ByLayer";
    QTest::newRow("PYANTOM writes PHANTOM") << type("PYANTOM") << "linetype=PHANTOM" << "ByLayer";
    QTest::newRow("ACAD ISO12W100") << type("ACAD ISO12W100") << "linetype=ACAD_ISO12W100" << "ByLayer";
    QTest::newRow("DASHED") << type("DASHED") << "linetype=DASHED" << "ByLayer";
    QTest::newRow("ByBlock linetype") << type("ByBlock") << "linetype=BYBLOCK" << "ByLayer";
    // Lineweights are stored in hundredths of a millimetre, so 0.35 becomes 35. The negative
    // values are the special ones: -3 default, -2 ByBlock, -1 ByLayer.
    QTest::newRow("0.35 mm") << width("0.35毫米") << "lw=35" << "ByLayer";
    QTest::newRow("default lineweight") << width("默认") << "lw=-3" << "ByLayer";
    QTest::newRow("ByBlock lineweight") << width("ByBlock") << "lw=-2" << "ByLayer";
    QTest::newRow("2.11 mm") << width("2.11毫米") << "lw=211" << "ByLayer";
    // clang-format on
}

void TestPropertiesPanel::choiceWritesEverySelectedObject() {
    QFETCH(Choice, choose);
    QFETCH(QString, written);
    QFETCH(QString, shownName);
    const QString path = drawing(QStringLiteral("two.dxf"), QString::fromUtf8(kTwoObjects));
    QVERIFY(!path.isEmpty());
    auto view = RibbonDrawing::open(path);
    QVERIFY(view);
    // No report is relayed here, so what the panel shows afterwards comes from the choice alone.
    Panel p(view.get());
    RibbonDrawing::selectAll(view.get());

    choose(p);
    QCOMPARE(p.colorName(), shownName);
    QString error;
    // An empty list means that the save failed, with the reason in error.
    const QStringList saved =
        RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("out.dxf")), &error);
    QVERIFY2(!saved.isEmpty(), qPrintable(error));
    const QStringList objects = RibbonDrawing::linesStartingWith(saved, QStringLiteral("LINE")) +
                                RibbonDrawing::linesStartingWith(saved, QStringLiteral("CIRCLE"));
    // Without this count the loop below would pass when no object was saved at all.
    QCOMPARE(objects.size(), 2);
    for (const QString &object : objects)
        QVERIFY2(object.contains(written), qPrintable(object));
}

void TestPropertiesPanel::choiceWithNothingSelectedWritesNothing() {
    const QString path = drawing(QStringLiteral("two.dxf"), QString::fromUtf8(kTwoObjects));
    auto view = RibbonDrawing::open(path);
    QVERIFY(view);
    Panel p(view.get());
    QString error;
    // The baseline is a save by the engine itself, since its output need not match the source file
    // line for line.
    const QStringList before =
        RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("a.dxf")), &error);
    QVERIFY2(!before.isEmpty(), qPrintable(error));

    QTest::mouseClick(p.picker()->findChild<QToolButton *>(QStringLiteral("toolButton_red")), Qt::LeftButton);
    p.widths()->setCurrentText(QStringLiteral("0.35毫米"));
    // The lists and the button still show the choice.
    QCOMPARE(p.widths()->currentText(), QStringLiteral("0.35毫米"));
    QCOMPARE(p.colorName(), QStringLiteral("红色"));
    // The whole list is compared, not just the two objects. As before is known not to be empty, a
    // failed second save cannot pass for an unchanged drawing.
    QCOMPARE(RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("b.dxf")), &error), before);
}

// With no drawing open the engine's current instance may still hold a closed drawing with its
// selection: the panel must not reach it at all.
void TestPropertiesPanel::withoutDrawingNothingIsWritten() {
    const QString path = drawing(QStringLiteral("two.dxf"), QString::fromUtf8(kTwoObjects));
    auto view = RibbonDrawing::open(path);
    QVERIFY(view);
    // The selection gives a stray write something to land on; with nothing selected the test would
    // prove little.
    RibbonDrawing::selectAll(view.get());
    AttributeToolBar panel([] { return static_cast<DrawWidget *>(nullptr); });
    // Created after opening and selecting, so that only calls caused by the panel count.
    AxCallRecorder recorder;
    panel.findChild<ColorSettingForm *>()->OnBlockButton();
    // Item 5 must differ from the item the lists start on, because Qt sends no index change for
    // the item already current.
    panel.findChild<QComboBox *>(QStringLiteral("comboBox_linewidth"))->setCurrentIndex(5);
    panel.findChild<QComboBox *>(QStringLiteral("comboBox_linetype"))->setCurrentIndex(5);
    QTest::mouseClick(panel.findChild<QToolButton *>(QStringLiteral("toolButton_featurematch")),
                      Qt::LeftButton);
    // Counts calls of any sort, so even a harmless read of the engine fails here.
    QCOMPARE(recorder.calls().size(), 0);
    QString error;
    const QStringList saved =
        RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("c.dxf")), &error);
    // This is the line as kTwoObjects made it: colour 256 and lineweight -1 both mean ByLayer.
    QCOMPARE(RibbonDrawing::linesStartingWith(saved, QStringLiteral("LINE")),
             QStringList{"LINE layer=Walls color=256 rgb=- linetype=BYLAYER lw=-1"});
}

void TestPropertiesPanel::reportIsShownButNeverWritten_data() {
    QTest::addColumn<QString>("entities");
    QTest::addColumn<QString>("shownColor");
    QTest::addColumn<QString>("shownSwatch");
    QTest::addColumn<QString>("shownType");
    QTest::addColumn<QString>("shownWidth");
    // clang-format off
    QTest::newRow("hidden, true colour, 0.35")
        << "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'HIDDEN','true_color':ezdxf.colors.rgb2int((12,200,7)),'lineweight':35})"
        << "12,200,7" << "background-color:rgb(12,200,7)" << "HLDDEN" << "0.35毫米";
    // A reported colour 1 is named 红, whereas a click on the red swatch shows 红色. The two texts
    // come by different ways and are expected to differ.
    QTest::newRow("phantom, red, ByBlock")
        << "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'PHANTOM','color':1,'lineweight':-2})"
        << "红" << "background-color:#FF0000" << "PYANTOM" << "ByBlock";
    QTest::newRow("iso 12, ByBlock colour, default")
        << "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'ACAD_ISO12W100','color':0,'lineweight':-3})"
        << "ByBlock" << "background-color:#FAFAFA" << "ACAD ISO12W100" << "默认";
    // An index without a named swatch empties the name and leaves the style's colour value out.
    // The lineweight 211 still finds its item.
    QTest::newRow("dashed, index 30 unshown")
        << "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'DASHED','color':30,'lineweight':211})"
        << "" << "background-color:" << "DASHED" << "2.11毫米";
    // The objects differ in line type, in colour and in lineweight (-1 against 50), so all three
    // fields have to fall back to ByLayer.
    QTest::newRow("two objects that differ")
        << "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'DASHED','color':1})\n"
           "msp.add_circle((50,50),20,dxfattribs={'linetype':'HIDDEN','color':2,'lineweight':50})"
        << "ByLayer" << "background-color:#FDFDFD" << "ByLayer" << "ByLayer";
    // clang-format on
}

void TestPropertiesPanel::reportIsShownButNeverWritten() {
    QFETCH(QString, entities);
    QFETCH(QString, shownColor);
    QFETCH(QString, shownSwatch);
    QFETCH(QString, shownType);
    QFETCH(QString, shownWidth);
    const QString path = drawing(QStringLiteral("reported.dxf"), entities);
    QVERIFY(!path.isEmpty());
    auto view = RibbonDrawing::open(path);
    QVERIFY(view);
    Panel p(view.get());
    // Connected before the spy below. Slots run in the order of connection, so once the spy holds
    // a report the panel has already taken it in.
    relayReports(view.get(), &p.panel);
    QString error;
    const QStringList before =
        RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("a.dxf")), &error);
    QVERIFY2(!before.isEmpty(), qPrintable(error));

    QSignalSpy reports(view.get(), &DrawWidget::getObjParamsSig);
    RibbonDrawing::selectAll(view.get());
    // The report may come later through the event loop, so this polls instead of checking once.
    QTRY_VERIFY(!reports.isEmpty());
    QCOMPARE(p.colorName(), shownColor);
    QCOMPARE(p.swatch(), shownSwatch);
    QCOMPARE(p.types()->currentText(), shownType);
    QCOMPARE(p.widths()->currentText(), shownWidth);
    // Showing the report moves the same lists that a user's choice moves. The objects are still
    // selected, so a write set off by that would show up as a difference.
    QCOMPARE(RibbonDrawing::saved(view.get(), m_module->tempPath(QStringLiteral("b.dxf")), &error), before);
}

void TestPropertiesPanel::reportedColoursAreShown_data() {
    QTest::addColumn<QVariantList>("report"); // isIndex, index, R, G, B
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("ByLayer") << QVariantList{true, 256, 0, 0, 0} << "background-color:#FDFDFD" << "ByLayer";
    // ByLayer and ByBlock have swatches that are nearly alike, #FDFDFD and #FAFAFA, so the name is
    // compared as well.
    QTest::newRow("ByBlock") << QVariantList{true, 0, 0, 0, 0} << "background-color:#FAFAFA" << "ByBlock";
    QTest::newRow("index 1") << QVariantList{true, 1, 0, 0, 0} << "background-color:#FF0000" << "红";
    QTest::newRow("index 200") << QVariantList{true, 200, 0, 0, 0} << "background-color:" << "";
    QTest::newRow("true colour") << QVariantList{false, -1, 12, 200, 7} << "background-color:rgb(12,200,7)" << "12,200,7";
    // With isIndex false and every component -1 there is no colour to show, so the ByLayer state
    // set just before must survive.
    QTest::newRow("no colour keeps the reset") << QVariantList{false, -1, -1, -1, -1}
                                               << "background-color:#FDFDFD" << "ByLayer";
    // clang-format on
}

void TestPropertiesPanel::reportedColoursAreShown() {
    QFETCH(QVariantList, report);
    QFETCH(QString, swatch);
    QFETCH(QString, name);
    // Showing a report needs no drawing, so the getter may return null.
    Panel p(nullptr);
    p.panel.ResetToByLayer();
    p.panel.GetCurObjectColor(report.at(0).toBool(), report.at(1).toInt(), report.at(2).toInt(),
                              report.at(3).toInt(), report.at(4).toInt());
    QCOMPARE(p.swatch(), swatch);
    QCOMPARE(p.colorName(), name);
}

void TestPropertiesPanel::reportedLineweightsAreShown_data() {
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("item");
    // The reported words differ from the item texts: 随层 selects the item ByLayer, 随块 ByBlock and
    // 缺省 the item shown as 默认.
    QTest::newRow("随层") << "随层" << 0;
    QTest::newRow("随块") << "随块" << 1;
    QTest::newRow("缺省") << "缺省" << 2;
    QTest::newRow("by text") << "1.06毫米" << 21;
    // No item is named 0.33毫米, so the list stays on item 14, where the test put it.
    QTest::newRow("unknown text keeps the item") << "0.33毫米" << 14;
}

void TestPropertiesPanel::reportedLineweightsAreShown() {
    QFETCH(QString, reported);
    QFETCH(int, item);
    Panel p(nullptr);
    // Starting on an item that is not the first makes the moves to items 0, 1, 2 and 21 visible.
    p.panel.SetLineWeightValue(50); // item 14
    QCOMPARE(p.widths()->currentIndex(), 14);
    p.panel.GetCurObjLineWidth(reported);
    QCOMPARE(p.widths()->currentIndex(), item);
    // A number that no item carries selects item 0, unlike an unknown text, which changes nothing.
    p.panel.SetLineWeightValue(12345);
    QCOMPARE(p.widths()->currentIndex(), 0);
}

void TestPropertiesPanel::listsHoldTheirItems() {
    Panel p(nullptr);
    QCOMPARE(p.panel.size(), QSize(340, 112));
    QCOMPARE(p.widths()->count(), 27);
    QCOMPARE(p.types()->count(), 27);
    // A sample from the start, middle and end of the list, which pins the order and the step from
    // text to data: 0.53毫米 carries 53.
    const struct {
        int item;
        const char *text;
        int data;
    } widths[] = {{0, "ByLayer", -1},   {1, "ByBlock", -2},    {2, "默认", -3},      {3, "0.00毫米", 0},
                  {15, "0.53毫米", 53}, {21, "1.06毫米", 106}, {26, "2.11毫米", 211}};
    for (const auto &w : widths) {
        QCOMPARE(p.widths()->itemText(w.item), QString::fromUtf8(w.text));
        QCOMPARE(p.widths()->itemData(w.item).toInt(), w.data);
        QVERIFY(!p.widths()->itemIcon(w.item).isNull());
    }
    // Text and data agree for most of these rows; items 13, 24 and 26 are the ones where the data
    // holds a different spelling.
    const struct {
        int item;
        const char *text;
        const char *data;
    } types[] = {{0, "ByLayer", "ByLayer"},
                 {2, "Continuous", "Continuous"},
                 {13, "ACAD ISO12W100", "ACAD_ISO12W100"},
                 {23, "FENCELIN1", "FENCELIN1"},
                 {24, "HLDDEN", "HIDDEN"},
                 {26, "PYANTOM", "PHANTOM"}};
    for (const auto &t : types) {
        QCOMPARE(p.types()->itemText(t.item), QString::fromUtf8(t.text));
        QCOMPARE(p.types()->itemData(t.item).toString(), QString::fromUtf8(t.data));
        QVERIFY(!p.types()->itemIcon(t.item).isNull());
    }
    // A reported name no item writes or shows leaves the list as it is.
    p.panel.GetCurObjLineType(QStringLiteral("hidden"));
    // The lower-case name found item 24 through its data HIDDEN, not through its text HLDDEN, so
    // the match ignores case.
    QCOMPARE(p.types()->currentIndex(), 24);
    p.panel.GetCurObjLineType(QStringLiteral("NOSUCHTYPE"));
    // Item 24 from the step before is what shows that an unknown name moves nothing; item 0 would
    // look the same as a reset.
    QCOMPARE(p.types()->currentIndex(), 24);
    p.panel.ResetToByLayer();
    QCOMPARE(p.types()->currentIndex(), 0);
}

void TestPropertiesPanel::featureMatchRunsItsCommand() {
    const QString path = drawing(QStringLiteral("two.dxf"), QString::fromUtf8(kTwoObjects));
    auto view = RibbonDrawing::open(path);
    QVERIFY(view);
    Panel p(view.get());
    AxCallRecorder recorder;
    QTest::mouseClick(p.panel.findChild<QToolButton *>(QStringLiteral("toolButton_featurematch")),
                      Qt::LeftButton);
    // Other engine calls may be on record too, so only the command strings are gathered. Comparing
    // the full list also catches a command sent twice.
    QStringList sent;
    for (const AxCall &call : recorder.calls())
        if (call.member == "SendStringToExecute(QString)")
            sent << call.args.value(0).toString();
    QCOMPARE(sent, QStringList{"Vx_FeatureMatch"});
    // Cleared so that the next check counts only what the second button does.
    recorder.clear();
    QTest::mouseClick(p.panel.findChild<QToolButton *>(QStringLiteral("toolButton_feature")), Qt::LeftButton);
    QCOMPARE(recorder.calls().size(), 0);
    // The command string really reached the engine, so commands are stopped before the view is
    // destroyed.
    ZoDivoZLib::ZoDivoZ(view->GetAxWidget()).StopAllCommand();
}

// Supplies main with the QApplication that the widgets need.
QTEST_MAIN(TestPropertiesPanel)
#include "tst_propertiespanel.moc"
