/*
 * These tests drive a real drawing control inside DrawWidget and check it from several sides: the
 * calls an AxCallRecorder collects, the system variables read back from the control, the widgets
 * of the form, and a saved copy of the drawing read by ezdxf. One engine module and one program
 * directory serve the whole run, while each test builds its own views. The settings file and
 * g_lastCommand outlive a view, so init() resets both before each test. A view reads the settings
 * file while it is constructed, so a test must save settings first. Tests that type into the
 * drawing wait for the control's ready event before they send keys.
 */
#include "axcallobserver.h"
#include "commandform.h"
#include "commandlinekeys.h"
#include "controlevents.h"
#include "displaysettings.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "ezdxf.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "toolbasedialog.h"
#include "toolbasewidget.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// The drawing view on the real engine: how it is built, its status strip, the control's events,
// the keys and the command line, and the tool base classes that reach it.
class TestDrawWidget : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionOrderAsTheControlSeesIt();
    void displaySettingsAppliedAtCreation_data();
    void displaySettingsAppliedAtCreation();
    void formHasItsNamedPartsInTheirPlaces();
    void readyControlGetsCommandLineReports();

    void layoutStripAfterAnOpen_data();
    void layoutStripAfterAnOpen();
    void secondOpenRebuildsOnlyTheLayoutButtons();
    void layoutButtonsSwitchTheControlsLayout();

    void aidTogglesFlipTheControlAndRestyleFromTheOldState_data();
    void aidTogglesFlipTheControlAndRestyleFromTheOldState();
    void lineweightButtonAlternatesShowAndHide();
    void snapSettingsButtonAndShortcutOpenTheControlsDialog();

    void keyTable_data();
    void keyTable();
    void keysTypeTheirCharacters_data();
    void keysTypeTheirCharacters();
    void keysPressedInTheDrawingTypeIntoTheCommandLine();
    void typedCoordinatesDrawWhatTheySay_data();
    void typedCoordinatesDrawWhatTheySay();
    void blanksAtATextPromptArePartOfTheText_data();
    void blanksAtATextPromptArePartOfTheText();
    void escEmptiesTheCommandLine_data();
    void escEmptiesTheCommandLine();
    void enterInOneDrawingNeverReplaysAnothersInput();
    void enterAndSpaceOnTheViewSendTheCommandLine();
    void rightClickInTheDrawingRaisesNoMenuAround();

    void commandLineReports_data();
    void commandLineReports();
    void propertyReports_data();
    void propertyReports();
    void typedCommandReachesTheEngineAndItsAnswerIsShown();
    void typedTextIsTheRunningCommandsInput();
    void commandPanelDragChangesItsHeight();
    void layerManagerEndUpdatesLayers();
    void modificationEventMarksTheView();

    void toolBaseActsOnTheCurrentViewOnly();

  private:
    // The caller owns the view, which is destroyed at the end of the test and must not be used
    // after that.
    std::unique_ptr<DrawWidget> newView(const FileParam &record = FileParam());
    QToolButton *button(DrawWidget *view, const char *name) { return view->findChild<QToolButton *>(name); }
    QList<QToolButton *> layoutButtons(DrawWidget *view);
    bool openAndWait(DrawWidget *view, const QString &path);
    int sysVar(DrawWidget *view, const QString &name);
    // Types `text` into the drawing as a draftsman's keyboard sends it (Shift where it needs it),
    // "\n" as Enter.
    // `keyGapMs`: the time between two keys, the events of the meantime handled as they come.
    void typeInDrawing(DrawWidget *view, const QString &text, int keyGapMs = 0);
    // The drawing's lines as ezdxf reads them from a copy: "x1,y1 x2,y2" each.
    QStringList savedLines(DrawWidget *view);

    // Declared first so that it is destroyed last, after the program directory; the views are
    // local to the tests and are gone by then.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    // The number in the name counts model space: this drawing has Model and Layout1, the other one
    // has Layout2 and "Plan B" as well.
    QString m_twoLayouts;
    QString m_fourLayouts;
};

