/*
 * Builds DXF files by running generated Python and compares two such files by what ezdxf reads
 * from them. makeFixture wraps a drawing snippet in the code that creates and saves the document,
 * and makeAllKindsFixture is one large snippet for it. makeHandWrittenFixture saves a drawing
 * first and then edits its text. Each of these functions returns an empty string for success, so a
 * test can compare the result with QString() and show the reason when it differs.
 */
#include "dxffixtures.h"

#include "ezdxf.h"

QString makeFixture(const QString &path, const QString &version, const QString &snippet) {
    // The snippet replaces %1 at the left margin, so it must be top-level Python without extra
    // indentation; it can use `doc` and `msp`. The version names are compared as strings: "R2000"
    // sorts before "R2007" and gets GBK, "R2010" does not. The encoding is set before the snippet
    // runs and before saving. setup=True supplies the DASHED linetype that fixtures name without
    // defining it.
    const QString script = QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new(sys.argv[2], setup=True)
if sys.argv[2] < "R2007":
    doc.encoding = "gbk"
msp = doc.modelspace()
%1
doc.saveas(sys.argv[1])
)").arg(snippet);
    bool ok = false;
    QString error;
    runPython(script, {path, version}, &ok, &error);
    // The prefix keeps the result non-empty even when the script failed without a message, so it
    // cannot pass for success.
    return ok ? QString() : QStringLiteral("ezdxf failed: ") + error;
}

QString makeAllKindsFixture(const QString &path, const QString &version) {
    // The values are chosen to reach different branches of the comparison. One text is aligned
    // MIDDLE_CENTER and placed by its alignment point, the other by its insertion point; one block
    // reference carries scale, rotation and an attribute, the other has only defaults. The circle
    // gets its own true colour only from AC1018 on, so in an R2000 file (AC1015) it keeps its
    // layer's colour. The polyline's bulges are tangents of a quarter of the arc angle: -1 is a
    // clockwise half circle on the closing segment. "\\P" reaches Python unchanged and becomes \P,
    // the MTEXT paragraph break.
    return makeFixture(path, version, QStringLiteral(R"(
l = doc.layers.add("红色层", color=1)
l = doc.layers.add("TRUE", color=3); l.rgb = (12, 200, 7)
l = doc.layers.add("OFF", color=4); l.off()
l = doc.layers.add("FROZEN", color=5); l.freeze()
l = doc.layers.add("LOCKED", color=6); l.lock()
l = doc.layers.add("WIDE", color=30, linetype="DASHED"); l.dxf.lineweight = 50
msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "红色层", "color": 2, "lineweight": 35, "linetype": "DASHED"})
c = msp.add_circle((5, 5), 3, dxfattribs={"layer": "TRUE"})
if doc.dxfversion >= "AC1018":
    c.rgb = (1, 2, 3)
msp.add_arc((0, 0), 4, 10, 120, dxfattribs={"color": 0})
msp.add_ellipse((20, 0), major_axis=(5, 1), ratio=0.5, start_param=0.3, end_param=2.5)
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0, 0.2, 0.3, 0), (5, 5, 0, 0, -1)], format="xyseb", close=True)
msp.add_polyline2d([(0, 0), (1, 1), (2, 0)])
msp.add_point((3, 3), dxfattribs={"layer": "OFF"})
t = msp.add_text("中文文字 abc", dxfattribs={"height": 2.5, "rotation": 30, "layer": "LOCKED"})
t.set_pos((1, 2), align="MIDDLE_CENTER")
msp.add_text("左下", dxfattribs={"height": 1.5, "insert": (40, 40), "width": 0.8, "oblique": 15})
msp.add_mtext("第一行\\P第二行 line", dxfattribs={"char_height": 2, "insert": (10, 10), "width": 30, "rotation": 15, "attachment_point": 5})
msp.add_spline([(0, 0), (3, 4), (6, 0), (9, 4)])
msp.add_open_spline([(0, 10), (2, 14), (4, 9), (7, 12), (9, 10)], degree=3)
blk = doc.blocks.new("零件")
blk.add_circle((0, 0), 1)
blk.add_line((-1, 0), (1, 0))
blk.add_attdef("TAG1", (0, -2), dxfattribs={"height": 0.5, "prompt": "请输入编号"})
ins = msp.add_blockref("零件", (30, 30), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45})
ins.add_attrib("TAG1", "值一", (30, 28))
msp.add_blockref("零件", (60, 0))
h = msp.add_hatch(color=5)
h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4, 0.5), (0, 4)], is_closed=True)
h2 = msp.add_hatch()
h2.set_pattern_fill("ANSI31", scale=0.5)
ep = h2.paths.add_edge_path()
ep.add_line((10, 0), (14, 0))
ep.add_arc((12, 0), 2, 0, 180)
d = msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0), dimstyle="Standard")
d.render()
msp.add_leader([(0, 0), (5, 5), (8, 5)], dimstyle="Standard")
msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)], dxfattribs={"color": 7})
layout = doc.layouts.new("图纸2")
layout.add_line((0, 0), (100, 100))
doc.layout("Layout1").add_circle((50, 50), 20)
doc.header["$LTSCALE"] = 2.5
)"));
}

