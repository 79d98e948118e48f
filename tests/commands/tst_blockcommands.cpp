// Blocks as a user makes and places them: the block definition dialog with its base point and objects
// picked in the drawing, the insert dialog with the point, scale and rotation given there or on screen,
// attribute values asked on the command line, and another drawing file inserted as a block. Each
// saved drawing is read back by ezdxf, which places the inserts' content itself.
#include "enginescript.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A door leaf and its swing: three lines inside (0,0)-(10,10), and a far circle that stays out.
const char *const kDoor = R"(
msp.add_line((0, 0), (10, 0))
msp.add_line((10, 0), (10, 10))
msp.add_line((0, 0), (0, 10))
msp.add_circle((100, 100), 5)
)";

// The three lines as block DOOR with its base point at (0,0): picked by a window, then OK.
const char *const kMakeDoor = R"(set OSMODE 0
Vx_Block
dialog comboBox_name=DOOR; doubleSpinBox_baseX=0; doubleSpinBox_baseY=0; radioButton_%1=1; pushButton_selectObjects
click -1,-1
click 11,11
enter
dialog ok
)";

// A block TITLE with two attribute definitions and a constant one.
const char *const kTitleBlock = R"(
blk = doc.blocks.new('TITLE', base_point=(0, 0))
blk.add_line((0, 0), (40, 0))
blk.add_attdef('NUM', (1, 1), dxfattribs={'prompt': '图号', 'height': 2.5}).dxf.text = 'X-00'
blk.add_attdef('NAME', (1, 5), dxfattribs={'prompt': '名称', 'height': 2.5}).dxf.text = '未命名'
c = blk.add_attdef('FIRM', (1, 9), dxfattribs={'height': 2.5})
c.dxf.text = 'TARNWICK'
c.dxf.flags = 2
)";

// Fills the %1 in the script, which completes the name of a radio button, so the argument must be
// retain, convert or delete. The window from -1,-1 to 11,11 encloses the three lines and leaves
// the circle at (100,100) out.
QString makeDoor(const char *originals) {
    return QString::fromUtf8(kMakeDoor).arg(QLatin1String(originals));
}

} // namespace

// The tests share one pattern: build a script, run it on a fresh drawing in a directory of its
// own, then let checkDrawing read the saved file. It returns an empty string when the check holds,
// hence the comparisons with QString().
class TestBlockCommands : public QObject {
    Q_OBJECT
  private slots:
    void blockMadeAndInsertedTwice();
    void originalsKeptConvertedOrDeleted_data();
    void originalsKeptConvertedOrDeleted();
    void blockDialogRefusesWhatCannotBeABlock_data();
    void blockDialogRefusesWhatCannotBeABlock();
    void insertAsksAttributeValues();
    void insertExplodedLeavesTheBlockContent();
    void cancelledInsertsChangeNothing_data();
    void cancelledInsertsChangeNothing();
    void drawingFileInsertedAsBlock();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
};

// Both ways of placing get the same scale and rotation, so one formula can check the two inserts.
void TestBlockCommands::blockMadeAndInsertedTwice() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One insert placed in the dialog, one on screen with scale and rotation typed at the point prompt.
    const QString script = makeDoor("retain") + R"(
