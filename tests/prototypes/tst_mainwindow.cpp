/*
 * Each test shows a fresh window around its own engine control, waits until that control reports
 * ready, and then acts as a user would: it types, clicks, drags in the view or passes in a path.
 * Results are checked in three places: the window's widgets, the engine's variables and recorded
 * calls, and saved files listed by a Python script. The engine module, program folder and base
 * drawing are prepared once and shared, so tests that change a drawing work on a copy. Engine
 * events may arrive later through the event loop, which is why many checks wait instead of
 * comparing at once.
 */
#include "attributetoolbar.h"
#include "colorbutton.h"
#include "axcallobserver.h"
#include "commandform.h"
#include "companion.h"
#include "dialogseam.h"
#include "enginemodule.h"
#include "execommand.h"
#include "ezdxf.h"
#include "filesizelimit.h"
#include "layertoolbar.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "selectedentities.h"
#include "settingdialog.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "zodivozlib.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// The single-drawing window on the real engine: the engine's events drive its command line,
// panels and status row; drawings are made with ezdxf and what the window saves is read back.
class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();

    void builtAroundItsOwnControl();
    void settingsRequestRunsTheEmptySettingsDialog();
    void enginePromptsReachTheCommandLine();
    void lettersTypedInTheDrawingGoToTheCommandLine();
    void propertyReportShowsTheLayerAndMovesNothing();
    void selectionReadOutOfTheWindow();
    void layoutButtonsFollowTheDrawing();
    void statusToggles_data();
    void statusToggles();
    void snapButtonClickTogglesOnceRightPressTogglesNothing();
    void lineweightButtonAlternates();
    void modifiedDrawingIsAskedAboutBeforeClosing();
    void unmodifiedDrawingClosesWithoutQuestion();
    void companionClientPathOpensTheDrawing();
    void pathsArrivingDuringTheSaveQuestionOpenInTurn();
    void failedOpenSaysSo();
    void panelsActOnTheWindowsDrawing();
    void moveAndResizeOnlyInNormalState();
    void controlDocumentationReplacesTheFileWhole();

  private:
    std::unique_ptr<MainWindow> newWindow();
    bool open(MainWindow *window, const QString &path);
    QString copyOfPlan(const QString &name);
    int sysVar(MainWindow *window, const QString &name);
    QList<QToolButton *> statusRowButtons(MainWindow *window);
    QWidget *engineView(MainWindow *window);

    // Declared first and therefore destroyed last, since members go in reverse order: the engine
    // stays loaded while the other members are cleaned up.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    // A plain member rather than a pointer filled in initTestCase, so it exists before any window
    // starts its listener.
    ParleySocketDir m_socketDir;
    // The base drawing all tests share. Nothing may save over it; a test that modifies its drawing
    // takes a copyOfPlan instead.
    QString m_plan;
};

namespace {
// Returns the error text, so an empty string means success. The drawing holds two crossing lines
// on "Walls", which several tests select together, and the extra layout "Plan B", which the layout
// buttons must show.
QString writePlan(const QString &path) {
    bool ok = false;
    QString error;
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('Walls', color=3)
msp = doc.modelspace()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_line((0, 50), (100, 0), dxfattribs={'layer': 'Walls'})
doc.layouts.new('Plan B')
doc.saveas(sys.argv[1])
)"),
              {path}, &ok, &error);
    return ok ? QString() : error;
}

// "TYPE layer" per entity, then "layer NAME on|off".
QString summary(const QString &path) {
    bool ok = false;
    QString error;
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    print(e.dxftype(), e.dxf.layer)
for layer in doc.layers:
    print('layer', layer.dxf.name, 'off' if layer.is_off() else 'on')
)"),
                                  {path}, &ok, &error);
    // On failure the error text takes the place of the listing, so a check that prints the content
    // on failure also shows why the script did not run.
    return ok ? out : error;
}

// The held argument is the button state after the event, as Qt defines it: a press includes its
// own button, a move during a drag names it only here, and a release no longer contains it.
// sendEvent delivers before it returns, so the event can live on the stack.
void mouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

void TestMainWindow::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    m_plan = m_module->tempPath(QStringLiteral("plan.dxf"));
    const QString error = writePlan(m_plan);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestMainWindow::init() {
    // The last command is a global that outlives the window, so without clearing it a test could
    // pass on the command of the test before.
    g_lastCommand.clear();
}