// Each file is turned into a dictionary of named entries, and the union of both key sets is
// walked, so an entry found in one file only is reported against None. Entities are keyed by
// layout name and position, which makes a changed order count as a difference. Audit errors of the
// second file are added to the same list. Handles are not compared.
QString ezdxfDifferences(const QString &original, const QString &saved) {
    // r() rounds floats to six places, and adding 0.0 turns a negative zero into 0.0: -1e-9 prints
    // as 0.0. Objects with x and y are reduced to these two, so z is ignored there. Missing
    // attributes are read as their defaults, which makes an absent colour equal to an explicit
    // 256. Blocks whose names start with "*" or "_" are skipped; layout contents are compared
    // through the layouts instead, and a dimension by the name of its block, not by what that
    // holds. A type without a branch in geometry() yields "?", leaving only its type and common
    // properties to compare.
    const QString script = QStringLiteral(R"(
import sys, math, ezdxf

def r(v):
    if isinstance(v, float):
        return round(v, 6) + 0.0
    if isinstance(v, (list, tuple)):
        return tuple(r(x) for x in v)
    if hasattr(v, "x") and hasattr(v, "y"):
        return (r(v.x), r(v.y))
    return v

def colour(e):
    if e.dxf.hasattr("true_color"):
        return ("rgb",) + tuple(e.rgb)
    return ("index", e.dxf.get("color", 256))

def props(e):
    return (e.dxftype(), e.dxf.get("layer", "0"), colour(e), e.dxf.get("linetype", "BYLAYER").upper(),
            e.dxf.get("lineweight", -1))

def textinfo(t):
    info = [t.dxf.text, r(t.dxf.height), r(t.dxf.get("rotation", 0.0)), t.dxf.get("halign", 0), t.dxf.get("valign", 0),
            r(t.dxf.get("width", 1.0)), r(t.dxf.get("oblique", 0.0)), t.dxf.get("style", "Standard")]
    if t.dxf.get("halign", 0) or t.dxf.get("valign", 0):
        info.append(r(t.dxf.align_point))
    else:
        info.append(r(t.dxf.insert))
    return info

def geometry(e):
    t = e.dxftype()
    if t == "LINE": return [r(e.dxf.start), r(e.dxf.end)]
    if t == "CIRCLE": return [r(e.dxf.center), r(e.dxf.radius)]
    if t == "ARC": return [r(e.dxf.center), r(e.dxf.radius), r(e.dxf.start_angle), r(e.dxf.end_angle)]
    if t == "ELLIPSE": return [r(e.dxf.center), r(e.dxf.major_axis), r(e.dxf.ratio), r(e.dxf.start_param), r(e.dxf.end_param)]
    if t == "LWPOLYLINE": return [r(list(e.get_points("xyseb"))), e.closed]
    if t == "POLYLINE": return [r([v.dxf.location for v in e.vertices]), e.is_closed]
    if t == "POINT": return [r(e.dxf.location)]
    if t in ("TEXT", "ATTDEF", "ATTRIB"):
        info = textinfo(e)
        if t != "TEXT": info += [e.dxf.tag]
        if t == "ATTDEF": info += [e.dxf.get("prompt", "")]
        return info
    if t == "MTEXT": return [e.text, r(e.dxf.insert), r(e.dxf.char_height), r(e.dxf.get("width", 0.0)), e.dxf.get("attachment_point", 1), r(e.get_rotation())]
    if t == "SPLINE": return [r(list(e.control_points)), r(list(e.fit_points)), r(list(e.knots)), e.dxf.degree]
    if t == "INSERT": return [e.dxf.name, r(e.dxf.insert), r(e.dxf.get("xscale", 1.0)), r(e.dxf.get("yscale", 1.0)), r(e.dxf.get("rotation", 0.0)), [geometry(a) for a in e.attribs]]
    if t == "HATCH":
        paths = []
        for p in e.paths:
            if hasattr(p, "vertices"):
                paths.append(("poly", r([tuple(v) for v in p.vertices]), p.is_closed))
            else:
                edges = []
                for g in p.edges:
                    n = type(g).__name__
                    if n == "LineEdge": edges.append((n, r(g.start), r(g.end)))
                    elif n == "ArcEdge": edges.append((n, r(g.center), r(g.radius), r(g.start_angle), r(g.end_angle), g.ccw))
                    elif n == "EllipseEdge": edges.append((n, r(g.center), r(g.major_axis), r(g.ratio), r(g.start_angle), r(g.end_angle), g.ccw))
                    else: edges.append((n,))
                paths.append(("edges", edges))
        lines = [] if e.pattern is None else [(r(l.angle), r(l.base_point), r(l.offset), r(l.dash_length_items)) for l in e.pattern.lines]
        return [e.dxf.pattern_name, e.dxf.solid_fill, paths, lines]
    if t == "DIMENSION":
        return [e.dimtype, r(e.dxf.defpoint), r(e.dxf.get("defpoint2", (0, 0))), r(e.dxf.get("defpoint3", (0, 0))), r(e.dxf.text_midpoint), e.dxf.get("text", ""), e.dxf.get("dimstyle", "Standard"), e.dxf.get("geometry", "")]
    if t == "LEADER": return [r(list(e.vertices))]
    if t == "SOLID": return [r(e.dxf.vtx0), r(e.dxf.vtx1), r(e.dxf.vtx2), r(e.dxf.get("vtx3", e.dxf.vtx2))]
    return ["?"]

def dump(doc):
    out = {}
    for l in doc.layers:
        out["layer " + l.dxf.name] = (l.rgb if l.rgb else l.color, l.is_off(), l.is_frozen(), l.is_locked(), l.dxf.linetype.upper(), l.dxf.get("lineweight", -3))
    for name in doc.layout_names():
        layout = doc.layout(name)
        for i, e in enumerate(layout):
            out["%s #%d" % (name, i)] = (props(e), geometry(e))
        out[name + " count"] = len(layout)
    for b in doc.blocks:
        if b.name.startswith("*") or b.name.startswith("_"):
            continue
        out["block " + b.name] = [(props(e), geometry(e)) for e in b]
    out["ltscale"] = r(doc.header.get("$LTSCALE", 1.0))
    return out

a = dump(ezdxf.readfile(sys.argv[1]))
saved = ezdxf.readfile(sys.argv[2])
b = dump(saved)
problems = []
for k in sorted(set(a) | set(b)):
    if a.get(k) != b.get(k):
        problems.append("%s:\n   was %r\n   now %r" % (k, a.get(k), b.get(k)))
auditor = saved.audit()
for e in auditor.errors:
    problems.append("audit error: " + e.message)
print("\n".join(problems))
)");
    bool ok = false;
    QString error;
    const QString out = runPython(script, {original, saved}, &ok, &error);
    if (!ok)
        return QStringLiteral("ezdxf failed: ") + error;
    // Printing an empty list of problems still writes a newline; trimming it gives the empty
    // string that means no differences.
    return out.trimmed();
}

