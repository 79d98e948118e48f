// The dimension commands as a user gives them: each kind measures what ezdxf computes from the
// definition points it writes, and its picture block has lines, arrowheads and the measured text at
// the style's precision (or the user's text); oblique extension lines; Esc and undo.
#include "enginescript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two walls meeting at the origin at 45°, a round column, a layer and colour made current.
const char *const kRoom = R"(
msp.add_line((0, 0), (100, 0))
msp.add_line((0, 0), (100, 100))
msp.add_circle((200, 0), 25)
doc.layers.add('DIM')
doc.header['$CLAYER'] = 'DIM'
doc.header['$CECOLOR'] = 1
)";

// What every dimension must show: its block holds lines, arrowheads and one text, whose words are
// the measurement as its style writes it (prefix, precision), and ByBlock properties.
const char *const kHelpers = R"(
d = one('DIMENSION')
block = d.get_geometry_block()
assert block is not None and block.name.startswith('*D'), d.dxf.get('geometry')
parts = [e.dxftype() for e in block]
assert 'LINE' in parts or 'ARC' in parts, parts
assert 'SOLID' in parts, parts
texts = [e for e in block if e.dxftype() == 'TEXT']
assert len(texts) == 1, parts
shown = texts[0].dxf.text
style = doc.dimstyles.get(d.dxf.dimstyle)
places = style.dxf.get('dimdec', 4)
def measured(prefix='', suffix=''):
    return prefix + '%.*f' % (places, d.get_measurement()) + suffix
assert all(e.dxf.color == 0 for e in block), [e.dxf.color for e in block]
assert d.dxf.layer == 'DIM' and d.dxf.color == 1
)";

} // namespace

// Cases are split by what they leave behind. kHelpers starts by demanding exactly one dimension
// with its block, so it fits the rows of dimensions() but not cases that must leave none, and it
// expects layer DIM and colour 1, which a dimension read from a file need not have.
class TestDimensions : public QObject {
    Q_OBJECT
  private slots:
    void dimensions_data();
    void dimensions();
    void cancelledAndUndone_data();
    void cancelledAndUndone();
    void obliqueAngleOfAFileKept();
};

