/*
 * Wires a layer panel to a popup list inside one parent widget and follows a change round the
 * loop. A refresh makes the panel emit a clear and then one signal per layer, and the lambda in
 * host() turns each layer into a row widget. A click in a row comes back through the popup's
 * signals to the panel's slots, which write to the engine and, for on, freeze and lock, refresh
 * the list. Tests that use m_view, m_panel or m_popup must call host() first; cleanup() takes all
 * three down again after each test.
 */
#include "drawwidget.h"
#include "enginemodule.h"
#include "layerlistdialog.h"
#include "layersettingform.h"
#include "layertoolbar.h"
#include "modaldriver.h"
#include "ribbondrawing.h"
#include "testprogramdir.h"

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The layer list popup and its rows, filled and driven by the layer panel on the real engine, as
// the main window wires them: one row per layer, the rows' toggles written and the list rebuilt
// from inside the clicked row's own slot, colours, the current layer, showing and hiding.
class TestLayerPopup : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();

    void oneRowPerLayer_data();
    void oneRowPerLayer();
    void rowsShowStatesAndColours();
    void toggleOnARowRebuildsTheList_data();
    void toggleOnARowRebuildsTheList();
    void colourOnARowIsWrittenWithoutRebuild_data();
    void colourOnARowIsWrittenWithoutRebuild();
    void clickOnARowsNameMakesItCurrent();
    void popupFollowsThePointer();
    void placeholderBeforeTheFirstClearing();

  private:
    QString drawing(const QString &name, const QString &body);
    void host(const QString &path);
    LayerSettingForm *row(const QString &layer);
    QListWidget *list() { return m_popup->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    QStringList savedLayer(const QString &layer);

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    QString m_many;
    std::unique_ptr<DrawWidget> m_view;
    std::unique_ptr<QWidget> m_main; // stands for the main window
    // Both are children of m_main, which deletes them, so these pointers must be cleared whenever
    // m_main is reset.
    LayerListDialog *m_popup = nullptr;
    LayerToolBar *m_panel = nullptr;
};

namespace {
// 25 layers in table order, Chinese names among them, with states and colours of every kind.
const char kManyLayers[] = R"(
doc.layers.add('墙体', color=1)
doc.layers.add('门窗').rgb = (10, 20, 30)
doc.layers.add('标注-尺寸', color=30)
doc.layers.add('轴线').rgb = (0, 0, 0)
doc.layers.add('家具 布置', color=3).off()
doc.layers.add('电气').freeze()
doc.layers.add('给排水').lock()
for i in range(17):
    doc.layers.add('Layer%02d' % i, color=1 + i % 7)
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': '墙体'})
msp.add_line((0, 10), (100, 60), dxfattribs={'layer': '门窗'})
)";

// QIcon has no comparison of its own, so icons are drawn at 16 by 16 and compared as images. Both
// sides have to use this size.
QImage iconImage(const QIcon &icon) {
    return icon.pixmap(16, 16).toImage();
}

QImage iconFile(const char *name) {
    return iconImage(QIcon(QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/Layer/layerProperty/") +
                           QLatin1String(name)));
}
} // namespace

void TestLayerPopup::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    m_many = drawing(QStringLiteral("many.dxf"), QString::fromUtf8(kManyLayers));
    QVERIFY(!m_many.isEmpty());
}

// m_main goes first because it deletes the panel, the popup and the rows, whose getters hold a
// bare pointer to the view. The pointers are then cleared so that none is left pointing at a
// deleted widget. After a test that made no host this does nothing.
void TestLayerPopup::cleanup() {
    m_main.reset();
    m_view.reset();
    m_popup = nullptr;
    m_panel = nullptr;
}

QString TestLayerPopup::drawing(const QString &name, const QString &body) {
    const QString path = m_module->tempPath(name);
    const QString error = RibbonDrawing::write(path, body);
    if (!error.isEmpty())
        qWarning() << error;
    return error.isEmpty() ? path : QString();
}

