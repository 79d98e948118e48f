// Vx_Array as a user gives it: rectangular (rows, columns, spacings by number or by a unit cell,
// an angle) and polar (centre, count, angle to fill, items turned or not); the copies are objects
// of their own, too large an array is refused; the saved drawing read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

class TestArray : public QObject {
    Q_OBJECT
  private slots:
    void commands_data();
    void commands();
};

void TestArray::commands_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QString>("check");   // ezdxf on the saved drawing

    // Selected by clicking the circle about the origin; the line beside it is not selected.
    QTest::newRow("rectangular: rows and columns by number")
        << "set OSMODE 0\nVx_Array\nclick 1,0\nenter\nR\n2\n3\n10\n5\nenter\n" << ""
        << R"(
        centres = sorted(tuple(c.dxf.center)[:2] for c in kinds('CIRCLE'))
        assert centres == [(0, 0), (0, 10), (5, 0), (5, 10), (10, 0), (10, 10)], centres
        assert len(kinds('LINE')) == 1)";
    QTest::newRow("rectangular: a unit cell by two points, at an angle")
        << "set OSMODE 0\nVx_Array\nclick 1,0\nenter\nR\n2\n2\nclick 0,0\nclick 4,-3\n90\n" << ""
        << R"(
        centres = sorted((round(c.dxf.center[0], 9), round(c.dxf.center[1], 9)) for c in kinds('CIRCLE'))
        assert centres == sorted([(0, 0), (0, 4), (3, 0), (3, 4)]), centres)";
    QTest::newRow("polar: four items turned round a centre")
        << "set OSMODE 0\nVx_Array\nclick 21,0\nenter\nPO\n10,0\n4\nenter\nenter\n" << ""
        << R"(
        lines = sorted((round(l.dxf.start[0], 9), round(l.dxf.start[1], 9), round(l.dxf.end[0], 9), round(l.dxf.end[1], 9)) for l in kinds('LINE'))
        assert lines == sorted([(20, 0, 22, 0), (10, 10, 10, 12), (0, 0, -2, 0), (10, -10, 10, -12)]), lines)";
    QTest::newRow("polar: a fill of 90 degrees clockwise, items not turned")
        << "set OSMODE 0\nVx_Array\nclick 21,0\nenter\nPO\n10,0\n3\n-90\nN\n" << ""
        << R"(
        lines = sorted((round(l.dxf.start[0], 6), round(l.dxf.start[1], 6), round(l.dxf.end[0], 6), round(l.dxf.end[1], 6)) for l in kinds('LINE'))
        s = math.sqrt(0.5) * 11
        want = sorted([(20, 0, 22, 0), (round(10 + s - 1, 6), round(-s, 6), round(10 + s + 1, 6), round(-s, 6)), (9, -11, 11, -11)])
        assert lines == want, (lines, want))";
    // The ribbon's 环形阵列 and 矩形阵列 give their kind at once: before the objects, or, with objects
    // selected first, as the answer to the kind question; the kind is not asked again.
    QTest::newRow("polar given before the objects")
        << "set OSMODE 0\nVx_Array\nPO\nclick 21,0\nenter\n10,0\n4\nenter\nenter\n" << ""
        << R"(
        lines = sorted((round(l.dxf.start[0], 9), round(l.dxf.start[1], 9), round(l.dxf.end[0], 9), round(l.dxf.end[1], 9)) for l in kinds('LINE'))
        assert lines == sorted([(20, 0, 22, 0), (10, 10, 10, 12), (0, 0, -2, 0), (10, -10, 10, -12)]), lines)";
    QTest::newRow("polar given for objects selected before")
        << "set OSMODE 0\nclick 21,0\nVx_Array\nPO\n10,0\n4\nenter\nenter\n" << ""
        << "assert len(kinds('LINE')) == 4 and len(kinds('CIRCLE')) == 1";
    QTest::newRow("rectangular given before the objects after a polar array")
        << "set OSMODE 0\nVx_Array\nPO\nclick 21,0\nenter\n10,0\n4\nenter\nenter\n"
           "Vx_Array\nR\nclick 1,0\nenter\n2\n1\n10\nenter\n" << ""
        << R"(
        centres = sorted(tuple(c.dxf.center)[:2] for c in kinds('CIRCLE'))
        assert centres == [(0, 0), (0, 10)] and len(kinds('LINE')) == 4, centres)";
    QTest::newRow("Esc after the kind was given changes nothing")
        << "set OSMODE 0\nVx_Array\nPO\nclick 1,0\nesc\n" << "" << "assert len(kinds('CIRCLE')) == 1";
    QTest::newRow("array: too many copies is refused, nothing added")
        << "set OSMODE 0\nVx_Array\nclick 1,0\nenter\nR\n1000\n1000\n1\n1\nenter\n" << "阵列太大：最多 200000 个副本。"
        << "assert len(kinds('CIRCLE')) == 1";
    QTest::newRow("array: a count that is no whole number is asked again")
        << "set OSMODE 0\nVx_Array\nclick 1,0\nenter\nPO\n0,0\n2.5\nesc\n" << "需要 2 到 10000 之间的整数。"
        << "assert len(kinds('CIRCLE')) == 1";
    QTest::newRow("array: one undo step takes all the copies back")
        << "set OSMODE 0\nVx_Array\nclick 1,0\nenter\nR\n3\n3\n10\n10\nenter\nUNDO\n" << ""
        << "assert len(kinds('CIRCLE')) == 1";
}

void TestArray::commands() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A circle about the origin (the rectangular arrays) and a line (20,0)-(22,0) (the polar ones).
    const EngineScriptRun run = runEngineScript(dir.path(), "msp.add_circle((0, 0), 1)\nmsp.add_line((20, 0), (22, 0))", script);
    const QString problems = scriptRunProblems(run, failure, {}, check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestArray)
#include "tst_array.moc"
