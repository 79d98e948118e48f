#include "fillwidget.h"
#include "prodropdownwidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QtTest>

using Items = QMap<int, QString>;

// The filler that closes the ribbon row, and the list drop-down.
class TestRibbonFiller : public QObject {
    Q_OBJECT
  private slots:
    void fillerTakesTheRestOfTheRow_data();
    void fillerTakesTheRestOfTheRow();
    void dropDownListsItemsInKeyOrder_data();
    void dropDownListsItemsInKeyOrder();
};

void TestRibbonFiller::fillerTakesTheRestOfTheRow_data() {
    // clang-format off
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("narrow") << 700;
    QTest::newRow("wide") << 1600;
    // clang-format on
}

// As the main window lays out the ribbon: fixed-width panels, then the filler, the row
// aligned to the left.
void TestRibbonFiller::fillerTakesTheRestOfTheRow() {
    QFETCH(int, windowWidth);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignLeft);
    auto *panel = new QWidget;
    panel->setFixedSize(400, 112);
    row->addWidget(panel);
    auto *filler = new FillWidget;
    row->addWidget(filler);
    QCOMPARE(filler->objectName(), QStringLiteral("FillWidget"));
    QCOMPARE(filler->height(), 112);

    window.resize(windowWidth, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(filler->height(), 112);
    QCOMPARE(filler->geometry().right(), windowWidth - 1);
    // Seen in the window, where only the filler's own painting can give the grey.
    QCOMPARE(window.grab().toImage().pixelColor(filler->geometry().center()), QColor(67, 67, 67));
}

void TestRibbonFiller::dropDownListsItemsInKeyOrder_data() {
    // clang-format off
    QTest::addColumn<Items>("items");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("currentRow");
    QTest::newRow("three") << Items{{3, "三"}, {1, "一"}, {2, "二"}} << QStringList{"一", "二", "三"} << 0;
    QTest::newRow("empty") << Items{} << QStringList{} << -1;
    // clang-format on
}

void TestRibbonFiller::dropDownListsItemsInKeyOrder() {
    QFETCH(Items, items);
    QFETCH(QStringList, shown);
    QFETCH(int, currentRow);
    ProDropDownWidget dropDown(0, items);
    auto *list = dropDown.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list);
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    QCOMPARE(texts, shown);
    QCOMPARE(list->currentRow(), currentRow);
}

QTEST_MAIN(TestRibbonFiller)
#include "tst_ribbonfiller.moc"