// The order matters, because the module supplies the temporary paths the drawings are written to.
// writeDrawing() returns an error text that is empty on success. If any step fails, QtTest runs
// none of the tests, so they can rely on the module and both drawings without checking again.
void TestDrawWidget::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    m_twoLayouts = m_module->tempPath(QStringLiteral("two-layouts.dxf"));
    QString error = ViewFixture::writeDrawing(m_twoLayouts);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_fourLayouts = m_module->tempPath(QStringLiteral("four-layouts.dxf"));
    error = ViewFixture::writeDrawing(m_fourLayouts, {QStringLiteral("Layout2"), QStringLiteral("Plan B")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDrawWidget::init() {
    QFile::remove(displaySettingsPath());
    // The last command is shared by all views of the program. Left over from an earlier test, it
    // could be started again by an Enter on an empty command line.
    g_lastCommand.clear();
}

void TestDrawWidget::cleanup() {
    QFile::remove(displaySettingsPath());
}

// Shows the view at a fixed size so that its layout is worked out, but does not wait for the
// control's ready event. A test that needs the command-line reports or types into the drawing
// calls ViewFixture::waitUntilReady() afterwards.
std::unique_ptr<DrawWidget> TestDrawWidget::newView(const FileParam &record) {
    auto view = std::make_unique<DrawWidget>(record);
    view->resize(900, 600);
    view->show();
    return view;
}

QList<QToolButton *> TestDrawWidget::layoutButtons(DrawWidget *view) {
    // The layout buttons stand left of the spacer, in strip order.
    QList<QToolButton *> buttons;
    auto *strip = view->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    // The strip holds the layout buttons, then the spacer, then the aid buttons. Before a drawing
    // is opened the spacer is the first item, so the loop stops at once and the list is empty.
    for (int i = 0; i < strip->count(); ++i) {
        if (strip->itemAt(i)->spacerItem())
            break;
        buttons << qobject_cast<QToolButton *>(strip->itemAt(i)->widget());
    }
    return buttons;
}

bool TestDrawWidget::openAndWait(DrawWidget *view, const QString &path) {
    // The spy has to exist before the open, since the signal may come while openFileByPath() is
    // still running. QSignalSpy::wait() only notices signals that come after it is called, which
    // is why the count is looked at first; without that, an early signal would cost five seconds
    // and then count as a failure.
    QSignalSpy reset(view, &DrawWidget::resetAttributeSig);
    if (!view->openFileByPath(path))
        return false;
    return reset.count() > 0 || reset.wait(5000);
}

int TestDrawWidget::sysVar(DrawWidget *view, const QString &name) {
    // -100 stands for "could not be read", so a caller can tell a failed read from a variable that
    // is 0. The value is used only when the call reports success.
    int value = -100;
    return ZoDivoZ(view->GetAxWidget()).GetSysVarLong(name, value) ? value : -100;
}

void TestDrawWidget::constructionOrderAsTheControlSeesIt() {
    // Both listeners start before the view is built; the control's creation is the first thing
    // recorded and would be missed otherwise.
    AxCallRecorder recorder;
    LogCapture log;
    auto view = newView();
    QList<QByteArray> expected{// the form: created, its properties set, then the translation step's setting
                               "DrawColor", "ShowCommandWindow", "ShowMenuBar", "ShowModelBar",
                               "ShowPropertyWindow", "ShowRulerWindow", "ShowStatusBar", "ShowToolBars",
                               "Iniset",
                               // made current, the first cross size, the executor, dynamic input flipped once
                               "MakeCurrentOcx()", "SetCursorCrossLong(int)", "SetShowPropertyWindow(bool)",
                               "GetSysVarLong(QString,int&)", "SetSysVarLong(QString,int)", "Regen()",
                               // the display settings file
                               "Iniset", "SetCursorCrossLong(int)", "SetCursorPickRect(int)", "ViewColor",
                               "CallLongParam1(QString,int)"};
    QList<AxCall> calls = recorder.calls();
    QCOMPARE(calls.first().kind, AxCall::Create);
    QCOMPARE(calls.first().object, ZoDivoZ::classId());
    // The creation entry is taken out once it has been checked, so the indexes used below count
    // from the first property: 0 to 7 are the eight form properties, 8 is the form's Iniset, 10
    // the first cross size and 12 the read of the dynamic input variable.
    calls.removeFirst();
    QList<QByteArray> members;
    for (const AxCall &call : calls)
        members << call.member;
    // The whole list is compared, so an extra, missing or moved call fails. A change to the
    // constructor's sequence has to be made here too. The two cross size calls are both expected:
    // the first sets 40 and the later one takes its value from the settings file.
    QCOMPARE(members, expected);
    for (const AxCall &call : calls)
        QVERIFY2(call.resolved, call.member.constData());
    QCOMPARE(calls.at(8).args.value(0).toString(), QStringLiteral("ObjectModifyEvent=Y"));
    QCOMPARE(calls.at(10).args.value(0).toInt(), 40);
    QCOMPARE(calls.at(12).args.value(0).toString(), QStringLiteral("DYNINPUT"));
    // Every event handler found its event, and no button slot went unconnected.
    QVERIFY2(log.linesStartingWith(QStringLiteral("QMetaObject::connectSlotsByName")).isEmpty(),
             qPrintable(log.lines().join('\n')));

    // The control's ready event comes later and turns its command-line reports on.
    recorder.clear();
    // Clearing the recorder just before leaves only what the ready event causes. Waiting also lets
    // the event be delivered, since it does not come during construction.
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    QList<QByteArray> ready;
    QStringList settings;
    for (const AxCall &call : recorder.calls()) {
        if (call.kind == AxCall::PropertyGet)
            continue; // the wait's own look at the settings
        ready << call.member;
        if (call.member == "Iniset")
            settings << call.args.value(0).toString();
    }
    // The property window is switched before the three settings are sent, each through an Iniset
    // of its own.
    QCOMPARE(ready, (QList<QByteArray>{"ShowPropertyWindow", "Iniset", "Iniset", "Iniset"}));
    QCOMPARE(settings, (QStringList{"ENABLECOMMADLINEINFO=Y", "EnterRunPreCmd=N", "EnableUndo=Y"}));
}

void TestDrawWidget::displaySettingsAppliedAtCreation_data() {
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QString>("coordinates");
    QTest::addColumn<int>("cross");
    QTest::addColumn<int>("pickBox");
    QTest::addColumn<QColor>("viewColor");
    QTest::addColumn<int>("layoutColor");
    // Without a file the first cross size of 40 is replaced by 0 all the same.
    QTest::newRow("no file") << false << "FixedPosDrawCoord=N" << 0 << 0 << QColor(0, 0, 0) << 0;
    // The saved blue of the view is never set and stays 0, which gives 255, 128, 0. The layout
    // colour travels packed, here 1, 2, 3 as 66051.
    QTest::newRow("saved settings") << true << "FixedPosDrawCoord=Y" << 55 << 7 << QColor(255, 128, 0)
                                    << packRgb(1, 2, 3);
}

void TestDrawWidget::displaySettingsAppliedAtCreation() {
    QFETCH(bool, writeFile);
    QFETCH(QString, coordinates);
    QFETCH(int, cross);
    QFETCH(int, pickBox);
    QFETCH(QColor, viewColor);
    QFETCH(int, layoutColor);
    // The file must be written before newView(), because the constructor reads it and nothing in
    // this test makes the view read it again.
    if (writeFile) {
        SettingParam param;
        param.isLeftDown = true;
        param.cursorSize = 55;
        param.targetSize = 7;
        param.viewR = 255;
        param.viewG = 128;
        param.layoutR = 1;
        param.layoutG = 2;
        param.layoutB = 3;
        QVERIFY(saveDisplaySettings(param));
    }
    AxCallRecorder recorder;
    auto view = newView();
    const QList<AxCall> calls = recorder.calls();
    // The display settings are applied in the last five calls of the construction: coordinates,
    // cross size, pick box, view colour, layout colour. Anything the constructor did after them
    // would shift this window and break the checks below.
    const QList<AxCall> last = calls.mid(calls.size() - 5);
    QCOMPARE(last.at(0).args.value(0).toString(), coordinates);
    QCOMPARE(last.at(1).args.value(0).toInt(), cross);
    QCOMPARE(last.at(2).args.value(0).toInt(), pickBox);
    QCOMPARE(last.at(3).args.value(0).value<QColor>(), viewColor);
    QCOMPARE(last.at(4).args, (QVariantList{QStringLiteral("Vx_SetLayoutViewColor"), layoutColor}));
    // Read back from the control itself, so the colour has been taken over and not just sent.
    QCOMPARE(ZoDivoZ(view->GetAxWidget()).ViewColor(), viewColor);
    // Reading never creates the file.
    QCOMPARE(QFile::exists(displaySettingsPath()), writeFile);
}

void TestDrawWidget::formHasItsNamedPartsInTheirPlaces() {
    auto view = newView();
    QCOMPARE(view->objectName(), QStringLiteral("DrawWidget"));
    QCOMPARE(view->minimumSize(), QSize(499, 300));
    QCOMPARE(view->GetAxWidget()->objectName(), QStringLiteral("axWidget"));
    // Describes one aid button. The texts are UTF-8 because some are Chinese; an empty shortcut
    // has to compare equal to an empty key sequence, so a button with "" must have no shortcut at
    // all.
    struct Expected {
        const char *name;
        const char *text;
        const char *shortcut;
    };
    const Expected buttons[] = {{"toolButton_grid", "栅格", "F7"},
                                {"toolButton_lineWidth", "...", ""},
                                {"toolButton_orthompde", "正交", "F8"},
                                {"toolButton_PolarAxis", "极轴", "F10"},
                                {"toolButton_autosnap", "对象捕捉", "F3"},
                                {"toolButton_autosnapSet", "", "O, S"},
                                {"toolButton_ObjectTracking", "对象追踪", "F11"},
                                {"toolButton_DYN", "DYN", ""}};
    auto *strip = view->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    // No drawing is open, so there are no layout buttons and the spacer comes first. That puts aid
    // button i at strip position i + 1; with two layout buttons it would be at i + 3.
    QVERIFY(strip->itemAt(0)->spacerItem());
    for (int i = 0; i < 8; ++i) {
        QToolButton *b = button(view.get(), buttons[i].name);
        QVERIFY2(b, buttons[i].name);
        QCOMPARE(strip->itemAt(i + 1)->widget(), b);
        QCOMPARE(b->text(), QString::fromUtf8(buttons[i].text));
        QCOMPARE(b->shortcut(), QKeySequence(QString::fromLatin1(buttons[i].shortcut)));
    }
    QCOMPARE(button(view.get(), "toolButton_DYN")->width(), 40);
    // The control above the command line without a gap, the strip below both.
    CommandForm *form = view->commandForm();
    QCOMPARE(form->height(), 100);
    QWidget *control = view->GetAxWidget();
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it.
    // Equality means that the control and the command line touch without overlapping.
    QCOMPARE(control->geometry().bottom() + 1, form->geometry().top());
    QVERIFY(button(view.get(), "toolButton_grid")->geometry().top() > form->geometry().bottom());
    QVERIFY(control->height() > 300);
}

void TestDrawWidget::readyControlGetsCommandLineReports() {
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    // The settings accumulate: the one sent while the form was built must still be there beside
    // the three sent on the ready event.
    const QString settings = ZoDivoZ(view->GetAxWidget()).Iniset();
    for (const char *setting :
         {"ENABLECOMMADLINEINFO=Y", "EnterRunPreCmd=N", "EnableUndo=Y", "ObjectModifyEvent=Y"})
        QVERIFY2(settings.contains(QLatin1String(setting)), qPrintable(settings));
    QVERIFY(ZoDivoZ(view->GetAxWidget()).ShowPropertyWindow());
}

void TestDrawWidget::layoutStripAfterAnOpen_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("buttons");
    // The buttons run from the last layout to the first, with model space at the end. Names of the
    // form Layout1 and the name Model are shown in Chinese, while a name such as "Plan B" stays as
    // it is.
    QTest::newRow("model and one layout") << m_twoLayouts << QStringList{"布局1", "模型"};
    QTest::newRow("other names shown as they are")
        << m_fourLayouts << QStringList{"Plan B", "布局2", "布局1", "模型"};
}

void TestDrawWidget::layoutStripAfterAnOpen() {
    QFETCH(QString, file);
    QFETCH(QStringList, buttons);
    auto view = newView(ViewFixture::recordFor(file));
    // Passing a file record to the view opens nothing by itself; the strip stays without layout
    // buttons until openFileByPath() has run.
    QVERIFY(layoutButtons(view.get()).isEmpty());
    QSignalSpy reset(view.get(), &DrawWidget::resetAttributeSig);
    QSignalSpy layers(view.get(), &DrawWidget::updateLayerSig);
    // Each reset entry notes how many layout buttons exist at the moment the signal arrives. For
    // the two-layout drawing it must read "reset 2"; a signal sent before the rebuild would give
    // "reset 0" although the final strip looked right.
    QList<QString> order;
    connect(view.get(), &DrawWidget::resetAttributeSig, this,
            [&] { order << QStringLiteral("reset %1").arg(layoutButtons(view.get()).size()); });
    connect(view.get(), &DrawWidget::updateLayerSig, this, [&] { order << QStringLiteral("layers"); });
    QVERIFY(openAndWait(view.get(), file));
    QCOMPARE(reset.count(), 1);
    // openAndWait() waits for the reset signal only, so the layer update must have arrived by the
    // time it returns.
    QCOMPARE(layers.count(), 1);
    // Both signals after the buttons were rebuilt, the reset first.
    QCOMPARE(order,
             (QList<QString>{QStringLiteral("reset %1").arg(buttons.size()), QStringLiteral("layers")}));
    QStringList texts;
    for (QToolButton *b : layoutButtons(view.get()))
        texts << b->text();
    QCOMPARE(texts, buttons);
    // Exactly one button carries the darker background after an open, the first of the strip; the
    // rest share the lighter one.
    const QList<QToolButton *> strip = layoutButtons(view.get());
    QVERIFY(strip.first()->styleSheet().contains(QLatin1String("#333333")));
    for (QToolButton *other : strip.mid(1))
        QVERIFY(other->styleSheet().contains(QLatin1String("#595959")));
    QCOMPARE(strip.first()->height(), 28);
}

void TestDrawWidget::secondOpenRebuildsOnlyTheLayoutButtons() {
    auto view = newView(ViewFixture::recordFor(m_fourLayouts));
    // The larger drawing comes first on purpose: going from four buttons to two shows up old
    // buttons that were not removed, which a growing strip could hide less clearly.
    QVERIFY(openAndWait(view.get(), m_fourLayouts));
    QCOMPARE(layoutButtons(view.get()).size(), 4);
    QVERIFY(openAndWait(view.get(), m_twoLayouts));
    QCOMPARE(layoutButtons(view.get()).size(), 2);
    auto *strip = view->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    // Two layout buttons, the spacer and eight aid buttons make 11 items. A leftover from the
    // first drawing would raise the count and push the spacer away from position 2.
    QCOMPARE(strip->count(), 2 + 1 + 8);
    QCOMPARE(strip->itemAt(2)->spacerItem() != nullptr, true);
    QCOMPARE(strip->itemAt(3)->widget(), button(view.get(), "toolButton_grid"));
}

void TestDrawWidget::layoutButtonsSwitchTheControlsLayout() {
    SettingParam param;
    param.viewR = 10;
    param.viewG = 20;
    param.viewB = 30;
    param.layoutR = 200;
    param.layoutG = 100;
    param.layoutB = 50;
    QVERIFY(saveDisplaySettings(param));
    auto view = newView(ViewFixture::recordFor(m_twoLayouts));
    QVERIFY(openAndWait(view.get(), m_twoLayouts));
    // The strip is in reverse layout order, so Layout1 is at 0 and Model at 1. The pointers hold
    // as long as no other drawing is opened, since an open rebuilds these buttons.
    const QList<QToolButton *> strip = layoutButtons(view.get());
    QToolButton *layout1 = strip.at(0);
    QToolButton *model = strip.at(1);

    // Started after the open so that only the clicks are recorded; newView() and the open make
    // many calls of their own.
    AxCallRecorder recorder;
    QTest::mouseClick(layout1, Qt::LeftButton);
    QCOMPARE(view->currentLayout(), QStringLiteral("Layout1"));
    // The switch comes first, then both colours are sent again, then the display is refreshed
    // once. The view colour goes as a colour, the layout colour as a packed number: 200, 100, 50
    // is 13107200 + 25600 + 50 = 13132850.
    QCOMPARE(recorder.members(), (QList<QByteArray>{"SetCurrentLayout(QString)", "ViewColor",
                                                    "CallLongParam1(QString,int)", "UpdateDisplay()"}));
    QCOMPARE(recorder.calls().at(0).args.value(0).toString(), QStringLiteral("Layout1"));
    QCOMPARE(recorder.calls().at(0).result.toBool(), true);
    QCOMPARE(recorder.calls().at(1).args.value(0).value<QColor>(), QColor(10, 20, 30));
    QCOMPARE(recorder.calls().at(2).args.value(1).toInt(), packRgb(200, 100, 50));

    recorder.clear();
    QTest::mouseClick(model, Qt::LeftButton);
    QCOMPARE(view->currentLayout(), QStringLiteral("Model"));
    // Back to model space: no colour changes.
    QCOMPARE(recorder.members(), QList<QByteArray>{"SetCurrentLayout(QString)"});
    QCOMPARE(recorder.calls().at(0).args.value(0).toString(), QStringLiteral("Model"));
    // The styles are compared whole, not searched, so the highlight has moved from one button to
    // the other and no rule of the earlier style is left behind.
    QCOMPARE(model->styleSheet(), QStringLiteral("color:#FFFFFF;background-color:#333333;"));
    QCOMPARE(layout1->styleSheet(), QStringLiteral("color:#FFFFFF;background-color:#595959;"));
}

void TestDrawWidget::aidTogglesFlipTheControlAndRestyleFromTheOldState_data() {
    // Each row names a button, the variable it flips, and whether that aid is on once the view is
    // built. The variable names go to the control just as written, so their spelling matters.
    // Dynamic input counts as on after the constructor has flipped it once.
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("startsOn");
    QTest::newRow("grid") << "toolButton_grid"
                          << "GRIDMODE" << false;
    QTest::newRow("ortho") << "toolButton_orthompde"
                           << "ORTHOMODE" << false;
    QTest::newRow("polar") << "toolButton_PolarAxis"
                           << "Vx_SetPoloarTracee" << false;
    QTest::newRow("object snap") << "toolButton_autosnap"
                                 << "OSMODE" << true;
    QTest::newRow("object tracking") << "toolButton_ObjectTracking"
                                     << "DYNTRACE" << true;
    QTest::newRow("dynamic input") << "toolButton_DYN"
                                   << "DYNINPUT" << true;
}

// Clicks each aid twice and checks the variable and the style after each click. For the grid,
// which starts off, the first click makes GRIDMODE nonzero and gives the #343434 background, and
// the second brings back 0 and the transparent one.
void TestDrawWidget::aidTogglesFlipTheControlAndRestyleFromTheOldState() {
    QFETCH(QString, buttonName);
    QFETCH(QString, variable);
    QFETCH(bool, startsOn);
    auto view = newView();
    QToolButton *b = button(view.get(), qPrintable(buttonName));
    const QString formStyle = b->styleSheet();
    QVERIFY(formStyle.contains(QLatin1String("12pt")) || buttonName == QLatin1String("toolButton_DYN"));
    const int before = sysVar(view.get(), variable);
    // Without this check an unreadable variable would give -100, which counts as "on" in the
    // comparisons below.
    QVERIFY(before != -100);
    QTest::mouseClick(b, Qt::LeftButton);
    const int afterFirst = sysVar(view.get(), variable);
    // Only zero against nonzero is compared, because a variable need not hold 1 when its aid is
    // on. After the first click the two states must differ, and after the second they must agree
    // again.
    QCOMPARE(afterFirst == 0, before != 0);
    // Styled from the state before the click: an aid that was on shows the plain background now.
    QVERIFY2(b->styleSheet().contains(startsOn ? QLatin1String("background:transparent")
                                               : QLatin1String("background:#343434")),
             qPrintable(b->styleSheet()));
    // The first click replaces the form's style sheet, so the font goes from 12pt to 9pt as well
    // for the buttons that started with 12pt.
    QVERIFY(b->styleSheet().contains(QLatin1String("9pt")));
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(sysVar(view.get(), variable) == 0, before == 0);
    QVERIFY(b->styleSheet().contains(startsOn ? QLatin1String("background:#343434")
                                              : QLatin1String("background:transparent")));
}

// The button uses two different calls in turn: the plain one shows lineweights, the one with the
// parameter 0 hides them. Each click makes a single call and asks the control for no state, so the
// direction comes from the view and not from LWDISPLAY. The variable is read here only to prove
// the effect.
void TestDrawWidget::lineweightButtonAlternatesShowAndHide() {
    auto view = newView();
    QToolButton *b = button(view.get(), "toolButton_lineWidth");
    AxCallRecorder recorder;
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(recorder.members(), QList<QByteArray>{"Cal(QString)"});
    QCOMPARE(recorder.calls().at(0).args, QVariantList{QStringLiteral("Vx_ShowWeight")});
    QCOMPARE(sysVar(view.get(), QStringLiteral("LWDISPLAY")), 1);
    // Needed because sysVar() calls the control too, and its read would stand in front of the next
    // click's call.
    recorder.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(recorder.members(), QList<QByteArray>{"CallLongParam1(QString,int)"});
    QCOMPARE(recorder.calls().at(0).args, (QVariantList{QStringLiteral("Vx_ShowWeight"), 0}));
    QCOMPARE(sysVar(view.get(), QStringLiteral("LWDISPLAY")), 0);
}

void TestDrawWidget::snapSettingsButtonAndShortcutOpenTheControlsDialog() {
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    AxCallRecorder recorder;
    // The engine's settings dialog is modal: close it whenever it shows.
    whenModalShown([](QWidget *dialog) { dialog->close(); }, 300);
    // The click does not return while the modal dialog is open, so the closing action has to be
    // armed beforehand; set up after the click it would never be reached.
    QTest::mouseClick(button(view.get(), "toolButton_autosnapSet"), Qt::LeftButton);
    QCOMPARE(recorder.members(), QList<QByteArray>{"CallDoubleParam1(QString,double)"});
    QCOMPARE(recorder.calls().at(0).args, (QVariantList{QStringLiteral("Vx_ShowDrawSetDialog"), 1.0}));
}

void TestDrawWidget::keyTable_data() {
    // The codes are Windows virtual-key codes, as the control's key event reports them, not Qt
    // keys. Of the keys listed for both kinds of prompt, only the space acts differently: it sends
    // at an ordinary prompt and does nothing at a text prompt, where its character is typed
    // instead.
    QTest::addColumn<int>("virtualKey");
    QTest::addColumn<bool>("textPrompt"); // the running command asks for a line of text
    QTest::addColumn<int>("action");
    QTest::newRow("enter") << 13 << false << int(KeyEffect::Send);
    QTest::newRow("space") << 32 << false << int(KeyEffect::Send);
    QTest::newRow("backspace") << 8 << false << int(KeyEffect::Backspace);
    QTest::newRow("escape") << 27 << false << int(KeyEffect::Clear);
    // Keys that type arrive with their characters; their codes do nothing more.
    QTest::newRow("digit 2") << 50 << false << int(KeyEffect::Nothing);
    QTest::newRow("letter A") << 65 << false << int(KeyEffect::Nothing);
    QTest::newRow("minus") << 189 << false << int(KeyEffect::Nothing);
    QTest::newRow("delete") << 46 << false << int(KeyEffect::Nothing);
    QTest::newRow("F1") << 112 << false << int(KeyEffect::Nothing);
    // At a text prompt the space types its blank like any character; Enter still ends the text.
    QTest::newRow("space at a text prompt") << 32 << true << int(KeyEffect::Nothing);
    QTest::newRow("enter at a text prompt") << 13 << true << int(KeyEffect::Send);
    QTest::newRow("backspace at a text prompt") << 8 << true << int(KeyEffect::Backspace);
    QTest::newRow("escape at a text prompt") << 27 << true << int(KeyEffect::Clear);
}

void TestDrawWidget::keyTable() {
    QFETCH(int, virtualKey);
    QFETCH(bool, textPrompt);
    QFETCH(int, action);
    // The enumeration is compared as a number because the data table stores it as an int.
    QCOMPARE(int(keyEffect(virtualKey, textPrompt).action), action);
    // The characters a space types: nothing where the key sends, its blank at a text prompt.
    QCOMPARE(commandLineText(QStringLiteral(" a\u3000"), textPrompt),
             textPrompt ? QStringLiteral(" a\u3000") : QStringLiteral("a"));
}

void TestDrawWidget::keysTypeTheirCharacters_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The reported text is a column of its own because the key alone does not settle it: the same
    // Key_L types "l" or "L", and some rows have no usable key code at all.
    QTest::addColumn<QString>("text"); // what the keyboard reports the key typed
    QTest::addColumn<QString>("typed"); // what the command line gets
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
    QTest::newRow("letter") << int(Qt::Key_L) << none << "l"
                            << "l";
    QTest::newRow("capital") << int(Qt::Key_L) << shift << "L"
                             << "L";
    QTest::newRow("digit") << int(Qt::Key_2) << none << "2"
                           << "2";
    QTest::newRow("at sign") << int(Qt::Key_At) << shift << "@"
                             << "@";
    QTest::newRow("less than") << int(Qt::Key_Less) << shift << "<"
                               << "<";
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-"
                           << "-";
    QTest::newRow("plus") << int(Qt::Key_Plus) << shift << "+"
                          << "+";
    QTest::newRow("asterisk") << int(Qt::Key_Asterisk) << shift << "*"
                              << "*";
    QTest::newRow("slash") << int(Qt::Key_Slash) << none << "/"
                           << "/";
    QTest::newRow("backslash") << int(Qt::Key_Backslash) << none << "\\"
                               << "\\";
    QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << none << "'"
                                << "'";
    QTest::newRow("double quote") << int(Qt::Key_QuoteDbl) << shift << "\""
                                  << "\"";
    QTest::newRow("underscore") << int(Qt::Key_Underscore) << shift << "_"
                                << "_";
    QTest::newRow("opening parenthesis") << int(Qt::Key_ParenLeft) << shift << "("
                                         << "(";
    QTest::newRow("closing parenthesis") << int(Qt::Key_ParenRight) << shift << ")"
                                         << ")";
    QTest::newRow("opening bracket") << int(Qt::Key_BracketLeft) << none << "["
                                     << "[";
    QTest::newRow("closing bracket") << int(Qt::Key_BracketRight) << none << "]"
                                     << "]";
    QTest::newRow("percent") << int(Qt::Key_Percent) << shift << "%"
                             << "%";
    QTest::newRow("number sign") << int(Qt::Key_NumberSign) << shift << "#"
                                 << "#";
    QTest::newRow("tilde") << int(Qt::Key_AsciiTilde) << shift << "~"
                           << "~";
    QTest::newRow("caret") << int(Qt::Key_AsciiCircum) << shift << "^"
                           << "^";
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << ","
                           << ",";
    QTest::newRow("full stop") << int(Qt::Key_Period) << none << "."
                               << ".";
    QTest::newRow("keypad digit") << int(Qt::Key_5) << keypad << "5"
                                  << "5";
    QTest::newRow("keypad point") << int(Qt::Key_Period) << keypad << "."
                                  << ".";
    QTest::newRow("keypad minus") << int(Qt::Key_Minus) << keypad << "-"
                                  << "-";
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << none << "é"
                                     << "é";
    QTest::newRow("letter of another script") << int(Qt::Key_unknown) << none << "图"
                                              << "图";
    // This character takes two UTF-16 units in a QString. Backspace must remove both; taking off
    // one would leave half a character in the line.
    QTest::newRow("outside the basic plane") << int(Qt::Key_unknown) << none << "𝑥"
                                             << "𝑥";
    // With Ctrl held the keyboard reports a control character, here \x01, and it must not reach
    // the line. Alt+F below reports an ordinary "f", so looking at the text alone is not enough
    // and the modifier has to be checked too.
    QTest::newRow("Ctrl types nothing") << int(Qt::Key_A) << int(Qt::ControlModifier) << "\x01"
                                        << "";
    QTest::newRow("Alt types nothing") << int(Qt::Key_F) << int(Qt::AltModifier) << "f"
                                       << "";
    QTest::newRow("tab types nothing") << int(Qt::Key_Tab) << none << "\t"
                                       << "";
    QTest::newRow("space sends, it types nothing") << int(Qt::Key_Space) << none << " "
                                                   << "";
}

