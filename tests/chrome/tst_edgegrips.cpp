#include "bottompull.h"
#include "cursorshapeforregion.h"
#include "leftpull.h"
#include "rightpull.h"

#include <QtTest>

#include <memory>

// The edge grips: the resize requests a drag on them reports, with the edge code fixed at the
// press and the displacement measured from the press.
class TestEdgeGrips : public QObject {
    Q_OBJECT
  private slots:
    void gripsAreNamedFramelessTrackingStrips();
    void dragReports_data();
    void dragReports();
    void pressTakesFocusWithAnyButton();
    void bottomCornerCursorsFollowThePointer();
    void cursorShapeForRegion_data();
    void cursorShapeForRegion();
};

namespace {
struct Step {
    enum Kind { Press, Move, Release } kind;
    Qt::MouseButton button; // the button pressed or released; for moves the one held
    QPoint pos;             // in the grip
};
using Script = QList<Step>;

Step press(int x, Qt::MouseButton button = Qt::LeftButton) {
    return {Step::Press, button, QPoint(x, 2)};
}
Step move(int x, int y, Qt::MouseButton held = Qt::LeftButton) {
    return {Step::Move, held, QPoint(x, y)};
}
Step release(Qt::MouseButton button = Qt::LeftButton) {
    return {Step::Release, button, QPoint()};
}

std::unique_ptr<EdgeGrip> makeGrip(const QString &kind, QWidget *parent = nullptr) {
    if (kind == "left")
        return std::make_unique<LeftPull>(parent);
    if (kind == "right")
        return std::make_unique<RightPull>(parent);
    return std::make_unique<BottomPull>(parent);
}

// An owner that counts the presses reaching it.
class Owner : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Sends a mouse event at a global position offset from the grip's own, so the reported
// positions are known exactly wherever the grip lies.
void send(QWidget *grip, const Step &step, const QPoint &origin) {
    const QPoint global = origin + step.pos;
    const QEvent::Type type = step.kind == Step::Press  ? QEvent::MouseButtonPress
                              : step.kind == Step::Move ? QEvent::MouseMove
                                                        : QEvent::MouseButtonRelease;
    const Qt::MouseButton button = step.kind == Step::Move ? Qt::NoButton : step.button;
    const Qt::MouseButtons held = step.kind == Step::Release ? Qt::NoButton : Qt::MouseButtons(step.button);
    QMouseEvent event(type, step.pos, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(grip, &event);
}
} // namespace

Q_DECLARE_METATYPE(Script)

void TestEdgeGrips::gripsAreNamedFramelessTrackingStrips() {
    const QList<std::pair<QString, QString>> kinds{
        {"left", "LeftPull"}, {"right", "RightPull"}, {"bottom", "BottomPull"}};
    for (const auto &[kind, name] : kinds) {
        QWidget owner;
        EdgeGrip *grip = makeGrip(kind, &owner).release(); // owned by its parent
        QCOMPARE(grip->objectName(), name);
        QCOMPARE(grip->windowTitle(), QStringLiteral("Form"));
        QVERIFY(grip->hasMouseTracking());
        QVERIFY(grip->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!grip->isWindow());
    }
}

void TestEdgeGrips::dragReports_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("origin"); // the grip's top-left corner on the screen
    QTest::addColumn<Script>("script");
    QTest::addColumn<QList<QPoint>>("steps"); // the reported displacements
    QTest::addColumn<QList<int>>("codes");

    const QPoint screen(100, 900);
    QTest::newRow("left grip") << "left" << 5 << screen << Script{press(2), move(-20, 40), move(-25, 50)}
                               << QList<QPoint>{{-22, 38}, {-27, 48}} << QList<int>{4, 4};
    QTest::newRow("right grip") << "right" << 5 << screen << Script{press(2), move(12, 2)}
                                << QList<QPoint>{{10, 0}} << QList<int>{5};
    // The displacement is the whole distance from the press, not the step since the last move.
    QTest::newRow("down 30 then back 10")
        << "bottom" << 800 << screen << Script{press(400), move(400, 32), move(400, 22)}
        << QList<QPoint>{{0, 30}, {0, 20}} << QList<int>{32, 32};
    // The bottom grip's code comes from where the press lies and stays for the drag.
    QTest::newRow("bottom x 9 is the left corner")
        << "bottom" << 800 << screen << Script{press(9), move(9, 10)} << QList<QPoint>{{0, 8}}
        << QList<int>{31};
    QTest::newRow("bottom x 10 is the edge") << "bottom" << 800 << screen << Script{press(10), move(10, 10)}
                                             << QList<QPoint>{{0, 8}} << QList<int>{32};
    QTest::newRow("bottom x 790 is the edge")
        << "bottom" << 800 << screen << Script{press(790), move(790, 10)} << QList<QPoint>{{0, 8}}
        << QList<int>{32};
    QTest::newRow("bottom x 791 is the right corner")
        << "bottom" << 800 << screen << Script{press(791), move(791, 10)} << QList<QPoint>{{0, 8}}
        << QList<int>{33};
    QTest::newRow("code fixed at the press")
        << "bottom" << 800 << screen << Script{press(400), move(2, 10), move(799, 10)}
        << QList<QPoint>{{-398, 8}, {399, 8}} << QList<int>{32, 32};
    QTest::newRow("narrow grip: left corner wins")
        << "bottom" << 15 << screen << Script{press(8), move(8, 10)} << QList<QPoint>{{0, 8}}
        << QList<int>{31};
    // Other buttons start nothing, and moves without a left press on the grip report nothing.
    QTest::newRow("right-button press")
        << "bottom" << 800 << screen
        << Script{press(400, Qt::RightButton), move(400, 10, Qt::RightButton), move(400, 10)}
        << QList<QPoint>{} << QList<int>{};
    QTest::newRow("left held without a press")
        << "left" << 5 << screen << Script{move(0, 10)} << QList<QPoint>{} << QList<int>{};
    QTest::newRow("moves without the left button")
        << "right" << 5 << screen << Script{press(2), move(3, 10, Qt::NoButton)} << QList<QPoint>{}
        << QList<int>{};
    // Any release ends the drag, also of a button that did not start it.
    QTest::newRow("release ends the drag")
        << "left" << 5 << screen << Script{press(2), release(), move(0, 10)} << QList<QPoint>{}
        << QList<int>{};
    QTest::newRow("other button's release ends it")
        << "bottom" << 800 << screen
        << Script{press(400), move(400, 5), release(Qt::RightButton), move(400, 10)} << QList<QPoint>{{0, 3}}
        << QList<int>{32};
    // Screens left of and above the primary one have negative coordinates.
    QTest::newRow("negative screen coordinates")
        << "left" << 5 << QPoint(-1900, -300) << Script{press(2), move(-100, -50)}
        << QList<QPoint>{{-102, -52}} << QList<int>{4};
}