// The panel, the popup and the relays between them, as the main window sets them up.
void TestLayerPopup::host(const QString &path) {
    m_view = RibbonDrawing::open(path);
    QVERIFY(m_view);
    DrawWidget *view = m_view.get();
    const DrawWidgetGetter getter = [view] { return view; };
    m_main = std::make_unique<QWidget>();
    m_main->resize(800, 600);
    m_panel = new LayerToolBar(getter, m_main.get());
    m_popup = new LayerListDialog(m_main.get());
    m_popup->hide();
    m_popup->setParent(m_main.get());
    // setWindowFlags() hides a widget, so the popup stays hidden until the panel's button shows
    // it. It must remain a child of m_main and not a window of its own: popupFollowsThePointer()
    // checks that, and its position is given in the same coordinates as the panel's.
    m_popup->setWindowFlags(m_popup->windowFlags() | Qt::WindowStaysOnTopHint);
    QWidget *main = m_main.get();
    LayerListDialog *popup = m_popup;
    connect(m_panel, &LayerToolBar::ClearLayerSig, popup, &LayerListDialog::ClearLayerSlot);
    // This connection outlives host(), so the getter and both pointers are captured by value.
    // Clearing and adding run directly inside the panel's emit, in the order of the signals, so
    // the rows keep the table's order.
    connect(m_panel, &LayerToolBar::updateLayerListSignal, popup, [getter, main, popup](LayerProperty layer) {
        auto *row = new LayerSettingForm(getter, layer, main);
        row->setToolTip(layer.qsName);
        popup->AddLayerRow(row, layer.qsName);
    });
    // The connections are made on the popup and not on the rows, so rows added by a later rebuild
    // need no wiring here.
    connect(popup, &LayerListDialog::IsOnOffChangedSig, m_panel, &LayerToolBar::LayerIsOnOffChangedSlot);
    connect(popup, &LayerListDialog::IsFrzUnFrzChangedSig, m_panel,
            &LayerToolBar::LayerIsFrzOrUnFrzChangedSlot);
    connect(popup, &LayerListDialog::IsLckUnLCKChangedSig, m_panel,
            &LayerToolBar::LayerIsLckOrUnLckChangedSlot);
    connect(popup, &LayerListDialog::ColorChangedSig, m_panel, &LayerToolBar::LayerColorChangedSlot);
    connect(popup, &LayerListDialog::CurLayerChangedSig, m_panel, &LayerToolBar::CurLayerChangedSlot);
    connect(m_panel, &LayerToolBar::openLayerList, popup, [this] {
        m_popup->move(m_panel->pos() + QPoint(68, 32));
        m_popup->show();
    });
    m_main->show();
    m_panel->UpdateLayerList();
    QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting")),
                      Qt::LeftButton);
    QVERIFY(m_popup->isVisible());
}

// Looks among the rows now in the list and gives null if no row has the layer. A rebuild replaces
// the rows, so call it again afterwards instead of keeping the pointer.
LayerSettingForm *TestLayerPopup::row(const QString &layer) {
    for (int i = 0; i < list()->count(); ++i) {
        auto *form = qobject_cast<LayerSettingForm *>(list()->itemWidget(list()->item(i)));
        if (form && form->GetLayerName() == layer)
            return form;
    }
    return nullptr;
}

QStringList TestLayerPopup::savedLayer(const QString &layer) {
    QString error;
    const QStringList saved =
        RibbonDrawing::saved(m_view.get(), m_module->tempPath(QStringLiteral("saved.dxf")), &error);
    if (saved.isEmpty())
        qWarning() << error;
    // The layer's line comes first and the current layer's last, so callers take value(0) for the
    // one and last() for the other. Matching the whole name plus a space also works for "家具 布置",
    // which has a space inside.
    return RibbonDrawing::linesStartingWith(saved, QStringLiteral("layer %1 ").arg(layer)) +
           RibbonDrawing::linesStartingWith(saved, QStringLiteral("clayer"));
}

// Heights follow from 30 per row up to ten rows: 3 × 30 = 90 and 10 × 30 = 300, while 25 layers
// stay at 300 and scroll. Ten is the edge case, the largest list that still fits without a bar.
void TestLayerPopup::oneRowPerLayer_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    QStringList ten{"0"};
    for (int i = 1; i < 10; ++i)
        ten << QStringLiteral("L%1").arg(i);
    QStringList many{"0", "墙体", "门窗", "标注-尺寸", "轴线", "家具 布置", "电气", "给排水"};
    for (int i = 0; i < 17; ++i)
        many << QStringLiteral("Layer%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("three layers") << "doc.layers.add('A')\ndoc.layers.add('B')" << QStringList{"0", "A", "B"}
                                  << 90 << false;
    QTest::newRow("ten layers") << "for i in range(1, 10):\n    doc.layers.add('L%d' % i)" << ten << 300
                                << false;
    QTest::newRow("25 layers, Chinese names") << QString::fromUtf8(kManyLayers) << many << 300 << true;
}

