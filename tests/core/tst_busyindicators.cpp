#include "cringwait.h"
#include "progressbardlg.h"
#include "qprogressindicator.h"

#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <cmath>

// The three busy indicators: the ring's and the wheel's steps and what they paint, and the
// download window's progress bar.
class TestBusyIndicators : public QObject {
    Q_OBJECT
  private slots:
    void ringStepsWrapAroundTwelve();
    void ringTurnsOnItsTimer();
    void ringPaintsNineFadingDots_data();
    void ringPaintsNineFadingDots();
    void ringIsAFramelessTranslucentSquare();
    void wheelStartStopAndDelay();
    void wheelPaintsBarsOnlyWhenShown_data();
    void wheelPaintsBarsOnlyWhenShown();
    void wheelBarWidthDependsOnSize();
    void progressWindowFollowsItsSignals();
    void progressWindowAsksToCancel_data();
    void progressWindowAsksToCancel();
};

namespace {
void step(QObject *object, int times) {
    for (int i = 0; i < times; ++i) {
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(object, &tick);
    }
}

QImage render(QWidget *widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The centre of the ring's dot position i at phase `phase`: angle 0 straight below the centre,
// the positions turning clockwise.
QPoint dotCentre(int i, int phase) {
    const double theta = (i - phase) * M_PI / 6;
    return QPoint(37 + qRound(22 * std::sin(theta)), 37 + qRound(22 * std::cos(theta)));
}
} // namespace

void TestBusyIndicators::ringStepsWrapAroundTwelve() {
    CRingWait ring;
    QCOMPARE(ring.step(), 0);
    step(&ring, 11);
    QCOMPARE(ring.step(), 11);
    step(&ring, 1);
    QCOMPARE(ring.step(), 0);
    step(&ring, 13);
    QCOMPARE(ring.step(), 1);
}

void TestBusyIndicators::ringTurnsOnItsTimer() {
    CRingWait ring;
    // Nothing turns until the thread processes events; then it steps every 50 ms.
    QCOMPARE(ring.step(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ring.step() >= 2, 2000);
}

void TestBusyIndicators::ringPaintsNineFadingDots_data() {
    QTest::addColumn<int>("phase");
    QTest::newRow("phase 0") << 0;
    QTest::newRow("phase 4") << 4;
    QTest::newRow("phase 11") << 11;
}

void TestBusyIndicators::ringPaintsNineFadingDots() {
    QFETCH(int, phase);
    CRingWait ring;
    step(&ring, phase);
    const QImage image = render(&ring);

    QCOMPARE(image.pixelColor(37, 37).alpha(), 0); // empty centre
    const QColor brightest = image.pixelColor(dotCentre(0, phase));
    QCOMPARE(brightest, QColor(73, 124, 255));
    for (int i = 1; i < 12; ++i) {
        const int expectedAlpha = i < 9 ? 255 - 30 * i : 0;
        QCOMPARE(image.pixelColor(dotCentre(i, phase)).alpha(), expectedAlpha);
    }
    if (phase == 0) {
        // The brightest dot sits straight below the centre, a circle of diameter 10 around (37, 59).
        QCOMPARE(image.pixelColor(37, 62).alpha(), 255);
        QCOMPARE(image.pixelColor(37, 65).alpha(), 0);
    }
}

void TestBusyIndicators::ringIsAFramelessTranslucentSquare() {
    QWidget owner;
    CRingWait ring(&owner);
    QCOMPARE(ring.size(), QSize(75, 75));
    QCOMPARE(ring.minimumSize(), ring.maximumSize());
    QVERIFY(ring.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(ring.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(ring.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(ring.isWindow());
}

void TestBusyIndicators::wheelStartStopAndDelay() {
    QProgressIndicator wheel;
    QCOMPARE(wheel.animationDelay(), 40);
    QCOMPARE(wheel.sizeHint(), QSize(20, 20));
    QCOMPARE(wheel.heightForWidth(33), 33);
    QCOMPARE(wheel.focusPolicy(), Qt::NoFocus);

    // A delay change while it stands still starts nothing.
    wheel.setAnimationDelay(10);
    QVERIFY(!wheel.isAnimated());
    QTest::qWait(30);
    QCOMPARE(wheel.angle(), 0);

    wheel.startAnimation();
    QVERIFY(wheel.isAnimated());
    QTRY_VERIFY_WITH_TIMEOUT(wheel.angle() >= 60, 2000);
    step(&wheel, 12); // a full turn
    QVERIFY(wheel.angle() % 30 == 0 && wheel.angle() < 360);

    // A second start only resets the angle; a delay change keeps it turning at the new pace.
    wheel.startAnimation();
    QVERIFY(wheel.isAnimated());
    wheel.setAnimationDelay(5);
    QVERIFY(wheel.isAnimated());
    QCOMPARE(wheel.property("delay").toInt(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(wheel.angle() >= 60, 2000);

    wheel.stopAnimation();
    QVERIFY(!wheel.isAnimated());
    const int stoppedAt = wheel.angle();
    QTest::qWait(30);
    QCOMPARE(wheel.angle(), stoppedAt);
}

void TestBusyIndicators::wheelPaintsBarsOnlyWhenShown_data() {
    QTest::addColumn<bool>("displayedWhenStopped");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("painted");
    QTest::newRow("stopped, hidden when stopped") << false << false << false;
    QTest::newRow("stopped, shown when stopped") << true << false << true;
    QTest::newRow("turning") << false << true << true;
}

void TestBusyIndicators::wheelPaintsBarsOnlyWhenShown() {
    QFETCH(bool, displayedWhenStopped);
    QFETCH(bool, animated);
    QFETCH(bool, painted);

    QProgressIndicator wheel;
    wheel.resize(20, 20);
    wheel.setColor(Qt::red);
    wheel.setDisplayedWhenStopped(displayedWhenStopped);
    if (animated)
        wheel.startAnimation();
    const QImage image = render(&wheel);

    // At angle 0 bar 0 (opaque) points up, from 3 to 9 pixels above the centre; the centre is empty.
    QCOMPARE(image.pixelColor(10, 10).alpha(), 0);
    const QColor top = image.pixelColor(10, 4);
    if (painted) {
        QCOMPARE(top.red(), 255);
        QVERIFY2(top.alpha() > 200, qPrintable(QString::number(top.alpha())));
        // Bar 3 (alpha 0.75) points left: bars fade counterclockwise.
        const QColor left = image.pixelColor(4, 10);
        QVERIFY(left.alpha() > 150 && left.alpha() < 230);
    } else {
        QCOMPARE(top.alpha(), 0);
    }
}

void TestBusyIndicators::wheelBarWidthDependsOnSize() {
    // 40 x 40: bars of height 12 and width 2 (factor 0.23); at 32 and less the factor is 0.35.
    QProgressIndicator wide;
    wide.resize(40, 40);
    wide.setDisplayedWhenStopped(true);
    QImage image = render(&wide);
    QVERIFY(image.pixelColor(20, 6).alpha() > 200); // inside the top bar
    QCOMPARE(image.pixelColor(22, 6).alpha(), 0);   // beyond its 2-pixel width
    QCOMPARE(image.pixelColor(20, 13).alpha(), 0);  // inside the empty centre (radius 7)

    QProgressIndicator narrow;
    narrow.resize(32, 32); // outer 15, inner 5, height 10, width 3
    narrow.setDisplayedWhenStopped(true);
    image = render(&narrow);
    QVERIFY(image.pixelColor(16, 4).alpha() > 200);
    QVERIFY(image.pixelColor(17, 4).alpha() > 100);
}

void TestBusyIndicators::progressWindowFollowsItsSignals() {
    progressbarDlg window;
    QCOMPARE(window.objectName(), QStringLiteral("progressbarDlg"));
    QCOMPARE(window.windowTitle(), QStringLiteral("下载资源"));
    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("DonwloadprogressBar"));
    QVERIFY(bar);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->geometry(), QRect(40, 30, 391, 31));

    window.show();
    emit window.progresssig(57);
    QCOMPARE(bar->value(), 57);

    // From another thread the bar follows once the window's thread processes events.
    QThread *thread = QThread::create([&] { emit window.progresssig(80); });
    thread->start();
    QVERIFY(thread->wait(5000));
    delete thread;
    QTRY_COMPARE(bar->value(), 80);

    emit window.finishsig();
    QVERIFY(!window.isVisible());
}

void TestBusyIndicators::progressWindowAsksToCancel_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("取消") << false;
    QTest::newRow("the window closed") << true;
}

// "取消", or closing the window, asks once for the download to stop; the window stays until the
// download has stopped and says it is finished.
void TestBusyIndicators::progressWindowAsksToCancel() {
    QFETCH(bool, byClosing);
    progressbarDlg window;
    window.show();
    auto *cancel = window.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QVERIFY(cancel->isEnabled());
    int asked = 0;
    connect(&window, &progressbarDlg::cancelsig, this, [&asked] { ++asked; });
    for (int i = 0; i < 2; ++i) {
        if (byClosing)
            window.close();
        else
            cancel->click();
    }
    QCOMPARE(asked, 1);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(window.isVisible());
    emit window.finishsig();
    QVERIFY(!window.isVisible());
    QCOMPARE(asked, 1);
}

QTEST_MAIN(TestBusyIndicators)
#include "tst_busyindicators.moc"
