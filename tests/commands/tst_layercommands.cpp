// The layer panel's commands of the selected objects' layers as a user gives them: isolate (every
// other layer off), freeze, lock and make current, with objects selected first or picked when asked;
// the current layer that cannot freeze, Esc and undo; the saved layer table read by ezdxf.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A wall, a door and a note on layers of their own, and a line on "0", the current layer.
const char *const kFixture = R"(
doc.layers.add('Walls', color=3)
doc.layers.add('Doors')
doc.layers.add('Notes')
msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 50), 10, dxfattribs={'layer': 'Doors'})
msp.add_text('A', dxfattribs={'layer': 'Notes', 'insert': (0, 80), 'height': 5})
msp.add_line((0, -20), (100, -20))
)";

// layers('on', ...): the names of the layers in that state; current(): the current layer.
const char *const kHelpers = R"(
def layers(state):
    test = {'on': lambda l: l.is_on(), 'off': lambda l: l.is_off(), 'frozen': lambda l: l.is_frozen(),
            'locked': lambda l: l.is_locked()}[state]
    return sorted(l.dxf.name for l in doc.layers if test(l))
def current():
    return doc.header['$CLAYER']
def unchanged():
    assert layers('off') == [] and layers('frozen') == [] and layers('locked') == [], \
        (layers('off'), layers('frozen'), layers('locked'))
    assert current() == '0', current()
)";

} // namespace

// Each row runs its script on a fresh drawing with four layers and compares the states in the
// saved layer table. A click before the command selects an object first; a click after it answers
// the command's prompt.
class TestLayerCommands : public QObject {
    Q_OBJECT
  private slots:
    void commands_data();
    void commands();
};

// The picks go by the fixture: (50,0) is the line on Walls, (60,50) the rightmost point of the
// circle on Doors, and (50,-20) the line on "0".
void TestLayerCommands::commands_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step that fails, "" none
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("check");

    // Layer "0" is current at first and gets switched off, so the current layer has to move to the
    // isolated one.
    QTest::newRow("isolate the layer of an object selected first")
        << "click 50,0\nLAYISO\n" << "" << QStringList{"已隔离图层：Walls", "Walls 现在是当前图层。"}
        << "assert layers('on') == ['Walls'] and current() == 'Walls', (layers('on'), current())";
    // Walls becomes current because it was picked first; the check lists Doors before it only
    // because the helper sorts the names.
    QTest::newRow("isolate asks for objects: two picks, two layers kept")
        << "LAYISO\nclick 50,0\nclick 60,50\nenter\n" << ""
        << QStringList{"选择要隔离的图层上的对象:", "已隔离图层：Walls，Doors"}
        << "assert layers('on') == ['Doors', 'Walls'] and current() == 'Walls'";
    // "0" is picked here and stays on, so there is no reason to change the current layer.
    QTest::newRow("isolate keeps the current layer when it is one of them")
        << "LAYISO\nclick 50,-20\nclick 60,50\nenter\n" << "" << QStringList()
        << "assert layers('on') == ['0', 'Doors'] and current() == '0'";
    // One pick finishes the command without Enter, unlike isolate, which goes on collecting.
    QTest::newRow("freeze asks for one object")
        << "LAYFRZ\nclick 50,0\n" << "" << QStringList{"选择要冻结的图层上的对象:", "已冻结图层：Walls"}
        << "assert layers('frozen') == ['Walls'] and layers('off') == [] and current() == '0'";
    // The refusal of "0" is reported as the failed step, but it must not keep Walls from being
    // frozen.
    QTest::newRow("freeze the selection's layers; the current layer cannot freeze")
        << "click 50,0\nclick 50,-20\nLAYFRZ\n" << "不能冻结当前图层“0”" << QStringList{"已冻结图层：Walls"}
        << "assert layers('frozen') == ['Walls']";
    QTest::newRow("lock the picked object's layer")
        << "LAYLCK\nclick 60,50\n" << "" << QStringList{"选择要锁定的图层上的对象:", "已锁定图层：Doors"}
        << "assert layers('locked') == ['Doors'] and layers('frozen') == []";
    QTest::newRow("make the picked object's layer current")
        << "LAYMCUR\nclick 60,50\n" << ""
        << QStringList{"选择将使其图层成为当前图层的对象:", "Doors 现在是当前图层。"}
        << "assert current() == 'Doors' and layers('off') == []";
    // With one layer in the selection the answer is clear, so the script has no pick after the
    // command.
    QTest::newRow("make current: objects selected first on one layer")
        << "click 60,50\nLAYMCUR\n" << "" << QStringList() << "assert current() == 'Doors'";
    // Walls and Doors are both selected and only one layer can be current, so the command asks and
    // the last click decides.
    QTest::newRow("make current: objects selected first on two layers ask for one")
        << "click 50,0\nclick 60,50\nLAYMCUR\nclick 50,0\n" << ""
        << QStringList{"选定的对象位于多个图层上。", "Walls 现在是当前图层。"} << "assert current() == 'Walls'";
    // Nothing lies at (200,200). The miss counts as the failed step, but the command keeps asking
    // until Esc.
    QTest::newRow("a pick of nothing is asked again")
        << "LAYLCK\nclick 200,200\nesc\n" << "未找到对象。" << QStringList() << "unchanged()";
    // Isolate is left after one object has already been picked, so a pick alone must not change a
    // layer yet.
    QTest::newRow("Esc while asking changes nothing")
        << "LAYFRZ\nesc\nLAYISO\nclick 50,0\nesc\nLAYMCUR\nesc\n" << "" << QStringList() << "unchanged()";
    // Isolate switches three layers off and changes the current one, and a single U must restore
    // it all. The picks on Doors that follow rely on that layer being back on.
    QTest::newRow("each is one undo step")
        << "click 50,0\nLAYISO\nU\nLAYFRZ\nclick 60,50\nU\nLAYLCK\nclick 60,50\nU\nLAYMCUR\nclick 60,50\nU\n" << ""
        << QStringList() << "unchanged()";
}

void TestLayerCommands::commands() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, history);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Object snap is switched off here for every row, so the scripts in the table need not do it.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kFixture), "set OSMODE 0\n" + script);
    // The helpers only define functions and read nothing by themselves, so they can precede any
    // check. Both texts start at the left margin, as Python needs.
    const QString problems =
        scriptRunProblems(run, failure, history, QString::fromUtf8(kHelpers) + QLatin1Char('\n') + check);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestLayerCommands)
#include "tst_layercommands.moc"