// Each check follows kHelpers and can use its names: d is the dimension, block its picture, shown
// the text in it, and measured() the text expected.
void TestDimensions::dimensions_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("check");

    // defpoint2 and defpoint3 are the measured points, while defpoint lies on the dimension line.
    // Only its y is compared, since any x along a horizontal dimension line would do.
    QTest::newRow("linear, horizontal above the points")
        << "_DrawRotatedDimension\n0,0\n100,0\n50,20\n"
        << "assert d.dimtype == 0 and near(d.get_measurement(), 100) and shown == measured()\n"
           "assert near(d.dxf.defpoint2, (0, 0)) and near(d.dxf.defpoint3, (100, 0)) and near(d.dxf.defpoint[1], 20)";
    // The points are 100 apart both ways, so the length cannot tell a vertical dimension from a
    // horizontal one. The angle of 90 and the line's x of 130 do, and they come from the third
    // point lying to the side.
    QTest::newRow("linear, vertical beside the points")
        << "_DrawRotatedDimension\n0,0\n100,100\n130,50\n"
        << "assert d.dimtype == 0 and near(d.dxf.angle, 90) and near(d.get_measurement(), 100)\n"
           "assert near(d.dxf.defpoint[0], 130) and shown == measured()";
    // The measurement is the projection of (100, 100) on a direction of 30 degrees: 100 * (0.866 +
    // 0.5), about 136.6.
    QTest::newRow("linear, rotated by the R option")
        << "_DrawRotatedDimension\n0,0\n100,100\nR\n30\n50,80\n"
        << "assert near(d.dxf.angle, 30) and near(d.get_measurement(), 100 * (math.cos(math.radians(30)) + math.sin(math.radians(30))))\n"
           "assert shown == measured()";
    // Enter in place of the first point switches to picking an object, whose ends (0, 0) and (100,
    // 0) then serve as the measured points.
    QTest::newRow("linear, of a line picked after Enter")
        << "_DrawRotatedDimension\nenter\nclick 50,0\n50,-15\n"
        << "assert near(d.get_measurement(), 100) and near(d.dxf.defpoint[1], -15) and shown == measured()";
    // The length is taken along the wall itself, about 141.42, where a linear dimension between
    // the same points gives 100.
    QTest::newRow("aligned along a slanted wall")
        << "_DrawAlignedDimension\n0,0\n100,100\n40,60\n"
        << "assert d.dimtype == 1 and near(d.get_measurement(), 100 * math.sqrt(2)) and shown == measured()";
    // For a radius, defpoint is the centre and defpoint4 the point on the circle; 250,0 only
    // places the text, beyond the circle's edge at 225.
    QTest::newRow("radius of the column, leader outside")
        << "_DrawRadialDimension\nclick 225,0\n250,0\n"
        << "assert d.dimtype == 4 and near(d.get_measurement(), 25) and shown == measured('R')\n"
           "assert near(d.dxf.defpoint, (200, 0)) and near(d.dxf.defpoint4, (225, 0))";
    // The fill's boundary coincides with the circle, so the click touches both objects and must
    // still find a radius. Counting one HATCH proves that the fill was really there to compete for
    // the pick.
    QTest::newRow("radius of the column picked on the edge of a fill over it")
        << "Vx_Hatch\ndialog comboBox_pattern=SOLID; pushButton_pickPoints\nclick 200,0\nenter\n"
           "_DrawRadialDimension\nclick 225,0\n250,0\n"
        << "assert near(d.get_measurement(), 25) and shown == measured('R') and len(kinds('HATCH')) == 1";
    // A polyline with a fillet of radius 10 about (350,10) between a wall along x and one along y.
    const QString filletedWall = QStringLiteral("Vx_Pline\n300,0\n350,0\nA\n360,10\nL\n360,60\nenter\n");
    // The click is the middle of the fillet, 10 * cos 45 = 7.071 to the right of (350, 10) and as
    // much below it. The arc exists only as a bulge in the polyline, so centre and radius have to
    // be worked out from that segment.
    QTest::newRow("radius of a fillet inside a polyline")
        << filletedWall + "_DrawRadialDimension\nclick 357.0710678,2.9289322\n380,-20\n"
        << "assert d.dimtype == 4 and near(d.get_measurement(), 10) and shown == measured('R')\n"
           "assert near(d.dxf.defpoint, (350, 10))";
    QTest::newRow("diameter of a fillet inside a polyline")
        << filletedWall + "_DrawDiametricDimension\nclick 357.0710678,2.9289322\n352,12\n"
        << "assert d.dimtype == 3 and near(d.get_measurement(), 20) and shown == measured('%%c')";
    // The stored text holds the DXF code %%c; plain_text() turns it into the diameter sign,
    // U+00D8.
    QTest::newRow("diameter of the column, across it")
        << "_DrawDiametricDimension\nclick 225,0\n210,10\n"
        << "assert d.dimtype == 3 and near(d.get_measurement(), 50) and shown == measured('%%c')\n"
           "assert texts[0].plain_text().startswith('\\u00d8')";
    // Angles have their own precision, dimadec, so measured() with its dimdec does not apply. In
    // the Python format each %% yields one %, so the text compared is 45%%d, where %%d is the DXF
    // code for the degree sign.
    QTest::newRow("angle between the two walls")
        << "_Draw2LineAngularDimension\nclick 50,0\nclick 50,50\n60,20\n"
        << "assert d.dimtype == 2 and near(d.get_measurement(), 45) and shown == '%.*f%%%%d' % (style.dxf.get('dimadec', 0), 45)\n"
           "assert 'ARC' in parts";
    // The point (-60, 20) lies at about 161.6 degrees from the corner, between the slanted wall at
    // 45 and the other wall extended backwards to 180, so the angle is 180 - 45.
    QTest::newRow("the other side of the walls measures the rest of the half turn")
        << "_Draw2LineAngularDimension\nclick 50,0\nclick 50,50\n-60,20\n"
        << "assert near(d.get_measurement(), 135)";
    // The dimension keeps the <> mark and only the picture has the number in its place, so the
    // text can follow a later change of the measurement.
    QTest::newRow("text of the user's own, <> for the measurement")
        << "_DrawRotatedDimension\n0,0\n100,0\nT\n<> mm\n50,20\n"
        << "assert d.dxf.text == '<> mm' and shown == measured(suffix=' mm')";
    // The click at 30,20 picks the finished dimension by its line. Taking the angle modulo 180
    // makes a line drawn downwards (240) count as 60 as well. Only the two extension lines may
    // lean; the dimension line stays level, which is why the measurement is still 100.
    QTest::newRow("oblique extension lines at 60°, the measurement kept")
        << "_DrawRotatedDimension\n0,0\n100,0\n50,20\n_ObliqueDimension\nclick 30,20\nenter\n60\n"
        << "assert near(d.dxf.oblique_angle, 60) and near(d.get_measurement(), 100) and shown == measured()\n"
           "slants = [e for e in block if e.dxftype() == 'LINE' and abs((e.dxf.end - e.dxf.start).angle_deg % 180 - 60) < 1e-6]\n"
           "assert len(slants) == 2, [(e.dxf.start, e.dxf.end) for e in block if e.dxftype() == 'LINE']";
}