Vx_Insert
dialog listWidget_blocks=DOOR; checkBox_pointOnScreen=0; doubleSpinBox_x=100; doubleSpinBox_y=0; doubleSpinBox_scaleX=2; doubleSpinBox_rotation=45; ok
Vx_Insert
dialog listWidget_blocks=DOOR; ok
S
2
R
45
click 200,50
)";
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDoor), script);
    // The exit code is looked at first: after a failed step the saved drawing would say little,
    // while the errors and history name the step.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // Three objects, not four: the window selection did not take in the far circle.
    QVERIFY2(run.history.contains(QStringLiteral("块“DOOR”已定义，含 3 个对象。")), qPrintable(run.history));
    // The block's lines are placed twice, by ezdxf through virtual_entities and by placed(), which
    // scales by 2, turns by 45 degrees and moves. For the insert at (100,0) the corner (10,0) goes
    // to (114.142136, 14.142136). Rounding and sorting keep float noise and entity order out of
    // the comparison.
    QCOMPARE(checkDrawing(run.saved, R"(
import math
blk = doc.blocks.get('DOOR')
assert blk is not None and near(blk.block.dxf.base_point, (0, 0))
assert sorted(e.dxftype() for e in blk) == ['LINE'] * 3
assert len(kinds('LINE')) == 3, 'the originals stay'
inserts = kinds('INSERT')
assert [(tuple(i.dxf.insert)[:2]) for i in inserts] == [(100, 0), (200, 50)], [i.dxf.insert for i in inserts]
c, s = math.cos(math.radians(45)), math.sin(math.radians(45))
def placed(x, y, at):
    return (at[0] + 2 * (x * c - y * s), at[1] + 2 * (x * s + y * c))
for i in inserts:
    assert near(i.dxf.xscale, 2) and near(i.dxf.yscale, 2) and near(i.dxf.rotation, 45)
    at = tuple(i.dxf.insert)
    got = sorted((round(e.dxf.start.x, 6), round(e.dxf.start.y, 6), round(e.dxf.end.x, 6), round(e.dxf.end.y, 6))
                 for e in i.virtual_entities())
    want = sorted(tuple(round(v, 6) for v in placed(*a, at) + placed(*b, at))
                  for a, b in [((0, 0), (10, 0)), ((10, 0), (10, 10)), ((0, 0), (0, 10))])
    assert got == want, (got, want)
)"),
             QString());
}

// The row's first column goes straight into the dialog script through makeDoor, so it has to be
// the ending of a radio button's name.
void TestBlockCommands::originalsKeptConvertedOrDeleted_data() {
    QTest::addColumn<QString>("originals");
    QTest::addColumn<QString>("check");
    QTest::newRow("retain") << "retain"
                            << "assert len(kinds('LINE')) == 3 and not kinds('INSERT')";
    // The lines leave model space and one insert at the base point takes their place, so the
    // drawing looks the same: the three lines are still seen through the insert.
    QTest::newRow("convert") << "convert"
                             << "i = one('INSERT')\nassert i.dxf.name == 'DOOR' and near(i.dxf.insert, (0, 0))\n"
                                "assert not kinds('LINE')\n"
                                "assert len([e for e in i.virtual_entities() if e.dxftype() == 'LINE']) == 3";
    // Nothing is left in model space of the originals; the lines live on in the block definition
    // alone.
    QTest::newRow("delete") << "delete"
                            << "assert not kinds('LINE') and not kinds('INSERT')\n"
                               "assert len(doc.blocks.get('DOOR')) == 3";
}

void TestBlockCommands::originalsKeptConvertedOrDeleted() {
    QFETCH(QString, originals);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // qPrintable gives a pointer into a temporary that lasts until the end of this statement. That
    // is long enough, as makeDoor copies the text into its own string.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDoor), makeDoor(qPrintable(originals)));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // The circle was never selected, so it must survive all three choices.
    QCOMPARE(checkDrawing(run.saved, check + "\nassert len(kinds('CIRCLE')) == 1"), QString());

    // One undo step takes all of it back: the originals, and no block.
    const EngineScriptRun undone =
        runEngineScript(dir.path(), QString::fromUtf8(kDoor), makeDoor(qPrintable(originals)) + "U\n");
    // The undo is tested in a second run from the start, with U added to the same script. Defining
    // the block and changing the originals must be a single step, since one U has to bring back
    // the lines and remove DOOR.
    QVERIFY2(undone.exitCode == 0, qPrintable(undone.errors + undone.history));
    QCOMPARE(checkDrawing(undone.saved, "assert len(kinds('LINE')) == 3 and not kinds('INSERT')\n"
                                        "assert doc.blocks.get('DOOR') is None"),
             QString());
}