void TestLayerPopup::oneRowPerLayer() {
    QFETCH(QString, body);
    QFETCH(QStringList, names);
    QFETCH(int, height);
    QFETCH(bool, scrolls);
    host(drawing(QStringLiteral("rows.dxf"), body));
    QCOMPARE(list()->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QListWidgetItem *item = list()->item(i);
        QCOMPARE(item->data(5).toString(), names.at(i));
        // The item takes 30 in the list although its row widget is 32 high. The popup's height is
        // counted in items, so three rows give 90 and not 96.
        QCOMPARE(item->sizeHint(), QSize(336, 30));
        auto *form = qobject_cast<LayerSettingForm *>(list()->itemWidget(item));
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("label_name"))->text(), names.at(i));
        QCOMPARE(form->toolTip(), names.at(i));
        QCOMPARE(form->size(), QSize(336, 32));
    }
    QCOMPARE(m_popup->height(), height);
    QCOMPARE(m_popup->width(), 336);
    // Past ten rows the list scrolls through the rest.
    if (scrolls)
        QVERIFY(list()->verticalScrollBar()->isVisible() && list()->verticalScrollBar()->maximum() > 0);
    // Up to ten rows fit the popup whole, without a scroll bar.
    QCoreApplication::processEvents();
    // Checked after the events are processed, so that the list has finished laying itself out and
    // its scroll range is up to date.
    if (!scrolls)
        QVERIFY(!list()->verticalScrollBar()->isVisible() && list()->verticalScrollBar()->maximum() == 0);
    QCOMPARE(m_popup->parentWidget(), m_main.get());
    QCOMPARE(m_popup->pos(), m_panel->pos() + QPoint(68, 32));

    // A clearing without rows keeps the height and leaves the list empty.
    emit m_panel->ClearLayerSig();
    QCOMPARE(list()->count(), 0);
    QCOMPARE(m_popup->height(), height);
}

void TestLayerPopup::rowsShowStatesAndColours() {
    host(m_many);
    // Index colours appear as hex values, 1 as #FF0000 and 3 as #00FF00, and RGB colours as rgb().
    // "电气" and "给排水" were added without a colour and are expected white. "轴线" checks that RGB
    // black is shown and not taken for no colour.
    const struct {
        const char *layer;
        const char *off;
        const char *frozen;
        const char *locked;
        const char *swatch;
    } rows[] = {
        {"墙体", "isonlayer.svg", "isUnFrz.svg", "isUnlck.svg", "background-color:#FF0000"},
        {"门窗", "isonlayer.svg", "isUnFrz.svg", "isUnlck.svg", "background-color:rgb(10,20,30)"},
        {"标注-尺寸", "isonlayer.svg", "isUnFrz.svg", "isUnlck.svg", "background-color:"},
        {"轴线", "isonlayer.svg", "isUnFrz.svg", "isUnlck.svg", "background-color:rgb(0,0,0)"},
        {"家具 布置", "isoff.svg", "isUnFrz.svg", "isUnlck.svg", "background-color:#00FF00"},
        {"电气", "isonlayer.svg", "isFrz.svg", "isUnlck.svg", "background-color:#FFFFFF"},
        {"给排水", "isonlayer.svg", "isUnFrz.svg", "islck.svg", "background-color:#FFFFFF"},
    };
    for (const auto &r : rows) {
        LayerSettingForm *form = row(QString::fromUtf8(r.layer));
        QVERIFY2(form, r.layer);
        const auto icon = [form](const char *name) {
            return iconImage(form->findChild<QToolButton *>(QLatin1String(name))->icon());
        };
        QVERIFY2(icon("toolButton_OnorOff") == iconFile(r.off), r.layer);
        QVERIFY2(icon("toolButton_Frz_unFrz") == iconFile(r.frozen), r.layer);
        QVERIFY2(icon("toolButton_Lck_Unlck") == iconFile(r.locked), r.layer);
        QCOMPARE(form->findChild<QToolButton *>(QStringLiteral("toolButton_color"))->styleSheet(),
                 QString::fromUtf8(r.swatch));
    }
    QCOMPARE(row(QStringLiteral("墙体"))
                 ->findChild<QToolButton *>(QStringLiteral("toolButton_OnorOff"))
                 ->toolTip(),
             QStringLiteral("开/关图层"));
}

