/*
 * Checks which calls an executor makes on its control for numeric command codes, command text and
 * system variable toggles. Qt Test runs init() and cleanup() around every data row, so a row
 * starts with a new control, a new executor and an emptied g_lastCommand. Commands travel as text
 * through SendStringToExecute and are kept in g_lastCommand; toggles read a variable, write it and
 * regenerate, and leave g_lastCommand alone. Many tests compare exact call counts, so calls a test
 * makes itself, such as sysVar(), count as well unless the recorder is cleared first.
 */
#include "axcallobserver.h"
#include "controlregistry.h"
#include "enginemodule.h"
#include "execommand.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "qaxwidget.h"

#include <QtTest>
#include <climits>

// The command executor against the real engine: what the control receives is read off the
// container's call observer.
class TestExeCommand : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructionSwitchesThePropertyWindowOnAndConnectsEvents();
    void codesOutsideTheTableSendNothing_data();
    void codesOutsideTheTableSendNothing();
    void codesSendTheirCommandLetterForLetter_data();
    void codesSendTheirCommandLetterForLetter();
    void undoIsRefusedOnlyAsCapitalU_data();
    void undoIsRefusedOnlyAsCapitalU();
    void emptyCommandRepeatsTheLastOneOfAnyExecutor();
    void emptyCommandBeforeAnyOtherSendsEmptyText();
    void unknownCommandIsReportedFalse();
    void toggleWritesTheNegationAndRegenerates_data();
    void toggleWritesTheNegationAndRegenerates();
    void toggleTwiceRestoresTheVariable();
    void objectSnapTogglesFrom39To0To1();
    void failedReadChangesNothingAndDoesNotRegenerate_data();
    void failedReadChangesNothingAndDoesNotRegenerate();
    void refusedWriteDoesNotRegenerate();
    void setCmdStringCallsTheNamedFunction();
    void dynamicCallWritesReferenceArgumentsBack();

  private:
    int sysVar(const QString &name);
    // In call order, and from all controls, not just m_control: the test with two executors finds
    // both of their calls here.
    QList<AxCall> sent() const { return m_recorder->calls(); }

    // Members are destroyed in reverse order of declaration, so the engine module outlives the
    // control, and the control outlives the executor that was given its raw pointer.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<QAxWidget> m_control;
    std::unique_ptr<ExeCommand> m_exec;
    std::unique_ptr<AxCallRecorder> m_recorder;
};

void TestExeCommand::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

// The recorder comes last on purpose: the executor's constructor already calls
// SetShowPropertyWindow, and that call would otherwise be the first entry in sent() and upset the
// counts. g_lastCommand is a global, so without the clear a command of the previous row would leak
// into this one.
void TestExeCommand::init() {
    g_lastCommand.clear();
    m_control = std::make_unique<QAxWidget>(QLatin1String(ControlRegistry::kControlClassId));
    QVERIFY(!m_control->isNull());
    m_exec = std::make_unique<ExeCommand>(m_control.get());
    m_recorder = std::make_unique<AxCallRecorder>();
}

// Reverse order of init(): recording ends before the teardown, and the executor goes before the
// control it points to.
void TestExeCommand::cleanup() {
    m_recorder.reset();
    m_exec.reset();
    m_control.reset();
}

// Reads a system variable past the executor, directly on the control. The value comes back through
// args, because dynamicCall replaces the element that belongs to the int& parameter. A failed read
// gives -100, which cannot be mistaken for a toggle's 0 or 1 nor for the -1 seen in the executor's
// own failed reads. The read is itself recorded.
int TestExeCommand::sysVar(const QString &name) {
    int value = -100;
    QList<QVariant> args{name, value};
    if (!m_control->dynamicCall("GetSysVarLong(QString, int&)", args).toBool())
        return -100;
    return args.at(1).toInt();
}