// The rows end with a dialog answer that closes the dialog, since a refused OK leaves it open and
// waiting for the next one.
void TestBlockCommands::blockDialogRefusesWhatCannotBeABlock_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("check");
    // The dialog stays open with its message: a second answer cancels it.
    QTest::newRow("no name") << "Vx_Block\ndialog pushButton_selectObjects\nclick -1,-1\nclick 11,11\nenter\n"
                                "dialog ok\ndialog cancel\n"
                             << "assert len(kinds('LINE')) == 3 and not kinds('INSERT')";
    // The slash is what makes the name invalid; objects are selected as usual, so that nothing
    // else can be the reason for the refusal.
    QTest::newRow("a name with a forbidden character")
        << "Vx_Block\ndialog comboBox_name=A/B; pushButton_selectObjects\nclick -1,-1\nclick 11,11\nenter\n"
           "dialog ok\ndialog cancel\n"
        << "assert doc.blocks.get('A/B') is None";
    // OK is pressed with a valid name but without selecting anything, so the empty selection is
    // the sole reason to refuse.
    QTest::newRow("no objects") << "Vx_Block\ndialog comboBox_name=EMPTY; ok\ndialog cancel\n"
                                << "assert doc.blocks.get('EMPTY') is None";
    // A block of that name exists: redefined only after a yes, and its inserts follow.
    QTest::newRow("redefinition declined")
        << QString::fromUtf8(kMakeDoor).arg("convert") +
               "Vx_Block\ndialog comboBox_name=DOOR; pushButton_selectObjects\nclick 100,95\nenter\n"
               "dialog ok\ndialog no\ndialog cancel\n"
        << "assert sorted(e.dxftype() for e in doc.blocks.get('DOOR')) == ['LINE'] * 3";
    // DOOR is first made with convert, so an insert already exists when the circle, clicked at its
    // lowest point (100,95), becomes the new content. After yes that insert must show the circle.
    // In the row above, no returns to the open dialog, which then has to be cancelled.
    QTest::newRow("redefinition accepted")
        << QString::fromUtf8(kMakeDoor).arg("convert") +
               "Vx_Block\ndialog comboBox_name=DOOR; radioButton_delete=1; pushButton_selectObjects\n"
               "click 100,95\nenter\ndialog ok\ndialog yes\n"
        << "assert [e.dxftype() for e in doc.blocks.get('DOOR')] == ['CIRCLE']\n"
           "i = one('INSERT')\nassert [e.dxftype() for e in i.virtual_entities()] == ['CIRCLE']";
}

void TestBlockCommands::blockDialogRefusesWhatCannotBeABlock() {
    QFETCH(QString, script);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Snaps are switched off for the rows that do not begin with kMakeDoor, so the window corners
    // are taken exactly as clicked. For the others the setting is merely repeated.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDoor), "set OSMODE 0\n" + script);
    // A refusal inside the dialog is a message and no failed step, so the exit code is 0 even
    // where nothing was made. The check on the drawing is what proves the refusal.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QCOMPARE(checkDrawing(run.saved, check), QString());
}

void TestBlockCommands::insertAsksAttributeValues() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Typed as its alias. The first value typed, the second left at its default with Enter; the
    // constant one is not asked.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kTitleBlock),
                                                "set OSMODE 0\nI\ndialog listWidget_blocks=TITLE; ok\n"
                                                "click 50,20\nA-01\nenter\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // The prompt shows the definition's own prompt text and its default in angle brackets,
    // followed by what was typed.
    QVERIFY2(run.history.contains(QStringLiteral("输入属性值 图号 <X-00>: A-01")), qPrintable(run.history));
    // Nothing follows the colon: Enter alone takes the default, which must then appear as the
    // value of NAME below.
    QVERIFY2(run.history.contains(QStringLiteral("输入属性值 名称 <未命名>:")), qPrintable(run.history));
    // FIRM has flag 2, which marks a constant attribute. Its value cannot differ between inserts,
    // so it must not be asked and gets no attribute on the insert either.
    QVERIFY2(!run.history.contains(QStringLiteral("FIRM")), qPrintable(run.history));
    // The definition of NUM sits at (1,1) in the block, so with the insert at (50,20) its
    // attribute must be at (51,21): attributes are stored in drawing coordinates and have to be
    // moved along.
    QCOMPARE(checkDrawing(run.saved, R"(
i = one('INSERT')
assert near(i.dxf.insert, (50, 20))
values = {a.dxf.tag: a.dxf.text for a in i.attribs}
assert values == {'NUM': 'A-01', 'NAME': '未命名'}, values
assert near(i.get_attrib('NUM').dxf.insert, (51, 21))
)"),
             QString());
}