void TestDrawWidget::keysTypeTheirCharacters() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    QSignalSpy sent(view->commandForm(), &CommandForm::SendCommandCadSig);
    QWidget *drawing = ViewFixture::keyTarget(view.get());
    // sendKeyEvent() takes the text explicitly, which keyClick() would derive from the key; the
    // accented, Chinese and control-character rows depend on that.
    QTest::sendKeyEvent(QTest::Click, drawing, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(line->text(), typed);
    // Typed twice, then Backspace: the second character goes whole.
    QTest::sendKeyEvent(QTest::Click, drawing, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    // One Backspace after two equal characters has to lead back to the state after the first. In
    // rows that type nothing the line is already empty, and Backspace must leave it so.
    QTest::keyClick(drawing, Qt::Key_Backspace);
    QCOMPARE(line->text(), typed);
    // Each of the two space presses sends the line, which is empty here, so two sends are
    // expected; no other key of the table may send anything.
    QCOMPARE(sent.count(), key == Qt::Key_Space ? 2 : 0);
}

void TestDrawWidget::keysPressedInTheDrawingTypeIntoTheCommandLine() {
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    QWidget *drawing = ViewFixture::keyTarget(view.get());
    // Key events go to a window inside the control. Sending them to the outer widget would not
    // test the path that real typing in the drawing takes.
    QVERIFY(drawing != view->GetAxWidget());
    QTest::keyClicks(drawing, QStringLiteral("li"));
    QTest::keyClick(drawing, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(drawing, Qt::Key_Comma);
    QTest::keyClick(drawing, Qt::Key_Period, Qt::KeypadModifier);
    // Letters, a keypad digit, a comma and the keypad point all arrive in the order typed; the
    // Backspace after this takes off the point alone.
    QCOMPARE(line->text(), QStringLiteral("li5,."));
    QTest::keyClick(drawing, Qt::Key_Backspace);
    QCOMPARE(line->text(), QStringLiteral("li5,"));
    line->clear();
    // Backspace on an empty line must be harmless: nothing to remove and no error.
    QTest::keyClick(drawing, Qt::Key_Backspace);
    QCOMPARE(line->text(), QString());

    // Enter sends the typed line to the engine.
    QSignalSpy sent(view->commandForm(), &CommandForm::SendCommandCadSig);
    QTest::keyClicks(drawing, QStringLiteral("LINE"));
    QTest::keyClick(drawing, Qt::Key_Return);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().at(0).toString(), QStringLiteral("LINE"));
    QCOMPARE(g_lastCommand, QStringLiteral("LINE"));
    // What is typed for the running command is its input, never the command to repeat.
    QTest::keyClicks(drawing, QStringLiteral("0,0"));
    // LINE is still running, so "0,0" answers its prompt. If the view remembered it as the last
    // command, an Enter on an empty line later would send a coordinate as if it were a command.
    QTest::keyClick(drawing, Qt::Key_Return);
    QCOMPARE(g_lastCommand, QStringLiteral("LINE"));
    // Ends the command that is still waiting for points before the view is destroyed.
    ZoDivoZ(view->GetAxWidget()).StopAllCommand();
}

// Sends one key click per character to the drawing's inner window. A newline becomes Return, a
// capital gets Shift, and the pause, if any, comes before each key, the first included. It works
// on single UTF-16 units, so text outside the basic plane cannot be typed with it.
void TestDrawWidget::typeInDrawing(DrawWidget *view, const QString &text, int keyGapMs) {
    // Where a US keyboard needs Shift for a character, and the key it reports.
    struct Shifted {
        QChar c;
        Qt::Key key;
    };
    // Only the shifted characters the tests use are listed. Any other one, such as a double quote,
    // would be sent without Shift and needs an entry here first.
    static const Shifted shifted[] = {{'@', Qt::Key_At}, {'<', Qt::Key_Less}, {'_', Qt::Key_Underscore}};
    QWidget *drawing = ViewFixture::keyTarget(view);
    for (const QChar c : text) {
        if (keyGapMs > 0)
            QTest::qWait(keyGapMs);
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(drawing, Qt::Key_Return);
            continue;
        }
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // Qt's key codes for ASCII letters and digits equal the upper-case character codes: "l"
        // becomes "L", 0x4C, which is Qt::Key_L. Digits, the comma and the minus map to
        // themselves; the table below overrides the rest.
        Qt::Key key = Qt::Key(c.toUpper().unicode());
        for (const Shifted &s : shifted) {
            if (s.c == c) {
                modifiers = Qt::ShiftModifier;
                key = s.key;
            }
        }
        if (c.isUpper())
            modifiers = Qt::ShiftModifier;
        QTest::sendKeyEvent(QTest::Click, drawing, key, QString(c), modifiers);
    }
}