// Returns null when the control has not reported ready within five seconds, so every caller checks
// the pointer before using it. The caller owns the window, and it closes down with the test's
// scope.
std::unique_ptr<MainWindow> TestMainWindow::newWindow() {
    auto window = std::make_unique<MainWindow>();
    window->show();
    // Ready once the control has turned its command-line reports on.
    const bool ready = QTest::qWaitFor(
        [&] {
            return ZoDivoZ(window->axWidget()).Iniset().contains(QLatin1String("ENABLECOMMADLINEINFO=Y"));
        },
        5000);
    return ready ? std::move(window) : nullptr;
}

bool TestMainWindow::open(MainWindow *window, const QString &path) {
    // The call's outcome is read from the window's drawing path, which changes only when the open
    // succeeded: a refused or cancelled open leaves the earlier path in place.
    window->openFileByPath(path);
    return window->drawingPath() == path;
}

QString TestMainWindow::copyOfPlan(const QString &name) {
    const QString path = m_module->tempPath(name);
    // QFile::copy refuses to overwrite an existing file, so a copy of the same name has to go
    // first. An empty path is returned when copying fails.
    QFile::remove(path);
    return QFile::copy(m_plan, path) ? path : QString();
}

int TestMainWindow::sysVar(MainWindow *window, const QString &name) {
    // Stands for a variable that could not be read. Zero would not do, because it is the ordinary
    // value of a switch that is off.
    int value = -100;
    return ZoDivoZ(window->axWidget()).GetSysVarLong(name, value) ? value : -100;
}

QList<QToolButton *> TestMainWindow::statusRowButtons(MainWindow *window) {
    // The layout buttons stand left of the spacer, in row order.
    QList<QToolButton *> buttons;
    auto *row = window->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    // A window without the row gives an empty list instead of a crash. The spacer ends the walk,
    // so the toggle buttons after it are not counted as layouts.
    for (int i = 0; row && i < row->count(); ++i) {
        if (row->itemAt(i)->spacerItem())
            break;
        buttons << qobject_cast<QToolButton *>(row->itemAt(i)->widget());
    }
    return buttons;
}

QWidget *TestMainWindow::engineView(MainWindow *window) {
    for (QWidget *child : window->axWidget()->findChildren<QWidget *>()) {
        // The class is matched by its name at run time, so the test needs no engine header to find
        // the view.
        if (child->inherits("cad::DrawingView"))
            return child;
    }
    return nullptr;
}

void TestMainWindow::builtAroundItsOwnControl() {
    auto window = newWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Corvel_Ornet"));
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->titleBar()->height(), 38);
    QVERIFY(window->attributeToolBar() && window->layerToolBar());
    QVERIFY(window->listener().isRunning());
    for (const char *name :
         {"toolButton_grid", "toolButton_lineWidth", "toolButton_orthompde", "toolButton_PolarAxis",
          "toolButton_autosnap", "toolButton_autosnapSet", "toolButton_ObjectTracking", "toolButton_DYN"})
        QVERIFY2(window->findChild<QToolButton *>(name), name);
    QCOMPARE(window->findChild<QToolButton *>("toolButton_grid")->text(), QStringLiteral("栅格"));
    QCOMPARE(window->findChild<QToolButton *>("toolButton_grid")->toolTip(), QStringLiteral("显示图形栅格"));

    // The title bar's menus run on this window's control.
    window->titleBar()->OnStraightLineActionTrigger();
    // Receives the running command's name; the test uses only the returned yes or no.
    QString running;
    QVERIFY(ZoDivoZ(window->axWidget()).IsRuningCommand(running));
    // Closing while a command runs stops it first; the drawing is unchanged, so no question.
    DialogSeam::MessageRecorder questions(QMessageBox::Cancel);
    // The recorder would answer Cancel, which keeps a window open. A hidden window together with
    // an empty message list therefore shows that no question was asked.
    window->CloseWindowSlot();
    QVERIFY(!ZoDivoZ(window->axWidget()).IsRuningCommand(running));
    QVERIFY(!window->isVisible());
    QVERIFY(questions.messages.isEmpty());
}

void TestMainWindow::settingsRequestRunsTheEmptySettingsDialog() {
    auto window = newWindow();
    QVERIFY(window);
    bool shown = false;
    // Emitting the signal below runs the dialog before it returns, so the callback that closes it
    // has to be registered first.
    whenModalShown([&](QWidget *modal) {
        shown = true;
        QVERIFY(qobject_cast<SettingDialog *>(modal));
        QVERIFY(!modal->parentWidget());
        // No form: nothing to set and nothing that could be applied.
        QVERIFY(modal->findChildren<QWidget *>().isEmpty());
        modal->close();
    });
    AxCallRecorder recorder;
    emit window->titleBar()->openSetFormSig();
    QVERIFY(shown);
    // Recording began just before the request, so an empty list means that opening and closing the
    // dialog made no engine call.
    QVERIFY(recorder.members().isEmpty());
}

