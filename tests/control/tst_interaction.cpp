/*
 * Drives a CAD control inside a plain host widget and checks what it draws, reports, selects and
 * saves. One engine module serves the whole run, while init builds a fresh control for each test
 * row and hooks its events into the m_ members, so a test sends input and then reads what those
 * events left there. Results are checked on two paths: command line reports and selection sets
 * show the live state, and savedEntities shows what reached the DXF file. Mouse tests work in
 * world coordinates through pixelOf, which itself moves the mouse over the view and so must run
 * before the gesture it serves.
 */
#include "enginemodule.h"
#include "ezdxf.h"
#include "zodivozlib.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>

using namespace ZoDivoZLib;

// The control as a user drives it, through the container against the real engine module: commands
// and their input sent as the program sends them, mouse and keys synthesised on the control's view,
// and the saved drawing read back by ezdxf.
class TestInteraction : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lineByTypedPointsIsSavedExactly();
    void lineByClicksSnapsToEndpoints_data();
    void lineByClicksSnapsToEndpoints();
    void linePromptSequence();
    void circles_data();
    void circles();
    void drawCommandsMakeTheirEntities_data();
    void drawCommandsMakeTheirEntities();
    void commandLineAnswers_data();
    void commandLineAnswers();
    void echoOfTheLiveTextTerminates();
    void textIsTakenAsItComesAndEmptyIsEnter();
    void promptsTellWhetherTheyAskForText_data();
    void promptsTellWhetherTheyAskForText();
    void pickThenDeleteErasesAndUndoRedoFollow();
    void windowAndCrossingSelection_data();
    void windowAndCrossingSelection();
    void lockedLayersAreNotPicked();
    void escCancelsTheCommandThenClearsTheSelection();
    void cursorTipsStayInsideTheViewAndEndWithTheCommand();
    void everyReportedKeyIsAccepted_data();
    void everyReportedKeyIsAccepted();

  private:
    // Wraps the current m_control anew on each call, so no wrapper is kept past the control it was
    // made for.
    ZoDivoZ control() { return ZoDivoZ(m_control); }
    bool send(const QString &text) { return control().SendStringToExecute(text); }
    // Drops the answers of send: a refused input shows only in what the test compares afterwards.
    void sendAll(const QStringList &texts) {
        for (const QString &text : texts)
            send(text);
    }
    // Mouse events at a pixel of the view.
    void mouse(QEvent::Type type, const QPoint &pixel, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(const QPoint &pixel, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, pixel, button, modifiers);
        mouse(QEvent::MouseButtonRelease, pixel, button, modifiers);
    }
    // The pixels are taken as they are; callers work them out first, so the moves made by pixelOf
    // come before the press and not in the middle of the drag.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The pixel of a world point, found from the coordinates the control reports for two pixels.
    QPoint pixelOf(const QPointF &world);
    bool key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString());
    // The model space of the saved drawing as ezdxf sees it, one line per entity.
    QStringList savedEntities();
    QList<int> selectedColors();
    int entityCount();
    // value() gives an empty string for a report with too few items, so a malformed report fails
    // the comparison instead of stopping the run.
    QString lastPrompt() const { return m_reports.isEmpty() ? QString() : m_reports.last().value(2); }
    QString lastHistory() const { return m_reports.isEmpty() ? QString() : m_reports.last().value(1); }

    // Declared before m_host and so destroyed after it: the engine module outlives any widget
    // still using it.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child, and m_view sits inside it in turn. Both pointers are valid
    // only between init and cleanup.
    QAxWidget *m_control = nullptr;
    QWidget *m_view = nullptr;
    QList<QStringList> m_reports; // Vx_CommandLineInformation: line, history, prompt
    QStringList m_ended;
    QList<int> m_keys;
    // World position from the latest SetTipCoord event. init does not reset it; pixelOf sends its
    // own moves before it reads it.
    QPointF m_tip;
};

void TestInteraction::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