void TestExeCommand::constructionSwitchesThePropertyWindowOnAndConnectsEvents() {
    QAxWidget control(QLatin1String(ControlRegistry::kControlClassId));
    // Placed between control and executor, so the list holds what the executor's constructor calls
    // and nothing from creating the control.
    AxCallRecorder recorder;
    LogCapture log;
    log.clear(); // lines of earlier captures are still held
    ExeCommand exec(&control);
    QCOMPARE(recorder.members(), QList<QByteArray>{"SetShowPropertyWindow(bool)"});
    // A call is recorded even when the control has no such member; resolved tells that this one
    // was found.
    QVERIFY(recorder.calls().first().resolved);
    QCOMPARE(control.property("ShowPropertyWindow").toBool(), true);
    // Both connections by signature text found their signals and slots.
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

// 132 is the first code after the last valid one, 131 (see the "last" row of the next table); the
// extreme ints catch a range check that overflows or tests one side only.
void TestExeCommand::codesOutsideTheTableSendNothing_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("132") << 132;
    QTest::newRow("-1") << -1;
    QTest::newRow("largest int") << INT_MAX;
    QTest::newRow("smallest int") << INT_MIN;
}

void TestExeCommand::codesOutsideTheTableSendNothing() {
    QFETCH(int, code);
    QVERIFY(!m_exec->ExecuteCommandById(code));
    QVERIFY(sent().isEmpty());
    // A rejected code must not become the command that a later empty command repeats.
    QVERIFY(g_lastCommand.isEmpty());
}

// The expected texts are compared exactly as spelled here, so changing a spelling in the
// executor's table makes its row fail. The codes also sample both ends (0 and 131) and 125, which
// lies beyond the toggle codes 117 to 123, where a shifted table would show.
void TestExeCommand::codesSendTheirCommandLetterForLetter_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>(
        "accepted"); // the engine's answer: it refuses file commands and names it does not run
    QTest::newRow("first") << 0 << "Vx_New" << false;
    QTest::newRow("line") << 47 << "Vx_Line" << true;
    QTest::newRow("misspelt model") << 20 << "_DrawModle" << false;
    QTest::newRow("bottom-most") << 33 << "Vx_DrawOrderButtomost" << true;
    QTest::newRow("tangent circle") << 77 << "Vx_CircleTowTangentPoint" << true;
    QTest::newRow("layer manager as command") << 36 << "VxLayerManager" << true;
    QTest::newRow("after the toggles") << 125 << "_Revcloud" << true;
    QTest::newRow("last") << 131 << "OpenOrCloseLayer" << true;
    QTest::newRow("window zoom") << 12 << "WindowZoom" << true;
}

void TestExeCommand::codesSendTheirCommandLetterForLetter() {
    QFETCH(int, code);
    QFETCH(QString, command);
    QFETCH(bool, accepted);
    // The handler has to be armed before the command is sent: a modal dialog keeps
    // ExecuteCommandById from returning until it is closed, so code after the call would come too
    // late.
    if (command == QLatin1String("VxLayerManager"))
        whenModalShown([](QWidget *dialog) { dialog->close(); }); // the engine's layer manager is modal
    QCOMPARE(m_exec->ExecuteCommandById(code), accepted);
    QCOMPARE(sent().size(), 1);
    const AxCall call = sent().first();
    QCOMPARE(call.member, QByteArray("SendStringToExecute(QString)"));
    QCOMPARE(call.resolvedAs, QByteArray("SendStringToExecute(QString)"));
    QCOMPARE(call.args, QVariantList{command});
    // Holds for refused commands too: "Vx_New" returns false, yet it is remembered.
    QCOMPARE(g_lastCommand, command);
}

void TestExeCommand::undoIsRefusedOnlyAsCapitalU_data() {
    QTest::addColumn<QString>("command"); // "" = command code 24
    QTest::addColumn<bool>("reachesControl");
    QTest::newRow("code 24") << QString() << false;
    QTest::newRow("typed U") << "U" << false;
    QTest::newRow("typed u") << "u" << true;
    QTest::newRow("U with a blank") << "U " << true;
}

// The match is exact: "u" and "U " both pass to the control, only the single letter "U" is
// stopped, whether typed or reached through code 24. A refusal happens before the text is stored,
// so the earlier "Vx_Circle" remains the command to repeat. For the rows that do reach the control
// the engine's answer is left unchecked.
void TestExeCommand::undoIsRefusedOnlyAsCapitalU() {
    QFETCH(QString, command);
    QFETCH(bool, reachesControl);
    g_lastCommand = QStringLiteral("Vx_Circle");
    const bool result =
        command.isEmpty() ? m_exec->ExecuteCommandById(24) : m_exec->ExecuteCommandString(command);
    if (!reachesControl) {
        QVERIFY(!result);
        QVERIFY(sent().isEmpty());
        QCOMPARE(g_lastCommand, QStringLiteral("Vx_Circle"));
        return;
    }
    QCOMPARE(sent().size(), 1);
    QCOMPARE(sent().first().args, QVariantList{command});
    QCOMPARE(g_lastCommand, command);
}