void TestMainWindow::enginePromptsReachTheCommandLine() {
    auto window = newWindow();
    QVERIFY(window);
    auto *line = window->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    auto *history =
        window->commandForm()->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_command"));
    auto *prompt = window->commandForm()->findChild<QLabel *>(QStringLiteral("label_command"));
    // Connected before the typing so that no report is missed. The reports come through the event
    // loop, hence the waits after Return instead of plain comparisons.
    QSignalSpy reports(window.get(), &MainWindow::GetCommandMsgSig);
    QTest::keyClicks(line, QStringLiteral("Vx_Line"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(g_lastCommand, QStringLiteral("Vx_Line"));
    QTRY_VERIFY(!reports.isEmpty());
    QTRY_VERIFY(!prompt->text().isEmpty());
    // Each of the engine's three texts in its own place: the prompt under the line, the command in
    // the history, and the line itself left empty for the point.
    QCOMPARE(prompt->text(), QStringLiteral("指定第一个点:"));
    QCOMPARE(history->toPlainText(), QStringLiteral("命令: _Line"));
    QCOMPARE(line->text(), QString());
    // The history never shows the control's own command prefix.
    QVERIFY2(!history->toPlainText().contains(QLatin1String("Vx_")), qPrintable(history->toPlainText()));

    // Text typed while the line command runs is its input; the first point goes to the engine.
    AxCallRecorder recorder;
    QTest::keyClicks(line, QStringLiteral("3,4"));
    QStringList steps;
    for (const AxCall &call : recorder.calls()) {
        if (call.member == "Call(QString,QString)")
            steps << call.args.value(1).toString();
    }
    // Each keystroke sends the whole text so far, not just the new character: typing "3,4" gives
    // three calls whose second argument grows from "3" to "3,4".
    QCOMPARE(steps, (QStringList{"3", "3,", "3,4"}));
    // Ends the line command, so that the text typed next meets an idle engine.
    ZoDivoZ(window->axWidget()).StopAllCommand();

    // Without a running command the typed text is dropped.
    line->clear();
    // A new recorder starts empty, so the three calls from the point above cannot be mistaken for
    // calls made by the idle typing.
    AxCallRecorder idle;
    QTest::keyClicks(line, QStringLiteral("5"));
    QVERIFY(!idle.members().contains("Call(QString,QString)"));
}

void TestMainWindow::lettersTypedInTheDrawingGoToTheCommandLine() {
    auto window = newWindow();
    QVERIFY(window);
    auto *line = window->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    QWidget *drawing = window->axWidget();
    // Keyboard focus given to the control is handed on through its focus proxies. The keys must go
    // to the last widget in that chain, the one that receives them in real use.
    while (drawing->focusProxy())
        drawing = drawing->focusProxy();
    QVERIFY(drawing != window->axWidget());
    // Letters that no menu entry takes as its shortcut.
    QTest::keyClicks(drawing, QStringLiteral("zq"));
    QTest::keyClick(drawing, Qt::Key_5);
    QTest::keyClick(drawing, Qt::Key_Comma);
    // Of the four keys typed, z and q arrive in upper case, while the digit and the comma are left
    // out.
    QCOMPARE(line->text(), QStringLiteral("ZQ")); // only letters reach it here
    QSignalSpy sent(window->commandForm(), &CommandForm::SendCommandCadSig);
    // Space in the drawing acts like Return on the command line: it sends what has been collected.
    QTest::keyClick(drawing, Qt::Key_Space);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().at(0).toString(), QStringLiteral("ZQ"));
    // The keypad's Enter on the window sends the command line too.
    window->commandForm()->AppendCommandText(QStringLiteral("ZOOME"));
    QTest::keyClick(window.get(), Qt::Key_Enter);
    QCOMPARE(sent.count(), 2);
    // The text is "ZOOME" and not "ZQZOOME", so the first send also emptied the line.
    QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("ZOOME"));
}