// Qt Test calls this before each test function and again for each data row, so no drawing,
// selection or report carries over from one row to the next.
void TestInteraction::init() {
    m_reports.clear();
    m_ended.clear();
    m_keys.clear();
    m_host = std::make_unique<QWidget>();
    m_host->resize(800, 600);
    m_control = new QAxWidget(m_host.get());
    QVERIFY(m_control->setControl(ZoDivoZ::classId()));
    m_control->setGeometry(0, 0, 800, 600);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // The view is found by its class name, which needs no engine header here. It can be looked for
    // only after setControl.
    for (QWidget *child : m_control->findChildren<QWidget *>()) {
        if (child->inherits("cad::DrawingView"))
            m_view = child;
    }
    QVERIFY(m_view);
    // The control is the sender, so these connections end with it and the next init does not make
    // events count twice.
    connect(m_control, &QAxWidget::CustomEvent, this, [this](const QString &name) {
        if (name != QLatin1String("Vx_CommandLineInformation"))
            return;
        // The parameters are read while the event is being handled and copied into strings, so
        // m_reports does not depend on the control's buffer. A null result is recorded as an empty
        // report.
        IVxDrawResbuf *params = control().CustomEventParam();
        QStringList items;
        for (int i = 0; params && i < params->Count(); ++i)
            items << params->AtString(i);
        m_reports << items;
    });
    connect(m_control, &QAxWidget::CommandEnded, this, [this](const QString &name) { m_ended << name; });
    // Only the key code is recorded. The second argument is a reference the handler could change,
    // and it is left as it came.
    connect(m_control, &QAxWidget::VxKeyDown, this, [this](int key, int &) { m_keys << key; });
    connect(m_control, &QAxWidget::SetTipCoord, this,
            [this](const QString &, double x, double y, double) { m_tip = QPointF(x, y); });
    // The selection sets in selectedColors and entityCount name no control, so the one under test
    // is made current before any test runs.
    control().MakeCurrentOcx();
    control().SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
}

// The borrowed pointers are cleared first, then resetting the host deletes the control and its
// view along with it.
void TestInteraction::cleanup() {
    m_view = nullptr;
    m_control = nullptr;
    m_host.reset();
}

void TestInteraction::mouse(QEvent::Type type, const QPoint &pixel, Qt::MouseButton button,
                            Qt::KeyboardModifiers modifiers) {
    // Qt's buttons() is the state after the event: a press includes its own button, a release no
    // longer does. A hover is a move with NoButton, which leaves the set empty.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pixel), button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(button) : held, modifiers);
    // sendEvent is synchronous, so the view's handler has run by the time this returns and the
    // event can live on the stack.
    QCoreApplication::sendEvent(m_view, &event);
}

// The pointer passes through the midpoint, so the view sees movement under a held button before
// the end point is reached, as with a real drag.
void TestInteraction::drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers) {
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
}

// Solves a linear map for each axis from two probes. If pixel x 100 reads -50 and 300 reads 50, sx
// is 200 / 100 = 2 and world x 0 lands on 100 + 50 * 2 = 200. Where world y grows upwards sy
// simply comes out negative. The probes differ on both axes, so neither divisor is zero as long as
// both moves are reported. The cursor is left at the second probe, and the result holds only until
// the view is zoomed or panned.
QPoint TestInteraction::pixelOf(const QPointF &world) {
    const QPoint a(100, 100), b(300, 400);
    mouse(QEvent::MouseMove, a, Qt::NoButton);
    // Lets a coordinate report that was queued arrive before m_tip is read.
    QCoreApplication::processEvents();
    const QPointF wa = m_tip;
    mouse(QEvent::MouseMove, b, Qt::NoButton);
    QCoreApplication::processEvents();
    const QPointF wb = m_tip;
    const double sx = (b.x() - a.x()) / (wb.x() - wa.x());
    const double sy = (b.y() - a.y()) / (wb.y() - wa.y());
    // Rounding to whole pixels can miss the world point by up to half a pixel, so a click placed
    // this way gives exact coordinates only with snapping.
    return QPoint(qRound(a.x() + (world.x() - wa.x()) * sx), qRound(a.y() + (world.y() - wa.y()) * sy));
}

bool TestInteraction::key(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
    // A new QKeyEvent starts out accepted. Ignoring it first means that it returns accepted only
    // if a widget took it.
    event.ignore();
    QCoreApplication::sendEvent(m_view, &event);
    return event.isAccepted();
}

QStringList TestInteraction::savedEntities() {
    const QString path = m_module->tempPath(QStringLiteral("saved.dxf"));
    // Removes the file of an earlier call, so a save that writes nothing cannot pass on old
    // content.
    QFile::remove(path);
    // Failures come back as a one-line list, so the caller's comparison prints the reason beside
    // the entities it expected.
    if (!control().SaveDwgFile(path))
        return {QStringLiteral("save failed")};
    bool ok = false;
    QString error;
    // Lines and circles are printed with %r, which shows every digit and so tests exact values;
    // the other kinds use %g with six significant digits. Adding 0 after rounding turns -0.0 into
    // 0, and angles are taken modulo 360, so an arc ending at 360 prints 0.
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        print('LINE %r %r %r %r' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    elif t == 'CIRCLE':
        print('CIRCLE %r %r %r' % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
    elif t == 'ARC':
        print('ARC %g %g %g %g %g' % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle % 360,
                                      e.dxf.end_angle % 360))
    elif t == 'LWPOLYLINE':
        points = ' '.join('%g,%g,%g' % (round(x, 9) + 0, round(y, 9) + 0, round(b, 6) + 0)
                          for x, y, s, w, b in e.get_points())
        print('LWPOLYLINE %s%s' % (points, ' closed' if e.closed else ''))
    elif t == 'ELLIPSE':
        print('ELLIPSE %g %g %g %g %g' % (e.dxf.center.x, e.dxf.center.y, e.dxf.major_axis.x, e.dxf.major_axis.y,
                                          e.dxf.ratio))
    elif t == 'POINT':
        print('POINT %g %g' % (e.dxf.location.x, e.dxf.location.y))
    elif t == 'TEXT':
        print('TEXT %s %g %g %g %g' % (e.dxf.text, e.dxf.insert.x, e.dxf.insert.y, e.dxf.height, e.dxf.rotation))
    elif t == 'MTEXT':
        print('MTEXT %s %g %g %g %g' % (e.text, e.dxf.insert.x, e.dxf.insert.y, e.dxf.char_height, e.dxf.width))
    else:
        print(t)
)"),
                                  {path}, &ok, &error);
    if (!ok)
        return {error};
    // Skipping empty parts drops the piece after the last newline and makes an empty drawing an
    // empty list.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Tests give each entity its own colour and use it as the entity's identity. Sorting makes the
