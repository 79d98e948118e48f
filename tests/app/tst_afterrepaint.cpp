#include "afterrepaint.h"

#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// Work held back until a window's picture is on screen (under Xvfb, where a window is exposed
// some time after it is shown): it must run after that paint, never before it, not before a
// picture painted in slices is whole, and not wait for its time limit when the paints end.
namespace {

class CountingWidget : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkGray);
    }
};

// Paints like a large drawing's render: each paint does one slice and asks for the next on a zero
// timer, the way the drawing view does; each slice takes longer than the quiet time.
class SlicedWidget : public QWidget {
  public:
    SlicedWidget(int slices, int sliceMs, QWidget *parent) : QWidget(parent), m_slices(slices), m_sliceMs(sliceMs) {
        m_next.setSingleShot(true);
        m_next.setInterval(0);
        QObject::connect(&m_next, &QTimer::timeout, this, [this] { update(); });
    }
    int painted = 0;
    bool started = false;

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        if (!started || painted >= m_slices)
            return;
        QThread::msleep(m_sliceMs);
        if (++painted < m_slices)
            m_next.start();
    }

  private:
    int m_slices;
    int m_sliceMs;
    QTimer m_next;
};

constexpr int kLatestMs = 60000;

} // namespace

class TestAfterRepaint : public QObject {
    Q_OBJECT
  private slots:
    void runsAfterTheFirstPictureOfANewWindow();
    void runsAfterTheNextRepaintOfAShownWindow();
    void runsAtItsLimitWhenNothingPaints();
    void waitsForAPictureInSlicesToBeWhole();
};

void TestAfterRepaint::runsAfterTheFirstPictureOfANewWindow() {
    CountingWidget window;
    auto *child = new CountingWidget(&window);
    child->setGeometry(10, 10, 100, 100);
    window.resize(300, 200);
    window.show(); // not yet exposed: requests to update meanwhile paint nothing
    window.update();
    int paintsWhenRun = -1;
    QElapsedTimer timer;
    timer.start();
    AfterRepaint::run(child, kLatestMs, [&] { paintsWhenRun = child->paints; });
    QTRY_VERIFY_WITH_TIMEOUT(paintsWhenRun >= 0, 30000);
    QVERIFY(paintsWhenRun > 0);
    QVERIFY(timer.elapsed() < kLatestMs / 2);
}

void TestAfterRepaint::runsAfterTheNextRepaintOfAShownWindow() {
    CountingWidget window;
    auto *child = new CountingWidget(&window);
    child->setGeometry(10, 10, 100, 100);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(child->paints > 0);
    const int before = child->paints;
    int paintsWhenRun = -1;
    AfterRepaint::run(&window, kLatestMs, [&] { paintsWhenRun = child->paints; });
    QTest::qWait(50);
    QCOMPARE(paintsWhenRun, -1); // nothing was repainted yet
    child->update();
    QTRY_VERIFY_WITH_TIMEOUT(paintsWhenRun >= 0, 30000);
    QVERIFY(paintsWhenRun > before);
}

void TestAfterRepaint::runsAtItsLimitWhenNothingPaints() {
    CountingWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int runs = 0;
    AfterRepaint::run(&window, 300, [&] { ++runs; });
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
    window.update(); // a later repaint does not run it again
    QTest::qWait(200);
    QCOMPARE(runs, 1);
}

void TestAfterRepaint::waitsForAPictureInSlicesToBeWhole() {
    constexpr int kSlices = 5;
    QWidget window;
    auto *view = new SlicedWidget(kSlices, 200, &window);
    view->setGeometry(10, 10, 100, 100);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int paintedWhenRun = -1;
    QElapsedTimer timer;
    timer.start();
    AfterRepaint::run(&window, kLatestMs, [&] { paintedWhenRun = view->painted; });
    view->started = true;
    view->update();
    QTRY_VERIFY_WITH_TIMEOUT(paintedWhenRun >= 0, 30000);
    QCOMPARE(paintedWhenRun, kSlices);
    QVERIFY(timer.elapsed() < kLatestMs / 2);
}

QTEST_MAIN(TestAfterRepaint)
#include "tst_afterrepaint.moc"