void TestMainWindow::propertyReportShowsTheLayerAndMovesNothing() {
    const QString path = copyOfPlan(QStringLiteral("report.dxf"));
    auto window = newWindow();
    QVERIFY(window && open(window.get(), path));
    QWidget *drawing = engineView(window.get());
    QVERIFY(drawing);
    auto *currentLayer =
        window->layerToolBar()->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"));
    QVERIFY(currentLayer);
    // The signal is named as a string and so looked up at run time. Its first argument is the name
    // of the engine event, which the loop below compares.
    QSignalSpy reports(window->axWidget(), SIGNAL(CustomEvent(QString)));
    // A window drag from left to right over the whole view selects both lines on "Walls".
    const QPoint from(2, 2);
    // Both corners stay two pixels inside the view. In a view 800 pixels wide, whose last column
    // is 799, the drag ends at 797.
    const QPoint to(drawing->width() - 3, drawing->height() - 3);
    mouse(drawing, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // Two layers are in play here: the label follows the selected entities to "Walls", while the
    // drawing's own current layer, read below through CLAYER, must stay "0".
    QTRY_COMPARE(currentLayer->text(), QStringLiteral("当前图层 Walls"));
    bool reported = false;
    for (const QList<QVariant> &event : qAsConst(reports))
        reported = reported || event.at(0).toString() == QLatin1String("UserEvent_PropertyDatas");
    QVERIFY(reported);

    // Shown only: the current layer stays, and nothing was moved or changed.
    QString clayer;
    QVERIFY(ZoDivoZ(window->axWidget()).GetSysVarString(QStringLiteral("CLAYER"), clayer));
    QCOMPARE(clayer, QStringLiteral("0"));
    QVERIFY(!window->isModified());
    const QString saved = m_module->tempPath(QStringLiteral("report-saved.dxf"));
    // Saved to a separate file, so the listing shows what the engine holds now and not the copy
    // that was opened.
    QVERIFY(ZoDivoZ(window->axWidget()).SaveDwgFile(saved));
    const QString content = summary(saved);
    QCOMPARE(content.count(QStringLiteral("LINE Walls")), 2);
    QVERIFY2(!content.contains(QLatin1String("LINE 0")), qPrintable(content));
}

void TestMainWindow::selectionReadOutOfTheWindow() {
    // Two red dashed lines 0.30 mm wide, none of it ByLayer: what the panel shows comes from them.
    const QString path = m_module->tempPath(QStringLiteral("readout.dxf"));
    bool written = false;
    QString error;
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010', setup=True)
doc.layers.add('Walls', color=3)
msp = doc.modelspace()
for start, end in (((0, 0), (100, 50)), ((0, 50), (100, 0))):
    msp.add_line(start, end, dxfattribs={'layer': 'Walls', 'color': 1, 'linetype': 'ACAD_ISO02W100',
                                         'lineweight': 30})
doc.saveas(sys.argv[1])
)"),
              {path}, &written, &error);
    QVERIFY2(written, qPrintable(error));
    auto window = newWindow();
    QVERIFY(window && open(window.get(), path));
    // Puts the panel back to ByLayer first, so the values checked at the end must have come from
    // the selected lines.
    window->attributeToolBar()->ResetToByLayer();
    QWidget *drawing = engineView(window.get());
    const QPoint from(2, 2);
    const QPoint to(drawing->width() - 3, drawing->height() - 3);
    mouse(drawing, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // Started after the drag, so engine calls made while selecting are not counted as part of the
    // read-out.
    AxCallRecorder recorder;
    window->getSelectEntityPro();
    // Both lines were read, and only read.
    QCOMPARE(recorder.members().count("LineType"), 2);
    for (const QByteArray &member : recorder.members())
        QVERIFY2(!member.startsWith("Set"), member.constData());
    // The panel shows their colour, linetype and lineweight.
    auto *panel = window->attributeToolBar();
    auto *lineType = panel->findChild<QComboBox *>(QStringLiteral("comboBox_linetype"));
    auto *lineWidth = panel->findChild<QComboBox *>(QStringLiteral("comboBox_linewidth"));
    QCOMPARE(lineType->currentData().toString(), QStringLiteral("ACAD_ISO02W100"));
    // Lineweights are whole hundredths of a millimetre, so 30 is the 0.30 mm given to the lines.
    QCOMPARE(lineWidth->currentData().toInt(), 30);
    // The colour button: its swatch and the colour's name.
    QStringList colour;
    // Text and style are joined into one string per label. The swatch has no text and contributes
    // only its background, the other label gives the colour's name and then its style. Upper case
    // makes the comparison independent of how the hex digits are written.
    for (QLabel *label : panel->findChild<ColorButton *>()->findChildren<QLabel *>())
        colour << label->text() + label->styleSheet().toUpper();
    QCOMPARE(colour, (QStringList{"BACKGROUND-COLOR:#FF0000", "红COLOR:#FFFFFF;"}));
    QCOMPARE(window->GetCurrentLayerName(), QStringLiteral("0"));
    QVERIFY(window->SetCurrentLayerName(QStringLiteral("Walls")));
    QCOMPARE(window->GetCurrentLayerName(), QStringLiteral("Walls"));
    QStringList layers;
    // Returning false lets the walk continue, otherwise the list could not hold both "Walls" and
    // "0". The callback allows for a null record, which it notes as an empty name.
    window->ForEachLayerRecord([&](ZoDivoZLib::IVxDrawLayerTableRecord *record) {
        layers << (record ? record->Name() : QString());
        return false;
    });
    QVERIFY2(layers.contains(QStringLiteral("Walls")) && layers.contains(QStringLiteral("0")),
             qPrintable(layers.join(',')));
}