// order of selection irrelevant, and {-1} marks a failed call, which an empty selection must not
// be mistaken for.
QList<int> TestInteraction::selectedColors() {
    VxDrawSelectionSet set;
    VxDrawResbuf filter;
    QList<int> colors;
    if (!set.CurrentSelect(&filter))
        return {-1};
    for (int i = 0; i < set.Count(); ++i)
        colors << set.Item(i)->colorIndex();
    std::sort(colors.begin(), colors.end());
    return colors;
}

// Counts through an empty filter, whatever the state of the layers: lockedLayersAreNotPicked
// relies on getting 4 with three layers locked, off or frozen. -1 is a failure, 0 an empty
// drawing.
int TestInteraction::entityCount() {
    VxDrawSelectionSet set;
    VxDrawResbuf filter;
    return set.AllSelect(&filter) ? set.Count() : -1;
}

// ---------------------------------------------------------------- drawing

void TestInteraction::lineByTypedPointsIsSavedExactly() {
    QVERIFY(send(QStringLiteral("Vx_Line")));
    QVERIFY(send(QStringLiteral("0,0")));
    // An @ point is relative to the last one: 0,0 becomes 12.5,0 and then 12.5,7.25. These values
    // are exact in binary, so the saved numbers can be compared as text.
    QVERIFY(send(QStringLiteral("@12.5,0")));
    QVERIFY(send(QStringLiteral("@0,7.25")));
    QVERIFY(send(QString()));
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
    QCOMPARE(savedEntities(), (QStringList{"LINE 0.0 0.0 12.5 0.0", "LINE 12.5 0.0 12.5 7.25"}));
}

void TestInteraction::lineByClicksSnapsToEndpoints_data() {
    QTest::addColumn<int>("osmode");
    QTest::addColumn<bool>("exact");
    QTest::newRow("endpoint snap") << 1 << true;
    QTest::newRow("snap off") << 0 << false;
}

void TestInteraction::lineByClicksSnapsToEndpoints() {
    QFETCH(int, osmode);
    QFETCH(bool, exact);
    sendAll({"Vx_Line", "-120,-30", "130.5,70.25", ""});
    QVERIFY(control().SetSysVarLong(QStringLiteral("OSMODE"), osmode));
    // The clicks miss the endpoints by one or two pixels, more than the rounding in pixelOf. Only
    // snapping can then give the exact coordinates, and the row with snap off must differ. Both
    // pixels are found before the command starts, so the probing moves are no part of it.
    const QPoint start = pixelOf(QPointF(-120, -30)) + QPoint(2, -2);
    const QPoint end = pixelOf(QPointF(130.5, 70.25)) + QPoint(-2, 1);
    QVERIFY(send(QStringLiteral("Vx_Line")));
    click(start);
    mouse(QEvent::MouseMove, end, Qt::NoButton);
    click(end);
    click(end, Qt::RightButton); // Enter
    QCOMPARE(m_ended, (QStringList{"Vx_Line", "Vx_Line"}));
    const QStringList saved = savedEntities();
    QCOMPARE(saved.size(), 2);
    // Compares the match itself with the expected flag, so the row with snap off fails if the
    // clicks happen to land exactly.
    QCOMPARE(saved.last() == QLatin1String("LINE -120.0 -30.0 130.5 70.25"), exact);
}