// Both directions of the three buttons are covered. The saved text is compared as a whole line, so
// "家具 布置" needs no splitting at spaces, and the other states and the colour must stay as they
// were.
void TestLayerPopup::toggleOnARowRebuildsTheList_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("icon"); // on the clicked row and on its rebuilt row
    QTest::addColumn<QString>("saved");
    // clang-format off
    QTest::newRow("switch off") << "墙体" << "toolButton_OnorOff" << "isoff.svg" << "layer 墙体 off thawed unlocked color=1 rgb=-";
    QTest::newRow("switch on") << "家具 布置" << "toolButton_OnorOff" << "isonlayer.svg" << "layer 家具 布置 on thawed unlocked color=3 rgb=-";
    QTest::newRow("freeze") << "门窗" << "toolButton_Frz_unFrz" << "isFrz.svg" << "layer 门窗 on frozen unlocked color=* rgb=10,20,30";
    QTest::newRow("thaw") << "电气" << "toolButton_Frz_unFrz" << "isUnFrz.svg" << "layer 电气 on thawed unlocked color=7 rgb=-";
    QTest::newRow("lock") << "轴线" << "toolButton_Lck_Unlck" << "islck.svg" << "layer 轴线 on thawed locked color=* rgb=0,0,0";
    QTest::newRow("unlock") << "给排水" << "toolButton_Lck_Unlck" << "isUnlck.svg" << "layer 给排水 on thawed unlocked color=7 rgb=-";
    // clang-format on
}

void TestLayerPopup::toggleOnARowRebuildsTheList() {
    QFETCH(QString, layer);
    QFETCH(QString, button);
    QFETCH(QString, icon);
    QFETCH(QString, saved);
    host(m_many);
    // QPointer becomes null when the row is deleted, which lets the test see when that happens. A
    // plain pointer would not show it.
    QPointer<LayerSettingForm> clicked = row(layer);
    QVERIFY(clicked);
    QToolButton *toggle = clicked->findChild<QToolButton *>(button);

    // The whole loop runs inside this call: the row changes its icon, the panel writes the state,
    // clears the list and publishes the layers again. The clicked row must therefore outlive its
    // own removal.
    QTest::mouseClick(toggle, Qt::LeftButton);

    // The clicked row is gone from the list but still alive: it was inside its slot.
    QVERIFY(clicked);
    QVERIFY(!clicked->isVisible());
    QVERIFY(iconImage(toggle->icon()) == iconFile(qPrintable(icon)));
    LayerSettingForm *rebuilt = row(layer);
    // The old row still exists at this point, so a different address really means a new row.
    QVERIFY(rebuilt && rebuilt != clicked);
    QVERIFY(iconImage(rebuilt->findChild<QToolButton *>(button)->icon()) == iconFile(qPrintable(icon)));
    QCOMPARE(list()->count(), 25);
    QCOMPARE(savedLayer(layer).value(0), saved);

    // From the event loop the old rows are destroyed; the new ones stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From here toggle points to a deleted button too, so the steps below go through rebuilt.
    QVERIFY(!clicked);
    QCOMPARE(row(layer), rebuilt);

    // The rebuilt row works the same way.
    QTest::mouseClick(rebuilt->findChild<QToolButton *>(button), Qt::LeftButton);
    // Destroys the rows that the second rebuild replaced, rebuilt among them. The count shows that
    // old rows do not pile up in the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(list()->count(), 25);
}