// Saves a copy and lists the LINE entities found in it, leaving out all other kinds. A failed save
// or a failed read comes back as a one-element list with the reason, so the caller's comparison
// fails and shows it.
QStringList TestDrawWidget::savedLines(DrawWidget *view) {
    const QString path = m_module->tempPath(QStringLiteral("typed.dxf"));
    // The same path serves every call; without the removal a failed save could pass off an earlier
    // drawing as the new one.
    QFile::remove(path);
    if (!ZoDivoZ(view->GetAxWidget()).SaveDwgCopy(path))
        return {QStringLiteral("not saved")};
    QString error;
    const QString summary = ViewFixture::ezdxfSummary(path, &error);
    QStringList lines;
    for (const QString &entity : summary.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (entity.startsWith(QLatin1String("LINE ")))
            lines << entity.section(QLatin1Char(' '), 2);
    }
    return error.isEmpty() ? lines : QStringList{error};
}

void TestDrawWidget::typedCoordinatesDrawWhatTheySay_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("keyGapMs");
    QTest::addColumn<QStringList>("lines");
    // A leading @ counts from the last point: 10,10 plus 100,50 is 110,60. The empty Enter at the
    // end finishes the command, which would otherwise still be running when the copy is saved.
    QTest::newRow("relative") << "line\n10,10\n@100,50\n\n" << 0 << QStringList{"10,10 110,60"};
    // Distance and angle from the last point: 10 + 50 * cos 30° = 53.3013 and 10 + 50 * sin 30° =
    // 35.
    QTest::newRow("polar") << "line\n10,10\n@50<30\n\n" << 0 << QStringList{"10,10 53.3013,35"};
    // Without @ the numbers are absolute, so a leading minus must neither be lost nor make the
    // point relative.
    QTest::newRow("negative") << "line\n10,10\n-20,-30\n\n" << 0 << QStringList{"10,10 -20,-30"};
    QTest::newRow("one after the other") << "LINE\n10,10\n@100,50\n-20,-30\n\n"
                                         << 0 << QStringList{"10,10 110,60", "110,60 -20,-30"};
    // At a person's typing speed, the rubber band following the pointer between the keys and the
    // engine's reports of the earlier point arriving meanwhile.
    QTest::newRow("negative at typing speed") << "LINE\n10,10\n-20,-30\n\n"
                                              << 100 << QStringList{"10,10 -20,-30"};
    // Mixes both kinds of negative input: -20,-30 is absolute, then @-5,-5 leads from there to
    // -25,-35.
    QTest::newRow("negatives, quickly") << "LINE\n10,10\n-20,-30\n@-5,-5\n\n"
                                        << 60 << QStringList{"10,10 -20,-30", "-20,-30 -25,-35"};
}