void TestInteraction::linePromptSequence() {
    // Close is offered only once two segments exist: it appears after 10,10, goes when u takes
    // that point back and returns with 20,10. The unreadable xyz repeats the prompt and changes
    // nothing. C then joins 20,10 to 0,0, which gives the three lines saved.
    const struct {
        const char *input;
        const char *prompt;
    } steps[] = {
        {"Vx_Line", "指定第一个点:"},
        {"0,0", "指定下一点或 [放弃(U)]:"},
        {"10,0", "指定下一点或 [放弃(U)]:"},
        {"10,10", "指定下一点或 [闭合(C)/放弃(U)]:"},
        {"u", "指定下一点或 [放弃(U)]:"},
        {"20,10", "指定下一点或 [闭合(C)/放弃(U)]:"},
        {"xyz", "指定下一点或 [闭合(C)/放弃(U)]:"},
        {"C", "命令:"},
    };
    for (const auto &step : steps) {
        // The answer of send is not checked, because the prompt that follows is what each step
        // tests, also for the input that is no point.
        send(QString::fromUtf8(step.input));
        QCOMPARE(lastPrompt(), QString::fromUtf8(step.prompt));
    }
    // An answered prompt stays in the history with the answer appended to it.
    QCOMPARE(lastHistory().split(QLatin1Char('\n')).last(),
             QStringLiteral("指定下一点或 [闭合(C)/放弃(U)]: C"));
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
    QCOMPARE(savedEntities(),
             (QStringList{"LINE 0.0 0.0 10.0 0.0", "LINE 10.0 0.0 20.0 10.0", "LINE 20.0 10.0 0.0 0.0"}));
}

void TestInteraction::circles_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("circle");
    QTest::newRow("centre, radius") << QStringList{"Vx_Circle", "50,50", "25"} << "CIRCLE 50.0 50.0 25.0";
    // A point given in place of the radius sets it by distance: from 0,0 to 3,4 is 5.
    QTest::newRow("centre, point on it") << QStringList{"Vx_Circle", "0,0", "3,4"} << "CIRCLE 0.0 0.0 5.0";
    QTest::newRow("diameter option") << QStringList{"c", "1,2", "d", "10"} << "CIRCLE 1.0 2.0 5.0";
    QTest::newRow("centre, diameter")
        << QStringList{"Vx_CircleCenterDiam", "1,1", "4"} << "CIRCLE 1.0 1.0 2.0";
    // The two points are the ends of a diameter, so 0,0 and 10,0 give centre 5,0 and radius 5.
    QTest::newRow("two points") << QStringList{"Vx_CircleTwoPoint", "0,0", "10,0"} << "CIRCLE 5.0 0.0 5.0";
    QTest::newRow("three points") << QStringList{"Vx_CircleThreePoint", "5,0", "0,5", "-5,0"}
                                  << "CIRCLE 0.0 0.0 5.0";
    QTest::newRow("2P option") << QStringList{"Vx_Circle", "2p", "0,0", "0,8"} << "CIRCLE 0.0 4.0 4.0";
}

void TestInteraction::circles() {
    QFETCH(QStringList, inputs);
    QFETCH(QString, circle);
    sendAll(inputs);
    // The last input completes the circle, and the command ends without an Enter.
    QCOMPARE(m_ended.size(), 1);
    QCOMPARE(savedEntities(), QStringList{circle});
}

