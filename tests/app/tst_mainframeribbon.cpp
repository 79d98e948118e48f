/*
 * Runs a real MainFrame through selections, opens, tab changes and layer edits, and reads back
 * what its ribbon panels and layer popup show. A test writes a drawing from a short script with
 * drawing(), loads it into a new tab with openTab(), and then compares the texts that the small
 * getters fetch from the widgets. The engine module serves the whole run; window and program
 * folder are new for each test and data row. Where a refresh or its absence has to be proved,
 * showSomethingElse first puts values on the panels that no drawing here contains.
 */
#include "attributetoolbar.h"
#include "axcallobserver.h"
#include "colorsettingform.h"
#include "drawingtoolsbar.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "fillwidget.h"
#include "layerlistdialog.h"
#include "layertoolbar.h"
#include "mainframe.h"
#include "modaldriver.h"
#include "modifytoolbar.h"
#include "notestoolbar.h"
#include "piecetoolbar.h"
#include "ribbondrawing.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// The main window's ribbon row and its relays on the real engine: the panels in their places,
// what a selection, a finished open, the layer manager and a change of tab show on the properties
// and layer panels, the layer list popup, and that nothing happens without a drawing.
class TestMainFrameRibbon : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowHoldsThePanelsInOrder();
    void selectionIsShownOnThePanels_data();
    void selectionIsShownOnThePanels();
    void reportsOfAnotherTabAreNotShown();
    void finishedOpenAndLayerManagerRefreshTheLayers();
    void tabChangeFollowsTheCurrentDrawing();
    void layerListOpensUnderTheLayerPanel();
    void withoutDrawingNothingHappens();

  private:
    QString drawing(const QString &name, const QString &body);
    DrawWidget *openTab(const QString &path);
    QStringList rows();
    QString colorName();
    QString currentLayerText();
    // The getters search from m_window at each call and keep nothing, so they follow the window
    // that init made for the running test.
    QComboBox *widths() { return properties()->findChild<QComboBox *>(QStringLiteral("comboBox_linewidth")); }
    QComboBox *types() { return properties()->findChild<QComboBox *>(QStringLiteral("comboBox_linetype")); }
    AttributeToolBar *properties() { return m_window->findChild<AttributeToolBar *>(); }
    LayerToolBar *layers() { return m_window->findChild<LayerToolBar *>(); }
    LayerListDialog *popup() { return m_window->findChild<LayerListDialog *>(); }
    QTabWidget *tabs() { return m_window->findChild<QTabWidget *>(QStringLiteral("tabWidget")); }

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    // Declared last and so destroyed first, before the folder and the engine, in keeping with the
    // order in cleanup.
    std::unique_ptr<MainFrame> m_window;
};

namespace {
// Layers 0, Walls and 门窗 (table order), Walls current, and one line on Walls.
const char kLayers[] = R"(
doc.layers.add('Walls', color=3)
doc.layers.add('门窗').rgb = (10, 20, 30)
doc.header['$CLAYER'] = 'Walls'
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
)";

// A state the panels show before a report, so the report's reset shows.
void showSomethingElse(MainFrame *window) {
    // Goes straight to the window's handler, with no view involved. Colour 5 then reads 蓝 and
    // PHANTOM reads PYANTOM, the spelling in the combo box, and the tests compare with those
    // texts.
    window->OnObjParams(true, 5, 0, 0, 0, QStringLiteral("elsewhere"), QStringLiteral("PHANTOM"),
                        QStringLiteral("2.11毫米"));
}
} // namespace

void TestMainFrameRibbon::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