void TestDrawWidget::typedCoordinatesDrawWhatTheySay() {
    QFETCH(QString, typed);
    QFETCH(int, keyGapMs);
    QFETCH(QStringList, lines);
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    QWidget *drawing = ViewFixture::keyTarget(view.get());
    // Puts the pointer inside the drawing, so the running command has a position to follow while
    // the coordinates are typed.
    QTest::mouseMove(drawing, drawing->rect().center());
    typeInDrawing(view.get(), typed, keyGapMs);
    QString running;
    // The final empty Enter must have ended the command; this separates a command that never
    // finished from one that drew the wrong points.
    QVERIFY(!ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    QCOMPARE(savedLines(view.get()), lines);
}

// Typed in the drawing as in the command line's field: while the engine asks for a line of text
// the space bar types a blank into it and only Enter ends it; at every other prompt a space is
// Enter, as desktop CAD has it.
void TestDrawWidget::blanksAtATextPromptArePartOfTheText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("saved");
    // The two empty Enters after the point accept the offered height and rotation. Then comes the
    // text, whose Enter ends that line, and one more Enter on an empty line ends the command.
    QTest::newRow("text") << "text\n0,0\n\n\nhello world\n\n" << QStringList{"TEXT hello world"};
    // The double blank in "second  line" has to survive, so blanks are neither dropped nor merged.
    // Each line of text becomes a TEXT entity of its own.
    QTest::newRow("text, two lines") << "TEXT\n0,0\n\n\nhello world\nsecond  line\n\n"
                                     << QStringList{"TEXT hello world", "TEXT second  line"};
    // The first of the three spaces after 0,0 sends the point, the next two accept height and
    // rotation. From there the text prompt is active, and the space in "hello world" is typed
    // instead of sent.
    QTest::newRow("text, every other answer given with the space bar") << "dt 0,0   hello world\n\n"
                                                                       << QStringList{"TEXT hello world"};
    // O, S is the shortcut of the snap settings button. At a text prompt the two letters must
    // reach the text and open no dialog.
    QTest::newRow("text beginning with O S, no settings shortcut there") << "text\n0,0\n\n\nOSAKA\n\n"
                                                                         << QStringList{"TEXT OSAKA"};
    // The second coordinate is the opposite corner of the text box. \P is how MTEXT stores a
    // paragraph break, so both typed lines end up in one entity.
    QTest::newRow("multiline text") << "mtext\n0,0\n50,-20\nhello world\nnext paragraph\n\n"
                                    << QStringList{"MTEXT hello world\\Pnext paragraph"};
    QTest::newRow("line, the space bar sends its points and ends it")
        << "line 0,0 10,10  " << QStringList{"LINE 0,0 10,10"};
}