// Exploding gives the block's entities themselves instead of an insert. The line from 0 to 40 is
// scaled by 2 and moved by 10, so it runs from x = 10 to 90. The attribute definitions stay
// definitions, the constant one included, and the script gives no values for them.
void TestBlockCommands::insertExplodedLeavesTheBlockContent() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run =
        runEngineScript(dir.path(), QString::fromUtf8(kTitleBlock),
                        "Vx_Insert\ndialog listWidget_blocks=TITLE; checkBox_pointOnScreen=0; doubleSpinBox_x=10; "
                        "doubleSpinBox_scaleX=2; checkBox_explode=1; ok\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QCOMPARE(checkDrawing(run.saved, R"(
assert not kinds('INSERT')
l = one('LINE')
assert near(l.dxf.start, (10, 0)) and near(l.dxf.end, (90, 0))
assert sorted(a.dxf.tag for a in kinds('ATTDEF')) == ['FIRM', 'NAME', 'NUM']
)"),
             QString());
}

// Each row stops one stage later or on another path: in the dialog, at the point, between two
// attribute values, and at the rotation asked after the point.
void TestBlockCommands::cancelledInsertsChangeNothing_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("dialog cancelled") << "Vx_Insert\ndialog cancel\n";
    QTest::newRow("Esc at the insertion point") << "Vx_Insert\ndialog listWidget_blocks=TITLE; ok\nesc\n";
    // NUM has been answered when esc comes at NAME, so a half-filled insert must be dropped
    // together with the value already given.
    QTest::newRow("Esc at an attribute value")
        << "Vx_Insert\ndialog listWidget_blocks=TITLE; ok\nclick 5,5\nA-01\nesc\n";
    QTest::newRow("Esc at the rotation on screen")
        << "Vx_Insert\ndialog listWidget_blocks=TITLE; checkBox_rotationOnScreen=1; ok\nclick 5,5\nesc\n";
}

void TestBlockCommands::cancelledInsertsChangeNothing() {
    QFETCH(QString, script);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kTitleBlock), script);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // The fixture fills a block definition and puts nothing in model space, so a single entity
    // there could come from nothing but the cancelled insert.
    QCOMPARE(checkDrawing(run.saved, "assert len(msp) == 0"), QString());
}

