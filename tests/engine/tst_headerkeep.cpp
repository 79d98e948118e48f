// A saved drawing keeps its header: every variable its file held goes back in its place with its groups,
// in a version for which it is valid, and only the variables the engine owns take the engine's values.
// Drawings of every version from R12 to R2018, made by ezdxf with many variables set, are opened in the
// engine, given one line and saved; ezdxf reads every variable and entity back. Hostile headers are
// read in bounded memory.
#include "dxffixtures.h"
#include "dxfreader.h"
#include "dxfwriter.h"
#include "enginescript.h"
#include "ezdxf.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// argv: path, ezdxf version. Layers, styles and entities of the version, many header variables away
// from their defaults, custom properties from R2004 on; an R12 file also gets variables R12 kept in its
// header and R2000 has no more (ezdxf does not write them).
const char *const kMakeDrawing = R"py(
import sys, ezdxf
path, version = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version, setup=True)
if version < "R2007":
    doc.encoding = "gbk"
msp = doc.modelspace()
doc.layers.add("墙", color=2)
doc.layers.add("标注", color=3, linetype="DASHED")
msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "墙"})
msp.add_circle((50, 25), 20, dxfattribs={"color": 1})
msp.add_arc((0, 0), 30, 10, 120)
msp.add_text("中文文字 abc", dxfattribs={"height": 2.5, "insert": (5, 60), "rotation": 30})
msp.add_point((3, 3))
msp.add_polyline2d([(0, 0), (10, 10), (20, 0)])
msp.add_solid([(200, 0), (210, 0), (200, 10), (210, 10)])
blk = doc.blocks.new("零件")
blk.add_circle((0, 0), 1)
blk.add_attdef("TAG1", (0, -2), dxfattribs={"height": 0.5})
msp.add_blockref("零件", (30, 30), dxfattribs={"xscale": 2, "yscale": 2}).add_attrib("TAG1", "值一", (30, 28))
msp.add_linear_dim(base=(0, -50), p1=(0, 0), p2=(100, 0), dimstyle="EZDXF").render()
if version >= "R2000":
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0, 0, 0, 0), (5, 5, 0, 0, 0)], format="xyseb", close=True)
    msp.add_mtext("第一行\\P第二行", dxfattribs={"char_height": 2, "insert": (10, 80), "width": 30})
    msp.add_ellipse((300, 0), major_axis=(5, 1), ratio=0.5)
    h = msp.add_hatch(color=5)
    h.paths.add_polyline_path([(0, 100), (4, 100), (4, 104), (0, 104)], is_closed=True)

hd = doc.header
values = {
    "$LUNITS": 4, "$LUPREC": 2, "$AUNITS": 1, "$AUPREC": 3, "$ANGDIR": 1, "$ANGBASE": 90.0,
    "$DIMSCALE": 60.0, "$DIMTXT": 3.5, "$DIMASZ": 3.0, "$DIMEXO": 1.5, "$DIMEXE": 2.0, "$DIMGAP": 1.0,
    "$DIMTAD": 1, "$DIMCLRD": 1, "$DIMBLK": "ARCHTICK", "$DIMLFAC": 2.0, "$DIMTIH": 0, "$DIMTOH": 0,
    "$DIMTSZ": 0.5, "$DIMRND": 0.5, "$DIMPOST": "<> mm",
    "$LTSCALE": 2.5, "$TEXTSIZE": 3.5, "$PDMODE": 3, "$PDSIZE": 2.0, "$FILLETRAD": 5.0, "$CHAMFERA": 2.0,
    "$CHAMFERB": 3.0, "$ORTHOMODE": 1, "$LIMMIN": (10, 10), "$LIMMAX": (420, 297), "$INSBASE": (5, 6, 0),
    "$USERI1": 42, "$USERR1": 3.25, "$PLINEWID": 0.5, "$MENU": "tarnwick", "$SPLINESEGS": 12,
    "$CLAYER": "墙", "$CECOLOR": 3, "$CELTYPE": "DASHED", "$TEXTSTYLE": "OpenSans", "$DIMSTYLE": "EZDXF",
}
if version >= "R2000":
    values.update({"$INSUNITS": 6, "$MEASUREMENT": 0, "$CELWEIGHT": 35, "$LWDISPLAY": 1, "$DIMDEC": 1,
                   "$DIMADEC": 2, "$DIMLUNIT": 4, "$DIMTXSTY": "OpenSans", "$CELTSCALE": 0.5, "$DIMATFIT": 1,
                   "$DIMLWD": 25, "$PSTYLEMODE": 0})