void TestMainWindow::layoutButtonsFollowTheDrawing() {
    auto window = newWindow();
    QVERIFY(window && open(window.get(), m_plan));
    // The returned list belongs to the caller, so it is held in a unique_ptr and freed when the
    // test ends.
    const std::unique_ptr<ZoDivoZLib::IVxDrawResbuf> names(ZoDivoZ(window->axWidget()).GetAllLayoutName());
    QStringList reversed;
    // The buttons stand in the opposite order to the engine's list: names A, B, C appear in the
    // row as C, B, A.
    for (int i = names->Count() - 1; i >= 0; --i)
        reversed << names->AtString(i);
    QVERIFY2(reversed.contains(QStringLiteral("Plan B")), qPrintable(reversed.join(',')));
    QList<QToolButton *> row = statusRowButtons(window.get());
    QStringList texts;
    for (QToolButton *button : row)
        texts << button->text();
    QCOMPARE(texts, reversed);
    // After an open the leftmost button, the last name in the engine's list, carries the darker
    // background that marks the current layout.
    QCOMPARE(row.first()->styleSheet(),
             QStringLiteral("color:#FFFFFF;background-color:#333333;border:none;"));
    QCOMPARE(row.last()->styleSheet(), QStringLiteral("color:#FFFFFF;background-color:#595959;border:none;"));

    // A click switches the control's layout and marks the clicked button alone.
    QToolButton *other = row.at(1);
    AxCallRecorder recorder;
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(window->currentLayoutName(), other->text());
    // Switching the layout has to be the first engine call of the click, with the button's text as
    // the layout name.
    QCOMPARE(recorder.calls().at(0).member, QByteArray("SetCurrentLayout(QString)"));
    QCOMPARE(recorder.calls().at(0).args.value(0).toString(), other->text());
    QVERIFY(recorder.calls().at(0).result.toBool());
    // The strings are compared exactly. Buttons fresh from an open also carry "border:none;",
    // while the styles set by a click do not.
    QCOMPARE(other->styleSheet(), QStringLiteral("color:#FFFFFF;background-color:#333333;"));
    QCOMPARE(row.first()->styleSheet(), QStringLiteral("color:#FFFFFF;background-color:#595959;"));

    // Opening again replaces the buttons: the old ones are deleted, not left behind.
    QList<QPointer<QToolButton>> old;
    // A QPointer turns null when its object is deleted, so the old buttons can be watched without
    // touching freed memory. The check below waits, because the deletion may happen only once the
    // event loop runs.
    for (QToolButton *button : row)
        old << button;
    QVERIFY(open(window.get(), m_plan));
    QCOMPARE(statusRowButtons(window.get()).size(), reversed.size());
    QTRY_VERIFY(
        std::all_of(old.begin(), old.end(), [](const QPointer<QToolButton> &b) { return b.isNull(); }));
    // Clearing empties the row at once, so this check needs no waiting.
    window->ClearPageSwitchSlot();
    QVERIFY(statusRowButtons(window.get()).isEmpty());
}

void TestMainWindow::statusToggles_data() {
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("variable");
    // What the window itself believes before the first click. It decides the expected button style
    // and is kept apart from the engine's value, which the test reads for itself.
    QTest::addColumn<bool>("startsOn");
    QTest::newRow("grid") << "toolButton_grid"
                          << "GRIDMODE" << false;
    QTest::newRow("ortho") << "toolButton_orthompde"
                           << "ORTHOMODE" << false;
    QTest::newRow("object snap") << "toolButton_autosnap"
                                 << "OSMODE" << true;
    QTest::newRow("object tracking") << "toolButton_ObjectTracking"
                                     << "DYNTRACE" << true;
    QTest::newRow("dynamic input") << "toolButton_DYN"
                                   << "DYNINPUT" << false;
}

