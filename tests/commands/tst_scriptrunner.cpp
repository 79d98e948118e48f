// The script runner the command tests stand on: typed text, clicks, Shift, Enter and Esc reach the
// engine as a user's do, the history is printed as it grows, and a failed step makes the run fail
// with its message while the rest of the script still runs and the drawing is still saved.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two lines crossing at (5,0) and a far one: picks at their middles never hit another.
const char *const kLines = R"(
msp.add_line((0, 0), (10, 0))
msp.add_line((5, -5), (5, 5))
msp.add_line((0, 20), (10, 20))
)";

} // namespace

// The two tests cover two kinds of trouble: a step that fails while the script runs, which gives
// exit code 1 and still saves the drawing, and a line the runner cannot read, which gives 2 and
// saves nothing.
class TestScriptRunner : public QObject {
    Q_OBJECT
  private slots:
    void stepsReachTheEngine_data();
    void stepsReachTheEngine();
    void badScriptLinesAreRefused_data();
    void badScriptLinesAreRefused();
};

void TestScriptRunner::stepsReachTheEngine_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("history"); // texts the history must hold, in this order, one a line
    QTest::addColumn<QString>("failure");     // a failure line on standard error ("" none)
    QTest::addColumn<QString>("check");       // ezdxf on the saved drawing

    // "@10,0" counts from the point before it, so the line runs from (0,30) to (10,30). The
    // fixture has three lines, and the new one is the last of four.
    QTest::newRow("typed points, Enter ends the line")
        << "Vx_Line\n0,30\n@10,0\nenter\n" << 0
        << QStringList{"命令: Vx_Line", "指定第一个点: 0,30", "指定下一点或 [放弃(U)]: @10,0"} << ""
        << "l = kinds('LINE')[-1]\nassert len(kinds('LINE')) == 4\n"
           "assert near(l.dxf.start, (0, 30)) and near(l.dxf.end, (10, 30))";
    // The second click is 3 across and 4 up from the centre, which makes the radius exactly 5.
    // With the snaps off, the quarter units have to arrive unrounded.
    QTest::newRow("clicks give exact world points")
        << "set OSMODE 0\nVx_Circle\nclick 30.25,40.5\nclick 33.25,44.5\n" << 0 << QStringList{"命令: Vx_Circle"}
        << "" << "c = one('CIRCLE')\nassert near(c.dxf.center, (30.25, 40.5)) and near(c.dxf.radius, 5)";
    // The clicks pick the lines at y = 0 and y = 20, and Shift takes the first back out. Enter
    // erases only the line at y = 20, so the horizontal line (0, 0) and the vertical one (-5, 5)
    // are left.
    QTest::newRow("picks, Shift-pick takes one back, Enter erases")
        << "_Erase\nclick 2,0\nclick 2,20\nshift-click 2,0\nenter\n" << 0
        << QStringList{"找到 1 个，总计 1 个", "找到 1 个，总计 2 个", "删除 1 个，总计 1 个"} << ""
        << "assert [(e.dxf.start.y, e.dxf.end.y) for e in kinds('LINE')] == [(0, 0), (-5, 5)]";
    QTest::newRow("a right click is Enter")
        << "_Erase\nclick 2,20\nright-click 50,50\n" << 0 << QStringList{"找到 1 个，总计 1 个"} << ""
        << "assert len(kinds('LINE')) == 2";
    QTest::newRow("Esc cancels with nothing changed")
        << "Vx_Line\n0,30\nesc\n" << 0 << QStringList{"指定下一点或 [放弃(U)]: *取消*"} << ""
        << "assert len(kinds('LINE')) == 3";
    // The erase after the refused command has to work, leaving two lines in the saved drawing
    // although the run ends with 1.
    QTest::newRow("an unsupported command fails, the rest still runs")
        << "Vx_Plan\n_Erase\nclick 2,20\nenter\n" << 1 << QStringList{"命令 Vx_Plan 不受此引擎支持。"}
        << "命令 Vx_Plan 不受此引擎支持。" << "assert len(kinds('LINE')) == 2";
    // Dragging from left to right selects only what lies wholly inside the box from (-1,-1) to
    // (11,1). The line at y = 0 does; the vertical one reaches to -5 and 5 and is merely crossed.
    // _Erase then takes the ready selection without a pick or Enter.
    QTest::newRow("a drag is the pointer's way with the button held: a window selection")
        << "drag -1,-1 4,0 11,1\n_Erase\n" << 0 << QStringList{"命令: _Erase"} << ""
        << "assert sorted((e.dxf.start.y, e.dxf.end.y) for e in kinds('LINE')) == [(-5, 5), (20, 20)]";
    QTest::newRow("an unknown command fails") << "NoSuchThing\n" << 1 << QStringList{"未知命令“NoSuchThing”。"}
                                              << "未知命令“NoSuchThing”。" << "assert len(kinds('LINE')) == 3";
    // The two dialog lines go to the same open dialog: the first presses the colour button and the
    // second closes it with OK. The line drawn next carries colour 1.
    QTest::newRow("a dialog takes the line after the step that showed it")
        << "Vx_Color\ndialog toolButton_aci_1\ndialog ok\nVx_Line\n0,30\n@10,0\nenter\n" << 0
        << QStringList{"dialog \"选择颜色\": toolButton_aci_1", "dialog \"选择颜色\": ok", "命令: Vx_Color"} << ""
        << "assert kinds('LINE')[-1].dxf.color == 1";
    // The step after Vx_Color is not a dialog line, so the runner closes the dialog instead of
    // hanging. The colour stays 256, which is ByLayer, and the line is still drawn.
    QTest::newRow("a dialog nobody answers is closed and fails")
        << "Vx_Color\nVx_Line\n0,30\n@10,0\nenter\n" << 1 << QStringList{"命令: Vx_Line"}
        << "the dialog \"选择颜色\" waited with no dialog line to answer it"
        << "assert kinds('LINE')[-1].dxf.color == 256";
    QTest::newRow("a dialog line with no dialog fails")
        << "dialog ok\n_Erase\nclick 2,20\nenter\n" << 1 << QStringList{"找到 1 个，总计 1 个"}
        << "no dialog waits for this answer" << "assert len(kinds('LINE')) == 2";
    // The refused word does not end the command, so Esc is needed to leave it, and no fourth line
    // is drawn.
    QTest::newRow("input the command refuses fails")
        << "Vx_Line\nsomewhere\nesc\n" << 1 << QStringList{"需要点或选项关键字。"} << "需要点或选项关键字。"
        << "assert len(kinds('LINE')) == 3";
}

void TestScriptRunner::stepsReachTheEngine() {
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, history);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kLines), script);
    // The exit code is compared separately and first, so that a run which ended in an unexpected
    // way is reported by its number.
    QCOMPARE(run.exitCode, exitCode);
    const QString problems = scriptRunProblems(run, failure, history, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestScriptRunner::badScriptLinesAreRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("click without a point") << "click\n";
    QTest::newRow("click at no point") << "click here\n";
    QTest::newRow("set without a value") << "set OSMODE\n";
    QTest::newRow("drag to nowhere") << "drag 1,1\n";
    QTest::newRow("drag through no point") << "drag 1,1 there\n";
    QTest::newRow("dialog without a button") << "dialog name=value\n";
}

void TestScriptRunner::badScriptLinesAreRefused() {
    QFETCH(QString, script);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kLines), script);
    // Code 2 tells an unreadable script from one whose steps failed, which gives 1. The empty path
    // in saved shows that no drawing was written.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.contains(QStringLiteral("script line 1")), qPrintable(run.errors));
    QVERIFY(run.saved.isEmpty());
}

QTEST_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
