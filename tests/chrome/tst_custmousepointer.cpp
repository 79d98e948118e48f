/*
 * Drives the overlay that draws a cursor image in place of the system pointer. Each case first
 * sets a pointer source, then a cursor type, and calls onTick() whenever the position or a widget
 * has changed, so few checks wait for the real timer. The results are read from the overlay's
 * shown type and position and from Qt's override cursor, which is blank while an image is shown.
 * That cursor stack and the list of excluded widgets reach beyond one overlay, so cases must not
 * leave entries behind.
 */
#include "custmousepointer.h"

#include <QGuiApplication>
#include <QMenu>
#include <QtTest>

// The cursor overlay without a real pointer: the pointer position is put where each case needs
// it, and the system pointer's state is Qt's override cursor.
class TestCustMousePointer : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this after every case and data row, also a failed one, so no override cursor
    // leaks into the next.
    void cleanup();
    void showRule_data();
    void showRule();
    void everyTypeHasItsOwnImage_data();
    void everyTypeHasItsOwnImage();
    void followsThePointerByTheHotSpot();
    void excludedWidgetHidesTheImageEdgesIncluded();
    void watchedMenuHidesTheImageWhileOpen();
    void typeWithoutImageKeepsTheSystemPointer();
    void systemPointerHiddenAndShownOnlyOnChange();
    void destroyedExcludedWidgetIsForgotten();
};

namespace {
// Popping runs from the newest to the oldest, so prepending leaves the oldest first and pushing in
// list order rebuilds the same stack. Each cursor is copied before its restore, which discards the
// original.
int overrideDepth() {
    // How many override cursors are pushed: pop them all, count, push them back.
    QList<QCursor> stack;
    while (QGuiApplication::overrideCursor()) {
        stack.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
    }
    for (const QCursor &cursor : stack)
        QGuiApplication::setOverrideCursor(cursor);
    return stack.size();
}
bool pointerBlank() {
    // Qt returns null when no override cursor is set, so that is tested before the shape.
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
}
} // namespace

void TestCustMousePointer::cleanup() {
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestCustMousePointer::showRule_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("wanted");
    // One excluded rectangle at (100, 100), 50 x 40: its pixels run to (149, 139).
    QTest::newRow("outside") << QPoint(10, 10) << false << true;
    QTest::newRow("inside") << QPoint(120, 120) << false << false;
    QTest::newRow("top-left edge") << QPoint(100, 100) << false << false;
    // QRect's right edge is 100 + 50 - 1 = 149 and its bottom edge 100 + 40 - 1 = 139; both still
    // count as inside.
    QTest::newRow("bottom-right edge") << QPoint(149, 139) << false << false;
    QTest::newRow("just right of it") << QPoint(150, 120) << false << true;
    QTest::newRow("just below it") << QPoint(120, 140) << false << true;
    QTest::newRow("menu open") << QPoint(10, 10) << true << false;
}

void TestCustMousePointer::showRule() {
    QFETCH(QPoint, pointer);
    QFETCH(bool, menu);
    QFETCH(bool, wanted);
    QCOMPARE(cursorImageWanted(pointer, menu, {QRect(100, 100, 50, 40)}), wanted);
}

void TestCustMousePointer::everyTypeHasItsOwnImage_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::newRow("picker") << 1 << QPoint(7, 24);
    QTest::newRow("move") << 2 << QPoint(16, 16);
    QTest::newRow("hand") << 3 << QPoint(16, 16);
    QTest::newRow("multiple selection") << 4 << QPoint(2, 1);
    QTest::newRow("disabled") << 5 << QPoint(16, 16);
    // Type 6 has the same hot spot as type 2 but must still be reported as 6.
    QTest::newRow("move again") << 6 << QPoint(16, 16);
    QTest::newRow("eraser") << 7 << QPoint(15, 24);
    QTest::newRow("fill") << 8 << QPoint(8, 17);
    QTest::newRow("brush") << 9 << QPoint(0, 0);
}