void TestMainWindow::statusToggles() {
    QFETCH(QString, buttonName);
    QFETCH(QString, variable);
    QFETCH(bool, startsOn);
    auto window = newWindow();
    QVERIFY(window);
    auto *button = window->findChild<QToolButton *>(buttonName);
    const int before = sysVar(window.get(), variable);
    // Rules out an unreadable variable. Otherwise -100 would count as "on" in the comparisons that
    // follow.
    QVERIFY(before != -100);
    QTest::mouseClick(button, Qt::LeftButton);
    // Only zero against non-zero is compared, since an "on" value need not be 1. If the variable
    // was 0 it must now be non-zero, and if it was anything else it must now be 0.
    QCOMPARE(sysVar(window.get(), variable) == 0, before != 0);
    // Styled from the window's own record of the toggle before the click.
    QVERIFY2(button->styleSheet().contains(startsOn ? QLatin1String("background:transparent")
                                                    : QLatin1String("background:#343434")),
             qPrintable(button->styleSheet()));
    // The second click has to bring the variable back to the side of zero it started on.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(sysVar(window.get(), variable) == 0, before == 0);
}

void TestMainWindow::snapButtonClickTogglesOnceRightPressTogglesNothing() {
    auto window = newWindow();
    QVERIFY(window);
    auto *snap = window->findChild<QToolButton *>(QStringLiteral("toolButton_autosnap"));
    AxCallRecorder recorder;
    QTest::mouseClick(snap, Qt::LeftButton);
    // Exactly one write: two would switch snapping and switch it straight back, and the button
    // would seem dead.
    QCOMPARE(recorder.members().count("SetSysVarLong(QString,int)"), 1);
    recorder.clear();
    // Press and release are sent separately to cover both halves of a right click; neither may
    // write the variable.
    QTest::mousePress(snap, Qt::RightButton);
    QTest::mouseRelease(snap, Qt::RightButton);
    QCOMPARE(recorder.members().count("SetSysVarLong(QString,int)"), 0);
}

void TestMainWindow::lineweightButtonAlternates() {
    auto window = newWindow();
    QVERIFY(window);
    auto *button = window->findChild<QToolButton *>(QStringLiteral("toolButton_lineWidth"));
    AxCallRecorder recorder;
    QTest::mouseClick(button, Qt::LeftButton);
    // The recorded calls are compared before sysVar runs, because its own read of the engine could
    // join the list. For the same reason the recorder is cleared before the second click.
    QCOMPARE(recorder.members(), QList<QByteArray>{"Cal(QString)"});
    QCOMPARE(sysVar(window.get(), QStringLiteral("LWDISPLAY")), 1);
    recorder.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    // Switching off takes a different engine call from switching on, so each direction is checked
    // by its own member name as well as by the resulting variable.
    QCOMPARE(recorder.members(), QList<QByteArray>{"CallLongParam1(QString,int)"});
    QCOMPARE(sysVar(window.get(), QStringLiteral("LWDISPLAY")), 0);
}