void TestInteraction::drawCommandsMakeTheirEntities_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("saved");
    // Each vertex is printed as x, y and bulge; the bulge belongs to the segment that starts there
    // and is 0 for a straight one.
    QTest::newRow("polyline") << QStringList{"Vx_Pline", "0,0", "10,0", "@0,10", ""}
                              << QStringList{"LWPOLYLINE 0,0,0 10,0,0 10,10,0"};
    QTest::newRow("polyline, closed, U") << QStringList{"pl", "0,0", "10,0", "20,20", "u", "10,10", "c"}
                                         << QStringList{"LWPOLYLINE 0,0,0 10,0,0 10,10,0 closed"};
    // The arc leaves 10,0 along the first segment's direction and ends straight above at 10,10,
    // which makes it a half circle. The bulge is the tangent of a quarter of the swept angle:
    // tan(180 / 4) = 1.
    QTest::newRow("polyline with a tangent arc") << QStringList{"Vx_Pline", "0,0", "10,0", "a", "10,10", ""}
                                                 << QStringList{"LWPOLYLINE 0,0,0 10,0,1 10,10,0"};
    QTest::newRow("rectangle") << QStringList{"Vx_Rectang", "0,0", "@20,10"}
                               << QStringList{"LWPOLYLINE 0,0,0 20,0,0 20,10,0 0,10,0 closed"};
    // The empty input is Enter and takes the default offered at that step; 10,0 then becomes a
    // corner of the square.
    QTest::newRow("square, inscribed") << QStringList{"Vx_Polygon", "4", "0,0", "", "10,0"}
                                       << QStringList{"LWPOLYLINE 10,0,0 0,10,0 -10,0,0 0,-10,0 closed"};
    QTest::newRow("arc, three points")
        << QStringList{"Vx_Arc", "10,0", "0,10", "-10,0"} << QStringList{"ARC 0 0 10 0 180"};
    // Arcs run counterclockwise, so going from 0,10 to 10,0 takes the long way, from 90 degrees
    // through 270 more to 0.
    QTest::newRow("arc, start centre end")
        << QStringList{"Vx_ArcStartCenterPt", "0,10", "0,0", "10,0"} << QStringList{"ARC 0 0 10 90 0"};
    // The end point gives only a direction: 0,5 lies inside the circle, yet the radius stays 10
    // and the arc ends at 90 degrees.
    QTest::newRow("arc, centre start end")
        << QStringList{"Vx_ArcCenterStartPt", "0,0", "10,0", "0,5"} << QStringList{"ARC 0 0 10 0 90"};
    QTest::newRow("ellipse") << QStringList{"_DrawEllipse", "-10,0", "10,0", "5"}
                             << QStringList{"ELLIPSE 0 0 10 0 0.5"};
    // The second half axis, 8, is longer than the first, 4. DXF wants the ratio of minor to major
    // to be at most 1, so the longer one is saved as the major axis, a quarter turn from 0,4 at
    // -8,0, with ratio 4 / 8 = 0.5.
    QTest::newRow("ellipse by centre")
        << QStringList{"_DrawEllipse", "c", "0,0", "0,4", "8"} << QStringList{"ELLIPSE 0 0 -8 0 0.5"};
    QTest::newRow("points") << QStringList{"_DrawPoint", "1,2", "3,4", ""}
                            << QStringList{"POINT 1 2", "POINT 3 4"};
    QTest::newRow("text") << QStringList{"_DrawText", "5,5", "3", "0", "标注", ""}
                          << QStringList{"TEXT 标注 5 5 3 0"};
    // The corners 0,10 and 40,0 give the insertion point and the width 40. The height 2.5 is not
    // among the inputs, and the two typed lines are joined by the MTEXT paragraph code \P.
    QTest::newRow("multiline text") << QStringList{"VxPE_DrawMText", "0,10", "40,0", "第一行", "第二行", ""}
                                    << QStringList{"MTEXT 第一行\\P第二行 0 10 2.5 40"};
}

void TestInteraction::drawCommandsMakeTheirEntities() {
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, saved);
    sendAll(inputs);
    QString running;
    QVERIFY(!control().IsRuningCommand(running));
    QCOMPARE(m_ended.size(), 1);
    QCOMPARE(savedEntities(), saved);
    // The points row makes two entities in one command, and a single undo must still empty the
    // drawing.
    QVERIFY(send(QStringLiteral("u"))); // one command, one undo step
    QCOMPARE(entityCount(), 0);
}

// ---------------------------------------------------------------- the command line

void TestInteraction::commandLineAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("history");
    QTest::newRow("command") << "Vx_Line" << true << "命令: Vx_Line";
    // The prefix is dropped and the alias resolved, so the history shows the full command name and
    // not what was typed.
    QTest::newRow("alias with prefix") << "_L" << true << "命令: Vx_Line";
    QTest::newRow("unknown") << "NoSuchThing" << false << "未知命令“NoSuchThing”。";
    QTest::newRow("unsupported") << "Vx_Plan" << false << "命令 Vx_Plan 不受此引擎支持。";
    QTest::newRow("host's file command") << "OpenDwg" << false << "命令 OpenDwg 请通过程序自身的菜单执行。";
    // Names are matched without regard to case, and the answer uses the command's own spelling.
    QTest::newRow("host's save command") << "savedwg" << false << "命令 SaveDwg 请通过程序自身的菜单执行。";
}

void TestInteraction::commandLineAnswers() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, history);
    QCOMPARE(send(text), accepted);
    // A refused text is reported too, so the host has an answer to show in either case.
    QVERIFY(!m_reports.isEmpty());
    QCOMPARE(m_reports.last().size(), 3);
    QCOMPARE(lastHistory().split(QLatin1Char('\n')).last(), history);
    QString running;
    QCOMPARE(control().IsRuningCommand(running), accepted);
    QCOMPARE(running, accepted ? QStringLiteral("Vx_Line") : QString());
    // Stopping a running command also raises CommandEnded; with none running, nothing is raised
    // and m_ended stays empty.
    control().StopAllCommand();
    QCOMPARE(m_ended, accepted ? QStringList{"Vx_Line"} : QStringList());
    QVERIFY(!control().IsRuningCommand(running));
}

