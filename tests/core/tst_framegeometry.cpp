/*
 * Feeds tables of rectangles, cursor points and sizes to three free functions and compares the
 * results: resizing by an edge code, moving by a displacement, and choosing the geometry when a
 * window is restored. Each _data method fills the table that the method of the same name reads row
 * by row. The functions take and return plain values, so no window is shown and the rows are
 * independent of each other.
 */
#include "framegeometry.h"

#include <QtTest>

// Geometry of the frameless window's moves and resizes, as a table over every edge code.
class TestFrameGeometry : public QObject {
    Q_OBJECT
  private slots:
    void resize_data();
    void resize();
    void move_data();
    void move();
    void restore_data();
    void restore();
};

namespace {
// Edges here are position plus size. QRect::right() and bottom() are one less (1699 and 999), so
// the expected values are not worked out with them.
const QRect kWindow(100, 100, 1600, 900); // right edge 1700, bottom edge 1000
// A default QSize is invalid (-1 x -1) and stands for a window without a minimum; the general
// limits still apply.
const QSize kNoMinimum;
const QSize kFormMinimum(1520, 713);
} // namespace

void TestFrameGeometry::resize_data() {
    QTest::addColumn<QRect>("current");
    QTest::addColumn<QPoint>("mouseNow");
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QRect>("expected");

    // The dragged edge follows the cursor, the opposite edges stay.
    QTest::newRow("1 top-left") << kWindow << QPoint(50, 80) << 1 << kNoMinimum << true
                                << QRect(50, 80, 1650, 920);
    // Only the cursor's y counts: the height becomes 1000 - 40 = 960, and x = 900 is ignored.
    QTest::newRow("2 top") << kWindow << QPoint(900, 40) << 2 << kNoMinimum << true
                           << QRect(100, 40, 1600, 960);
    // A corner combines two edges: the top moves to 150, giving 1000 - 150 = 850, and the right
    // edge to 1800, giving 1800 - 100 = 1700.
    QTest::newRow("3 top-right") << kWindow << QPoint(1800, 150) << 3 << kNoMinimum << true
                                 << QRect(100, 150, 1700, 850);
    QTest::newRow("4 left") << kWindow << QPoint(50, 500) << 4 << kNoMinimum << true
                            << QRect(50, 100, 1650, 900);
    QTest::newRow("5 right") << kWindow << QPoint(1800, 500) << 5 << kNoMinimum << true
                             << QRect(100, 100, 1700, 900);
    QTest::newRow("31 bottom-left") << kWindow << QPoint(150, 1100) << 31 << kNoMinimum << true
                                    << QRect(150, 100, 1550, 1000);
    QTest::newRow("32 bottom") << kWindow << QPoint(10, 950) << 32 << kNoMinimum << true
                               << QRect(100, 100, 1600, 850);
    QTest::newRow("33 bottom-right") << kWindow << QPoint(1650, 1050) << 33 << kNoMinimum << true
                                     << QRect(100, 100, 1550, 950);

    // Below the limits (512 x 384) a request is dropped whole; only the bottom-right corner clamps.
    QTest::newRow("5 below width limit")
        << kWindow << QPoint(550, 500) << 5 << kNoMinimum << false << QRect();
    // The width alone would be acceptable (1700 - 50 = 1650), but the height 1000 - 800 = 200 is
    // under 384, and the whole request is dropped, not just the height.
    QTest::newRow("1 height below limit")
        << kWindow << QPoint(50, 800) << 1 << kNoMinimum << false << QRect();
    QTest::newRow("3 width below limit") << kWindow << QPoint(600, 50) << 3 << kNoMinimum << false << QRect();
    QTest::newRow("31 height below limit")
        << kWindow << QPoint(50, 400) << 31 << kNoMinimum << false << QRect();
    QTest::newRow("32 height below limit")
        << kWindow << QPoint(50, 400) << 32 << kNoMinimum << false << QRect();
    // The cursor asks for 200 x 200, which other edges would refuse; this corner gives 512 x 384
    // instead.
    QTest::newRow("33 clamps to limits")
        << kWindow << QPoint(300, 300) << 33 << kNoMinimum << true << QRect(100, 100, 512, 384);
    QTest::newRow("33 clamps to window minimum")
        << kWindow << QPoint(300, 300) << 33 << kFormMinimum << true << QRect(100, 100, 1520, 713);
    // The undragged dimension of an edge is raised to its limit.
    QTest::newRow("2 raises narrow width")
        << QRect(0, 100, 300, 500) << QPoint(0, 50) << 2 << kNoMinimum << true << QRect(0, 50, 512, 550);
    // The width follows the cursor, 700 - 0 = 700, while the height of 200, which nobody dragged,
    // grows to 384.
    QTest::newRow("4 raises low height")
        << QRect(100, 0, 600, 200) << QPoint(0, 0) << 4 << kNoMinimum << true << QRect(0, 0, 700, 384);

    // Between the limits and the window's minimum the size stops at the minimum and the opposite
    // edge stays: a left or top drag must not slide the window.
    QTest::newRow("4 stops at minimum width")
        << kWindow << QPoint(300, 500) << 4 << kFormMinimum << true << QRect(180, 100, 1520, 900);
    // The cursor asks for a height of 1000 - 500 = 500, above the limit 384 but under the minimum
    // 713. The top is then worked back from the fixed bottom edge: 1000 - 713 = 287, not the
    // cursor's 500.
    QTest::newRow("2 stops at minimum height")
        << kWindow << QPoint(300, 500) << 2 << kFormMinimum << true << QRect(100, 287, 1600, 713);
    QTest::newRow("1 stops at both minimums")
        << kWindow << QPoint(300, 500) << 1 << kFormMinimum << true << QRect(180, 287, 1520, 713);
    // With the left edge fixed, only the size is adjusted: 1000 - 100 = 900 becomes 1520 and the
    // position stays.
    QTest::newRow("5 stops at minimum width")
        << kWindow << QPoint(1000, 500) << 5 << kFormMinimum << true << QRect(100, 100, 1520, 900);

    // A cursor above the screen's top does nothing; left of x = 0 (another screen) is fine.
    QTest::newRow("2 cursor above screen top")
        << kWindow << QPoint(900, -3) << 2 << kNoMinimum << false << QRect();
    QTest::newRow("4 cursor on a screen to the left")
        << kWindow << QPoint(-200, 500) << 4 << kNoMinimum << true << QRect(-200, 100, 1900, 900);
    // Negative window positions work as well: the width is the distance from the left edge, -100 -
    // (-1800) = 1700.
    QTest::newRow("5 window on a screen to the left")
        << QRect(-1800, 100, 1600, 900) << QPoint(-100, 500) << 5 << kNoMinimum << true
        << QRect(-1800, 100, 1700, 900);

    // Codes outside the set do nothing.
    for (int code : {0, 6, 22, 30, 34, -1})
        QTest::newRow(qPrintable(QStringLiteral("invalid code %1").arg(code)))
            << kWindow << QPoint(1800, 500) << code << kNoMinimum << false << QRect();
}