QString makeHandWrittenFixture(const QString &path) {
    // New handles count up from $HANDSEED, which is hexadecimal: a seed of 2F gives 2F to 33, and
    // the seed written back is 39. acis() turns "700" into "hoo", as 159 - 55 is 104 and 159 - 48
    // is 111. The entities go before the first ENDSEC after "ENTITIES", thus at the end of that
    // section. index() raises when a marker is missing, so the script stops before it rewrites the
    // file. This text must not pass through QString::arg(), which would take "%3d" for a place
    // marker.
    const QString script = QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new("R2010", setup=True)
msp = doc.modelspace()
for name in ("HAND", "TABLE", "SHAPE", "PROXY", "REGION", "SOLID3D"):
    doc.layers.add(name, color=7)
doc.styles.add_shx("shapes.shx")
table = doc.blocks.new_anonymous_block("T")
for x in (0, 20, 40):
    table.add_line((x, 0), (x, -16))
for y in (0, -8, -16):
    table.add_line((0, y), (40, y))
table.add_text("A1", dxfattribs={"height": 3, "insert": (2, -6)})
msp.add_line((0, -50), (10, -50), dxfattribs={"layer": "HAND"})
doc.saveas(sys.argv[1])

owner = msp.layout_key
record = table.block_record_handle
seed = int(doc.header["$HANDSEED"], 16)
handles = ["%X" % (seed + i) for i in range(5)]
def acis(text):  # the ACIS text as R2010 writes it, each character c > " " as 159 - c
    return "".join(chr(159 - ord(c)) if c > " " else c for c in text)
def entity(kind, handle, layer, groups):
    head = [(0, kind), (5, handle), (330, owner), (100, "AcDbEntity"), (8, layer)]
    return "".join("%3d\n%s\n" % (c, v) for c, v in head + groups)
extra = entity("ACAD_TABLE", handles[0], "TABLE", [
    (100, "AcDbBlockReference"), (2, table.name), (10, 200.0), (20, 0.0), (30, 0.0),
    (100, "AcDbTable"), (280, 0), (343, record), (11, 1.0), (21, 0.0), (31, 0.0),
    (90, 22), (91, 2), (92, 2), (93, 0), (94, 0), (95, 0), (96, 0),
    (141, 8.0), (141, 8.0), (142, 20.0), (142, 20.0),
    (171, 1), (172, 0), (173, 0), (174, 0), (175, 1), (176, 1), (91, 0), (178, 0), (145, 0.0), (1, "A1")])
extra += entity("SHAPE", handles[1], "SHAPE", [
    (100, "AcDbShape"), (10, 300.0), (20, 0.0), (30, 0.0), (40, 5.0), (2, "BOX"), (50, 0.0)])
extra += entity("ACAD_PROXY_ENTITY", handles[2], "PROXY", [
    (100, "AcDbProxyEntity"), (90, 498), (91, 500), (95, 0x1D0004), (70, 0), (93, 64),
    (310, "0102030405060708"), (94, 0)])
extra += entity("REGION", handles[3], "REGION", [
    (100, "AcDbModelerGeometry"), (70, 1), (1, acis("700 0 1 0 region body")), (3, acis("End-of-ACIS-data"))])
extra += entity("3DSOLID", handles[4], "SOLID3D", [
    (100, "AcDbModelerGeometry"), (70, 1), (1, acis("700 0 1 0 solid body")), (3, acis("End-of-ACIS-data")),
    (100, "AcDb3dSolid")])
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("ENTITIES\n")
end = text.index("  0\nENDSEC\n", start)
text = text[:end] + extra + text[end:]
# $HANDSEED, its group code and its value on the next lines: past the handles given above.
code_line = text.index("\n", text.index("$HANDSEED\n")) + 1
value_line = text.index("\n", code_line) + 1
text = text[:value_line] + "%X" % (seed + 10) + text[text.index("\n", value_line):]
open(sys.argv[1], "w", encoding="utf-8").write(text)
)");
    bool ok = false;
    QString error;
    runPython(script, {path}, &ok, &error);
    return ok ? QString() : QStringLiteral("hand-written fixture failed: ") + error;
}