void TestDimensions::dimensions() {
    QFETCH(QString, script);
    QFETCH(QString, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Object snap is switched off first, so that points near wall ends or the column's centre stay
    // exactly where the row puts them.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kRoom), "set OSMODE 0\n" + script);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // Checked before the drawing, so a command that stopped early is reported with its history
    // instead of as a missing entity.
    QVERIFY2(run.history.contains(QStringLiteral("标注文字 = ")), qPrintable(run.history));
    // checkDrawing() gives an empty string on success, and QCOMPARE prints the Python message
    // otherwise.
    QCOMPARE(checkDrawing(run.saved, QString::fromUtf8(kHelpers) + check), QString());
}

void TestDimensions::cancelledAndUndone_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // the one step refused, "" none
    // Both measured points are given and only the position is open, so the dimension exists as a
    // preview when Esc arrives.
    QTest::newRow("Esc while the dimension line follows the cursor") << "_DrawRotatedDimension\n0,0\n100,0\nesc\n"
                                                                     << "";
    QTest::newRow("Esc while picking the circle") << "_DrawRadialDimension\nesc\n" << "";
    // One U has to remove both the entity and its block.
    QTest::newRow("undo takes the dimension and its picture back")
        << "_DrawAlignedDimension\n0,0\n100,100\n40,60\nU\n" << "";
    // The click falls on the straight part of x = 360, between y = 10 and 60. It is the same
    // polyline whose fillet can be dimensioned, so the refusal must depend on the segment picked,
    // not on the object.
    QTest::newRow("a straight segment of a polyline has no radius")
        << "Vx_Pline\n300,0\n350,0\nA\n360,10\nL\n360,60\nenter\n_DrawRadialDimension\nclick 360,40\nesc\n"
        << "对象不是圆或圆弧。";
}

void TestDimensions::cancelledAndUndone() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kRoom), "set OSMODE 0\n" + script);
    // Dimension pictures are blocks named *D and so on, kept apart from the entity. Looking for
    // them too catches a picture left behind after its dimension is gone.
    const QString problems = scriptRunProblems(run, failure, {},
                                               "assert not kinds('DIMENSION')\n"
                                               "assert not [b.name for b in doc.blocks if b.name.startswith('*D')]");
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// A dimension another program slanted keeps its extension lines' angle through reading and saving.
void TestDimensions::obliqueAngleOfAFileKept() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // render() builds the picture block, so the angle is set before it.
    const char *const fixture = R"(
d = msp.add_linear_dim(base=(50, 20), p1=(0, 0), p2=(100, 0))
d.dimension.dxf.oblique_angle = 60
d.render()
)";
    // The script touches no dimension: the file is only read and saved again.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(fixture), "set OSMODE 0\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QCOMPARE(checkDrawing(run.saved, "assert near(one('DIMENSION').dxf.oblique_angle, 60)"), QString());
}

QTEST_MAIN(TestDimensions)
#include "tst_dimensions.moc"
