/*
 * Drives an unshown title bar with synthetic mouse events and reads its answers through signal
 * spies. The press-code rows call a static function and need no bar; the other cases each build a
 * fresh one, so no state passes between them. The drag and double-click cases depend on event
 * order, because a left press opens a drag and the release ends it. The remaining cases click
 * child buttons found by object name and compare the maximize icon as rendered images.
 */
#include "veduduwindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The title bar's drag: which edge code a press chooses, and that a drag reports the whole
// distance from the press, as a move or as a resize fixed at the press.
class TestTitleBar : public QObject {
    Q_OBJECT
  private slots:
    void pressCodes_data();
    void pressCodes();
    void dragReports_data();
    void dragReports();
    void doubleClickAsksToMaximise();
    void windowButtonsAsk();
    void maximizeIconFollowsTheState();
};

namespace {
// sendEvent() delivers synchronously, so spies can be read straight after the call. The button
// argument is the one that caused the event and held is the set still down afterwards: a left
// release passes Left and none, a move passes none and Left.
void sendMouse(QWidget *bar, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    // Global positions are the local ones shifted by a fixed offset, so reports are exact.
    QMouseEvent event(type, pos, pos + QPoint(1000, 500), button, held, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
}

std::unique_ptr<VedUDUWindow> makeBar(int width) {
    auto bar = std::make_unique<VedUDUWindow>(nullptr, DrawWidgetGetter());
    // Lifted first, because resize() would otherwise clamp a width below the bar's minimum.
    bar->setMinimumWidth(0);
    bar->resize(width, bar->height());
    return bar;
}
} // namespace

// The rows pin both sides of each limit. At width 1000 the left corner reaches x 9, the right one
// begins at x 991, and the band that resizes reaches down to y 5. One step further in each case
// gives the neighbouring code.
void TestTitleBar::pressCodes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("code");
    QTest::newRow("top-left corner") << 1000 << QPoint(9, 5) << 1;
    QTest::newRow("top edge just right of the corner") << 1000 << QPoint(10, 5) << 2;
    QTest::newRow("top edge just left of the right corner") << 1000 << QPoint(990, 5) << 2;
    QTest::newRow("top-right corner") << 1000 << QPoint(991, 5) << 3;
    QTest::newRow("below the band moves") << 1000 << QPoint(9, 6) << 0;
    QTest::newRow("top row") << 1000 << QPoint(500, 0) << 2;
    // At width 15 the point x 8 is near enough to both ends for either corner: 8 from the left, 7
    // from the right. The row fixes that the left test takes precedence.
    QTest::newRow("narrow bar: left corner wins") << 15 << QPoint(8, 2) << 1;
}

void TestTitleBar::pressCodes() {
    QFETCH(int, width);
    QFETCH(QPoint, press);
    QFETCH(int, code);
    QCOMPARE(VedUDUWindow::pullPosForPress(press, width), code);
}

void TestTitleBar::dragReports_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("code"); // 0 = a move
    QTest::newRow("move") << QPoint(400, 20) << 0;
    QTest::newRow("top-left corner") << QPoint(3, 2) << 1;
    QTest::newRow("top edge") << QPoint(400, 2) << 2;
    QTest::newRow("top-right corner") << QPoint(995, 2) << 3;
}