if version >= "R2004":
    values.update({"$PROJECTNAME": "厂房", "$HYPERLINKBASE": "http://example.com/plans"})
    hd.custom_vars.append("作者", "张三")
    hd.custom_vars.append("审核", "李四")
if version >= "R2007":
    values.update({"$CAMERAHEIGHT": 3.0, "$STEPSPERSEC": 4.0, "$LENSLENGTH": 35.0})
if version >= "R2010":
    values.update({"$LATITUDE": 31.2, "$LONGITUDE": 121.5})
for name, value in values.items():
    hd[name] = value
doc.saveas(path)

if version == "R12":
    data = open(path, "rb").read()
    at = data.index(b"AC1009\n") + len(b"AC1009\n")
    old = (b"  9\n$AXISMODE\n 70\n     1\n  9\n$SNAPUNIT\n 10\n2.5\n 20\n2.5\n"
           b"  9\n$VIEWCTR\n 10\n100.0\n 20\n50.0\n")
    open(path, "wb").write(data[:at] + old + data[at:])
)py";

// argv: the drawing, the same as saved, the version it must be saved in. Every variable ezdxf's tag reader
// reads from the drawing's header must be read back with its value, but the engine's own; R12's old
// variables must be gone. (The document loader would not do: it gives a drawing a new creation date.)
const char *const kCompareHeaders = R"py(
import sys, math, ezdxf
from ezdxf.lldxf.tagger import ascii_tags_loader, tag_compiler
from ezdxf.filemanagement import dxf_file_info
def header(path):
    info = dxf_file_info(path)
    variables, name = [], None
    with open(path, encoding=info.encoding, errors="surrogateescape") as stream:
        for tag in tag_compiler(ascii_tags_loader(stream)):
            if tag == (0, "ENDSEC"):
                break
            if tag.code == 9:
                variables.append([tag.value])
            elif variables:
                variables[-1].append(tag.value)
    return info.version, variables
(version_read, orig), (_, saved) = header(sys.argv[1]), header(sys.argv[2])
version = sys.argv[3]
engine = {"$ACADVER", "$DWGCODEPAGE", "$EXTMIN", "$EXTMAX", "$HANDSEED"}
if version_read != version:
    engine.add("$ACADMAINTVER")
# Added where the file had none: the engine's own variables.
added = engine | {"$ACADMAINTVER", "$INSUNITS", "$MEASUREMENT", "$CELWEIGHT", "$LWDISPLAY", "$DIMDEC",
                  "$DIMADEC", "$DIMLUNIT", "$DIMTXSTY"}
r12_only = {"$AXISMODE", "$SNAPUNIT", "$VIEWCTR", "$OSMODE", "$COORDS", "$DRAGMODE", "$ATTDIA",
            "$ATTREQ", "$HANDLING"}
def same(a, b):
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12)
    return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
problems = []
saved_by_name = {v[0]: v for v in saved}
if saved_by_name["$ACADVER"][1:] != [version]:
    problems.append("saved as %s, not %s" % (saved_by_name["$ACADVER"][1:], version))
assert len(orig) > 130, len(orig)
for v in orig:
    name = v[0]
    if name in engine or name.startswith("$CUSTOMPROPERTY"):
        continue
    if version_read == "AC1009" and name in r12_only:
        if name in saved_by_name:
            problems.append("%s written, which R2000 has no more" % name)
        continue
    if name not in saved_by_name:
        problems.append("%s lost" % name)
    elif not same(v[1:], saved_by_name[name][1:]):
        problems.append("%s: was %r, now %r" % (name, v[1:], saved_by_name[name][1:]))