void TestCustMousePointer::everyTypeHasItsOwnImage() {
    QFETCH(int, type);
    QFETCH(QPoint, hotSpot);
    CustMousePointer overlay;
    overlay.setPointerSource([] { return QPoint(300, 300); });
    overlay.setCursorType(type);
    QCOMPARE(overlay.hotSpot(type), hotSpot);
    QCOMPARE(overlay.shownType(), type);
    QVERIFY(overlay.cursorImageShown());
    QVERIFY(pointerBlank());
    // The image is painted at the overlay's origin on a transparent ground.
    const QImage painted = overlay.grab().toImage();
    int opaque = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            opaque += qAlpha(painted.pixel(x, y)) > 0;
    // The lower bound shows that something was drawn; the upper one, 32 * 32 = 1024, shows that
    // the ground was not filled.
    QVERIFY2(opaque > 20, qPrintable(QString::number(opaque)));
    QVERIFY(opaque < 32 * 32);
}

void TestCustMousePointer::followsThePointerByTheHotSpot() {
    QPoint pointer(400, 300);
    CustMousePointer overlay;
    // Captured by reference, so a later assignment to pointer moves the pointer for the overlay.
    overlay.setPointerSource([&] { return pointer; });
    overlay.setCursorType(1);
    QVERIFY(overlay.isVisible());
    QVERIFY(overlay.timer().isActive());
    QCOMPARE(overlay.timer().interval(), 16);
    QCOMPARE(overlay.size(), QSize(32, 32));
    QCOMPARE(overlay.pos(), QPoint(393, 276)); // 7 left of and 24 above the pointer
    pointer = QPoint(10, 50);
    overlay.onTick();
    // 10 - 7 = 3 and 50 - 24 = 26.
    QCOMPARE(overlay.pos(), QPoint(3, 26));
    overlay.setCursorType(2);
    // A new type moves the image at once, without a tick: 10 - 16 = -6 and 50 - 16 = 34. Positions
    // off the screen are not clamped.
    QCOMPARE(overlay.pos(), QPoint(-6, 34));
    // The real timer moves it too.
    pointer = QPoint(500, 500);
    // Runs the event loop until the timer has fired: 500 - 16 = 484.
    QTRY_COMPARE(overlay.pos(), QPoint(484, 484));

    // Type 0 switches the overlay off: window, timer and blank cursor all go.
    overlay.setCursorType(0);
    QVERIFY(!overlay.isVisible());
    QVERIFY(!overlay.timer().isActive());
    QCOMPARE(overlay.shownType(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestCustMousePointer::excludedWidgetHidesTheImageEdgesIncluded() {
    QWidget panel;
    panel.setGeometry(200, 200, 100, 80);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    CustMousePointer::addExcludedWidget(&panel);
    CustMousePointer::addExcludedWidget(&panel); // once is enough
    // A window manager may place the panel elsewhere, so all positions are taken from where it
    // really lies.
    const QPoint topLeft = panel.mapToGlobal(QPoint(0, 0));
    QPoint pointer = topLeft - QPoint(20, 20);
    CustMousePointer overlay;
    overlay.setPointerSource([&] { return pointer; });
    overlay.setCursorType(7);
    QCOMPARE(overlay.shownType(), 7);
    QVERIFY(pointerBlank());

    pointer = topLeft; // the border counts as inside
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The last pixel of a 100 x 80 panel is (99, 79); x = 100 is the first column outside.
    pointer = topLeft + QPoint(99, 79);
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 0);
    pointer = topLeft + QPoint(100, 40);
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 7);
    QVERIFY(pointerBlank());

    // A hidden excluded widget does not count.
    panel.hide();
    // This point lies within the panel's old area, so only its being hidden lets the image show.
    pointer = topLeft + QPoint(10, 10);
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 7);
    // The list is static and outlives this overlay, so the panel is taken out again.
    CustMousePointer::removeExcludedWidget(&panel);
}