void TestDrawWidget::blanksAtATextPromptArePartOfTheText() {
    QFETCH(QString, typed);
    QFETCH(QStringList, saved);
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    typeInDrawing(view.get(), typed);
    QString running;
    // Checked before saving: if a blank or an Enter was taken the wrong way, the command is often
    // still waiting, and its name in the message says more than a wrong entity list.
    QVERIFY2(!ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running), qPrintable(running));
    const QString path = m_module->tempPath(QStringLiteral("texts.dxf"));
    QFile::remove(path);
    QVERIFY(ZoDivoZ(view->GetAxWidget()).SaveDwgCopy(path));
    bool ok = false;
    QString error;
    // Prints one line per entity in model space, with the content for texts and lines and just the
    // type for anything else. An unexpected entity therefore adds a line and fails the comparison
    // instead of going unnoticed.
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    t = e.dxftype()
    if t == 'TEXT':
        print('TEXT ' + e.dxf.text)
    elif t == 'MTEXT':
        print('MTEXT ' + e.text)
    elif t == 'LINE':
        print('LINE %g,%g %g,%g' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    else:
        print(t)
)"),
                                  {path}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), saved);
}

void TestDrawWidget::escEmptiesTheCommandLine_data() {
    QTest::addColumn<bool>("inTheField"); // Esc pressed in the command line's field, else in the drawing
    QTest::addColumn<QString>("command"); // started before the typing ("" for none)
    QTest::newRow("drawing, no command") << false << "";
    QTest::newRow("drawing, a command runs") << false << "line";
    QTest::newRow("field, no command") << true << "";
    QTest::newRow("field, a command runs") << true << "line";
}