for v in saved:
    if v[0] not in {o[0] for o in orig} and v[0] not in added:
        problems.append("%s added" % v[0])
custom = lambda variables: [v for v in variables if v[0].startswith("$CUSTOMPROPERTY")]
if custom(orig) != custom(saved):
    problems.append("custom properties: was %r, now %r" % (custom(orig), custom(saved)))
low, high = saved_by_name["$EXTMIN"][1], saved_by_name["$EXTMAX"][1]
if not (low[0] <= -14 and low[1] <= -50 and high[0] >= 1010 and high[1] >= 1020):
    problems.append("extents %r %r miss the drawing" % (low, high))
# And the document reads whole, its custom properties with it.
doc = ezdxf.readfile(sys.argv[2])
if version >= "AC1018" and [t for t, _ in doc.header.custom_vars] != ["作者", "审核"]:
    problems.append("ezdxf reads the custom properties as %r" % list(doc.header.custom_vars))
print("\n".join(problems))
)py";

// argv: the drawing, where to write it with the line the engine draws: (1000, 1000)-(1010, 1020) in the
// current layer, colour, linetype and lineweight the drawing's header names.
const char *const kExpected = R"py(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
h = doc.header
attribs = {"layer": h["$CLAYER"], "color": h["$CECOLOR"], "linetype": h["$CELTYPE"]}
if "$CELWEIGHT" in h:
    attribs["lineweight"] = h["$CELWEIGHT"]
doc.modelspace().add_line((1000, 1000), (1010, 1020), dxfattribs=attribs)
doc.saveas(sys.argv[2])
)py";

// An empty result means the script ran and had nothing to report. A failed run comes back as text
// with the error in it, so comparing the result with an empty string catches both a crash and a
// reported difference, and shows the reason in the test log.
QString python(const char *script, const QStringList &args) {
    bool ok = false;
    QString error;
    const QString out = runPython(QString::fromUtf8(script), args, &ok, &error);
    return ok ? out.trimmed() : QStringLiteral("python failed: ") + error;
}

// The header's variables in file order, each as its name and its groups ("code value", a space between).
QList<QPair<QByteArray, QByteArrayList>> headerOf(const QByteArray &dxf) {
    QList<QPair<QByteArray, QByteArrayList>> vars;
    const QByteArrayList lines = dxf.split('\n');
    bool inHeader = false;
    // A DXF file is pairs of lines, a group code and then its value, hence the step of two; an odd
    // last line, such as the empty one after the final newline, is ignored. Trimming removes the
    // padding of codes, so "  9" reads as 9. Reading stops at the header's own ENDSEC, and groups
    // before the first variable name are dropped.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray value = lines[i + 1].trimmed();
        if (code == 2 && value == "HEADER")
            inHeader = true;
        else if (code == 0 && inHeader && value == "ENDSEC")
            break;
        else if (inHeader && code == 9)
            vars.append({value, {}});
        else if (inHeader && !vars.isEmpty())
            vars.last().second.append(QByteArray::number(code) + ' ' + value);
    }
    return vars;
}

// Repeated names and file order are kept, so comparing two such lists checks order and duplicates
// as well as presence.
QByteArrayList namesOf(const QList<QPair<QByteArray, QByteArrayList>> &vars) {
    QByteArrayList names;
    for (const auto &v : vars)
        names << v.first;
    return names;
}

// Gives the groups of the first variable of that name, which matters for custom properties, whose
// names repeat. The "(none)" entry tells a missing variable apart from one present without groups.
QByteArrayList groupsOf(const QList<QPair<QByteArray, QByteArrayList>> &vars, const QByteArray &name) {
    for (const auto &v : vars)
        if (v.first == name)
            return v.second;
    return {"(none)"};
}