void TestLayerPopup::colourOnARowIsWrittenWithoutRebuild_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestLayerPopup::colourOnARowIsWrittenWithoutRebuild() {
    QFETCH(bool, accept);
    host(m_many);
    LayerSettingForm *form = row(QStringLiteral("墙体"));
    auto *swatch = form->findChild<QToolButton *>(QStringLiteral("toolButton_color"));
    QSignalSpy cleared(m_panel, &LayerToolBar::ClearLayerSig);
    QString title;
    // Set up before the click, because the click does not return until the colour dialog is
    // closed.
    whenModalShown([&title, accept](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        // Another kind of window is closed so that the test does not hang; title then stays empty
        // and its comparison fails. The comma with void() drops the result of close().
        if (!dialog)
            return modal->close(), void();
        title = dialog->windowTitle();
        dialog->setCurrentColor(QColor(12, 200, 7));
        accept ? dialog->accept() : dialog->reject();
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("选择颜色 "));
    QCOMPARE(cleared.size(), 0);
    QCOMPARE(row(QStringLiteral("墙体")), form);
    // On cancel, both the swatch and the saved layer keep index colour 1; on accept, both take
    // 12,200,7 as RGB.
    QCOMPARE(swatch->styleSheet(), accept ? QStringLiteral("background-color:rgb(12,200,7);")
                                          : QStringLiteral("background-color:#FF0000"));
    QCOMPARE(savedLayer(QStringLiteral("墙体")).value(0),
             accept ? QStringLiteral("layer 墙体 on thawed unlocked color=* rgb=12,200,7")
                    : QStringLiteral("layer 墙体 on thawed unlocked color=1 rgb=-"));
}

void TestLayerPopup::clickOnARowsNameMakesItCurrent() {
    host(m_many);
    RibbonDrawing::selectAll(m_view.get());
    QSignalSpy current(m_popup, &LayerListDialog::CurLayerChangedSig);
    // This row is used again near the end: changing the current layer does not rebuild the list,
    // so the pointer stays valid until the lock button is clicked.
    LayerSettingForm *form = row(QStringLiteral("门窗"));
    QTest::mouseClick(form->findChild<QLabel *>(QStringLiteral("label_name")), Qt::LeftButton);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first().first().toString(), QStringLiteral("门窗"));
    QCOMPARE(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 门窗"));
    QCOMPARE(savedLayer(QStringLiteral("门窗")).last(), QStringLiteral("clayer 门窗"));

    // A frozen layer is refused: the panel shows the layer that is really current.
    QTest::mouseClick(row(QStringLiteral("电气"))->findChild<QLabel *>(QStringLiteral("label_name")),
                      Qt::LeftButton);
    QCOMPARE(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"))->text(),
             QStringLiteral("当前图层 门窗"));
    // A click on a row's button is not a click on the row.
    QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("toolButton_Lck_Unlck")), Qt::LeftButton);
    // The two clicks on names each emitted the signal, the refused one included, since the panel
    // and not the popup deals with a refusal. The lock button added none.
    QCOMPARE(current.size(), 2);
}

void TestLayerPopup::popupFollowsThePointer() {
    host(m_many);
    // The events are sent straight to the popup, so the result does not depend on where the real
    // pointer is. sendEvent() does not take them over, so one leave event serves twice.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_popup, &leave);
    QVERIFY(!m_popup->isVisible());
    QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting")),
                      Qt::LeftButton);
    QVERIFY(m_popup->isVisible());
    QApplication::sendEvent(m_popup, &enter);
    QVERIFY(m_popup->isVisible());
    QVERIFY(!m_popup->isWindow()); // drawn inside the main window
    QApplication::sendEvent(m_popup, &leave);
    QVERIFY(!m_popup->isVisible());
}

void TestLayerPopup::placeholderBeforeTheFirstClearing() {
    // Runs without host(): the popup has no parent and no panel, so nothing has cleared or filled
    // its list yet.
    LayerListDialog popup;
    auto *items = popup.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QCOMPARE(items->count(), 1);
    QCOMPARE(items->item(0)->text(), QStringLiteral("新建项目"));
    QSignalSpy current(&popup, &LayerListDialog::CurLayerChangedSig);
    // Emitted by hand to stand for a click. The placeholder has no layer name, so the signal
    // carries an empty string to whoever is connected.
    emit items->itemClicked(items->item(0));
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first().first().toString(), QString());
    popup.ClearLayerSlot();
    QCOMPARE(items->count(), 0);
}

QTEST_MAIN(TestLayerPopup)
#include "tst_layerpopup.moc"
