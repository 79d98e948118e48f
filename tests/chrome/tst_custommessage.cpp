#include "custommessage.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The sliding notice driven tick by tick: each slot call is one timeout of the timer that is
// running, so the rise, the rest and the close are checked without waiting for real time.
class TestCustomMessage : public QObject {
    Q_OBJECT
  private slots:
    void risesRestsAndCloses_data();
    void risesRestsAndCloses();
    void closeButtonEndsTheNoticeWhileItRises();
    void withoutParentRestsAboveTheDesktopsBottomRight();
    void texts();
};

void TestCustomMessage::risesRestsAndCloses_data() {
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<QPoint>("rest");
    QTest::addColumn<int>("ticks");
    QTest::newRow("800 x 600") << QSize(800, 600) << QPoint(500, 340) << 260;
    QTest::newRow("1200 x 700") << QSize(1200, 700) << QPoint(900, 440) << 260;
    QTest::newRow("300 x 400") << QSize(300, 400) << QPoint(0, 140) << 260;
}

void TestCustomMessage::risesRestsAndCloses() {
    QFETCH(QSize, parentSize);
    QFETCH(QPoint, rest);
    QFETCH(int, ticks);
    // The parent is a panel inside a window, so its frame is its own rectangle.
    QWidget window;
    QWidget parent(&window);
    parent.resize(parentSize);
    window.show();
    CustomMessage notice(&parent);
    notice.show();
    QCOMPARE(notice.size(), QSize(300, 200));
    // Frameless, with the minimise and maximise hints and nothing else: a child of its parent
    // panel, never a window of its own that a window manager would frame and place.
    QCOMPARE(notice.windowFlags(), Qt::WindowMinMaxButtonsHint | Qt::FramelessWindowHint);
    QVERIFY(!notice.isWindow());
    QCOMPARE(notice.parentWidget(), &parent);
    QCOMPARE(notice.targetPos(), rest);
    // It starts at the parent's bottom edge and rises one pixel per 5 ms tick.
    QCOMPARE(notice.pos(), QPoint(rest.x(), parentSize.height()));
    QVERIFY(notice.moveTimer().isActive());
    QCOMPARE(notice.moveTimer().interval(), CustomMessage::kRiseStepMs);
    notice.onMove();
    QCOMPARE(notice.pos(), QPoint(rest.x(), parentSize.height() - 1));
    for (int tick = 2; tick < ticks; ++tick)
        notice.onMove();
    QVERIFY(notice.moveTimer().isActive());
    QVERIFY(!notice.stayTimer().isActive());
    notice.onMove(); // the last step reaches the resting height
    QCOMPARE(notice.pos(), rest);
    QVERIFY(!notice.moveTimer().isActive());
    QVERIFY(notice.stayTimer().isActive());
    QCOMPARE(notice.stayTimer().interval(), 30000);

    notice.onStay();
    QVERIFY(!notice.stayTimer().isActive());
    QVERIFY(notice.closeTimer().isActive());
    QCOMPARE(notice.closeTimer().interval(), CustomMessage::kCloseDelayMs);
    QVERIFY(notice.isVisible());
    notice.onClose();
    QVERIFY(!notice.isVisible());
    QVERIFY(!notice.moveTimer().isActive() && !notice.stayTimer().isActive() &&
            !notice.closeTimer().isActive());
}

void TestCustomMessage::closeButtonEndsTheNoticeWhileItRises() {
    QWidget window;
    QWidget parent(&window);
    parent.resize(800, 600);
    window.show();
    auto *notice = new CustomMessage(&parent);
    notice->show();
    for (int tick = 0; tick < 10; ++tick)
        notice->onMove();
    auto *close = notice->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    QVERIFY(!notice->moveTimer().isActive() && !notice->stayTimer().isActive() &&
            !notice->closeTimer().isActive());
    QCOMPARE(notice->pos(), QPoint(500, 590)); // no further movement
    QTest::qWait(50);
    QCOMPARE(notice->pos(), QPoint(500, 590));
}

void TestCustomMessage::withoutParentRestsAboveTheDesktopsBottomRight() {
    CustomMessage notice(nullptr);
    const QRect available = QApplication::desktop()->availableGeometry(-1);
    QCOMPARE(notice.targetPos(), QPoint(available.width() - 300, available.height() - 200 - 60));
    QCOMPARE(notice.pos().y(), QApplication::desktop()->height());
    // Real timers: it leaves its start and rises.
    notice.show();
    QTRY_VERIFY(notice.pos().y() < QApplication::desktop()->height() - 3);
}

void TestCustomMessage::texts() {
    QWidget parent;
    parent.resize(800, 600);
    CustomMessage notice(&parent);
    auto *message = notice.findChild<QLabel *>(QStringLiteral("messageLabel"));
    QCOMPARE(message->text(), QStringLiteral("dasdasdadsa"));
    QVERIFY(message->alignment() & Qt::AlignCenter);
    notice.setMessage(QStringLiteral("图纸已保存"));
    QCOMPARE(message->text(), QStringLiteral("图纸已保存"));
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    notice.setIconAndText(QStringLiteral("提示"), QIcon(pixmap));
    QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(), QStringLiteral("提示"));
    QVERIFY(!notice.findChild<QPushButton *>(QStringLiteral("iconButton"))->icon().isNull());
}

QTEST_MAIN(TestCustomMessage)
#include "tst_custommessage.moc"