// A drawing of one line with these header variables (no header when empty).
QByteArray header(const QByteArray &variables) {
    // The text passed in must be complete pairs of lines ending in a newline, since the section's
    // end is appended directly to it.
    const QByteArray head =
        variables.isEmpty() ? QByteArray() : "  0\nSECTION\n  2\nHEADER\n" + variables + "  0\nENDSEC\n";
    // The line carries handle 30, which the test of a variable naming an erased object refers to;
    // changing it here breaks that test.
    return head + "  0\nSECTION\n  2\nENTITIES\n"
                  "  0\nLINE\n  5\n30\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n";
}

} // namespace

// Works at two levels. Whole drawings go through Python, the engine's script runner and back to
// Python, once per DXF version; short headers made in memory go through readDxfData and
// dxfContent, where the exact order and text of single variables can be checked.
class TestHeaderKeep : public QObject {
    Q_OBJECT

  private slots:
    void editedSaveKeepsTheHeader_data();
    void editedSaveKeepsTheHeader();
    void headerVariablesAsRead_data();
    void headerVariablesAsRead();
    void dimensionVariablesFollowTheCurrentStyle();
    void variableNamingAGoneObjectGoes();
    void hostileHeaderIsBounded();
};

void TestHeaderKeep::editedSaveKeepsTheHeader_data() {
    QTest::addColumn<QString>("version");
    // The first column is the name ezdxf takes, the second the $ACADVER value expected in the
    // saved file. They part ways for R12, which the engine saves as R2000 (AC1015); the other
    // versions are saved as they were.
    QTest::addColumn<QString>("saved"); // the version written
    QTest::newRow("R12") << "R12" << "AC1015";
    QTest::newRow("R2000") << "R2000" << "AC1015";
    QTest::newRow("R2004") << "R2004" << "AC1018";
    QTest::newRow("R2007") << "R2007" << "AC1021";
    QTest::newRow("R2010") << "R2010" << "AC1024";
    QTest::newRow("R2013") << "R2013" << "AC1027";
    QTest::newRow("R2018") << "R2018" << "AC1032";
}

void TestHeaderKeep::editedSaveKeepsTheHeader() {
    QFETCH(QString, version);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("drawing.dxf"));
    // The script prints nothing when it succeeds, so any output here is an error.
    QCOMPARE(python(kMakeDrawing, {drawing, version}), QString());

    // The two points must stay the same as those in kExpected, which adds the same line with
    // ezdxf. They also lie far outside the rest of the drawing, so the check of $EXTMIN and
    // $EXTMAX in kCompareHeaders fails if the extents are not worked out again after the edit.
    const EngineScriptRun run = runEngineScriptOn(
        dir.path(), drawing, QStringLiteral("set OSMODE 0\nVx_Line\n1000,1000\n1010,1020\nenter\n"));
    // The errors and the command history are shown on failure, because a script that stopped
    // halfway explains itself only there.
    QVERIFY2(run.exitCode == 0 && !run.saved.isEmpty(), qPrintable(run.errors + run.history));

    // Checks the header alone, from its tags; the entities are compared separately below.
    QCOMPARE(python(kCompareHeaders, {drawing, run.saved, saved}), QString());
    // ezdxf builds the drawing that should result: the original plus one line with the layer,
    // colour, linetype and lineweight its header names as current. Comparing against it therefore
    // also proves that the engine read those current settings and gave them to the new line.
    const QString expected = dir.filePath(QStringLiteral("expected.dxf"));
    QCOMPARE(python(kExpected, {drawing, expected}), QString());
    QString differences = ezdxfDifferences(expected, run.saved);
    // Only these two exact texts are taken out, blocks absent from the expected file and empty in
    // the saved one. If either block held something, its text would differ and the test would
    // still fail. Trimming clears the blank lines the removal leaves behind.
    if (version == QLatin1String("R12")) {
        // ezdxf writes an R12 drawing's layouts as the blocks $Model_Space and $Paper_Space, which the
        // engine keeps as the (empty) blocks they are in that version.
        for (const char *block : {"$Model_Space", "$Paper_Space"})
            differences.remove(QStringLiteral("block %1:\n   was None\n   now []").arg(QLatin1String(block)));
        differences = differences.trimmed();
    }
    QCOMPARE(differences, QString());

    // Saved again without an edit, the engine writes the same file.
    cad::ReadResult again = cad::readDxf(run.saved);
    // Reading the saved file and writing it unedited must give the same bytes, so anything that
    // shifts from one save to the next, such as an order, a handle or a rounded number, shows up
    // here.
    QVERIFY2(again.ok(), qPrintable(again.error));
    QFile file(run.saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(cad::dxfContent(*again.document), file.readAll());
}