void TestMainFrameRibbon::init() {
    m_programDir = std::make_unique<TestProgramDir>();
    m_window = std::make_unique<MainFrame>();
    m_window->setRunEnd([](int) {});
    // The window opens maximised, so it is put in the normal state before it gets a fixed size.
    // The position checks then do not depend on the screen.
    m_window->setWindowState(Qt::WindowNoState);
    m_window->setGeometry(0, 0, 1600, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainFrameRibbon::cleanup() {
    // The window goes first, so that it never outlives the program folder it ran with.
    m_window.reset();
    m_programDir.reset();
}

// Gives the path of the written file, or an empty string on failure with the reason as a warning.
// QVERIFY cannot be used in a function that returns a value, so the callers check the result.
QString TestMainFrameRibbon::drawing(const QString &name, const QString &body) {
    const QString path = m_module->tempPath(name);
    const QString error = RibbonDrawing::write(path, body);
    if (!error.isEmpty())
        qWarning() << error;
    return error.isEmpty() ? path : QString();
}

// A new tab with the drawing, once the engine has reported the finished open.
DrawWidget *TestMainFrameRibbon::openTab(const QString &path) {
    DrawWidget *view = m_window->AddDrawTab(ViewFixture::recordFor(path));
    // The view has to be ready before it is asked to open the file. Each failure gives a null
    // pointer, which the callers check.
    if (!ViewFixture::waitUntilReady(view))
        return nullptr;
    // Set up before the open, so that a signal sent during openFileByPath is counted too.
    QSignalSpy opened(view, &DrawWidget::updateLayerSig);
    // The count is looked at before waiting, because wait() takes notice of new signals only: if
    // the report had already come, it would sit out the 5000 ms and fail.
    if (!view->openFileByPath(path) || (opened.isEmpty() && !opened.wait(5000)))
        return nullptr;
    return view;
}

// The layer names of the popup's rows, in order; each row's tooltip must be its name.
QStringList TestMainFrameRibbon::rows() {
    auto *list = popup()->findChild<QListWidget *>(QStringLiteral("listWidget"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        // The item carries the layer name under the WhatsThis role, while the visible row is a
        // separate widget set on the item.
        const QString name = list->item(i)->data(Qt::WhatsThisRole).toString();
        QWidget *row = list->itemWidget(list->item(i));
        // A missing row widget or a wrong tooltip puts a marker in the list, such as <no row for
        // Walls>, so the failed comparison names the layer.
        names << (row && row->toolTip() == name ? name : QStringLiteral("<no row for %1>").arg(name));
    }
    return names;
}

QString TestMainFrameRibbon::colorName() {
    // The button is recognised by its class name at run time, and its second label holds the
    // colour text. The fallback text makes a missing button show up as a readable mismatch.
    for (QToolButton *button : properties()->findChildren<QToolButton *>()) {
        if (button->inherits("ColorButton"))
            return button->findChildren<QLabel *>().at(1)->text();
    }
    return QStringLiteral("<no colour button>");
}

QString TestMainFrameRibbon::currentLayerText() {
    // The text includes the fixed prefix 当前图层 and a space, so the expected values carry it as
    // well.
    return layers()->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text();
}

void TestMainFrameRibbon::rowHoldsThePanelsInOrder() {
    // Listed in the expected order from left to right, so the index in the array is also the grid
    // column.
    QWidget *const panels[] = {m_window->findChild<DrawingToolsBar *>(),
                               m_window->findChild<ModifyToolBar *>(),
                               properties(),
                               layers(),
                               m_window->findChild<PieceToolBar *>(),
                               m_window->findChild<NotesToolBar *>(),
                               m_window->findChild<FillWidget *>()};
    // The row is a layout nested as the second item in the layout of the panels' parent. The cast
    // gives null if something else sits there, which the next check catches.
    auto *grid = qobject_cast<QGridLayout *>(panels[0]->parentWidget()->layout()->itemAt(1)->layout());
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->columnCount(), 7);
    QCOMPARE(grid->rowStretch(0), 2);
    QCOMPARE(grid->spacing(), 1);
    const QWidget *bar = m_window->titleBar();
    for (int column = 0; column < 7; ++column) {
        QWidget *panel = panels[column];
        QVERIFY2(panel, qPrintable(QString::number(column)));
        QCOMPARE(grid->itemAtPosition(0, column)->widget(), panel);
        QCOMPARE(panel->height(), 112);
        // Right under the title bar, side by side with one pixel between them.
        QCOMPARE(panel->mapTo(m_window.get(), QPoint(0, 0)).y(), bar->height());
        // right() is the last pixel inside the panel, so adding 2 leaves one free. A panel at x 0
        // with width 340 ends at 339, pixel 340 stays free and the next panel starts at 341.
        if (column > 0)
            QCOMPARE(panel->x(), panels[column - 1]->geometry().right() + 2);
    }
    QCOMPARE(properties()->width(), 340);
    QCOMPARE(layers()->width(), 308);
    // The filler closes the row at the window's right edge, in the ribbon's grey.
    QWidget *filler = panels[6];
    QCOMPARE(filler->styleSheet(), QStringLiteral("background-color:#434343"));
    // The point at x = width lies just past the filler's last pixel, so it has to equal the
    // window's width.
    QCOMPARE(filler->mapTo(m_window.get(), QPoint(filler->width(), 0)).x(), m_window->width());
    // Hexadecimal 43 is 67. The grab renders the widget, so this proves the painted colour and not
    // just the style sheet's text.
    QCOMPARE(filler->grab().toImage().pixelColor(filler->width() / 2, 50), QColor(67, 67, 67));

    // The popup exists for the whole run, hidden, drawn inside the window.
    QVERIFY(popup());
    QCOMPARE(popup()->parentWidget(), m_window.get());
    QVERIFY(!popup()->isWindow());
    QVERIFY(!popup()->isVisible());
}

void TestMainFrameRibbon::selectionIsShownOnThePanels_data() {
    // The objects column is script that builds the drawing; the others are the texts the panels
    // must show. In the first row colour 1 reads 红, lineweight 35, in hundredths of a millimetre,
    // reads 0.35毫米, and HIDDEN appears in the combo box's spelling HLDDEN.
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("linetype");
    QTest::addColumn<QString>("lineweight");
    QTest::addColumn<QString>("layer");
    // clang-format off
    QTest::newRow("red hidden 0.35 on Walls")
        << "doc.layers.add('Walls')\n"
           "msp.add_line((0,0),(100,50),dxfattribs={'layer':'Walls','color':1,'linetype':'HIDDEN','lineweight':35})"
        << "红" << "HLDDEN" << "0.35毫米" << "Walls";
    // A true colour is shown as its three decimal parts, and lineweight -2 stands for ByBlock.
    QTest::newRow("true colour dashed ByBlock on 门窗")
        << "doc.layers.add('门窗')\n"
           "msp.add_circle((50,50),20,dxfattribs={'layer':'门窗','true_color':ezdxf.colors.rgb2int((12,200,7)),"
           "'linetype':'DASHED','lineweight':-2})"
        << "12,200,7" << "DASHED" << "ByBlock" << "门窗";
    // The line sets no attributes of its own, so everything comes from its layer, and that is the
    // default layer 0.
    QTest::newRow("ByLayer everything on 0")
        << "msp.add_line((0,0),(100,50))"
        << "ByLayer" << "ByLayer" << "ByLayer" << "0";
    // The panel has no entry for MINE, so it must go to ByLayer and not stay on the entry shown
    // before. Colour 0 stands for ByBlock.
    QTest::newRow("unshown linetype falls back to ByLayer")
        << "doc.linetypes.add('MINE', pattern=[0.5, 0.25, -0.25])\n"
           "msp.add_line((0,0),(100,50),dxfattribs={'linetype':'MINE','color':0})"
        << "ByBlock" << "ByLayer" << "ByLayer" << "0";
    // clang-format on
}

void TestMainFrameRibbon::selectionIsShownOnThePanels() {
    QFETCH(QString, objects);
    QFETCH(QString, color);
    QFETCH(QString, linetype);
    QFETCH(QString, lineweight);
    QFETCH(QString, layer);
    const QString path = drawing(QStringLiteral("selected.dxf"), objects);
    QVERIFY(!path.isEmpty());
    DrawWidget *view = openTab(path);
    QVERIFY(view);
    // Done after the open, whose own refresh would overwrite it; from here on only the selection's
    // report can bring the expected values.
    showSomethingElse(m_window.get());
    QCOMPARE(types()->currentText(), QStringLiteral("PYANTOM"));

    // Connected before the selection is made, so that a report sent during selectAll is not
    // missed.
    QSignalSpy reports(view, &DrawWidget::getObjParamsSig);
    RibbonDrawing::selectAll(view);
    QTRY_VERIFY(!reports.isEmpty());
    QCOMPARE(colorName(), color);
    QCOMPARE(types()->currentText(), linetype);
    QCOMPARE(widths()->currentText(), lineweight);
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 ") + layer);
}

// A drawing in a tab the user does not see may finish opening or report a selection: what the
// panels show belongs to the drawing in view.
void TestMainFrameRibbon::reportsOfAnotherTabAreNotShown() {
    const QString path = drawing(QStringLiteral("layers.dxf"), QString::fromUtf8(kLayers));
    DrawWidget *hidden = openTab(path);
    QVERIFY(hidden);
    // A second tab with the same drawing comes into view and leaves the first one behind it.
    QVERIFY(openTab(path));
    showSomethingElse(m_window.get());
    const QStringList shownRows = rows();

    // Sent by hand in the name of the hidden view. Each value differs from what the panels show,
    // so a report let through would be noticed.
    emit hidden->getObjParamsSig(true, 1, 0, 0, 0, QStringLiteral("Walls"), QStringLiteral("HIDDEN"),
                                 QStringLiteral("0.35毫米"));
    emit hidden->resetAttributeSig();
    // Still the values from showSomethingElse: neither the report nor the reset, which would have
    // led to ByLayer, got through.
    QCOMPARE(colorName(), QStringLiteral("蓝"));
    QCOMPARE(types()->currentText(), QStringLiteral("PYANTOM"));
    QCOMPARE(widths()->currentText(), QStringLiteral("2.11毫米"));
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 elsewhere"));
    QCOMPARE(rows(), shownRows);
}

void TestMainFrameRibbon::finishedOpenAndLayerManagerRefreshTheLayers() {
    // The first tab's new drawing holds layer 0 alone.
    QCOMPARE(rows(), QStringList{"0"});
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 0"));

    const QString path = drawing(QStringLiteral("layers.dxf"), QString::fromUtf8(kLayers));
    QVERIFY(openTab(path));
    QCOMPARE(rows(), (QStringList{"0", "Walls", "门窗"}));
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 Walls"));
    QCOMPARE(colorName(), QStringLiteral("ByLayer"));

    // A layer made in the engine's layer manager shows once the manager's command has ended.
    bool managerShown = false;
    // Registered before the click, because a modal dialog keeps the click from returning until it
    // is closed. The callback runs meanwhile, adds a layer and closes the dialog, and the captured
    // flag is still in scope then.
    whenModalShown([&managerShown](QWidget *manager) {
        managerShown = true;
        manager->findChild<QPushButton *>(QStringLiteral("pushButton_newLayer"))->click();
        manager->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Close)
            ->click();
    });
    QTest::mouseClick(layers()->findChild<QToolButton *>(QStringLiteral("toolButton_layerProperty")),
                      Qt::LeftButton);
    // Checked without waiting, since the manager must have been opened and closed within the
    // click. Otherwise the list below would be compared for no reason.
    QVERIFY(managerShown);
    // The list is refreshed only after the command has ended, so it is polled until the new layer
    // 图层1 appears.
    QTRY_COMPARE(rows(), (QStringList{"0", "Walls", "门窗", "图层1"}));
}

// Switching tabs makes the drawing current in the engine before the panels reread it, so the
// list, the current layer and the popup's edits belong to the drawing in view.
void TestMainFrameRibbon::tabChangeFollowsTheCurrentDrawing() {
    // The two drawings share only layer 0 and differ in their current layer, so a list or label
    // from the wrong one cannot pass.
    const QString first =
        drawing(QStringLiteral("first.dxf"), QStringLiteral("doc.layers.add('A1')\n"
                                                            "doc.header['$CLAYER'] = 'A1'\n"));
    const QString second =
        drawing(QStringLiteral("second.dxf"), QStringLiteral("doc.layers.add('B1')\n"
                                                             "doc.layers.add('B2')\n"
                                                             "doc.header['$CLAYER'] = 'B2'\n"));
    DrawWidget *a = openTab(first);
    QVERIFY(a);
    DrawWidget *b = openTab(second);
    QVERIFY(b);
    QCOMPARE(rows(), (QStringList{"0", "B1", "B2"}));

    showSomethingElse(m_window.get());
    tabs()->setCurrentWidget(a);
    // Compared without polling: the panels must have been refreshed by the time setCurrentWidget
    // returns.
    QCOMPARE(rows(), (QStringList{"0", "A1"}));
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 A1"));
    // ByLayer in all three places replaces the colour, line type and width that showSomethingElse
    // had put there.
    QCOMPARE(colorName(), QStringLiteral("ByLayer"));
    QCOMPARE(types()->currentText(), QStringLiteral("ByLayer"));
    QCOMPARE(widths()->currentText(), QStringLiteral("ByLayer"));

    // A row's toggle now reaches the first drawing, not the one seen before.
    emit popup()->IsOnOffChangedSig(QStringLiteral("A1"), false);
    QString error;
    // The state is read from a saved copy of the drawing, so it shows what the engine holds and
    // not what the popup displays.
    QStringList saved = RibbonDrawing::saved(a, m_module->tempPath(QStringLiteral("a.dxf")), &error);
    QVERIFY2(!saved.isEmpty(), qPrintable(error));
    // value(0) gives an empty string when no line matches, so a missing layer fails the check
    // instead of reading past the end.
    QVERIFY2(RibbonDrawing::linesStartingWith(saved, QStringLiteral("layer A1 "))
                 .value(0)
                 .startsWith("layer A1 off"),
             qPrintable(saved.join('\n')));

    tabs()->setCurrentWidget(b);
    QCOMPARE(rows(), (QStringList{"0", "B1", "B2"}));
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 B2"));
    saved = RibbonDrawing::saved(b, m_module->tempPath(QStringLiteral("b.dxf")), &error);
    // Both layers are still on, so the edit made while the first drawing was in view did not reach
    // this one.
    QCOMPARE(RibbonDrawing::linesStartingWith(saved, QStringLiteral("layer B")),
             (QStringList{"layer B1 on thawed unlocked color=7 rgb=-",
                          "layer B2 on thawed unlocked color=7 rgb=-"}));
}

void TestMainFrameRibbon::layerListOpensUnderTheLayerPanel() {
    const QString path = drawing(QStringLiteral("layers.dxf"), QString::fromUtf8(kLayers));
    QVERIFY(openTab(path));
    QTest::mouseClick(layers()->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting")),
                      Qt::LeftButton);
    QVERIFY(popup()->isVisible());
    // The popup is a child of the window, so its position counts from the window's corner and not
    // from the screen's.
    QCOMPARE(popup()->pos(), layers()->pos() + QPoint(68, 32));
    QCOMPARE(popup()->height(), 90);
    // Drawn above the ribbon and the drawing.
    QCOMPARE(m_window->childAt(popup()->geometry().center())->window(), m_window.get());
    // childAt returns the topmost child at that point. isAncestorOf is false for the popup itself,
    // so one of its own children has to be there, and nothing may cover it.
    QVERIFY(popup()->isAncestorOf(m_window->childAt(popup()->geometry().center())));
    // Optional: the variable names a file for a picture of the open popup, and no check depends on
    // it.
    if (qEnvironmentVariableIsSet("TW_SCREENSHOT"))
        m_window->grab().save(qEnvironmentVariable("TW_SCREENSHOT"));
}

// With every tab closed, the last one with a selection shown on the panels: the panels show
// nothing of it, no edit reaches any engine, and the closed drawings are gone.
void TestMainFrameRibbon::withoutDrawingNothingHappens() {
    const QString path = drawing(QStringLiteral("layers.dxf"), QString::fromUtf8(kLayers));
    DrawWidget *view = openTab(path);
    QVERIFY(view);
    // Does not keep the view alive; it turns null when the view is destroyed, which the last check
    // relies on.
    const QPointer<DrawWidget> lives(view);
    RibbonDrawing::selectAll(view);
    QTRY_COMPARE(currentLayerText(), QStringLiteral("当前图层 Walls"));

    showSomethingElse(m_window.get());
    // Removes index 0 until the count is zero, so the window's first tab goes as well as the one
    // opened here.
    while (tabs()->count() > 0)
        m_window->RemoveTab(0);
    // Not even layer 0 may remain, and the label keeps its prefix with no name after it.
    QCOMPARE(rows(), QStringList());
    QCOMPARE(currentLayerText(), QStringLiteral("当前图层 "));
    QCOMPARE(colorName(), QStringLiteral("ByLayer"));
    QCOMPARE(types()->currentText(), QStringLiteral("ByLayer"));

    // Made after the tabs are closed, so that engine calls made by the closing do not count.
    AxCallRecorder recorder;
    QTest::mouseClick(layers()->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting")),
                      Qt::LeftButton);
    QVERIFY(!popup()->isVisible());
    // Sent by hand because the popup stays hidden and has no rows to click. The layer names are
    // those of the closed drawing, the likeliest to be passed on by mistake.
    emit popup()->IsOnOffChangedSig(QStringLiteral("Walls"), false);
    emit popup()->IsFrzUnFrzChangedSig(QStringLiteral("门窗"), true);
    emit popup()->IsLckUnLCKChangedSig(QStringLiteral("Walls"), true);
    emit popup()->ColorChangedSig(QStringLiteral("Walls"), 1, 2, 3);
    emit popup()->CurLayerChangedSig(QStringLiteral("门窗"));
    for (const char *button : {"toolButton_layoff", "toolButton_layAllOn", "toolButton_unIsolate",
                               "toolButton_unfreeze", "toolButton_unLocking", "toolButton_layerProperty"})
        QTest::mouseClick(layers()->findChild<QToolButton *>(QLatin1String(button)), Qt::LeftButton);
    properties()->findChild<ColorSettingForm *>()->OnBlockButton();
    // A new index set in code sends the same change signal as a choice by the user.
    widths()->setCurrentIndex(5);
    types()->setCurrentIndex(5);
    // An empty list means that none of the edits above led to an engine call.
    QCOMPARE(recorder.members(), QList<QByteArray>());
    QCOMPARE(rows(), QStringList());
    // Polled, because the deletion of a closed view may be left to the event loop.
    QTRY_VERIFY(lives.isNull());
}

QTEST_MAIN(TestMainFrameRibbon)
#include "tst_mainframeribbon.moc"