void TestEdgeGrips::dragReports() {
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(QPoint, origin);
    QFETCH(Script, script);
    QFETCH(QList<QPoint>, steps);
    QFETCH(QList<int>, codes);

    auto grip = makeGrip(kind);
    grip->resize(width, 5);
    QSignalSpy spy(grip.get(), SIGNAL(resizeMainWindowSignal(QPoint, QPoint, int)));
    for (const Step &step : script)
        send(grip.get(), step, origin);

    QCOMPARE(spy.size(), steps.size());
    int moveIndex = 0;
    QList<QPoint> moveGlobals;
    for (const Step &step : script)
        if (step.kind == Step::Move && (step.button & Qt::LeftButton))
            moveGlobals << origin + step.pos;
    for (int i = 0; i < spy.size(); ++i) {
        QCOMPARE(spy[i][1].toPoint(), steps[i]);
        QCOMPARE(spy[i][2].toInt(), codes[i]);
        // mouseNow is the pointer's global position at that move.
        QCOMPARE(spy[i][0].toPoint(), moveGlobals.value(moveIndex++));
    }
}

void TestEdgeGrips::pressTakesFocusWithAnyButton() {
    Owner window;
    auto *grip = new BottomPull(&window);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        other->setFocus();
        QCOMPARE(window.focusWidget(), other);
        send(grip, press(50, button), QPoint());
        QCOMPARE(window.focusWidget(), grip);
        send(grip, release(button), QPoint());
    }
    // Only the left press also travels on to the owner.
    QCOMPARE(window.presses, 1);
}

void TestEdgeGrips::bottomCornerCursorsFollowThePointer() {
    BottomPull bottom;
    bottom.resize(800, 5);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&bottom, &enter);
    QCOMPARE(bottom.cursor().shape(), Qt::SizeVerCursor);
    send(&bottom, move(3, 2, Qt::NoButton), QPoint());
    QCOMPARE(bottom.cursor().shape(), Qt::SizeBDiagCursor);
    send(&bottom, move(795, 2, Qt::NoButton), QPoint());
    QCOMPARE(bottom.cursor().shape(), Qt::SizeFDiagCursor);
    send(&bottom, move(400, 2, Qt::NoButton), QPoint());
    QCOMPARE(bottom.cursor().shape(), Qt::SizeVerCursor);

    LeftPull left;
    QApplication::sendEvent(&left, &enter);
    QCOMPARE(left.cursor().shape(), Qt::SizeHorCursor);
}

void TestEdgeGrips::cursorShapeForRegion_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::newRow("1") << 1 << Qt::SizeFDiagCursor;
    QTest::newRow("33") << 33 << Qt::SizeFDiagCursor;
    QTest::newRow("2") << 2 << Qt::SizeVerCursor;
    QTest::newRow("32") << 32 << Qt::SizeVerCursor;
    QTest::newRow("3") << 3 << Qt::SizeBDiagCursor;
    QTest::newRow("31") << 31 << Qt::SizeBDiagCursor;
    QTest::newRow("4") << 4 << Qt::SizeHorCursor;
    QTest::newRow("5") << 5 << Qt::SizeHorCursor;
    QTest::newRow("22") << 22 << Qt::ArrowCursor;
    QTest::newRow("unknown code keeps the cursor") << 7 << Qt::CrossCursor;
}

void TestEdgeGrips::cursorShapeForRegion() {
    QFETCH(int, code);
    QFETCH(Qt::CursorShape, shape);
    QWidget widget;
    widget.setCursor(Qt::CrossCursor);
    CursorShapeForRegion(&widget, code);
    QCOMPARE(widget.cursor().shape(), shape);
}

QTEST_MAIN(TestEdgeGrips)
#include "tst_edgegrips.moc"