void TestCustMousePointer::watchedMenuHidesTheImageWhileOpen() {
    QMenu menu;
    menu.addAction(QStringLiteral("设置"));
    CustMousePointer::watchMenu(&menu);
    CustMousePointer overlay;
    // The pointer stays put throughout, so the menu's opening and closing alone cause the changes.
    overlay.setPointerSource([] { return QPoint(700, 500); });
    overlay.setCursorType(4);
    QCOMPARE(overlay.shownType(), 4);
    menu.popup(QPoint(10, 10));
    QTRY_VERIFY(menu.isVisible());
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The image must be gone from the painting too, not just from the reported type.
    QVERIFY(!overlay.grab().toImage().pixelColor(5, 5).alpha());
    menu.hide();
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 4);
    QVERIFY(pointerBlank());
}

void TestCustMousePointer::typeWithoutImageKeepsTheSystemPointer() {
    CustMousePointer overlay;
    overlay.setPointerSource([] { return QPoint(50, 50); });
    overlay.setCursorType(42); // no such type: an empty entry, no image
    QCOMPARE(overlay.hotSpot(42), QPoint(0, 0));
    QVERIFY(!overlay.cursorImageShown());
    // With no image to draw, hiding the system pointer would leave the user with none at all.
    QVERIFY(!overlay.systemPointerHidden());
    QVERIFY(!QGuiApplication::overrideCursor());
    overlay.setCursorType(3);
    QVERIFY(pointerBlank());
    // Going from a type with an image to one without must bring the system pointer back.
    overlay.setCursorType(42);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestCustMousePointer::systemPointerHiddenAndShownOnlyOnChange() {
    CustMousePointer overlay;
    QPoint pointer(50, 50);
    overlay.setPointerSource([&] { return pointer; });
    overlay.setCursorType(0); // off while off: nothing to restore
    QCOMPARE(overrideDepth(), 0);
    overlay.setCursorType(5);
    // Ticks and a change between two image types must not push again; a depth of 1 means that one
    // restore is enough.
    for (int tick = 0; tick < 5; ++tick)
        overlay.onTick();
    overlay.setCursorType(6);
    QCOMPARE(overrideDepth(), 1);
    overlay.setCursorType(0);
    // A second switch-off must not pop, or it would take a cursor set by other code.
    overlay.setCursorType(0);
    QCOMPARE(overrideDepth(), 0);
    // A cursor the program set itself survives the overlay.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        CustMousePointer other;
        other.setPointerSource([&] { return pointer; });
        other.setCursorType(1);
        // The wait cursor plus the overlay's blank one.
        QCOMPARE(overrideDepth(), 2);
    }
    // Destroying the overlay pops its own cursor only and leaves the wait cursor on top.
    QCOMPARE(overrideDepth(), 1);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

void TestCustMousePointer::destroyedExcludedWidgetIsForgotten() {
    auto *panel = new QWidget;
    // Large enough to cover the pointer at (100, 100), so the image is hidden until the panel is
    // gone.
    panel->setGeometry(0, 0, 800, 600);
    panel->show();
    CustMousePointer::addExcludedWidget(panel);
    CustMousePointer overlay;
    overlay.setPointerSource([] { return QPoint(100, 100); });
    overlay.setCursorType(1);
    QCOMPARE(overlay.shownType(), 0);
    delete panel;
    // A pointer kept in the list would make this tick read a deleted widget.
    overlay.onTick();
    QCOMPARE(overlay.shownType(), 1);
    // Repeated calls, with or without a null argument, must return the same object.
    QCOMPARE(CustMousePointer::instance(), CustMousePointer::instance(nullptr));
}

// Widgets and menus need a QApplication, which this macro creates.
QTEST_MAIN(TestCustMousePointer)
#include "tst_custmousepointer.moc"
