#include "drawwidget.h"
#include "enginemodule.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "viewfixture.h"

#include <QCursor>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// A drawing view on a real X server: what the screen shows after opening a drawing.
class TestDrawWidgetScreen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void openedDrawingIsOnTheScreen();

  private:
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
};

void TestDrawWidgetScreen::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>(); // no settings file: black background
}

namespace {
// Pixels within `radius` of `at` that are not the black background.
int drawnNear(const QImage &image, QPoint at, int radius) {
    int drawn = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) > 40)
                ++drawn;
    return drawn;
}
} // namespace

void TestDrawWidgetScreen::openedDrawingIsOnTheScreen() {
    const QString path = m_module->tempPath(QStringLiteral("screen.dxf"));
    const QString error = ViewFixture::writeDrawing(path);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    DrawWidget view(ViewFixture::recordFor(path));
    view.setWindowFlags(Qt::FramelessWindowHint);
    view.setGeometry(50, 50, 900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.openFileByPath(path));

    // The world-to-screen mapping, from the coordinates the control reports under the cursor.
    // The pointer is moved for real (the view reports what is under it). On a busy machine its
    // motion reaches the view late, merged with others or after a stale one from where the
    // pointer was: the pointer must have arrived, and the last report of a quiet spell is its own.
    QWidget *drawing = ViewFixture::keyTarget(&view);
    QSignalSpy coords(view.GetAxWidget(), &QAxWidget::SetTipCoord);
    const auto moveTo = [&](QPoint pixel) {
        const QPoint global = drawing->mapToGlobal(pixel);
        const int before = coords.count();
        QCursor::setPos(global);
        if (!QTest::qWaitFor([&] { return QCursor::pos() == global && coords.count() > before; }, 10000))
            return false;
        int seen = coords.count();
        while (coords.wait(1500)) // events the control held back come within a second
            seen = coords.count();
        return seen > before;
    };
    const QPoint a(100, 100), b(500, 300);
    QVERIFY(moveTo(a));
    const double ax = coords.last().at(1).toDouble(), ay = coords.last().at(2).toDouble();
    QVERIFY(moveTo(b));
    const double bx = coords.last().at(1).toDouble(), by = coords.last().at(2).toDouble();
    const auto toScreen = [&](double wx, double wy) {
        const double sx = a.x() + (wx - ax) * (b.x() - a.x()) / (bx - ax);
        const double sy = a.y() + (wy - ay) * (b.y() - a.y()) / (by - ay);
        return drawing->mapToGlobal(QPoint(qRound(sx), qRound(sy)));
    };
    QVERIFY(moveTo(QPoint(2, 2))); // the crosshair away from what is checked

    const QRect area(drawing->mapToGlobal(QPoint(0, 0)), drawing->size());
    const auto local = [&](QPoint global) { return global - area.topLeft(); };
    const QList<QPointF> onTheDrawing{QPointF(25, 12.5), QPointF(75, 37.5), QPointF(70, 50), QPointF(50, 30)};
    // The view paints when the system lets it: on a busy machine that takes a while.
    QImage shot;
    const bool drawn = QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
            for (const QPointF world : onTheDrawing)
                if (drawnNear(shot, local(toScreen(world.x(), world.y())), 2) == 0)
                    return false;
            return true;
        },
        10000);
    Q_UNUSED(drawn); // which point is missing is said below
    QVERIFY(!shot.isNull());
    QString shotPath = m_module->tempPath(QStringLiteral("screen.png"));
    shot.save(shotPath);
    // On the line (0,0)-(100,50), on the circle around (50,50) with radius 20 ...
    for (const QPointF world : onTheDrawing)
        QVERIFY2(
            drawnNear(shot, local(toScreen(world.x(), world.y())), 2) > 0,
            qPrintable(
                QStringLiteral("nothing drawn at %1,%2 (%3)").arg(world.x()).arg(world.y()).arg(shotPath)));
    // ... and background well away from both.
    const QPoint empty = local(toScreen(10, 60));
    QCOMPARE(drawnNear(shot, empty, 2), 0);
}

QTEST_MAIN(TestDrawWidgetScreen)
#include "tst_drawwidgetscreen.moc"