// g_lastCommand is shared by all executors: the first one runs code 47, and an empty command on
// the second then sends "Vx_Line" to the other control.
void TestExeCommand::emptyCommandRepeatsTheLastOneOfAnyExecutor() {
    QAxWidget otherControl(QLatin1String(ControlRegistry::kControlClassId));
    ExeCommand other(&otherControl);
    // Drops the SetShowPropertyWindow call made by constructing the second executor; the count of
    // 2 below depends on it.
    m_recorder->clear();
    QVERIFY(m_exec->ExecuteCommandById(47));
    QVERIFY(other.ExecuteCommandString(QString()));
    QCOMPARE(sent().size(), 2);
    QCOMPARE(sent().at(1).args, QVariantList{QStringLiteral("Vx_Line")});
    QCOMPARE(g_lastCommand, QStringLiteral("Vx_Line"));
}

// With nothing to repeat, the empty text is still sent rather than swallowed. Only the call is
// checked, not the engine's answer to it.
void TestExeCommand::emptyCommandBeforeAnyOtherSendsEmptyText() {
    m_exec->ExecuteCommandString(QString());
    QCOMPARE(sent().size(), 1);
    QCOMPARE(sent().first().member, QByteArray("SendStringToExecute(QString)"));
    QCOMPARE(sent().first().args, QVariantList{QString()});
}

void TestExeCommand::unknownCommandIsReportedFalse() {
    QVERIFY(!m_exec->ExecuteCommandString(QStringLiteral("NoSuchCommand")));
    QCOMPARE(sent().size(), 1);
    // The member was found, so the false above is the engine's answer to the name and not a failed
    // lookup.
    QVERIFY(sent().first().resolved);
    QCOMPARE(g_lastCommand, QStringLiteral("NoSuchCommand"));
}

// One row for each toggle code and the variable it must flip. The names are matched exactly
// against the recorded arguments, so they have to follow the executor's spelling.
void TestExeCommand::toggleWritesTheNegationAndRegenerates_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("variable");
    QTest::newRow("grid") << 117 << "GRIDMODE";
    QTest::newRow("ortho") << 118 << "ORTHOMODE";
    QTest::newRow("polar") << 119 << "Vx_SetPoloarTracee";
    QTest::newRow("object snap") << 120 << "OSMODE";
    QTest::newRow("object tracking") << 121 << "DYNTRACE";
    QTest::newRow("dynamic input") << 122 << "DYNINPUT";
    QTest::newRow("lineweights") << 123 << "LWDISPLAY";
}

// Any nonzero value turns into 0 and 0 turns into 1; object snap, starting at 39, therefore
// expects 0. The starting value is read from the control instead of being assumed, and the
// recorder is cleared so that this read is not counted.
void TestExeCommand::toggleWritesTheNegationAndRegenerates() {
    QFETCH(int, code);
    QFETCH(QString, variable);
    const int before = sysVar(variable);
    QVERIFY(before >= 0);
    m_recorder->clear();
    QVERIFY(m_exec->ExecuteCommandById(code));
    QCOMPARE(sysVar(variable), before == 0 ? 1 : 0);
    const QList<AxCall> calls = sent();
    QCOMPARE(calls.size(), 4); // the three of the toggle and the read above
    QCOMPARE(calls[0].member, QByteArray("GetSysVarLong(QString,int&)"));
    // The executor starts its read with -1 (the failed-read test shows it), so finding the old
    // value here means that arguments are recorded after the control has written them back.
    QCOMPARE(calls[0].args, (QVariantList{variable, before}));
    QCOMPARE(calls[1].member, QByteArray("SetSysVarLong(QString,int)"));
    QCOMPARE(calls[1].args, (QVariantList{variable, before == 0 ? 1 : 0}));
    QCOMPARE(calls[2].member, QByteArray("Regen()"));
    QVERIFY(calls[2].resolved);
    // Toggles are not commands to repeat: an empty command afterwards does not toggle again.
    QVERIFY(g_lastCommand.isEmpty());
}