// Leaves "-50,-20" typed but not sent, presses Esc, and expects both an empty line and no running
// command, wherever the key was pressed. The following "c" shows why emptying matters: with the
// old text still there, Enter would send "-50,-20c", which is no command.
void TestDrawWidget::escEmptiesTheCommandLine() {
    QFETCH(bool, inTheField);
    QFETCH(QString, command);
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    auto *history = view->commandForm()->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_command"));
    if (!command.isEmpty())
        typeInDrawing(view.get(), command + QLatin1Char('\n'));
    // The two branches differ in both typing and Esc: the field gets its keys directly, while the
    // drawing's keys take the way through the control's events.
    if (inTheField) {
        QTest::keyClicks(line, QStringLiteral("-50,-20"));
        QTest::keyClick(line, Qt::Key_Escape);
    } else {
        typeInDrawing(view.get(), QStringLiteral("-50,-20"));
        QTest::keyClick(ViewFixture::keyTarget(view.get()), Qt::Key_Escape);
    }
    QCOMPARE(line->text(), QString());
    QString running;
    QVERIFY(!ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    // What is typed next is a command of its own.
    typeInDrawing(view.get(), QStringLiteral("c\n"));
    QVERIFY(ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    // The short name "c" has been resolved by the engine, which reports the running command under
    // its full name.
    QCOMPARE(running, QStringLiteral("Vx_Circle"));
    QVERIFY2(!history->toPlainText().contains(QStringLiteral("未知命令")), qPrintable(history->toPlainText()));
    ZoDivoZ(view->GetAxWidget()).StopAllCommand();
}

void TestDrawWidget::enterInOneDrawingNeverReplaysAnothersInput() {
    auto b = newView();
    auto a = newView();
    QVERIFY(ViewFixture::waitUntilReady(b.get()));
    QVERIFY(ViewFixture::waitUntilReady(a.get()));
    // After this line the remembered command is "pline", and the input to A below changes it to
    // "line". The coordinates never enter it, so 5,5 cannot be replayed in B.
    typeInDrawing(b.get(), QStringLiteral("pline\n0,0\n10,0\n"));
    QString running;
    QVERIFY(ZoDivoZ(b->GetAxWidget()).IsRuningCommand(running));
    typeInDrawing(a.get(), QStringLiteral("line\n5,5\n"));
    QVERIFY(ZoDivoZ(a->GetAxWidget()).IsRuningCommand(running));

    // Back in B, Enter on the empty line ends its polyline where it was: two vertices, no 5,5.
    typeInDrawing(b.get(), QStringLiteral("\n"));
    // The polyline in B was waiting for a point, so the empty line must reach the engine as a
    // plain Enter and end it. Starting the remembered "line" at this moment would be wrong, as a
    // command was running.
    QVERIFY(!ZoDivoZ(b->GetAxWidget()).IsRuningCommand(running));
    const QString copy = m_module->tempPath(QStringLiteral("b.dxf"));
    QFile::remove(copy);
    QVERIFY(ZoDivoZ(b->GetAxWidget()).SaveDwgCopy(copy));
    bool ok = false;
    const QString vertices = runPython(QStringLiteral("import ezdxf, sys\n"
                                                      "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
                                                      "    print(e.dxftype(), [tuple(p)[:2] for p in e.get_points('xy')])\n"),
                                       {copy}, &ok)
                                 .trimmed();
    QVERIFY(ok);
    // Exactly two vertices: a third at 5,5 would mean that A's last input had been sent to B.
    QCOMPARE(vertices, QStringLiteral("LWPOLYLINE [(0.0, 0.0), (10.0, 0.0)]"));
    // A still draws its own line from 5,5; with nothing running in B, Enter there starts B's
    // last command again (the program's last command, whichever drawing started it).
    typeInDrawing(a.get(), QStringLiteral("20,5\n\n"));
    QVERIFY(!ZoDivoZ(a->GetAxWidget()).IsRuningCommand(running));
    // A kept its own state while B was in use: its first point is still 5,5 and the new one
    // completes a single line.
    QCOMPARE(savedLines(a.get()), QStringList{"5,5 20,5"});
    typeInDrawing(b.get(), QStringLiteral("\n"));
    QVERIFY(ZoDivoZ(b->GetAxWidget()).IsRuningCommand(running));
    QCOMPARE(running, QStringLiteral("Vx_Line"));
    ZoDivoZ(b->GetAxWidget()).StopAllCommand();
}

// The keys go to the view widget itself here, not to the drawing inside it. The keypad's Enter
// sends "ZOOME" and empties the line, the space then sends an empty line, and Return adds nothing,
// which leaves two sends.
void TestDrawWidget::enterAndSpaceOnTheViewSendTheCommandLine() {
    auto view = newView();
    QSignalSpy sent(view->commandForm(), &CommandForm::SendCommandCadSig);
    view->commandForm()->AppendCommandText(QStringLiteral("ZOOME"));
    QTest::keyClick(view.get(), Qt::Key_Enter);
    QTest::keyClick(view.get(), Qt::Key_Space);
    QTest::keyClick(view.get(), Qt::Key_Return); // the main Return key is not the keypad's Enter
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("ZOOME"));
    QCOMPARE(sent.at(1).at(0).toString(), QString());
}

namespace {
// A window around the drawing that counts the context menus it is asked for (the main window
// pops its own menu up on such a request).
class MenuAround : public QWidget {
  public:
    // Grows with every context menu request that reaches this window, whether a command is running
    // or not.
    int asked = 0;

  protected:
    // Qt hands a context menu request that a child ignores on to its parent, so one that the
    // drawing lets through climbs up to this window and is counted. Accepting it ends the journey
    // here.
    void contextMenuEvent(QContextMenuEvent *event) override {
        ++asked;
        event->accept();
    }
};
} // namespace

void TestDrawWidget::rightClickInTheDrawingRaisesNoMenuAround() {
    MenuAround window;
    window.resize(900, 600);
    // The window owns the view and lies on the stack, so both go away together at the end of the
    // test.
    auto *view = new DrawWidget(FileParam(), &window);
    view->resize(900, 600);
    window.show();
    // The click is sent to the native window, so windowHandle() must exist and the window must be
    // on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ViewFixture::waitUntilReady(view));
    QWidget *drawing = ViewFixture::keyTarget(view);
    // The click goes to the window, not to the drawing, so the drawing's centre is converted to
    // window coordinates.
    const QPoint at = drawing->mapTo(&window, drawing->rect().center());
    // As a click arrives from the window system, so that the window may turn it into a menu request.
    const auto rightClick = [&] { QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at); };

    // Two points are given and the command waits for a third, so the right click has something to
    // end.
    typeInDrawing(view, QStringLiteral("line\n10,10\n20,20\n"));
    QString running;
    QVERIFY(ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    rightClick();
    // The click was the command's Enter, and only that.
    QTRY_VERIFY(!ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    // Still one line: the click did not add the pointer's position as another point.
    QCOMPARE(savedLines(view), QStringList{QStringLiteral("10,10 20,20")});
    QCOMPARE(window.asked, 0);
    rightClick(); // idle
    QCOMPARE(window.asked, 0);
}

namespace {
// Builds event data from a plain list, so the readers can be tested without a control. The
// functions hold their own copy of the list and stay usable after the argument is gone. An index
// past the end gives 0 or an empty string instead of an error.
EventItems itemsFrom(const QVariantList &values) {
    EventItems items;
    items.count = values.size();
    items.atLong = [values](int i) { return values.value(i).toInt(); };
    items.atString = [values](int i) { return values.value(i).toString(); };
    return items;
}
} // namespace

void TestDrawWidget::commandLineReports_data() {
    QTest::addColumn<QVariantList>("items");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("prefix becomes an underscore")
        << QVariantList{"", "命令: Vx_Line\nVx_Vx_x", "指定第一个点:"} << true << ""
        << "命令: _Line\n__x"
        << "指定第一个点:";
    // The replacement is case-sensitive: neither "vx_" nor "VX_" is touched. In the row above,
    // "Vx_Vx_x" becomes "__x" because each occurrence is replaced, not just the first.
    QTest::newRow("only the exact prefix") << QVariantList{"10", "vx_line VX_LINE", "p"} << true << "10"
                                           << "vx_line VX_LINE"
                                           << "p";
    // A report needs its three parts, the line, the history and the prompt; with fewer there is no
    // result at all, not a partly filled one.
    QTest::newRow("two items") << QVariantList{"a", "b"} << false << ""
                               << ""
                               << "";
    QTest::newRow("none") << QVariantList{} << false << ""
                          << ""
                          << "";
}

void TestDrawWidget::commandLineReports() {
    QFETCH(QVariantList, items);
    QFETCH(bool, shown);
    QFETCH(QString, line);
    QFETCH(QString, history);
    QFETCH(QString, prompt);
    const auto info = readCommandLineInfo(itemsFrom(items));
    QCOMPARE(info.has_value(), shown);
    // An absent report must not be dereferenced, so rows that expect none end here.
    if (!shown)
        return;
    QCOMPARE(info->line, line);
    QCOMPARE(info->history, history);
    QCOMPARE(info->prompt, prompt);
}

void TestDrawWidget::propertyReports_data() {
    QTest::addColumn<QVariantList>("items");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("isIndex");
    QTest::addColumn<int>("index");
    // The items after the first two are red, green, blue, layer, line type and line width. The
    // first item is the kind of colour, the second its index.
    const QVariantList rest{10, 20, 30, "Walls", "Continuous", "0.25毫米"};
    // The kind decides, not the index beside it: kind 1 gives 256 and kind 2 gives 0, both with 7
    // in the index item. These are the colour numbers CAD files use for "by layer" and "by block".
    // Only kind 4 takes the index as it comes.
    QTest::newRow("by layer") << (QVariantList{1, 7} + rest) << true << true << 256;
    QTest::newRow("by block") << (QVariantList{2, 7} + rest) << true << true << 0;
    QTest::newRow("index colour") << (QVariantList{4, 3} + rest) << true << true << 3;
    // A true colour has no index, so the report says so with false and -1, and the three
    // components carry the colour. An unknown kind is treated the same way.
    QTest::newRow("true colour") << (QVariantList{3, 7} + rest) << true << false << -1;
    QTest::newRow("unknown kind") << (QVariantList{0, 7} + rest) << true << false << -1;
    // Two items plus five of the rest make seven, one short of the eight a report needs, so
    // nothing is reported.
    QTest::newRow("seven items") << (QVariantList{4, 3} + rest.mid(0, 5)) << false << false << 0;
}

void TestDrawWidget::propertyReports() {
    QFETCH(QVariantList, items);
    QFETCH(bool, reported);
    QFETCH(bool, isIndex);
    QFETCH(int, index);
    const auto report = readPropertyReport(itemsFrom(items));
    QCOMPARE(report.has_value(), reported);
    if (!reported)
        return;
    QCOMPARE(report->isIndex, isIndex);
    QCOMPARE(report->indexValue, index);
    QCOMPARE((QList<int>{report->red, report->green, report->blue}), (QList<int>{10, 20, 30}));
    QCOMPARE(report->layer, QStringLiteral("Walls"));
    QCOMPARE(report->lineType, QStringLiteral("Continuous"));
    QCOMPARE(report->lineWidth, QStringLiteral("0.25毫米"));
}

void TestDrawWidget::typedCommandReachesTheEngineAndItsAnswerIsShown() {
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    auto *history = view->commandForm()->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_command"));
    auto *prompt = view->commandForm()->findChild<QLabel *>(QStringLiteral("label_command"));

    // Text the engine does not know is answered on the command line.
    AxCallRecorder recorder;
    QTest::keyClicks(line, QStringLiteral("NOSUCHCOMMAND"));
    QTest::keyClick(line, Qt::Key_Return);
    // Typing makes calls too, since each step asks whether a command is running; the send is
    // therefore looked for as the last call, not as the only one.
    QCOMPARE(recorder.calls().last().member, QByteArray("SendStringToExecute(QString)"));
    QCOMPARE(recorder.calls().last().args.value(0).toString(), QStringLiteral("NOSUCHCOMMAND"));
    // The engine's answer arrives as an event after the key press has returned, so the test keeps
    // processing events until the text shows up.
    QTRY_VERIFY2(history->toPlainText().contains(QLatin1String("NOSUCHCOMMAND")),
                 qPrintable(history->toPlainText()));
    QCOMPARE(line->text(), QString());

    // A drawing command starts and shows its first prompt (the engine's interactive line).
    QTest::keyClicks(line, QStringLiteral("Vx_Line"));
    QTest::keyClick(line, Qt::Key_Return);
    QString running;
    QVERIFY2(ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running), "the engine runs no line command");
    QTRY_VERIFY2(prompt->text().contains(QStringLiteral("指定第一个点")), qPrintable(prompt->text()));
    QVERIFY2(history->toPlainText().contains(QLatin1String("_Line")), qPrintable(history->toPlainText()));
    QVERIFY(!history->toPlainText().contains(QLatin1String("Vx_")));
    ZoDivoZ(view->GetAxWidget()).StopAllCommand();
}

void TestDrawWidget::typedTextIsTheRunningCommandsInput() {
    auto view = newView();
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    // No command runs: typing sends nothing to the engine.
    AxCallRecorder idle;
    QTest::keyClicks(line, QStringLiteral("12"));
    // One question per typed character and nothing more. Text typed while no command runs stays in
    // the line until it is sent.
    QCOMPARE(idle.members(), (QList<QByteArray>{"IsRuningCommand(QString&)", "IsRuningCommand(QString&)"}));
    line->clear();

    // Started through the executor instead of the command line, so the line is empty and the steps
    // recorded below come from the typing alone.
    QVERIFY(view->GetExeCommand()->ExecuteCommandString(QStringLiteral("Vx_Line")));
    QString running;
    QVERIFY2(ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running), "the engine runs no line command");
    AxCallRecorder recorder;
    QTest::keyClicks(line, QStringLiteral("3,4"));
    QStringList steps;
    for (const AxCall &call : recorder.calls()) {
        // The checks for a running command are recorded between the steps, so only the calls that
        // pass text are collected.
        if (call.member == "Call(QString,QString)") {
            QCOMPARE(call.args.value(0).toString(), QStringLiteral("Vx_SetCmdString"));
            steps << call.args.value(1).toString();
        }
    }
    // Each step hands over the whole line so far, not just the new character, so the engine can
    // replace its earlier input.
    QCOMPARE(steps, (QStringList{"3", "3,", "3,4"}));
    ZoDivoZ(view->GetAxWidget()).StopAllCommand();
}