// The program shows every report and hands the text it shows back to the running command; the
// control keeps it and answers nothing, so the exchange ends.
void TestInteraction::echoOfTheLiveTextTerminates() {
    int echoes = 0;
    connect(m_control, &QAxWidget::CustomEvent, this, [&](const QString &name) {
        // The limit of 100 breaks an endless exchange, so that it shows up as a wrong count and
        // not as a hang.
        if (name != QLatin1String("Vx_CommandLineInformation") || echoes > 100)
            return;
        const QString shown = control().CustomEventParam()->AtString(0);
        QString running;
        if (!shown.isEmpty() && control().IsRuningCommand(running)) {
            ++echoes;
            control().Call(QStringLiteral("Vx_SetCmdString"), shown);
        }
    });
    QVERIFY(send(QStringLiteral("Vx_Line")));
    const int before = m_reports.size();
    // This call only places text on the command line and does not submit it, which is why the
    // half-typed point 5, is not refused.
    QVERIFY(control().Call(QStringLiteral("Vx_SetCmdString"), QStringLiteral("5,")));
    QCOMPARE(m_reports.size(), before); // typing is never answered
    click(QPoint(400, 300));            // a report while text is typed: it carries the text
    QCoreApplication::processEvents();
    QCOMPARE(m_reports.size(), before + 1);
    QCOMPARE(m_reports.last().first(), QStringLiteral("5,"));
    QCOMPARE(echoes, 1);
}

void TestInteraction::textIsTakenAsItComesAndEmptyIsEnter() {
    sendAll({"Vx_Line", "0,0", "10,0"});
    // The same point sent again, typed or not, is that point again: a zero-length segment draws
    // nothing and the command goes on. Only an empty string is Enter.
    QVERIFY(send(QStringLiteral("10,0")));
    QVERIFY(m_ended.isEmpty());
    QVERIFY(send(QStringLiteral("20,0")));
    QVERIFY(send(QStringLiteral("20,0")));
    QVERIFY(m_ended.isEmpty());
    // Five points were sent, two of them repeats, so two lines are expected in the file.
    QVERIFY(send(QString()));
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
    QCOMPARE(savedEntities(), (QStringList{"LINE 0.0 0.0 10.0 0.0", "LINE 10.0 0.0 20.0 0.0"}));
}

// The host asks at each blank typed whether it is part of a text: only a step that asks for a
// line of text says so; points, numbers, options and no command at all do not.
void TestInteraction::promptsTellWhetherTheyAskForText_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("asksText");
    QTest::addColumn<QStringList>("saved"); // after Enter and Esc
    QTest::newRow("no command") << QStringList{} << false << QStringList{};
    QTest::newRow("text: insertion point") << QStringList{"_DrawText"} << false << QStringList{};
    QTest::newRow("text: height") << QStringList{"_DrawText", "5,5"} << false << QStringList{};
    QTest::newRow("text: rotation") << QStringList{"_DrawText", "5,5", "3"} << false << QStringList{};
    QTest::newRow("text: its content") << QStringList{"_DrawText", "5,5", "3", "0"} << true << QStringList{};
    // Once a line of text is entered the command asks for another, so the answer stays true until
    // the empty line.
    QTest::newRow("text: the next line") << QStringList{"_DrawText", "5,5", "3", "0", "hello world"} << true
                                         << QStringList{"TEXT hello world 5 5 3 0"};
    QTest::newRow("multiline text: its corners")
        << QStringList{"VxPE_DrawMText", "0,10"} << false << QStringList{};
    QTest::newRow("multiline text: its content")
        << QStringList{"VxPE_DrawMText", "0,10", "40,0", "hello world"} << true
        << QStringList{"MTEXT hello world 0 10 2.5 40"};
    QTest::newRow("line: next point") << QStringList{"Vx_Line", "0,0"} << false << QStringList{};
}

void TestInteraction::promptsTellWhetherTheyAskForText() {
    QFETCH(QStringList, inputs);
    QFETCH(bool, asksText);
    QFETCH(QStringList, saved);
    sendAll(inputs);
    QCOMPARE(control().IsAskingText(), asksText);
    // A text typed with its blanks is one text; Enter on the empty line ends the command.
    send(QString());
    // Rows that stop at an early step can still have a command running after Enter. Stopping it
    // must leave nothing of the unfinished entity in the drawing.
    control().StopAllCommand();
    QVERIFY(!control().IsAskingText());
    QCOMPARE(savedEntities(), saved);
}

// ---------------------------------------------------------------- selection and undo

