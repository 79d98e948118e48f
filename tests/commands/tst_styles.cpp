// Text and dimension styles as a user sets them in the engine's dialogs: new styles reach the saved
// STYLE and DIMSTYLE tables, the current one is used by the next text or dimension, a text's height
// is the next text's default (single-line and multi-line alike), a changed dimension style redraws
// its dimensions, and a style read from a file keeps what the engine does not edit.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A dimension style of another program's, with settings the engine does not edit (line colour,
// a tolerance), and a dimension already drawn in "Standard".
const char *const kDrawing = R"(
doc.dimstyles.new('ISO', dxfattribs={'dimtxt': 5, 'dimclrd': 1, 'dimtol': 1, 'dimdec': 3, 'dimasz': 2})
dim = msp.add_linear_dim(base=(50, -20), p1=(0, -10), p2=(100, -10), dimstyle='Standard')
dim.render()
)";

} // namespace

// A single data-driven test: each row scripts the dialogs and the commands after them, and its
// Python check reads the result from the saved drawing. A row starts from its own copy of the
// fixture, so styles made in one row are unknown to the next.
class TestStyles : public QObject {
    Q_OBJECT
  private slots:
    void styles_data();
    void styles();
};

void TestStyles::styles_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("check");

    // The first dialog line makes the style and the second edits it, so the new style has to be
    // selected as soon as it is made. Its height stays 0, which leaves the height open: _DrawText
    // then asks for the point, the height 3.5, the rotation 0 and the text.
    QTest::newRow("a new text style made current shapes the next text")
        << "Vx_Style\ndialog lineEdit_newName=仿宋; pushButton_new\n"
           "dialog comboBox_font=simfang.ttf; comboBox_bigFont=gbcbig.shx; doubleSpinBox_widthFactor=0.7; "
           "doubleSpinBox_oblique=15; pushButton_setCurrent\ndialog ok\n"
           "_DrawText\n0,0\n3.5\n0\n标高\nenter\n"
        << "s = doc.styles.get('仿宋')\n"
           "assert s.dxf.font == 'simfang.ttf' and s.dxf.bigfont == 'gbcbig.shx'\n"
           "assert near(s.dxf.width, 0.7) and near(s.dxf.oblique, 15) and near(s.dxf.height, 0)\n"
           "assert doc.header['$TEXTSTYLE'] == '仿宋'\n"
           "t = one('TEXT')\n"
           "assert t.dxf.style == '仿宋' and near(t.dxf.width, 0.7) and near(t.dxf.oblique, 15) and near(t.dxf.height, 3.5)";
    // The style's height of 5 removes the height prompt, so the 0 after the point is the rotation.
    // TEXTSIZE stays at 2.5, because a height that comes from the style must not become the next
    // default.
    QTest::newRow("a style with a fixed height: the text asks none")
        << "Vx_Style\ndialog lineEdit_newName=H5; pushButton_new\ndialog doubleSpinBox_height=5; pushButton_setCurrent\n"
           "dialog ok\n_DrawText\n0,0\n0\nA\nenter\n"
        << "assert near(doc.styles.get('H5').dxf.height, 5)\nt = one('TEXT')\n"
           "assert t.dxf.style == 'H5' and near(t.dxf.height, 5) and near(doc.header['$TEXTSIZE'], 2.5)";
    // The second text answers the height prompt with Enter and gets the 5 typed for the first. The
    // multi-line text is given no height and must take the same default.
    QTest::newRow("a text's height is the next default, single-line and multi-line (TEXTSIZE)")
        << "_DrawText\n0,0\n5\n0\nA\nenter\n_DrawText\n0,20\nenter\n0\nB\nenter\n"
           "VxPE_DrawMText\n0,60\n50,40\n说明\nenter\n"
        << "assert [round(t.dxf.height, 9) for t in kinds('TEXT')] == [5, 5]\n"
           "assert near(one('MTEXT').dxf.char_height, 5) and near(doc.header['$TEXTSIZE'], 5)";
    // The H option comes between the two corners of the text box. The corners (0,60) and (50,40)
    // give the width of 50, and the typed 7 is then what Enter accepts in the single-line text.
    QTest::newRow("multi-line text takes a typed height, then the next default")
        << "VxPE_DrawMText\n0,60\nH\n7\n50,40\n说明\nenter\n_DrawText\n0,0\nenter\n0\nA\nenter\n"
        << "m = one('MTEXT')\nassert near(m.dxf.char_height, 7) and near(m.dxf.width, 50)\n"
           "assert near(m.dxf.insert, (0, 60)) and near(one('TEXT').dxf.height, 7)\n"
           "assert near(doc.header['$TEXTSIZE'], 7)";
    // Three heights are given and none may stay: 7 and 5 are dropped by Esc, and 6 is taken back
    // when U undoes its text. TEXTSIZE therefore ends at the 2.5 it started with.
    QTest::newRow("a height given and then Esc, or undone with its text, leaves the default")
        << "VxPE_DrawMText\n0,60\nH\n7\nesc\n_DrawText\n0,0\n5\n0\nesc\n_DrawText\n0,0\n6\n0\nA\nenter\nU\n"
        << "assert not kinds('TEXT') and not kinds('MTEXT') and near(doc.header['$TEXTSIZE'], 2.5)";
    QTest::newRow("an edit of Standard, cancelled, changes nothing")
        << "Vx_Style\ndialog listWidget_styles=Standard; doubleSpinBox_widthFactor=3; cancel\n"
        << "assert near(doc.styles.get('Standard').dxf.width, 1)";
    // The scale of 2 multiplies the drawn sizes but not the stored ones: the text is 3.5 * 2 = 7
    // high and the arrow 3 * 2 = 6 long, measured from its tip to the middle of its base. One
    // decimal turns the measured 100 into "100.0". DIMLUNIT 2 stands for decimal units and DIMTAD
    // 1 for text above the line.
    QTest::newRow("a new dimension style made current draws the next dimension")
        << "Vx_Dimstyle\ndialog lineEdit_newName=GB; pushButton_new\n"
           "dialog doubleSpinBox_arrowSize=3; doubleSpinBox_textHeight=3.5; doubleSpinBox_extensionOffset=1; "
           "doubleSpinBox_extensionExtend=2; comboBox_precision=0.0; comboBox_units=小数; doubleSpinBox_scale=2; "
           "comboBox_textPlacement=上方; pushButton_setCurrent\ndialog ok\n"
           "set OSMODE 0\n_DrawRotatedDimension\n0,0\n100,0\n50,30\n"
        << "s = doc.dimstyles.get('GB')\n"
           "assert (s.dxf.dimasz, s.dxf.dimtxt, s.dxf.dimexo, s.dxf.dimexe, s.dxf.dimdec, s.dxf.dimlunit, s.dxf.dimscale, s.dxf.dimtad) == (3, 3.5, 1, 2, 1, 2, 2, 1)\n"
           "assert doc.header['$DIMSTYLE'] == 'GB'\n"
           "d = [e for e in kinds('DIMENSION') if e.dxf.dimstyle == 'GB']\n"
           "assert len(d) == 1\n"
           "block = d[0].get_geometry_block()\n"
           "text = [e for e in block if e.dxftype() == 'TEXT'][0]\n"
           "assert text.dxf.text == '100.0' and near(text.dxf.height, 7)\n"
           "arrow = [e for e in block if e.dxftype() == 'SOLID'][0]\n"
           "assert near((arrow.dxf.vtx0 - (arrow.dxf.vtx1 + arrow.dxf.vtx2) / 2).magnitude, 6)";
    // No dimension is touched by the script; the one from the fixture has to get a new block
    // because its style changed. With a precision of 0 its text is "100".
    QTest::newRow("a changed dimension style redraws the dimensions drawn in it")
        << "Vx_Dimstyle\ndialog listWidget_styles=Standard; comboBox_precision=0; ok\n"
        << "d = one('DIMENSION')\n"
           "texts = [e.dxf.text for e in d.get_geometry_block() if e.dxftype() == 'TEXT']\n"
           "assert texts == ['100'], texts\n"
           "assert doc.dimstyles.get('Standard').dxf.dimdec == 0";
    // Only the arrow size is set. Text height and precision, which the dialog also offers, and the
    // line colour and tolerance, which it does not, must come back as the file had them.
    QTest::newRow("a file's dimension style keeps what the engine does not edit")
        << "Vx_Dimstyle\ndialog listWidget_styles=ISO; doubleSpinBox_arrowSize=4; ok\n"
        << "s = doc.dimstyles.get('ISO')\n"
           "assert near(s.dxf.dimasz, 4) and near(s.dxf.dimtxt, 5) and s.dxf.dimdec == 3\n"
           "assert s.dxf.dimclrd == 1 and s.dxf.dimtol == 1";
    // Making GB and making it current are two edits in one dialog. A single U must remove the
    // style and bring the current one back to Standard.
    QTest::newRow("undo takes a style dialog's edits back as one step")
        << "Vx_Dimstyle\ndialog lineEdit_newName=GB; pushButton_new\ndialog pushButton_setCurrent\ndialog ok\nU\n"
        << "assert 'GB' not in doc.dimstyles and doc.header['$DIMSTYLE'] == 'Standard'";
}

void TestStyles::styles() {
    QFETCH(QString, script);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDrawing), script);
    // No row expects a failed step, so a dialog field that could not be set or a refused input
    // ends the test here, with the history to show where.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // checkDrawing() answers with an empty string when the check holds; QCOMPARE prints its text
    // otherwise.
    QCOMPARE(checkDrawing(run.saved, check), QString());
}

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
