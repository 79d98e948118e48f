#include "bottompull.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "framegeometry.h"
#include "leftpull.h"
#include "mainframe.h"
#include "qaxwidget.h"
#include "rightpull.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"

#include <QScreen>
#include <QTabWidget>
#include <QtTest>

// The main window on a real X server: its grips and title bar really move and resize it, and
// what it looks like with two drawings open. TW_SCREENSHOT names a file for the picture;
// TW_SCREENSHOT_HOLD_MS keeps the window up that long for an outside screen grab.
class TestMainFrameScreen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void maximisesItselfWithoutAWindowManager();
    void gripsAndBarMoveAndResize();
    void twoDrawingsOnScreen();

  private:
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
};

namespace {
// A left-button drag on `widget` from `from` (its coordinates) by `by`, as the pointer sends it.
void drag(QWidget *widget, QPoint from, QPoint by) {
    const QPoint global = widget->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The geometry the window system has for the window.
QRect systemGeometry(QWidget *window) {
    return window->windowHandle()->geometry();
}
} // namespace

void TestMainFrameScreen::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_dir = std::make_unique<TestProgramDir>();
}

// Xvfb has no window manager: the window fills the screen's available area by itself, and the
// title bar's button takes it back to a normal geometry and out again.
void TestMainFrameScreen::maximisesItselfWithoutAWindowManager() {
    MainFrame window;
    window.setRunEnd([](int) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(window.isMaximized());
    QTRY_COMPARE(systemGeometry(&window), available);

    window.MaximizeWindowSlot();
    QVERIFY(!window.isMaximized());
    const QRect normal = restoredFrameGeometry(QRect(), window.minimumSize(), available);
    QTRY_COMPARE(systemGeometry(&window), normal);
    // Moved while normal, then maximised and restored: back where it was moved to.
    window.move(normal.topLeft() + QPoint(10, 10));
    QTRY_COMPARE(systemGeometry(&window).topLeft(), normal.topLeft() + QPoint(10, 10));
    window.MaximizeWindowSlot();
    QVERIFY(window.isMaximized());
    QTRY_COMPARE(systemGeometry(&window), available);
    window.MaximizeWindowSlot();
    QTRY_COMPARE(systemGeometry(&window), QRect(normal.topLeft() + QPoint(10, 10), normal.size()));
}

void TestMainFrameScreen::gripsAndBarMoveAndResize() {
    MainFrame window;
    window.setRunEnd([](int) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.MaximizeWindowSlot(); // it opened maximised: this restores the normal state
    window.setGeometry(20, 20, 1520, 760);
    QTRY_COMPARE(systemGeometry(&window), QRect(20, 20, 1520, 760));

    // The dragged edge goes to the pointer, the opposite edges stay.
    auto *right = window.findChild<RightPull *>();
    int pointer = right->mapToGlobal(QPoint(2, 0)).x() + 40;
    drag(right, QPoint(2, 300), QPoint(40, 0));
    QTRY_COMPARE(systemGeometry(&window), QRect(20, 20, pointer - 20, 760));
    const int width = pointer - 20;

    auto *bottom = window.findChild<BottomPull *>();
    pointer = bottom->mapToGlobal(QPoint(0, 2)).y() + 50;
    drag(bottom, QPoint(bottom->width() / 2, 2), QPoint(0, 50));
    QTRY_COMPARE(systemGeometry(&window), QRect(20, 20, width, pointer - 20));
    const int height = pointer - 20;

    // From the left past the minimum width: the right edge stays where it is.
    auto *left = window.findChild<LeftPull *>();
    drag(left, QPoint(2, 300), QPoint(100, 0));
    QTRY_COMPARE(systemGeometry(&window), QRect(20 + width - 1520, 20, 1520, height));
    const int x = 20 + width - 1520;

    // The bar's drag moves the window; its top band resizes from the top.
    VedUDUWindow *bar = window.titleBar();
    drag(bar, QPoint(600, 20), QPoint(-30, 40));
    QTRY_COMPARE(systemGeometry(&window), QRect(x - 30, 60, 1520, height));
    pointer = bar->mapToGlobal(QPoint(0, 2)).y() - 30;
    drag(bar, QPoint(600, 2), QPoint(0, -30));
    QTRY_COMPARE(systemGeometry(&window), QRect(x - 30, pointer, 1520, height + 60 - pointer));
}

void TestMainFrameScreen::twoDrawingsOnScreen() {
    const QString path = m_module->tempPath(QStringLiteral("plan.dxf"));
    const QString error = ViewFixture::writeDrawing(path);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    MainFrame window;
    window.setRunEnd([](int) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.MaximizeWindowSlot();
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    DrawWidget *view = window.AddDrawTab(ViewFixture::recordFor(path));
    QVERIFY(view->openFileByPath(path));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("plan.dxf").section(QLatin1Char('.'), 0, 0));
    QTest::qWait(500);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY(!screen.isNull());
    const QString shot = qEnvironmentVariableIsSet("TW_SCREENSHOT")
                             ? qEnvironmentVariable("TW_SCREENSHOT")
                             : m_module->tempPath(QStringLiteral("mainframe.png"));
    QVERIFY(screen.save(shot));
    // The title bar's dark grey band across the top, the drawing's lines in the view.
    const QPoint barPoint = window.titleBar()->mapToGlobal(QPoint(window.titleBar()->width() / 2, 2));
    QCOMPARE(QColor(screen.pixel(barPoint)), QColor(38, 38, 38));
    const QRect drawing(view->GetAxWidget()->mapToGlobal(QPoint(0, 0)), view->GetAxWidget()->size());
    int drawn = 0;
    for (int y = drawing.top(); y < drawing.bottom(); y += 2)
        for (int x = drawing.left(); x < drawing.right(); x += 2)
            drawn += qGray(screen.pixel(x, y)) > 60;
    QVERIFY2(drawn > 50, qPrintable(shot));

    if (const int hold = qEnvironmentVariableIntValue("TW_SCREENSHOT_HOLD_MS"))
        QTest::qWait(hold);
}

QTEST_MAIN(TestMainFrameScreen)
#include "tst_mainframescreen.moc"