void TestTitleBar::dragReports() {
    QFETCH(QPoint, press);
    QFETCH(int, code);
    auto bar = makeBar(1000);
    QSignalSpy begins(bar.get(), &VedUDUWindow::tagMainwindowBeginPosSig);
    QSignalSpy moves(bar.get(), &VedUDUWindow::moveMainWindowSig);
    QSignalSpy resizes(bar.get(), &VedUDUWindow::resizeMainWindowSignal);

    // A left-held move before any press on the bar reports nothing.
    sendMouse(bar.get(), QEvent::MouseMove, press + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    // A right press starts no drag.
    sendMouse(bar.get(), QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
    sendMouse(bar.get(), QEvent::MouseMove, press + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(begins.count() + moves.count() + resizes.count(), 0);

    sendMouse(bar.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(begins.count(), 1);
    // 30 right into the middle of the bar, then 10 back: the code stays, the distance is from the press.
    sendMouse(bar.get(), QEvent::MouseMove, QPoint(500, press.y() + 30), Qt::NoButton, Qt::LeftButton);
    // For the press at (400, 20) the previous move ended at (500, 50). The distance from the press
    // is (20, 0), while a step from the last position would be (-80, -30).
    sendMouse(bar.get(), QEvent::MouseMove, press + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    // Two buttons held: nothing.
    sendMouse(bar.get(), QEvent::MouseMove, press + QPoint(50, 0), Qt::NoButton,
              Qt::LeftButton | Qt::RightButton);
    sendMouse(bar.get(), QEvent::MouseButtonRelease, press + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    sendMouse(bar.get(), QEvent::MouseMove, press + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);

    const QPoint globalPress = press + QPoint(1000, 500);
    if (code == 0) {
        QCOMPARE(resizes.count(), 0);
        QCOMPARE(moves.count(), 2);
        QCOMPARE(moves.last().at(0).toPoint(), QPoint(20, 0));
        return;
    }
    QCOMPARE(moves.count(), 0);
    QCOMPARE(resizes.count(), 2);
    // The first move ended at y 32, outside the top band, where a press would give code 0. Getting
    // the row's code here shows that it was kept from the press and not computed again.
    QCOMPARE(resizes.first().at(2).toInt(), code);
    // The arguments are the global pointer position, the distance and the code. A press at (3, 2)
    // is (1003, 502) globally, so the last position is (1023, 502).
    QCOMPARE(resizes.last().at(0).toPoint(), globalPress + QPoint(20, 0));
    QCOMPARE(resizes.last().at(1).toPoint(), QPoint(20, 0));
    QCOMPARE(resizes.last().at(2).toInt(), code);
}

void TestTitleBar::doubleClickAsksToMaximise() {
    auto bar = makeBar(1000);
    QSignalSpy maximise(bar.get(), &VedUDUWindow::MaximizeWindowSig);
    QSignalSpy moves(bar.get(), &VedUDUWindow::moveMainWindowSig);
    sendMouse(bar.get(), QEvent::MouseButtonPress, QPoint(300, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar.get(), QEvent::MouseButtonRelease, QPoint(300, 20), Qt::LeftButton, Qt::NoButton);
    // Qt delivers a double click in this order: press, release, double click, release.
    sendMouse(bar.get(), QEvent::MouseButtonDblClick, QPoint(300, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar.get(), QEvent::MouseButtonRelease, QPoint(300, 20), Qt::LeftButton, Qt::NoButton);
    sendMouse(bar.get(), QEvent::MouseMove, QPoint(350, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(maximise.count(), 1);
    QCOMPARE(moves.count(), 0); // the drag ended with the release
}

void TestTitleBar::windowButtonsAsk() {
    auto bar = makeBar(1000);
    const QList<std::pair<const char *, const char *>> buttons{
        {"toolButton_minimize", SIGNAL(MinimizeWindowSig())},
        {"toolButton_maximize", SIGNAL(MaximizeWindowSig())},
        {"toolButton_close", SIGNAL(CloseWindowSig())}};
    for (const auto &[name, signal] : buttons) {
        auto *button = bar->findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QSignalSpy spy(bar.get(), signal);
        button->click();
        QCOMPARE(spy.count(), 1);
    }
    for (const char *name : {"toolButton_File", "toolButton_Edit", "toolButton_Format", "toolButton_drawing",
                             "toolButton_Modify", "toolButton_Tagging", "toolButto_ReviewMark",
                             "toolButton_userState", "toolButton_login_register", "pushButton_New",
                             "toolButton_open", "toolButton_save", "pushButton_setting", "pushButton_print",
                             "pushButton_help", "label_corvelCadIco", "groupBox_TopMenu", "frame_Toolbar"})
        QVERIFY2(bar->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(bar->height(), 70);
    // isHidden() reads the frame's own flag; isVisible() would be false for every child of a bar
    // that has not been shown.
    QVERIFY(bar->findChild<QWidget *>(QStringLiteral("frame_Toolbar"))->isHidden());
    QVERIFY(!bar->findChild<QLabel *>(QStringLiteral("label_corvelCadIco"))->pixmap()->isNull());
}

// QIcon has no equality operator, so both icons are rendered at 16 by 16 and compared as images.
void TestTitleBar::maximizeIconFollowsTheState() {
    auto bar = makeBar(1000);
    auto *button = bar->findChild<QAbstractButton *>(QStringLiteral("toolButton_maximize"));
    const auto iconImage = [](const QString &path) { return QIcon(path).pixmap(16, 16).toImage(); };
    bar->setMaximizeIcon(true);
    QCOMPARE(button->icon().pixmap(16, 16).toImage(),
             iconImage(QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/maximize.svg")));
    bar->setMaximizeIcon(false);
    QCOMPARE(button->icon().pixmap(16, 16).toImage(),
             iconImage(QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/normal.svg")));
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