void TestBlockCommands::drawingFileInsertedAsBlock() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // part.dxf: a circle, a line on its own layer, an insert of a block of its own, and a picture whose
    // definition is an object of that file (left out, and said so).
    const QString snippet = QStringLiteral(R"(
import os
part = ezdxf.new('R2010')
part.layers.add('PART', color=3)
inner = part.blocks.new('BOLT')
inner.add_circle((0, 0), 1)
pm = part.modelspace()
pm.add_circle((0, 0), 5)
pm.add_line((0, 0), (20, 0), dxfattribs={'layer': 'PART'})
pm.add_blockref('BOLT', (20, 0))
pm.add_image(part.add_image_def('pic.png', (10, 10)), (0, 0), (10, 10))
part.saveas(os.path.join(os.path.dirname(sys.argv[1]), 'part.dxf'))
)");
    // The rotation is given as an option at the point prompt, before the click that places the
    // insert. The path points into the test's directory, where the fixture snippet saves part.dxf
    // beside the drawing.
    const QString script = QStringLiteral("set OSMODE 0\nVx_InsertBlockFromDWG\ndialog file=%1; ok\nR\n90\nclick 50,50\n")
                               .arg(dir.filePath(QStringLiteral("part.dxf")));
    const EngineScriptRun run = runEngineScript(dir.path(), snippet, script);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // The picture depends on an image definition outside model space, so it is the one object left
    // out, and the user must be told.
    QVERIFY2(run.history.contains(QStringLiteral("有 1 个对象引用了该文件中的其他对象")), qPrintable(run.history));
    // The block takes the file's name without its ending. BOLT and the layer PART must come along,
    // or the copied insert and line would refer to nothing. The line's end (20,0), turned by 90
    // degrees, is (0,20), and from (50,50) that gives (50,70).
    QCOMPARE(checkDrawing(run.saved, R"(
blk = doc.blocks.get('part')
assert blk is not None
assert sorted(e.dxftype() for e in blk) == ['CIRCLE', 'INSERT', 'LINE']
assert doc.blocks.get('BOLT') is not None and doc.layers.get('PART').color == 3
i = one('INSERT')
assert i.dxf.name == 'part' and near(i.dxf.insert, (50, 50)) and near(i.dxf.rotation, 90)
lines = [e for e in i.virtual_entities() if e.dxftype() == 'LINE']
assert len(lines) == 1 and near(lines[0].dxf.end, (50, 70)) and lines[0].dxf.layer == 'PART'
)"),
             QString());

    // A second insert of the same file asks whether to redefine: no keeps the drawing's block.
    const QString again = script + QStringLiteral("Vx_InsertBlockFromDWG\ndialog file=%1; ok\ndialog no\nclick 80,50\n")
                                       .arg(dir.filePath(QStringLiteral("part.dxf")));
    // This run starts again from the fixture and repeats the first insert, since the question
    // needs a block that already exists. Declining the redefinition does not cancel the command:
    // the second insert is still placed, using the block as it is.
    const EngineScriptRun twice = runEngineScript(dir.path(), snippet, again);
    QVERIFY2(twice.exitCode == 0, qPrintable(twice.errors + twice.history));
    QCOMPARE(checkDrawing(twice.saved, "assert [i.dxf.name for i in kinds('INSERT')] == ['part', 'part']\n"
                                       "assert len(doc.blocks.get('part')) == 3"),
             QString());
}

// Each row gives the bytes of the file, the name it is saved under and a part of the message
// expected for it.
void TestBlockCommands::unreadableFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The length is passed because the content has zero bytes, at the first of which a plain C
    // string would end. The message must name the version tag the file begins with.
    QTest::newRow("a DWG file") << QByteArray("AC1018\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24) << "old.dwg"
                                << "这是 DWG 格式的文件（版本 AC1018）";
    // The name ends in .dxf but the content does not fit it, so the refusal has to come from
    // reading the bytes and not from the file name.
    QTest::newRow("random bytes") << QByteArray("\x01\x02garbage\xff\xfe", 11) << "broken.dxf"
                                  << "无法识别的文件格式";
    // This is well-formed DXF that can be read; it is refused because a block made from it would
    // have no content.
    QTest::newRow("an empty model space") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n")
                                          << "empty.dxf" << "模型空间中没有对象";
}

void TestBlockCommands::unreadableFilesAreRefused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(name));
    // The write is compared with the full size, so a file cut short by the disk fails here and not
    // as a puzzling message later.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    // Closing flushes the buffered bytes; the engine opens the file by its path and would
    // otherwise see an empty or partial one.
    file.close();
    const EngineScriptRun run = runEngineScript(
        dir.path(), QString::fromUtf8(kDoor),
        QStringLiteral("Vx_InsertBlockFromDWG\ndialog file=%1; ok\n").arg(dir.filePath(name)));
    // Unlike a refusal in the block dialog, an unreadable file is a failed step, so the script
    // must end with exit code 1 and exactly one failure.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.failures.size() == 1 && run.failures.first().contains(message), qPrintable(run.errors));
    // The drawing is still saved after the failure and must be unchanged. Names beginning with an
    // asterisk are skipped because DXF keeps model space and paper space as blocks of that kind.
    QCOMPARE(checkDrawing(run.saved, "assert not kinds('INSERT')\n"
                                     "assert [b.name for b in doc.blocks if not b.name.startswith('*')] == []"),
             QString());
}

// Supplies main(). The .moc file included after it is needed because a class with Q_OBJECT is
// declared in this .cpp and not in a header.
QTEST_MAIN(TestBlockCommands)
#include "tst_blockcommands.moc"