void TestHeaderKeep::headerVariablesAsRead_data() {
    QTest::addColumn<QByteArray>("variables"); // the file's header
    QTest::addColumn<QByteArray>("version");   // written
    QTest::addColumn<QByteArrayList>("names"); // the header written, in order
    QTest::addColumn<QByteArray>("name");      // one variable written
    QTest::addColumn<QByteArrayList>("groups"); // its groups

    // These three open every header written, whether or not the file had them; each row's expected
    // list starts with them.
    const QByteArrayList lead{"$ACADVER", "$ACADMAINTVER", "$DWGCODEPAGE"};
    // Variables the engine writes even when the file has none of them, in the order it appends
    // them after the file's own. The order counts, because the names are compared as a list; a
    // variable the engine gains must be added here in its place.
    const QByteArrayList engine{"$INSBASE", "$EXTMIN", "$EXTMAX", "$LTSCALE", "$TEXTSIZE", "$TEXTSTYLE",
                                "$DIMSTYLE", "$CLAYER", "$CELTYPE", "$CECOLOR", "$PDMODE", "$PDSIZE",
                                "$MEASUREMENT", "$CELWEIGHT", "$LWDISPLAY", "$INSUNITS", "$DIMSCALE", "$DIMASZ",
                                "$DIMEXO", "$DIMEXE", "$DIMTXT", "$DIMGAP", "$DIMLFAC", "$DIMTAD", "$DIMTIH",
                                "$DIMTOH", "$DIMDEC", "$DIMADEC", "$DIMLUNIT", "$DIMTXSTY", "$HANDSEED"};
    // For rows whose file already holds some of the engine's variables: those stand in the file's
    // place, so they must not be expected again in the tail.
    const auto without = [&](const QByteArrayList &names) {
        QByteArrayList rest = engine;
        for (const QByteArray &n : names)
            rest.removeAll(n);
        return rest;
    };
    // $INSBASE belongs to the engine's list, yet it stays between $LIMMAX and $ANGDIR, where the
    // file has it, and is missing from the tail. All three coordinates must come back, not just
    // the first group.
    QTest::newRow("a point keeps its three groups, in its place")
        << QByteArray("  9\n$ACADVER\n  1\nAC1015\n  9\n$LIMMAX\n 10\n420.0\n 20\n297.0\n  9\n$INSBASE\n"
                      " 10\n5.0\n 20\n6.0\n 30\n7.0\n  9\n$ANGDIR\n 70\n1\n")
        << QByteArray("AC1015") << lead + QByteArrayList{"$LIMMAX", "$INSBASE", "$ANGDIR"} + without({"$INSBASE"})
        << QByteArray("$INSBASE") << QByteArrayList{"10 5.0", "20 6.0", "30 7.0"};
    // $USERI1 is 1 at first and 7 later. The written header has it once, ahead of $USERR1, with
    // the value 7.
    QTest::newRow("a variable given twice: the last value, in the first one's place")
        << QByteArray("  9\n$ACADVER\n  1\nAC1015\n  9\n$USERI1\n 70\n1\n  9\n$USERR1\n 40\n2.0\n"
                      "  9\n$USERI1\n 70\n7\n")
        << QByteArray("AC1015") << lead + QByteArrayList{"$USERI1", "$USERR1"} + engine << QByteArray("$USERI1")
        << QByteArrayList{"70 7"};
    // Exempt from the rule for repeated names: merged like $USERI1 above, the two tags would
    // become one and a property would be lost. The tag looked up is the first, so "1 A" also shows
    // that B did not overwrite it.
    QTest::newRow("custom properties repeat, in order")
        << QByteArray("  9\n$ACADVER\n  1\nAC1018\n  9\n$CUSTOMPROPERTYTAG\n  1\nA\n  9\n$CUSTOMPROPERTY\n"
                      "  1\n1\n  9\n$CUSTOMPROPERTYTAG\n  1\nB\n  9\n$CUSTOMPROPERTY\n  1\n2\n")
        << QByteArray("AC1018")
        << lead + QByteArrayList{"$CUSTOMPROPERTYTAG", "$CUSTOMPROPERTY", "$CUSTOMPROPERTYTAG", "$CUSTOMPROPERTY"} +
               engine
        << QByteArray("$CUSTOMPROPERTYTAG") << QByteArrayList{"1 A"};
    // An AC1009 file is written as AC1015, so $AXISMODE, $SNAPUNIT, $OSMODE and $HANDLING go,
    // while $LUNITS, valid in both versions, keeps its value of 4.
    QTest::newRow("R12's view variables are no R2000 variables")
        << QByteArray("  9\n$ACADVER\n  1\nAC1009\n  9\n$AXISMODE\n 70\n1\n  9\n$SNAPUNIT\n 10\n1.0\n 20\n1.0\n"
                      "  9\n$OSMODE\n 70\n37\n  9\n$LUNITS\n 70\n4\n  9\n$HANDLING\n 70\n1\n")
        << QByteArray("AC1015") << lead + QByteArrayList{"$LUNITS"} + engine << QByteArray("$LUNITS")
        << QByteArrayList{"70 4"};
    // $HANDSEED and $CLAYER keep the file's position, ahead of $ANGBASE, instead of moving to the
    // tail. The maintenance release stays 105 because the drawing is written in the version it was
    // read in; compare the next row, where the version changes.
    QTest::newRow("the engine's variables take its values in the file's place")
        << QByteArray("  9\n$ACADVER\n  1\nAC1027\n  9\n$ACADMAINTVER\n 70\n105\n  9\n$DWGCODEPAGE\n"
                      "  3\nANSI_1252\n  9\n$HANDSEED\n  5\n1\n  9\n$CLAYER\n  8\nNONE\n  9\n$ANGBASE\n 50\n90.0\n")
        << QByteArray("AC1027") << lead + QByteArrayList{"$HANDSEED", "$CLAYER", "$ANGBASE"} +
               without({"$HANDSEED", "$CLAYER"})
        << QByteArray("$ACADMAINTVER") << QByteArrayList{"70 105"};
    // The file's maintenance release of 1 belonged to AC1099, so it is not carried over to AC1015,
    // and the engine's own 6 is written.
    QTest::newRow("a version the engine does not know is written as R2000")
        << QByteArray("  9\n$ACADVER\n  1\nAC1099\n  9\n$ACADMAINTVER\n 70\n1\n  9\n$ANGDIR\n 70\n1\n")
        << QByteArray("AC1015") << lead + QByteArrayList{"$ANGDIR"} + engine << QByteArray("$ACADMAINTVER")
        << QByteArrayList{"70 6"};
    // With AC1032 the value is written under group code 90, where the other versions here use 70;
    // a writer using one code for all of them fails this row.
    QTest::newRow("R2018's maintenance release in its own group")
        << QByteArray("  9\n$ACADVER\n  1\nAC1032\n  9\n$ANGDIR\n 70\n1\n") << QByteArray("AC1032")
        << lead + QByteArrayList{"$ANGDIR"} + engine << QByteArray("$ACADMAINTVER") << QByteArrayList{"90 6"};
    // The next name follows $EMPTY at once, so it has no groups. It must vanish without taking
    // $ANGDIR, the variable after it, along.
    QTest::newRow("a variable without a value is left out")
        << QByteArray("  9\n$ACADVER\n  1\nAC1015\n  9\n$EMPTY\n  9\n$ANGDIR\n 70\n1\n") << QByteArray("AC1015")
        << lead + QByteArrayList{"$ANGDIR"} + engine << QByteArray("$ANGDIR") << QByteArrayList{"70 1"};
    // An empty text makes header() leave out the whole section, which also leaves the file without
    // a version. It is written as AC1015, with just the lead and the engine's variables at their
    // defaults.
    QTest::newRow("a file without a header gets the engine's")
        << QByteArray() << QByteArray("AC1015") << lead + engine << QByteArray("$DIMSCALE")
        << QByteArrayList{"40 1.0"};
}