// An empty optional means that the window is to be left alone. Presence is compared first, since a
// failed QCOMPARE returns and so protects the dereference below; the empty expected rectangle of
// the unchanged rows is never looked at.
void TestFrameGeometry::resize() {
    QFETCH(QRect, current);
    QFETCH(QPoint, mouseNow);
    QFETCH(int, code);
    QFETCH(QSize, minimum);
    QFETCH(bool, changes);
    QFETCH(QRect, expected);

    const std::optional<QRect> result = resizedFrameGeometry(current, mouseNow, code, minimum);
    QCOMPARE(result.has_value(), changes);
    if (changes)
        QCOMPARE(*result, expected);
}

void TestFrameGeometry::move_data() {
    QTest::addColumn<QPoint>("dragStart");
    QTest::addColumn<QPoint>("displacement");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("follows the cursor") << QPoint(100, 100) << QPoint(20, 30) << QPoint(120, 130);
    // The axes are treated separately: y would be 100 - 150 = -50 and stops at 0, while x still
    // moves to 60.
    QTest::newRow("top stops at the screen top") << QPoint(100, 100) << QPoint(-40, -150) << QPoint(60, 0);
    QTest::newRow("left of the screen is fine") << QPoint(100, 100) << QPoint(-300, 0) << QPoint(-200, 100);
}

// The displacement is added to the position at the start of the drag, not to the current one, so
// the result of one mouse move does not build on the previous result.
void TestFrameGeometry::move() {
    QFETCH(QPoint, dragStart);
    QFETCH(QPoint, displacement);
    QFETCH(QPoint, expected);
    QCOMPARE(movedFramePosition(dragStart, displacement), expected);
}

void TestFrameGeometry::restore_data() {
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1920, 1040); // a 1920 x 1080 screen with a 40-pixel panel
    QTest::newRow("the last normal geometry")
        << QRect(20, 30, 1600, 800) << kFormMinimum << screen << QRect(20, 30, 1600, 800);
    // 1920 and 1040 times three quarters give 1440 x 780; half of the remaining space gives the
    // position, 480 / 2 = 240 and 260 / 2 = 130.
    QTest::newRow("never normal yet: three quarters, centred")
        << QRect() << kNoMinimum << screen << QRect(240, 130, 1440, 780);
    // Three quarters would be 1200 x 675, so both sides are raised to the minimum before centring.
    // The spare height of 187 halves to 93, rounded down.
    QTest::newRow("three quarters below the minimum: the minimum")
        << QRect() << kFormMinimum << QRect(0, 0, 1600, 900) << QRect(40, 93, 1520, 713);
    // The available area has the last word: the minimum 1520 x 713 does not fit into 1280 x 700,
    // so the window fills the area exactly.
    QTest::newRow("minimum above the screen: the screen")
        << QRect() << kFormMinimum << QRect(0, 0, 1280, 700) << QRect(0, 0, 1280, 700);
    QTest::newRow("remembered off the screen")
        << QRect(3000, 100, 1600, 800) << kNoMinimum << screen << QRect(240, 130, 1440, 780);
    // Restoring to the full area would look like no change at all, so such a remembered geometry
    // is discarded for the three-quarter default.
    QTest::newRow("remembered as big as the screen")
        << screen << kNoMinimum << screen << QRect(240, 130, 1440, 780);
    // Centring is relative to the area's own origin: x is 1920 + (1280 - 960) / 2 = 2080.
    QTest::newRow("second screen") << QRect() << kNoMinimum << QRect(1920, 0, 1280, 1024)
                                   << QRect(2080, 128, 960, 768);
}

void TestFrameGeometry::restore() {
    QFETCH(QRect, remembered);
    QFETCH(QSize, minimum);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(restoredFrameGeometry(remembered, minimum, available), expected);
}

// Rectangles, points and sizes need no application object, so none is created.
QTEST_APPLESS_MAIN(TestFrameGeometry)
#include "tst_framegeometry.moc"