void TestDrawWidget::commandPanelDragChangesItsHeight() {
    auto view = newView();
    CommandForm *form = view->commandForm();
    const int controlHeight = view->GetAxWidget()->height();
    // A press on the panel's own top band, then a move 40 pixels up.
    const QPoint press(form->width() / 2, 1);
    QTest::mousePress(form, Qt::LeftButton, Qt::NoModifier, press);
    // Built by hand so that it reports the left button as held; the panel takes a move without it
    // for ordinary pointer motion.
    QMouseEvent move(QEvent::MouseMove, press - QPoint(0, 40), form->mapToGlobal(press - QPoint(0, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    QTest::mouseRelease(form, Qt::LeftButton, Qt::NoModifier, press - QPoint(0, 40));
    // A move adds a tenth of its distance from the press point: 40 pixels up make the panel 100 +
    // 40 / 10 = 104 high.
    QCOMPARE(form->height(), 104);
    // The control gives up the four pixels the panel gained. The layout is redone in a later
    // event, so the height is waited for.
    QTRY_COMPARE(view->GetAxWidget()->height(), controlHeight - 4);

    // A click on the prompt gives the line the focus without changing its text.
    view->activateWindow();
    auto *line = form->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    line->setText(QStringLiteral("L"));
    // The focus is first taken to the view, so the line can only have it afterwards because of the
    // click on the prompt.
    view->setFocus();
    QTest::mouseClick(form->findChild<QLabel *>(QStringLiteral("label_command")), Qt::LeftButton);
    QTRY_VERIFY(line->hasFocus());
    QCOMPARE(line->text(), QStringLiteral("L"));
}

void TestDrawWidget::layerManagerEndUpdatesLayers() {
    auto view = newView();
    QSignalSpy layers(view.get(), &DrawWidget::updateLayerSig);
    // The control's event is raised by hand, so no command has to run. The name must match
    // exactly: another command and the same name in lower case both leave the count at 0.
    emit view->GetAxWidget()->CommandEnded(QStringLiteral("Vx_Line"));
    emit view->GetAxWidget()->CommandEnded(QStringLiteral("vxlayermanager"));
    QCOMPARE(layers.count(), 0);
    emit view->GetAxWidget()->CommandEnded(QStringLiteral("VxLayerManager"));
    QCOMPARE(layers.count(), 1);
}

void TestDrawWidget::modificationEventMarksTheView() {
    auto view = newView(ViewFixture::recordFor(m_twoLayouts));
    QVERIFY(openAndWait(view.get(), m_twoLayouts));
    // Opening a drawing must not count as a change to it, although the engine builds up the whole
    // database while it loads.
    QVERIFY(!view->isModified());
    // The application object names no view, so the view under test is made current before its
    // working database is asked for.
    ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    // Changes the drawing directly through the engine's objects, past the command line and the
    // executor. Only the control's modification event can tell the view about it, and that may
    // come later, so the flag is waited for.
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QTRY_VERIFY(view->isModified());
}

namespace {
class Panel : public ToolBaseWidget {
  public:
    using ToolBaseWidget::ToolBaseWidget;
};
class Dialog : public ToolBaseDialog {
  public:
    using ToolBaseDialog::ToolBaseDialog;
};
} // namespace

void TestDrawWidget::toolBaseActsOnTheCurrentViewOnly() {
    auto first = newView();
    auto second = newView();
    DrawWidget *current = nullptr;
    // Captures the variable by reference, so assigning another view to it changes what the same
    // panel and dialog act on, just as a tab switch would.
    const DrawWidgetGetter getter = [&current] { return current; };
    Panel panel(nullptr, getter);
    Dialog dialog(nullptr, getter);
    QList<ExeCommand *> executors;
    QList<DrawWidget *> views;
    const auto onExecutor = [&](ExeCommand *e) { executors << e; };
    const auto onView = [&](DrawWidget *v) { views << v; };

    // No open drawing: nothing runs.
    panel.callCommand(onExecutor);
    panel.callDrawWidget(onView);
    dialog.callDrawWidget(onView);
    QVERIFY(executors.isEmpty() && views.isEmpty());

    // The getter is asked on every call: a tab switch redirects the same panel.
    current = first.get();
    panel.callCommand(onExecutor);
    current = second.get();
    panel.callCommand(onExecutor);
    panel.callDrawWidget(onView);
    dialog.callDrawWidget(onView);
    // The first executor belongs to the first view and the second to the other, in call order: the
    // panel must not keep the view it saw earlier.
    QCOMPARE(executors, (QList<ExeCommand *>{first->GetExeCommand(), second->GetExeCommand()}));
    QCOMPARE(views, (QList<DrawWidget *>{second.get(), second.get()}));

    // Empty actions and empty getters do nothing.
    panel.callCommand({});
    panel.callDrawWidget({});
    dialog.callDrawWidget({});
    // Here the getter itself is empty, unlike above, where it existed and returned null. Both
    // cases have to be caught before anything is called.
    Panel unbound(nullptr, DrawWidgetGetter());
    Dialog unboundDialog(nullptr, DrawWidgetGetter());
    unbound.callCommand(onExecutor);
    unbound.callDrawWidget(onView);
    unboundDialog.callDrawWidget(onView);
    // The counts are still those of the successful calls above, so none of the empty combinations
    // reached a view.
    QCOMPARE(executors.size(), 2);
    QCOMPARE(views.size(), 2);

    // A real command through the panel reaches the current view's control.
    AxCallRecorder recorder;
    // The current view is still the second one. The recorder starts after both views are built, so
    // the first call it sees comes from this command.
    panel.callCommand([](ExeCommand *e) { e->ExecuteCommandById(117); });
    QCOMPARE(recorder.members().first(), QByteArray("GetSysVarLong(QString,int&)"));
}

QTEST_MAIN(TestDrawWidget)
#include "tst_drawwidget.moc"