void TestHeaderKeep::headerVariablesAsRead() {
    QFETCH(QByteArray, variables);
    QFETCH(QByteArray, version);
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArray, name);
    QFETCH(QByteArrayList, groups);
    // Nothing is edited between reading and writing, so every difference in the header comes from
    // the reader or the writer.
    const cad::ReadResult read = cad::readDxfData(header(variables));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QByteArray saved = cad::dxfContent(*read.document);
    const auto vars = headerOf(saved);
    // The version is compared first, since it decides which variables may appear and which group
    // code $ACADMAINTVER takes.
    QCOMPARE(groupsOf(vars, "$ACADVER"), QByteArrayList{"1 " + version});
    QCOMPARE(namesOf(vars), names);
    QCOMPARE(groupsOf(vars, name), groups);
    // What was written reads back the same.
    const cad::ReadResult again = cad::readDxfData(saved);
    QVERIFY2(again.ok(), qPrintable(again.error));
    // The second write must match the first byte for byte. After one pass the header has settled:
    // nothing is added twice, moved or dropped when the engine reads its own output.
    QCOMPARE(cad::dxfContent(*again.document), saved);
}

// The file's dimension variables go back while its current style is as read (they may override it);
// a style the user changes, or a new drawing's, writes its own settings.
void TestHeaderKeep::dimensionVariablesFollowTheCurrentStyle() {
    // The file has no table of styles, so the scale of 60 stands in the header only and the
    // Standard style is the document's own. That makes it visible which of the two sources a
    // written value came from.
    const QByteArray file = header("  9\n$ACADVER\n  1\nAC1015\n  9\n$DIMSTYLE\n  2\nStandard\n"
                                   "  9\n$DIMSCALE\n 40\n60.0\n  9\n$DIMCLRD\n 70\n1\n");
    const cad::ReadResult read = cad::readDxfData(file);
    QVERIFY2(read.ok(), qPrintable(read.error));
    cad::Document &doc = *read.document;
    // With the style untouched, the header's override is written back.
    QCOMPARE(groupsOf(headerOf(cad::dxfContent(doc)), "$DIMSCALE"), QByteArrayList{"40 60.0"});

    const cad::ObjectId standard = doc.dimStyleId(QStringLiteral("Standard"));
    QVERIFY(standard);
    // A copy is changed and handed back through setDimStyle, the step after which the document
    // counts the style as changed.
    cad::DimStyle style = *doc.dimStyle(standard);
    style.scale = 2;
    style.arrowSize = 4;
    QVERIFY(doc.setDimStyle(standard, style));
    auto vars = headerOf(cad::dxfContent(doc));
    // Now the style wins: 2.0 replaces the file's 60.0. $DIMASZ, which the file did not give,
    // shows the new arrow size as well.
    QCOMPARE(groupsOf(vars, "$DIMSCALE"), QByteArrayList{"40 2.0"});
    QCOMPARE(groupsOf(vars, "$DIMASZ"), QByteArrayList{"40 4.0"});
    QCOMPARE(groupsOf(vars, "$DIMCLRD"), QByteArrayList{"70 1"}); // not the engine's: as read

    // A new document has no header from a file to give back, so its values come from the style
    // that its DIMSTYLE variable names.
    cad::Document fresh;
    const cad::ObjectId id = fresh.dimStyleId(fresh.variable(QStringLiteral("DIMSTYLE")).toString());
    QVERIFY(id);
    style = *fresh.dimStyle(id);
    style.scale = 60;
    QVERIFY(fresh.setDimStyle(id, style));
    vars = headerOf(cad::dxfContent(fresh));
    QCOMPARE(groupsOf(vars, "$DIMSCALE"), QByteArrayList{"40 60.0"});
    // An unchanged setting is written from the style too. One fixed decimal matches how the header
    // writes such numbers (60 as 60.0) and suits a height with no more than one decimal.
    QCOMPARE(groupsOf(vars, "$DIMTXT"), QByteArrayList{"40 " + QByteArray::number(style.textHeight, 'f', 1)});
}