// The round trip works for a variable that holds 0 or 1. A wider value does not come back, as the
// next test shows. The two Regen() calls prove that each toggle redraws by itself.
void TestExeCommand::toggleTwiceRestoresTheVariable() {
    const int before = sysVar(QStringLiteral("GRIDMODE"));
    m_recorder->clear();
    QVERIFY(m_exec->ExecuteCommandById(117));
    QVERIFY(m_exec->ExecuteCommandById(117));
    QCOMPARE(sysVar(QStringLiteral("GRIDMODE")), before);
    QCOMPARE(m_recorder->members().count("Regen()"), 2);
}

// The old value is not remembered: 39 counts as on and becomes 0, and switching on again gives
// plain 1, not 39. The test relies on a new control starting at 39.
void TestExeCommand::objectSnapTogglesFrom39To0To1() {
    QCOMPARE(sysVar(QStringLiteral("OSMODE")), 39);
    QVERIFY(m_exec->ExecuteCommandById(120));
    QCOMPARE(sysVar(QStringLiteral("OSMODE")), 0);
    QVERIFY(m_exec->ExecuteCommandById(120));
    QCOMPARE(sysVar(QStringLiteral("OSMODE")), 1);
}

void TestExeCommand::failedReadChangesNothingAndDoesNotRegenerate_data() {
    QTest::addColumn<int>("code"); // -1: toggle the variable by name
    QTest::addColumn<QString>("variable");
    // Code 124 names "VxLayerManager", which is a command of the control, not a system variable.
    QTest::newRow("code 124") << 124 << "VxLayerManager";
    QTest::newRow("unknown variable") << -1 << "NOSUCHVAR";
    QTest::newRow("text variable") << -1 << "CLAYER";
}

// The single recorded call shows that the toggle gives up after the read: no write and no Regen().
// Its second argument is still the -1 the executor put in, so a failed read writes nothing back,
// and that -1 is not negated and stored as 0.
void TestExeCommand::failedReadChangesNothingAndDoesNotRegenerate() {
    QFETCH(int, code);
    QFETCH(QString, variable);
    const bool result = code >= 0 ? m_exec->ExecuteCommandById(code) : m_exec->ToggleSysVar(variable);
    QVERIFY(!result);
    QCOMPARE(m_recorder->members(), QList<QByteArray>{"GetSysVarLong(QString,int&)"});
    QCOMPARE(sent().first().args, (QVariantList{variable, -1}));
}

// Covers both ways a write can fail: a known variable with a value the engine rejects, and an
// unknown name. The drawing is not regenerated for either, and the rejected -5 leaves OSMODE at
// 39.
void TestExeCommand::refusedWriteDoesNotRegenerate() {
    QVERIFY(!m_exec->SetSysVarLong(QStringLiteral("OSMODE"), -5));
    QVERIFY(!m_exec->SetSysVarLong(QStringLiteral("NOSUCHVAR"), 1));
    QCOMPARE(m_recorder->members().count("Regen()"), 0);
    QCOMPARE(sysVar(QStringLiteral("OSMODE")), 39);
}

// This text goes through the control's generic Call with a function name, not through
// SendStringToExecute, so it is an input value such as a coordinate pair and not a command.
void TestExeCommand::setCmdStringCallsTheNamedFunction() {
    m_exec->SetCmdString(QStringLiteral("100,200"));
    QCOMPARE(sent().size(), 1);
    QCOMPARE(sent().first().member, QByteArray("Call(QString,QString)"));
    QCOMPARE(sent().first().args,
             (QVariantList{QStringLiteral("Vx_SetCmdString"), QStringLiteral("100,200")}));
    QCOMPARE(sent().first().result.toBool(), true);
}

// The out value starts at 0 and must end at 39, so an executor that passed a copy of the list
// would fail here. The second half reads the same variable in lower case: names are matched
// without regard to case.
void TestExeCommand::dynamicCallWritesReferenceArgumentsBack() {
    QList<QVariant> args{QStringLiteral("OSMODE"), 0};
    QVERIFY(m_exec->dynamicCall("GetSysVarLong(QString, int&)", args).toBool());
    QCOMPARE(args.at(1).toInt(), 39);
    int value = 0;
    QVERIFY(m_exec->GetSysVarLong(QStringLiteral("osmode"), value));
    QCOMPARE(value, 39);
}

// Controls and dialogs are widgets, so this test needs the full QApplication that QTEST_MAIN
// creates.
QTEST_MAIN(TestExeCommand)
#include "tst_execommand.moc"