void TestInteraction::pickThenDeleteErasesAndUndoRedoFollow() {
    // CECOLOR is the colour given to new entities. It is set before each command so that
    // selectedColors can tell the line, 1, from the polyline, 3.
    control().SetSysVarLong(QStringLiteral("CECOLOR"), 1);
    sendAll({"Vx_Line", "-100,0", "100,0", ""});
    control().SetSysVarLong(QStringLiteral("CECOLOR"), 3);
    sendAll({"Vx_Pline", "-100,50", "0,80", "100,50", ""});
    QCOMPARE(entityCount(), 2);
    // 30,0 lies on the line, away from its ends and well clear of the polyline, whose lowest
    // points are at y 50.
    click(pixelOf(QPointF(30, 0)));
    QCOMPARE(selectedColors(), QList<int>{1});
    QVERIFY(key(Qt::Key_Delete));
    QCOMPARE(entityCount(), 1);
    QCOMPARE(selectedColors(), QList<int>());
    // The first undo takes back the erasing, the second the polyline drawn before it, so the count
    // goes 1, 2, 1 and redo makes it 2 again.
    QVERIFY(send(QStringLiteral("u")));
    QCOMPARE(entityCount(), 2);
    QVERIFY(send(QStringLiteral("UNDO"))); // the whole polyline, one step
    QCOMPARE(entityCount(), 1);
    QVERIFY(send(QStringLiteral("Redo")));
    QCOMPARE(entityCount(), 2);
    QCOMPARE(lastHistory().split(QLatin1Char('\n')).last(), QStringLiteral("重做: Vx_Pline"));
}

void TestInteraction::windowAndCrossingSelection_data() {
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<int>>("selected");
    // Colour 1: a line wholly inside x -50..50; colour 2: a line reaching out of it.
    QTest::newRow("window, left to right") << QPointF(-50, 50) << QPointF(50, -50) << false << QList<int>{1};
    // Dragging to the left takes whatever the rectangle touches. The colour 2 line runs from x 0
    // to 150 and crosses the edge at 50, so it is taken here but not by the window.
    QTest::newRow("crossing, right to left")
        << QPointF(50, 50) << QPointF(-50, -50) << false << QList<int>{1, 2};
    QTest::newRow("shift removes") << QPointF(50, 50) << QPointF(-50, -50) << true << QList<int>{};
}

void TestInteraction::windowAndCrossingSelection() {
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, shift);
    QFETCH(QList<int>, selected);
    control().SetSysVarLong(QStringLiteral("CECOLOR"), 1);
    sendAll({"Vx_Line", "-20,10", "20,10", ""});
    control().SetSysVarLong(QStringLiteral("CECOLOR"), 2);
    sendAll({"Vx_Line", "0,-20", "150,-20", ""});
    if (shift) { // start from everything selected
        // Left to right is a window, so the rectangle must hold both lines whole; it reaches x
        // 200, past the end at 150.
        drag(pixelOf(QPointF(-200, 200)), pixelOf(QPointF(200, -200)));
        QCOMPARE(selectedColors(), (QList<int>{1, 2}));
    }
    drag(pixelOf(from), pixelOf(to), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(selectedColors(), selected);
    // The same by two clicks, the way a drafting program also takes a window.
    key(Qt::Key_Escape);
    // The clicks carry no modifier, so the Shift row has no counterpart here. Escape has just
    // emptied the selection, so what is found now comes from the clicks alone.
    if (!shift) {
        click(pixelOf(from));
        click(pixelOf(to));
        QCOMPARE(selectedColors(), selected);
    }
}

void TestInteraction::lockedLayersAreNotPicked() {
    const QString path = m_module->tempPath(QStringLiteral("layers.dxf"));
    bool ok = false;
    QString error;
    // Four parallel lines, each with the colour that identifies it: only the first is on a layer
    // that is visible, thawed and unlocked.
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
for name in ('Locked', 'Off', 'Frozen'):
    doc.layers.add(name)
doc.layers.get('Locked').lock()
doc.layers.get('Off').off()
doc.layers.get('Frozen').freeze()
msp = doc.modelspace()
msp.add_line((-10, 0), (10, 0), dxfattribs={'layer': '0', 'color': 1})
msp.add_line((-10, 20), (10, 20), dxfattribs={'layer': 'Locked', 'color': 2})
msp.add_line((-10, 40), (10, 40), dxfattribs={'layer': 'Off', 'color': 3})
msp.add_line((-10, 60), (10, 60), dxfattribs={'layer': 'Frozen', 'color': 4})
doc.saveas(sys.argv[1])
)"),
              {path}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(control().OpenDwgFile(path));
    // Waits until the drawing is loaded before any pixel is worked out, since pixelOf depends on
    // the view as it stands.
    QTRY_COMPARE(entityCount(), 4);
    // Right to left is a crossing, the more generous selection, and it covers all four lines, so
    // what is left out is left out because of its layer.
    drag(pixelOf(QPointF(100, 100)), pixelOf(QPointF(-100, -100)));
    QCOMPARE(selectedColors(), QList<int>{1});
    key(Qt::Key_Escape);
    // Each click is aimed at the middle of a line. The rows start at y 20, so even a rectangle
    // spanned by two of these clicks stays clear of the selectable line at y 0.
    for (double y : {20, 40, 60}) {
        click(pixelOf(QPointF(0, y)));
        QCOMPARE(selectedColors(), QList<int>());
    }
}