void TestMainWindow::modifiedDrawingIsAskedAboutBeforeClosing() {
    const QString path = copyOfPlan(QStringLiteral("modified.dxf"));
    auto window = newWindow();
    QVERIFY(window && open(window.get(), path));
    QVERIFY(!window->isModified());
    // The working database is reached through the application object and not through a window, so
    // this window's control is made current first; the layer change then lands in its drawing.
    ZoDivoZ(window->axWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    // The window learns of the change through an engine event, so the flag may turn a moment
    // later.
    QTRY_VERIFY(window->isModified());
    QVERIFY(window->titleBar()->isModified());

    {
        // Each recorder has its own block, so the Cancel answer is withdrawn before the Save
        // answer is installed.
        DialogSeam::MessageRecorder cancel(QMessageBox::Cancel);
        window->CloseWindowSlot();
        // Counted before openFileByPath below, which puts the question again and would raise the
        // number.
        QCOMPARE(cancel.messages.size(), 1);
        QCOMPARE(cancel.messages.first().text, QStringLiteral("当前文件有未保存的内容\n需要保存当前文档吗?"));
        QVERIFY(window->isVisible());
        // A path from the companion client does not replace it either.
        window->openFileByPath(m_plan);
        QCOMPARE(window->drawingPath(), path);
    }
    // After Cancel the file on disk still has "Walls" on, although the layer is already off in the
    // open drawing. Only the Save answer below may change the file.
    QVERIFY(summary(path).contains(QLatin1String("layer Walls on")));
    {
        DialogSeam::MessageRecorder save(QMessageBox::Save);
        window->CloseWindowSlot();
        QCOMPARE(save.messages.size(), 1);
        QVERIFY(!window->isVisible());
    }
    QVERIFY(!window->isModified());
    QVERIFY(!window->titleBar()->isModified());
    const QString content = summary(path);
    QVERIFY2(content.contains(QLatin1String("layer Walls off")), qPrintable(content));
}

void TestMainWindow::unmodifiedDrawingClosesWithoutQuestion() {
    auto window = newWindow();
    QVERIFY(window && open(window.get(), m_plan));
    DialogSeam::MessageRecorder questions(QMessageBox::Cancel);
    // Closes through the title bar's button, so the connection from the button to the window is
    // covered too. With Cancel as the prepared answer, any question would have kept the window
    // visible.
    QTest::mouseClick(window->titleBar()->findChild<QToolButton *>(QStringLiteral("toolButton_close")),
                      Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(questions.messages.isEmpty());
}

void TestMainWindow::companionClientPathOpensTheDrawing() {
    // Created before the window, whose listener then finds a server to connect to.
    Testbed testbed;
    QVERIFY2(testbed.isRunning(), qPrintable(testbed.error()));
    auto window = newWindow();
    QVERIFY(window);
    // The connection is made in the background. Sending before it is up would reach no listener,
    // so the test waits up to five seconds.
    QVERIFY(QTest::qWaitFor([] { return g_listenClient.IsServerOnline(); }, 5000));
    // The space in the name checks that a path arrives whole and is not cut at the first blank.
    const QString second = copyOfPlan(QStringLiteral("second plan.dxf"));
    for (const QString &path : {m_plan, second}) {
        // The path travels as raw UTF-16 without a terminator, two bytes for each code unit, so a
        // path of 20 units makes 40 bytes.
        const QByteArray bytes(reinterpret_cast<const char *>(path.utf16()), path.size() * 2);
        QCOMPARE(sendFromCompanion(testbed, QString::fromLatin1(ListenThread::channelName()), bytes), 1);
        QTRY_COMPARE(window->drawingPath(), path);
        QVERIFY(!statusRowButtons(window.get()).isEmpty());
    }
}

void TestMainWindow::pathsArrivingDuringTheSaveQuestionOpenInTurn() {
    const QString shown = copyOfPlan(QStringLiteral("queue-shown.dxf"));
    const QString first = copyOfPlan(QStringLiteral("queue-first.dxf"));
    const QString second = copyOfPlan(QStringLiteral("queue-second.dxf"));
    const QString third = copyOfPlan(QStringLiteral("queue-third.dxf"));
    auto window = newWindow();
    QVERIFY(window && open(window.get(), shown));
    ZoDivoZ(window->axWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QTRY_VERIFY(window->isModified());

    // Two more paths come from the companion client while the question about the first waits.
    int questions = 0;
    // The handler refers to locals of this test, so the previous one is put back as soon as the
    // call that needs it has returned.
    const DialogSeam::MessageHandler previous =
        DialogSeam::setMessageHandler([&](const DialogSeam::MessageRequest &) {
            // The two further paths are passed in from inside the first question, while the outer
            // openFileByPath is still running. Doing so on the first question only keeps a
            // repeated question from adding them again.
            if (++questions == 1) {
                window->openFileByPath(second);
                window->openFileByPath(third);
            }
            return QMessageBox::Discard;
        });
    AxCallRecorder recorder;
    window->openFileByPath(first);
    DialogSeam::setMessageHandler(previous);
    QStringList opened;
    for (const AxCall &call : recorder.calls())
        if (call.member == "OpenDwgFile(QString)")
            opened << call.args.value(0).toString();
    // The paths open in the order they came, the one being asked about first; neither late arrival
    // overtakes it or is dropped.
    QCOMPARE(opened, (QStringList{first, second, third}));
    // One answer is enough: once the changes are discarded and the first drawing is open, nothing
    // is modified any more when the next two take their turn.
    QCOMPARE(questions, 1);
    QCOMPARE(window->drawingPath(), third);
}

void TestMainWindow::failedOpenSaysSo() {
    // A binary file under a drawing's name: the engine refuses it.
    const QString broken = m_module->tempPath(QStringLiteral("broken.dxf"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the header ends in a zero byte, where a plain C string would
    // stop: 18 letters and spaces, two line-end bytes, 0x1a and 0x00 make 22. The 64 bytes of 0xff
    // after it are no valid content.
    file.write(QByteArray("AutoCAD Binary DXF\r\n\x1a\x00", 22) + QByteArray(64, '\xff'));
    file.close();
    auto window = newWindow();
    // A good drawing is opened first, so the last check can tell that the failed open did not
    // displace it.
    QVERIFY(window && open(window.get(), m_plan));
    DialogSeam::MessageRecorder boxes;
    window->openFileByPath(broken);
    QCOMPARE(boxes.messages.size(), 1);
    QCOMPARE(boxes.messages.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.messages.first().text.contains(QLatin1String("broken.dxf")),
             qPrintable(boxes.messages.first().text));
    QCOMPARE(window->drawingPath(), m_plan); // still the drawing that opened
}

void TestMainWindow::panelsActOnTheWindowsDrawing() {
    const QString path = copyOfPlan(QStringLiteral("panels.dxf"));
    auto window = newWindow();
    QVERIFY(window && open(window.get(), path));
    ZoDivoZ(window->axWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    // Switched off directly in the layer table, behind the panel's back, so the button below has
    // something to undo.
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    // The layer panel's "turn every layer on" reaches this window's drawing.
    auto *allOn = window->layerToolBar()->findChild<QToolButton *>(QStringLiteral("toolButton_unIsolate"));
    QVERIFY(allOn);
    allOn->click();
    QVERIFY(!app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->IsOff());
    // The panel's current layer is the drawing's.
    auto *currentLayer =
        window->layerToolBar()->findChild<QToolButton *>(QStringLiteral("toolButton_quicksetting"));
    QCOMPARE(currentLayer->text(), QStringLiteral("当前图层 0"));
    // A linetype chosen on the properties panel is written to the selected lines.
    QWidget *drawing = engineView(window.get());
    const QPoint from(2, 2);
    const QPoint to(drawing->width() - 3, drawing->height() - 3);
    mouse(drawing, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(drawing, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    window->attributeToolBar()->LineTypeChanged(QStringLiteral("Continuous"));
    QStringList lineTypes;
    // Returning false keeps the walk going through the whole selection. A null entity is skipped,
    // so the two entries expected below stand for two real lines.
    ForEachSelectedEntity([&](ZoDivoZLib::IVxDrawEntity *entity) {
        if (entity)
            lineTypes << entity->LineType();
        return false;
    });
    QCOMPARE(lineTypes, (QStringList{"Continuous", "Continuous"}));
}

void TestMainWindow::moveAndResizeOnlyInNormalState() {
    auto window = newWindow();
    QVERIFY(window);
    window->setGeometry(100, 100, 1500, 800);
    // Remembers where the window stands. The offset passed to the move is taken from this
    // position, so it has to be called before each drag.
    window->mainWindowBeginPosSlot();
    const QPoint start = window->frameGeometry().topLeft();
    window->moveMainWindowSlot(QPoint(30, -1000)); // never above the screen's top
    // The sideways offset of 30 is applied in full, while the 1000 pixels upwards would put the
    // top edge above the screen and are cut off at 0.
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(start.x() + 30, 0));
    window->resizeMainWindow(QPoint(-5, -1), QPoint(), 1); // a pointer above the screen
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(start.x() + 30, 0));
    // Sizes below the minimum are raised to it, 100 becoming 512 in width and 384 in height, while
    // a larger one such as 900 passes unchanged.
    QCOMPARE(MainWindow::ClampWidth(100), 512);
    QCOMPARE(MainWindow::ClampHeight(100), 384);
    QCOMPARE(MainWindow::ClampWidth(900), 900);

    window->MaximizeWindowSlot();
    QVERIFY(!window->isNormalState());
    const QRect maximised = window->geometry();
    window->mainWindowBeginPosSlot();
    window->moveMainWindowSlot(QPoint(40, 40));
    // Neither the move nor this resize may have an effect while maximised: the geometry must equal
    // the one noted before both.
    window->resizeMainWindow(QPoint(5000, 5000), QPoint(), 33);
    QCOMPARE(window->geometry(), maximised);
    // The same slot works both ways, so a second call restores the normal state.
    window->MaximizeWindowSlot();
    QVERIFY(window->isNormalState());
}

void TestMainWindow::controlDocumentationReplacesTheFileWhole() {
    auto window = newWindow();
    QVERIFY(window);
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // The documentation is written under a fixed name in the current directory, so the test moves
    // into a temporary folder. That directory belongs to the whole process and has to be set back
    // at the end.
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString path = folder.filePath(QStringLiteral("com_function.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Far longer than the new page is expected to be: a save that wrote over the start without
    // replacing the file would leave this tail behind.
    old.write(QByteArray(400000, 'x') + "TAIL OF AN OLDER PAGE");
    old.close();
    const QByteArray page = window->axWidget()->generateDocumentation().toUtf8() + '\n';
    {
        // A disk that fills up keeps the older page as it was and reports the failure.
        FileSizeLimit limit(page.size() / 2);
        // The limit is half the page, so writing breaks off midway. It ends with this block, which
        // lets the next save go through.
        QVERIFY(!window->SaveControlDocumentation());
    }
    // 400000 filler bytes plus the 21 characters of the tail: the older file has neither been
    // shortened nor partly overwritten.
    QCOMPARE(QFileInfo(path).size(), qint64(400000 + 21));
    QVERIFY(window->SaveControlDocumentation());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), page); // nothing of the longer older page is left behind
    QVERIFY(QDir::setCurrent(previous));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