// A header variable holding the handle of an object the saved drawing no longer holds goes (a reader
// takes its default) rather than naming whatever takes that handle next.
void TestHeaderKeep::variableNamingAGoneObjectGoes() {
    // Group 347 holds a handle, and 30 is the handle of the line that header() puts in the
    // drawing, so the variable names an object that exists at first.
    const cad::ReadResult read =
        cad::readDxfData(header("  9\n$ACADVER\n  1\nAC1024\n  9\n$CMATERIAL\n347\n30\n  9\n$ANGDIR\n 70\n1\n"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    cad::Document &doc = *read.document;
    // While the line is there the variable is written as read. Without this check the test would
    // also pass if the engine dropped $CMATERIAL every time.
    QCOMPARE(groupsOf(headerOf(cad::dxfContent(doc)), "$CMATERIAL"), QByteArrayList{"347 30"});
    const QVector<cad::ObjectId> lines = doc.entities(doc.modelSpace());
    // One entity makes sure that the line erased next is the one with handle 30.
    QCOMPARE(lines.size(), 1);
    QVERIFY(doc.eraseEntity(lines.first()));
    const auto vars = headerOf(cad::dxfContent(doc));
    QVERIFY(!namesOf(vars).contains("$CMATERIAL"));
    // Only the variable with the lost handle goes; its neighbour stays.
    QCOMPARE(groupsOf(vars, "$ANGDIR"), QByteArrayList{"70 1"});
}

void TestHeaderKeep::hostileHeaderIsBounded() {
    QByteArray variables = "  9\n$ACADVER\n  1\nAC1015\n";
    // A variable of too many groups goes whole; so do the variables beyond the count.
    variables += "  9\n$LONG\n";
    // Forty groups under one name are more than a variable may have. None of them is kept, rather
    // than a shortened list that could pass for a real value.
    for (int i = 0; i < 40; ++i)
        variables += " 10\n1.0\n";
    for (int i = 0; i < 5000; ++i)
        variables += "  9\n$V" + QByteArray::number(i) + "\n 70\n1\n";
    const cad::ReadResult read = cad::readDxfData(header(variables));
    QVERIFY2(read.ok(), qPrintable(read.error));
    // The file names 5002 variables: $ACADVER, $LONG and 5000 numbered ones. The first 4096 are
    // admitted, which leaves 906 over the count, and $LONG is reported once more for its length,
    // 907 in all.
    QCOMPARE(read.report.skipped.value(QStringLiteral("文件头变量（超出上限）")), 5000 + 2 - 4096 + 1);
    const auto vars = headerOf(cad::dxfContent(*read.document));
    const QByteArrayList names = namesOf(vars);
    QVERIFY(!names.contains("$LONG"));
    // $ACADVER and $LONG use up two of the 4096 places, the latter although it is dropped itself.
    // That leaves 4094 for the numbered ones, $V0 to $V4093, so $V4094 is the first one refused.
    QVERIFY(names.contains("$V0") && names.contains("$V4093") && !names.contains("$V4094"));
    // Reaching the limits must not end the reading: the line after the header still arrives.
    QCOMPARE(read.report.entities, 1);
}

QTEST_MAIN(TestHeaderKeep)
#include "tst_headerkeep.moc"