void TestInteraction::escCancelsTheCommandThenClearsTheSelection() {
    sendAll({"Vx_Line", "0,0", "100,0", ""});
    click(pixelOf(QPointF(50, 0)));
    QCOMPARE(selectedColors().size(), 1);
    QVERIFY(send(QStringLiteral("Vx_Circle")));
    // With a command running, Escape ends only that command: it is reported as ended, its prompt
    // gets the cancel mark, and the earlier selection survives until the second Escape.
    QVERIFY(key(Qt::Key_Escape));
    QCOMPARE(m_ended, (QStringList{"Vx_Line", "Vx_Circle"}));
    QCOMPARE(lastHistory().split(QLatin1Char('\n')).last(),
             QStringLiteral("指定圆的圆心或 [三点(3P)/两点(2P)/切点、切点、半径(T)]: *取消*"));
    QCOMPARE(selectedColors().size(), 1);
    QVERIFY(key(Qt::Key_Escape));
    QCOMPARE(selectedColors().size(), 0);
}

namespace {
// The tips' light grey frame (200, 200, 200), give or take the edge smoothing.
bool isTipFrame(QRgb pixel) {
    // Red must be within 16 of 200, and green and blue within 4 of red, which keeps the match to
    // greys: 190, 192, 189 passes, while 200, 210, 200 does not.
    return qAbs(qRed(pixel) - 200) <= 16 && qAbs(qGreen(pixel) - qRed(pixel)) <= 4 &&
           qAbs(qBlue(pixel) - qRed(pixel)) <= 4;
}

int tipFramePixels(QWidget *view) {
    // Grabbing renders the widget afresh, so the count reflects the view's present state without
    // waiting for a paint event.
    const QImage image = view->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isTipFrame(image.pixel(x, y));
    return count;
}
} // namespace

// The coordinate and dynamic-input tips beside the cursor: inside the view even at its right
// and bottom edges, and gone once the command ends.
void TestInteraction::cursorTipsStayInsideTheViewAndEndWithTheCommand() {
    QVERIFY(send(QStringLiteral("Vx_Line")));
    // Three pixels from both edges there is no room for a tip beside the cursor, so the view has
    // to shift it inwards.
    const QPoint corner(m_view->width() - 3, m_view->height() - 3);
    mouse(QEvent::MouseMove, corner, Qt::NoButton);
    QVERIFY2(tipFramePixels(m_view) > 20, "the tips were drawn outside the view");
    // Only the frames that fit in the view: the tips are whole, their right edges at the view's.
    const QImage image = m_view->grab().toImage();
    // Frame pixels in the very last column show that a tip was moved up against the edge and not
    // cut off by it, since a cut frame would have lost its right side.
    int rightEdge = 0;
    for (int y = 0; y < image.height(); ++y)
        rightEdge += isTipFrame(image.pixel(image.width() - 1, y));
    QVERIFY(rightEdge > 0);

    QVERIFY(send(QStringLiteral("0,0")));
    QVERIFY(send(QStringLiteral("10,0")));
    QVERIFY(send(QString()));
    QCOMPARE(m_ended, QStringList{"Vx_Line"});
    // A fresh move gives the view the chance to draw tips again, this time with room around the
    // cursor. The zero also relies on nothing else in the view being painted in this grey.
    mouse(QEvent::MouseMove, corner - QPoint(200, 200), Qt::NoButton);
    QCOMPARE(tipFramePixels(m_view), 0);
}

// ---------------------------------------------------------------- keys

void TestInteraction::everyReportedKeyIsAccepted_data() {
    // The expected numbers are Windows virtual-key codes. The keypad modifier decides between keys
    // that Qt gives the same code: 0 is 48 or 96 and the full stop 190 or 110, while both Enter
    // keys give 13.
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("virtualKey");
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << keypad << 13;
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << 32;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << 8;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << 27;
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << 46;
    QTest::newRow("0") << int(Qt::Key_0) << 0 << 48;
    QTest::newRow("9") << int(Qt::Key_9) << 0 << 57;
    QTest::newRow("keypad 0") << int(Qt::Key_0) << keypad << 96;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << 105;
    QTest::newRow("keypad point") << int(Qt::Key_Period) << keypad << 110;
    QTest::newRow("full stop") << int(Qt::Key_Period) << 0 << 190;
    QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << 188;
    QTest::newRow("A") << int(Qt::Key_A) << 0 << 65;
    QTest::newRow("Z") << int(Qt::Key_Z) << 0 << 90;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 112;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0 << 123;
}

void TestInteraction::everyReportedKeyIsAccepted() {
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, virtualKey);
    QVERIFY(key(qtKey, Qt::KeyboardModifiers(modifiers)));
    // Comparing the whole list also proves that one press is reported once, not again by a parent
    // widget.
    QCOMPARE(m_keys, QList<int>{virtualKey});
}

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
