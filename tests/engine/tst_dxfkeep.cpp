// What the engine does not model it keeps: entity kinds it only draws (or only keeps), extended data,
// groups, unused blocks and layers come back from open-edit-save as they were, by ezdxf's count; the
// saved file reads in ezdxf without its recover mode, whatever its names hold.
#include "dxffixtures.h"
#include "dxfreader.h"
#include "dxfwriter.h"
#include "entitytransform.h"
#include "ezdxf.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace cad;

namespace {

// One drawing with every kind ezdxf can make that the engine does not model, extended data on several
// entities, a group, unused blocks and layers with Greek, Cyrillic and Chinese names.
const char *kKindsSnippet = R"(
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc.appids.new("TARNWICK")
doc.layers.add("Στρώμα", color=2)
doc.layers.add("Слой", color=3)
doc.layers.add("图层", color=4)
doc.layers.add("ASHADE", color=7)
doc.layers.add("KINDS", color=7)
a = {"layer": "KINDS"}
line = msp.add_line((0, -20), (10, -20), dxfattribs={"layer": "Στρώμα"})
line.set_xdata("TARNWICK", [(1000, "直线 Λ data"), (1040, 3.5), (1011, (1, 2, 0))])
c = msp.add_circle((30, -20), 3, dxfattribs={"layer": "Слой"})
c.set_xdata("TARNWICK", [(1000, "circle"), (1070, 7)])
msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)], dxfattribs=a).set_xdata("TARNWICK", [(1000, "face")])
pf = msp.add_polyface(dxfattribs=a)
pf.append_face([(20, 0, 0), (30, 0, 0), (30, 10, 0), (20, 10, 0)])
pm = msp.add_polymesh(size=(3, 3), dxfattribs=a)
for m in range(3):
    for n in range(3):
        pm.set_mesh_vertex((m, n), (40 + m * 5, n * 5, 0))
mesh = msp.add_mesh(dxfattribs=a)
with mesh.edit_data() as md:
    md.vertices = [(60, 0, 0), (70, 0, 0), (70, 10, 0), (60, 10, 0)]
    md.faces = [(0, 1, 2, 3)]
msp.add_trace([(80, 0), (90, 0), (80, 5), (90, 5)], dxfattribs=a)
msp.add_xline((0, 50), (1, 1), dxfattribs=a)
msp.add_ray((0, 60), (1, 0), dxfattribs=a)
msp.add_wipeout([(100, 0), (110, 0), (110, 10), (100, 10)], dxfattribs=a)
ml = msp.add_multileader_mtext("Standard", dxfattribs=a)
ml.set_content("多重引线")
ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(120, 0)])
ml.build(insert=Vec2(130, 10))
imgdef = doc.add_image_def(filename="pic.png", size_in_pixel=(64, 32))
msp.add_image(imgdef, insert=(140, 0), size_in_units=(20, 10), dxfattribs=a)
r = msp.add_region(dxfattribs=a)
r.sat = ["dummy region data"]
s = msp.add_3dsolid(dxfattribs=a)
s.sat = ["dummy solid data"]
msp.new_entity("TOLERANCE", dict(layer="KINDS", dimstyle="Standard", insert=(160, 0), content="{\\Fgdt;j}%%v0.1%%vA"))
d = msp.add_arc_dim_cra(center=(190, 0), radius=10, start_angle=0, end_angle=90, distance=2, dxfattribs=a)
d.render()
g = doc.groups.new("组一")
g.extend([line, c])
doc.blocks.new("UNUSED_SYMBOL").add_circle((0, 0), 1)
if "_ARCHTICK" not in doc.blocks:
    doc.blocks.new("_ARCHTICK")
doc.blocks.new("Σύμβολο").add_line((0, 0), (1, 1))
)";

// ezdxf's view of what a drawing holds: model space entities by type, layers, blocks, extended data
// records, groups; the saved file is read without recover and audited. Prints the differences, with
// the first line of the original moved by (dx, dy) with its extended data.
const char *kCompare = R"py(
import sys, re, ezdxf
from collections import Counter

def un(name):  # "\U+XXXX" escapes (an R2000 file in GBK holds Greek that way) as characters
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), name)
dx, dy = float(sys.argv[3]), float(sys.argv[4])

def r(v):
    return tuple(round(x, 6) + 0.0 for x in v)

def xdata(e, move):
    out = []
    if e.xdata:
        for app, tags in e.xdata.data.items():
            for t in tags:
                v = t.value
                if t.code == 1011 and move:
                    v = (v[0] + dx, v[1] + dy, v[2])
                out.append((app, t.code, r(v) if isinstance(v, tuple) else v))
    return out

def layer(e):  # ezdxf holds some kinds (ACAD_TABLE) as their tags only
    if e.dxf.is_supported("layer"):
        return un(e.dxf.layer)
    return un(e.xtags.get_subclass("AcDbEntity").get_first_value(8, ""))

def dump(doc, move):
    out = {}
    msp = doc.modelspace()
    out["types"] = sorted(Counter(e.dxftype() for e in msp).items())
    out["layers"] = sorted(un(l.dxf.name) for l in doc.layers)
    out["blocks"] = sorted(un(b.name) for b in doc.blocks if not b.name.startswith("*"))
    out["groups"] = sorted((name, sorted(e.dxftype() for e in g)) for name, g in doc.groups)
    moved = False
    for i, e in enumerate(msp):
        key = "%s #%d" % (e.dxftype(), sum(1 for x in list(msp)[:i] if x.dxftype() == e.dxftype()))
        m = move and not moved and e.dxftype() == "LINE"
        if e.dxftype() == "LINE":
            s, t = e.dxf.start, e.dxf.end
            if m:
                s, t = s + (dx, dy, 0), t + (dx, dy, 0)
                moved = True
            out[key + " line"] = (r(s), r(t))
        out[key + " layer"] = layer(e)
        out[key + " xdata"] = xdata(e, m)
        if e.dxftype() == "3DFACE":
            out[key + " vertices"] = [r(v) for v in e.wcs_vertices()]
        if e.dxftype() == "MULTILEADER":
            out[key + " text"] = e.context.mtext.default_content if e.context.mtext else None
        if e.dxftype() in ("REGION", "3DSOLID"):
            out[key + " sat"] = e.sat
        if e.dxftype() == "IMAGE":
            out[key + " def"] = e.image_def.dxf.filename if e.image_def else None
        if e.dxftype() == "SHAPE":
            out[key + " shape"] = (e.dxf.name, r(e.dxf.insert), e.dxf.size, e.dxf.rotation)
        if e.dxftype() == "ACAD_TABLE":
            block = e.xtags.get_subclass("AcDbBlockReference").get_first_value(2)
            out[key + " table"] = (block, sorted(x.dxftype() for x in doc.blocks.get(block, [])))
        if e.dxftype() == "ACAD_PROXY_ENTITY":
            out[key + " proxy"] = [(t.code, t.value) for t in e.acdb_proxy_entity]
        if e.dxftype() == "POLYLINE":
            out[key + " vertices"] = [r(v.dxf.location) for v in e.vertices]
    return out

a = dump(ezdxf.readfile(sys.argv[1]), True)
saved = ezdxf.readfile(sys.argv[2])
b = dump(saved, False)
problems = []
for k in sorted(set(a) | set(b)):
    if a.get(k) != b.get(k):
        problems.append("%s:\n   was %r\n   now %r" % (k, a.get(k), b.get(k)))
for e in saved.audit().errors:
    problems.append("audit error: " + e.message)
print("\n".join(problems))
)py";

QString compare(const QString &original, const QString &saved, QPointF moved) {
    bool ok = false;
    QString error;
    const QString out =
        runPython(QString::fromLatin1(kCompare),
                  {original, saved, QString::number(moved.x()), QString::number(moved.y())}, &ok, &error);
    return ok ? out.trimmed() : QStringLiteral("ezdxf failed: ") + error;
}

ObjectId firstOfKind(const Document &doc, EntityType type) {
    ObjectId found = kNoObject;
    doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &e) {
        if (!found && e.type() == type)
            found = id;
    });
    return found;
}

// Layers, a text style and block records carrying what the engine does not model: descriptions,
// transparency, frozen-in-new-viewports, extended data, extension dictionaries, reactors, plot style
// and material handles (ezdxf gives every layer both), block units and explodability.
const char *kRecordsSnippet = R"(
doc.appids.new("TARNWICK")
for i, name in enumerate(["Στρώμα", "Слой", "图层"]):
    l = doc.layers.add(name, color=i + 2)
    l.description = "描述 " + name
    l.set_xdata("TARNWICK", [(1000, "层 " + name), (1070, i), (1040, 2.5)])
    msp.add_line((0, i), (10, i), dxfattribs={"layer": name})
l = doc.layers.get("Слой")
l.transparency = 0.5
l.dxf.flags = l.dxf.flags | 2
xd = l.new_extension_dict()
xd.add_xrecord("TW_REC").reset([(1, "记录"), (40, 2.5)])
l.set_reactors([xd.dictionary.dxf.handle])
st = doc.styles.new("样式", dxfattribs={"font": "simsun.ttc"})
st.set_extended_font_data("SimSun", italic=False, bold=True)
st.set_xdata("TARNWICK", [(1000, "样式 data")])
blk = doc.blocks.new("PREVIEWED")
blk.add_circle((0, 0), 1)
br = blk.block_record
br.dxf.units = 6
br.dxf.explode = 0
br.set_xdata("TARNWICK", [(1000, "块 Блок")])
br.new_extension_dict().add_xrecord("TW_BLK").reset([(1, "block record")])
msp.add_blockref("PREVIEWED", (20, 0))
msp.block_record.set_xdata("TARNWICK", [(1000, "model")])
)";

// The records of both files as ezdxf reads them, and the groups of each LAYER, STYLE and
// BLOCK_RECORD entry that the engine does not model, as they stand in the files.
const char *kCompareRecords = R"py(
import re, sys, ezdxf
from ezdxf.filemanagement import dxf_file_info
from ezdxf.lldxf.tagger import ascii_tags_loader

def un(name):
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), name)
MODELLED = {"LAYER": {2, 62, 420, 6, 290, 370}, "STYLE": {2, 70, 40, 41, 50, 71, 42, 3, 4},
            "BLOCK_RECORD": {2, 340}}

def extras(path):
    with open(path, encoding=dxf_file_info(path).encoding, errors="surrogateescape") as f:
        tags = list(ascii_tags_loader(f))
    out, section, entry = {}, None, None
    for i, t in enumerate(tags):
        if t.code == 0:
            entry = None
            if t.value == "SECTION":
                section = tags[i + 1].value
            elif section == "TABLES" and t.value in MODELLED:
                entry = [t.value, "", []]
                out[i] = entry
                in_app = owner_seen = False
            continue
        if entry is None:
            continue
        if t.code == 2 and not entry[1]:
            entry[1] = un(t.value)
        if t.code == 102:
            in_app = t.value.startswith("{")
        elif t.code == 330 and not in_app and not owner_seen:
            owner_seen = True
            continue
        if t.code not in (5, 100) and t.code not in MODELLED[entry[0]]:
            entry[2].append((t.code, un(t.value)))
    return {"%s %s" % (kind, name): groups for kind, name, groups in out.values()}

def xdata(e):  # texts as characters (a file in GBK holds some as "\\U+XXXX" escapes)
    if not e.xdata:
        return None
    return sorted((a, [(t.code, un(t.value) if isinstance(t.value, str) else t.value) for t in tags])
                  for a, tags in e.xdata.data.items())

def xdict(e):
    if not e.has_extension_dict:
        return None
    return sorted((k, [(t.code, t.value) for t in v.tags]) for k, v in e.get_extension_dict().dictionary.items())

def dump(doc):
    out = {}
    for l in doc.layers:
        k = "layer " + un(l.dxf.name)
        out[k] = (l.dxf.flags, l.dxf.get("plotstyle_handle"), l.dxf.get("material_handle"), un(l.description),
                  round(l.transparency, 3), l.get_reactors(), xdict(l), xdata(l))
    for s in doc.styles:
        out["style " + un(s.dxf.name)] = (s.get_extended_font_data(), xdata(s))
    for b in doc.block_records:
        if un(b.dxf.name).startswith("*") and not b.dxf.name.lower().startswith("*model"):
            continue
        out["block record " + un(b.dxf.name)] = (b.dxf.get("units"), b.dxf.get("explode"), b.dxf.get("scale"),
            xdict(b), xdata(b))
    return out

a, b = dump(ezdxf.readfile(sys.argv[1])), dump(ezdxf.readfile(sys.argv[2]))
ra, rb = extras(sys.argv[1]), extras(sys.argv[2])
problems = ["%s:\n   was %r\n   now %r" % (k, a.get(k), b.get(k)) for k in sorted(set(a) | set(b)) if a.get(k) != b.get(k)]
problems += ["raw %s:\n   was %r\n   now %r" % (k, ra.get(k), rb.get(k)) for k in sorted(set(ra) | set(rb)) if ra.get(k) != rb.get(k)]
if (310, "0A0B0C0D") not in rb.get("BLOCK_RECORD PREVIEWED", []):
    problems.append("preview lost")
problems += ["audit error: " + e.message for e in ezdxf.readfile(sys.argv[2]).audit().errors]
print("\n".join(problems))
)py";

// Two shape-file STYLE entries (their names are empty in the file; ezdxf keys styles by name, so
// they are made under placeholders blanked afterwards), one with extended data, a complex linetype
// whose shape element names the first by handle, a plain linetype after it, a line drawn with it and
// a SHAPE.
const char *kShapeFilesSnippet = R"(
from ezdxf.lldxf.tags import DXFTag
doc.appids.new("TARNWICK")
a = doc.styles.new("SHAPEFILE_A", dxfattribs={"font": "ltypeshp.shx", "flags": 1})
b = doc.styles.new("SHAPEFILE_B", dxfattribs={"font": "gdt.shx", "flags": 1})
b.set_xdata("TARNWICK", [(1000, "形 shapes"), (1070, 3)])
lt = doc.linetypes.add("BOXES", pattern='A,.5,-.2,["BOX",ltypeshp.shx,x=-.1,s=.1],-.2,1', length=1.4)
lt.pattern_tags.tags[:] = [DXFTag(340, a.dxf.handle) if t.code == 340 else t for t in lt.pattern_tags.tags]
doc.styles.remove("ltypeshp.shx")  # the named style ezdxf made for the pattern
doc.linetypes.add("AFTER", pattern=[0.9, 0.6, -0.3])
msp.add_line((0, 0), (10, 0), dxfattribs={"linetype": "BOXES"})
msp.add_shape("BOX", (5, 5), size=2)
)";

// The unnamed STYLE entries (by handle: font, flags, extended data) and what the BOXES linetype's
// shape element names, in both files; the saved one read without recover and audited.
const char *kCompareShapeFiles = R"py(
import sys, ezdxf

def dump(doc):
    shapes = sorted((e.dxf.handle, e.dxf.font, e.dxf.flags,
                     [(t.code, t.value) for t in e.get_xdata("TARNWICK")] if e.has_xdata("TARNWICK") else None)
                    for e in doc.entitydb.values() if e.dxftype() == "STYLE" and e.dxf.name == "")
    lt = doc.linetypes.get("BOXES")
    refs = [t.value for t in lt.pattern_tags.tags if t.code == 340]
    named = [(doc.entitydb[h].dxftype(), doc.entitydb[h].dxf.name, doc.entitydb[h].dxf.font) if h in doc.entitydb else None
             for h in refs]
    pattern = [(t.code, t.value) for t in lt.pattern_tags.tags if t.code not in (340,)]
    return {"shape files": shapes, "linetype names": named, "pattern": pattern, "line linetype":
            [e.dxf.linetype for e in doc.modelspace().query("LINE")], "shapes": len(doc.modelspace().query("SHAPE"))}

a = dump(ezdxf.readfile(sys.argv[1]))
saved = ezdxf.readfile(sys.argv[2])
b = dump(saved)
problems = ["%s:\n   was %r\n   now %r" % (k, a[k], b[k]) for k in a if a[k] != b[k]]
if len(a["shape files"]) != 2 or a["linetype names"] != [("STYLE", "", "ltypeshp.shx")]:
    problems.append("fixture: %r" % a)
problems += ["audit error: " + e.message for e in saved.audit().errors]
print("\n".join(problems))
)py";

// A drawing as desktop CAD writes it: a draw-order table, a layout with an extension dictionary and
// an XRECORD, the active viewport's sun, the lights layer, a block record without a block, a layer
// with a true colour beside its index colour, and an ellipse whose axis ratio is 3 (its "major" axis
// the short one). ezdxf makes what it can; the sun, the bare block record and the ratio are written in.
const char *kDesktopSnippet = R"(
lines = [msp.add_line((i, 0), (i, 10)) for i in range(5)]
circle = msp.add_circle((0, 0), 3)
msp.set_redraw_order({lines[0].dxf.handle: "FFFF", circle.dxf.handle: "100", lines[2].dxf.handle: "5A"})
xd = doc.layouts.get("Layout1").dxf_layout.new_extension_dict()
xd.add_xrecord("TW_PLOT").reset([(1, "plot me"), (40, 2.5), (70, 3)])
doc.layers.add("*ADSK_SYSTEM_LIGHTS")
l = doc.layers.add("TC", color=178)
l.rgb = (10, 200, 30)
ellipse = msp.add_ellipse((50, 0), major_axis=(2, 0), ratio=0.5)
import atexit
def patch(path=sys.argv[1], viewport=doc.viewports.get("*Active")[0].dxf.handle,
          records=doc.block_records.head.dxf.handle, ellipse=ellipse.dxf.handle):
    text = open(path, encoding="utf8").read()
    at = text.index("AcDbViewportTableRecord\n") + len("AcDbViewportTableRecord\n")
    text = text[:at] + "361\nA000\n" + text[at:]
    at = text.rindex("  0\nENDSEC\n  0\nEOF")
    text = (text[:at] + "  0\nSUN\n  5\nA000\n330\n%s\n100\nAcDbSun\n 90\n1\n290\n1\n 63\n7\n421\n16777215\n"
            " 40\n1.0\n291\n1\n 91\n2456842\n 92\n43200000\n292\n0\n 70\n0\n 71\n256\n280\n1\n" % viewport + text[at:])
    at = text.index("  0\nENDTAB\n", text.index("BLOCK_RECORD"))
    text = (text[:at] + "  0\nBLOCK_RECORD\n  5\nA001\n330\n%s\n100\nAcDbSymbolTableRecord\n"
            "100\nAcDbBlockTableRecord\n  2\nORPHAN\n340\n0\n" % records + text[at:])
    at = text.index(" 40\n0.5\n", text.index("  5\n%s\n" % ellipse))
    text = text[:at] + " 40\n3.0\n" + text[at + len(" 40\n0.5\n"):]
    open(path, "w", encoding="utf8").write(text)
atexit.register(patch)
)";

// Both files through ezdxf, the saved one without recover: every object of the OBJECTS section, by
// handle, with all its groups; the draw order; layers with their colours; block records; the ellipse's
// curve. Prints the differences and the saved file's audit errors.
const char *kCompareDesktop = R"py(
import math, sys, ezdxf
from ezdxf.filemanagement import dxf_file_info
from ezdxf.lldxf.tagger import ascii_tags_loader

def objects(path):
    with open(path, encoding=dxf_file_info(path).encoding, errors="surrogateescape") as f:
        tags = list(ascii_tags_loader(f))
    out, section, record = {}, None, None
    for i, t in enumerate(tags):
        if t.code == 0:
            section = tags[i + 1].value if t.value == "SECTION" else section
            record = None
            if section == "OBJECTS" and t.value not in ("SECTION", "ENDSEC", "EOF"):
                record = [t.value]
                out[len(out)] = record
        elif record is not None:
            record.append((t.code, t.value))
    return {next(v for c, v in r[1:] if c == 5): r for r in out.values()}

def ellipse(doc):
    e = doc.modelspace().query("ELLIPSE")[0]
    c, m, r = e.dxf.center, e.dxf.major_axis, e.dxf.ratio
    n = ezdxf.math.Vec3(-m.y, m.x, 0) * r
    return [tuple(round(v, 6) + 0.0 for v in c + m * math.cos(t) + n * math.sin(t))
            for t in (e.dxf.start_param + k * (e.dxf.end_param - e.dxf.start_param) / 8 for k in range(8))]

def dump(doc):
    return {"draw order": sorted(doc.modelspace().get_redraw_order()),
            "layers": sorted((l.dxf.name, l.dxf.color, l.rgb) for l in doc.layers),
            "block records": sorted(b.dxf.name for b in doc.block_records),
            "ellipse": sorted(ellipse(doc)),
            "objects": sorted(e.dxftype() for e in doc.objects)}

saved = ezdxf.readfile(sys.argv[2])
a, b = dump(ezdxf.readfile(sys.argv[1])), dump(saved)
problems = ["%s:\n   was %r\n   now %r" % (k, a[k], b[k]) for k in a if a[k] != b[k]]
oa, ob = objects(sys.argv[1]), objects(sys.argv[2])
problems += ["object %s:\n   was %r\n   now %r" % (h, oa.get(h), ob.get(h)) for h in sorted(set(oa) | set(ob))
             if oa.get(h) != ob.get(h)]
if "SUN" not in a["objects"] or "SORTENTSTABLE" not in a["objects"] or "XRECORD" not in a["objects"]:
    problems.append("fixture: %r" % a["objects"])
problems += ["audit error: " + e.message for e in saved.audit().errors]
print("\n".join(problems))
)py";

// A drawing as some writers make it: layouts without an owner group, their block record the only 330
// (after the layout's subclass), and a multi-line text whose direction is no exact angle.
const char *kOwnerlessSnippet = R"py(
doc.layouts.new("Sheet")
msp.add_mtext("along", dxfattribs={"text_direction": (0.9939931165725187, 0.10944260690631982, 0), "char_height": 2})
import atexit, re
def patch(path=sys.argv[1]):
    text = open(path, encoding="latin1").read()
    text, n = re.subn(r"(  0\nLAYOUT\n  5\n[0-9A-F]+\n).*?(100\nAcDbPlotSettings\n)", r"\1\2", text, flags=re.S)
    assert n >= 3
    open(path, "w", encoding="latin1").write(text)
atexit.register(patch)
)py";

// A drawing in code page 1251 whose extended data holds a byte that code page has no character for
// (0x98) between two Cyrillic letters, on a line on a Cyrillic layer.
QByteArray cp1251Drawing() {
    return QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"
                      "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nAPPID\n  5\n9\n 70\n1\n"
                      "  0\nAPPID\n  5\n12\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nTW\n 70\n0\n"
                      "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                      "  0\nLINE\n  5\n30\n100\nAcDbEntity\n  8\n\xd1\xeb\xee\xe9\n100\nAcDbLine\n"
                      " 10\n0\n 20\n0\n 11\n1\n 21\n1\n1001\nTW\n1000\n\xc6\x98\xe0 end\n"
                      "  0\nENDSEC\n  0\nEOF\n");
}

} // namespace

class TestDxfKeep : public QObject {
    Q_OBJECT

  private slots:
    void roundTripKeepsWhatIsNotModelled_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2000 in GBK") << "R2000";
        QTest::newRow("R2010 in UTF-8") << "R2010";
    }

    // Open, move the first line, save: everything else comes back as it was, the line moved with its
    // extended data (its world point too).
    void roundTripKeepsWhatIsNotModelled() {
        QFETCH(QString, version);
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        const QString original = dir.filePath("kinds.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, version, QString::fromUtf8(kKindsSnippet)), QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const ObjectId line = firstOfKind(doc, EntityType::Line);
        QVERIFY(line);
        Entity moved = *doc.entity(line);
        QVERIFY(transformEntity(moved, Transform2D::translation({5, 7})));
        QVERIFY(doc.setEntity(line, moved));
        QVERIFY(writeDxf(doc, saved));
        const QString differences = compare(original, saved, {5, 7});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    void tableRecordsKeepTheirExtras_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2000 in GBK") << "R2000";
        QTest::newRow("R2010 in UTF-8") << "R2010";
    }

    // Open, move a line, save: layers, the text style and block records come back with all they held,
    // their handles, and the objects they own; a renamed layer keeps its extras.
    void tableRecordsKeepTheirExtras() {
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString original = dir.filePath("records.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, version, QString::fromUtf8(kRecordsSnippet)), QString());
        // ezdxf writes no preview: two binary chunks go into the block's record by hand.
        QFile file(original);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        file.close();
        const QByteArray record = "  2\nPREVIEWED\n340\n";
        const int at = data.indexOf(record);
        QVERIFY(at > 0);
        data.insert(data.indexOf('\n', at + record.size()) + 1, "310\n0A0B0C0D\n310\nFFEE\n");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
        file.close();

        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
        Document &doc = *read.document;
        const ObjectId line = firstOfKind(doc, EntityType::Line);
        QVERIFY(line);
        Entity moved = *doc.entity(line);
        QVERIFY(transformEntity(moved, Transform2D::translation({5, 7})));
        QVERIFY(doc.setEntity(line, moved));
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString differences =
            runPython(QString::fromUtf8(kCompareRecords), {original, saved}, &ok, &error).trimmed();
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(differences.isEmpty(), qPrintable(differences));

        const ObjectId layer = doc.layerId(QStringLiteral("Слой"));
        Layer renamed = *doc.layer(layer);
        renamed.name = QStringLiteral("新的层");
        QVERIFY(doc.setLayer(layer, renamed));
        QVERIFY(writeDxf(doc, saved));
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
l = doc.layers.get("新的层")
print(l.description, l.get_xdata("TARNWICK")[0].value, list(l.get_extension_dict().dictionary.keys()),
      len(doc.audit().errors))
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(out.trimmed(), QStringLiteral("描述 Слой 层 Слой ['TW_REC'] 0"));
    }

    void shapeFileStylesKept_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2000 in GBK") << "R2000";
        QTest::newRow("R2010 in UTF-8") << "R2010";
    }

    // Open, move a line, save (twice, the second time from the saved copy): both unnamed shape-file
    // styles come back with their handles, fonts and extended data, and the complex linetype still
    // names the first; none of them is offered as a text style.
    void shapeFileStylesKept() {
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString original = dir.filePath("shapes.dxf");
        QCOMPARE(makeFixture(original, version, QString::fromUtf8(kShapeFilesSnippet)), QString());
        QFile file(original);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray data = file.readAll();
        file.close();
        for (const char *name : {"SHAPEFILE_A", "SHAPEFILE_B"}) {
            const QByteArray entry = QByteArray("  2\n") + name + "\n";
            QVERIFY(data.contains(entry));
            data.replace(entry, "  2\n\n");
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
        file.close();

        QString from = original;
        for (int round = 1; round <= 2; ++round) {
            ReadResult read = readDxf(from);
            QVERIFY2(read.ok(), qPrintable(read.error));
            QVERIFY2(!read.report.repaired.contains(QStringLiteral("无效的文字样式")),
                     qPrintable(read.report.summary()));
            Document &doc = *read.document;
            for (ObjectId id : doc.textStyles())
                QVERIFY2(!doc.nameOf(id).trimmed().isEmpty(), "a shape file offered as a text style");
            QVERIFY(doc.textStyleId(QStringLiteral("Standard")));
            // Every dash of the complex pattern is its own, none leaks into the next linetype.
            const Linetype *boxes = doc.linetype(doc.linetypeId(QStringLiteral("BOXES")));
            const Linetype *after = doc.linetype(doc.linetypeId(QStringLiteral("AFTER")));
            QVERIFY(boxes && after);
            QCOMPARE(boxes->dashes, (QVector<double>{0.5, -0.2, -0.2, 1.0}));
            QCOMPARE(after->dashes, (QVector<double>{0.6, -0.3}));
            const ObjectId line = firstOfKind(doc, EntityType::Line);
            QVERIFY(line);
            Entity moved = *doc.entity(line);
            QVERIFY(transformEntity(moved, Transform2D::translation({5, 7})));
            QVERIFY(doc.setEntity(line, moved));
            const QString saved = dir.filePath(QStringLiteral("saved%1.dxf").arg(round));
            QVERIFY(writeDxf(doc, saved));
            bool ok = false;
            QString error;
            const QString differences =
                runPython(QString::fromUtf8(kCompareShapeFiles), {original, saved}, &ok, &error).trimmed();
            QVERIFY2(ok, qPrintable(error));
            QVERIFY2(differences.isEmpty(),
                     qPrintable(QStringLiteral("round %1: ").arg(round) + differences));
            from = saved;
        }
    }

    void xdataOnAttributesAndVertices_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2000 in GBK") << "R2000";
        QTest::newRow("R2010 in UTF-8") << "R2010";
    }

    // Extended data on a block's attribute and on vertices of a 2D polyline comes back from
    // open-turn-move-save on the same attribute and vertices, its world points moved with the
    // polyline; a vertex without any stays without.
    void xdataOnAttributesAndVertices() {
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString original = dir.filePath("xdata.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, version, QStringLiteral(R"(
doc.appids.new("TARNWICK")
blk = doc.blocks.new("TAGGED")
blk.add_attdef("NO", (0, 0), dxfattribs={"height": 1})
ins = msp.add_blockref("TAGGED", (10, 10))
ins.add_attrib("NO", "一", (10, 10)).set_xdata("TARNWICK", [(1000, "属性 attr"), (1070, 4)])
ins.add_attrib("SPARE", "2", (10, 8))
pl = msp.add_polyline2d([(0, 0), (5, 0), (5, 5)])
pl.vertices[0].set_xdata("TARNWICK", [(1000, "顶点 first"), (1040, 1.5)])
pl.vertices[2].set_xdata("TARNWICK", [(1000, "last"), (1011, (5, 5, 0)), (1012, (1, 0, 0)), (1013, (0, 1, 0))])
)")),
                 QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
        Document &doc = *read.document;
        const ObjectId polyline = firstOfKind(doc, EntityType::Polyline);
        QVERIFY(polyline);
        Entity moved = *doc.entity(polyline);
        QVERIFY(
            transformEntity(moved, Transform2D::rotation({0, 0}, 90).then(Transform2D::translation({5, 7}))));
        QVERIFY(doc.setEntity(polyline, moved));
        QVERIFY(writeDxf(doc, saved));

        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def x(e):
    return [(t.code, t.value if not isinstance(t.value, tuple) else tuple(round(v, 6) for v in t.value))
            for t in e.get_xdata("TARNWICK")] if e.has_xdata("TARNWICK") else None
msp = doc.modelspace()
for a in msp.query("INSERT")[0].attribs:
    print(a.dxf.tag, x(a))
for v in msp.query("POLYLINE")[0].vertices:
    print(tuple(round(c, 6) for c in v.dxf.location)[:2], x(v))
print(len(doc.audit().errors))
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        // The vertex's world point (1011) follows the polyline, its displacement (1012) and direction
        // (1013) turn with it.
        QCOMPARE(out.trimmed(), QStringLiteral("NO [(1000, '属性 attr'), (1070, 4)]\n"
                                               "SPARE None\n"
                                               "(5.0, 7.0) [(1000, '顶点 first'), (1040, 1.5)]\n"
                                               "(5.0, 12.0) None\n"
                                               "(0.0, 12.0) [(1000, 'last'), (1011, (0.0, 12.0, 0.0)), "
                                               "(1012, (0.0, 1.0, 0.0)), (1013, (-1.0, 0.0, 0.0))]\n"
                                               "0"));
    }

    // Kinds written by hand (this ezdxf cannot make them): each is kept through open-move-save and
    // counted identical by ezdxf, read without recover; the table keeps its anonymous block.
    void handWrittenKindsRoundTrip() {
        QTemporaryDir dir;
        const QString original = dir.filePath("hand.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeHandWrittenFixture(original), QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        for (const char *kind : {"ACAD_TABLE", "SHAPE", "ACAD_PROXY_ENTITY", "REGION", "3DSOLID"})
            QVERIFY2(read.report.uninterpreted.value(QLatin1String(kind)) == 1, kind);
        Document &doc = *read.document;
        const ObjectId line = firstOfKind(doc, EntityType::Line);
        QVERIFY(line);
        Entity moved = *doc.entity(line);
        QVERIFY(transformEntity(moved, Transform2D::translation({5, 7})));
        QVERIFY(doc.setEntity(line, moved));
        QVERIFY(writeDxf(doc, saved));
        const QString differences = compare(original, saved, {5, 7});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // Arc dimensions draw through a block that holds their picture in world coordinates: a moved one
    // whose block serves it alone has the block moved with it, a turned one likewise, and one that
    // shares its block with another gets a moved copy, the other keeping the original. The engine
    // reads back the picture where it showed it.
    void movedArcDimensionsTakeTheirPictures() {
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        const QString original = dir.filePath("arcs.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, QStringLiteral("R2010"), QStringLiteral(R"(
doc.layers.add("尺寸")
a = {"layer": "尺寸"}
dims = [msp.add_arc_dim_cra(center=c, radius=10, start_angle=0, end_angle=90, distance=2, dxfattribs=a)
        for c in ((0, 0), (50, 0), (0, 0))]
for d in dims:
    d.render()
dims[2].dimension.dxf.geometry = dims[0].dimension.dxf.geometry
)")),
                 QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        QVector<ObjectId> dims;
        doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &e) {
            if (entityTypeName(e) == QLatin1String("ARC_DIMENSION"))
                dims.append(id);
        });
        QCOMPARE(dims.size(), 3);
        const Transform2D edits[] = {Transform2D::translation({5, 7}), Transform2D::rotation({40, 0}, 90)};
        for (int i = 0; i < 2; ++i) {
            Entity e = *doc.entity(dims[i]);
            QVERIFY(transformEntity(e, edits[i]));
            QVERIFY(doc.setEntity(dims[i], e));
        }
        QVector<Extents> shown;
        for (ObjectId id : dims)
            shown.append(doc.entityExtents(id));
        QVERIFY(writeDxf(doc, saved));

        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
dims = doc.modelspace().query("ARC_DIMENSION")
for d in dims:
    arc = d.get_geometry_block().query("ARC")[0]
    print(tuple(round(v, 6) + 0.0 for v in arc.dxf.center)[:2], round(arc.dxf.start_angle, 6) % 360,
          round(arc.dxf.end_angle, 6) % 360, sum(1 for x in dims if x.dxf.geometry == d.dxf.geometry))
print(len(doc.audit().errors))
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        // The dimension arc stops short of the arrowheads at both ends.
        QCOMPARE(out.trimmed(), QStringLiteral("(5.0, 7.0) 1.193662 88.806338 1\n"
                                               "(40.0, 10.0) 91.193662 178.806338 1\n"
                                               "(0.0, 0.0) 1.193662 88.806338 1\n"
                                               "0"));

        ReadResult again = readDxf(saved);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QVector<Extents> reread;
        again.document->forEachEntity(again.document->modelSpace(), [&](ObjectId id, const Entity &e) {
            if (entityTypeName(e) == QLatin1String("ARC_DIMENSION"))
                reread.append(again.document->entityExtents(id));
        });
        QCOMPARE(reread.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY(shown[i].valid);
            QVERIFY2(qAbs(shown[i].minX - reread[i].minX) < 1e-6 &&
                         qAbs(shown[i].maxY - reread[i].maxY) < 1e-6,
                     qPrintable(QStringLiteral("dimension %1 shown at %2,%3 reads back at %4,%5")
                                    .arg(i)
                                    .arg(shown[i].minX)
                                    .arg(shown[i].maxY)
                                    .arg(reread[i].minX)
                                    .arg(reread[i].maxY)));
        }
    }

    // Open and save a drawing as desktop CAD writes it: ezdxf reads the saved file without recover, and
    // every object comes back as it was (the draw-order table with its sort handles, the layout's
    // extension dictionary and XRECORD, the sun), with the lights layer, the bare block record, the
    // layer's index colour beside its true colour, and the ellipse (its axes the right way round).
    void desktopDrawingSavedWithEverything() {
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        const QString original = dir.filePath("desktop.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, "R2010", QString::fromUtf8(kDesktopSnippet)), QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.report.repaired.value(QStringLiteral("椭圆的长短轴已交换")), 1);
        QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
        QVERIFY(writeDxf(*read.document, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QString::fromLatin1(kCompareDesktop), {original, saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(out.trimmed().isEmpty(), qPrintable(out));
    }

    // A byte the file's code page has no character for comes back as that byte (the drawing is saved in
    // UTF-8, where it stands as it was): ezdxf reads the same extended data from both files.
    void extendedDataKeepsItsBytes() {
        QTemporaryDir dir;
        const QString original = dir.filePath("cp1251.dxf"), saved = dir.filePath("saved.dxf");
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(cp1251Drawing()) > 0);
        f.close();
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(read.document->layerByName(QStringLiteral("Слой")));
        QVERIFY(writeDxf(*read.document, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    line = doc.modelspace().query("LINE")[0]
    print(ascii([(t.code, t.value) for t in line.get_xdata("TW")]), ascii(line.dxf.layer))
)"),
                                      {original, saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], lines[0]);
        QVERIFY2(lines[0].contains(QLatin1String("\\udc98")), qPrintable(lines[0]));
    }

    void saveWithoutEditsIsStable_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("snippet"); // empty: the drawing of every kind the engine reads
        QTest::newRow("every kind, R2000 in GBK") << "R2000" << "";
        QTest::newRow("every kind, R2010") << "R2010" << "";
        QTest::newRow("kinds kept, not modelled, R2010") << "R2010" << QString::fromUtf8(kKindsSnippet);
        QTest::newRow("desktop CAD's objects, R2010") << "R2010" << QString::fromUtf8(kDesktopSnippet);
        QTest::newRow("table records' extras, R2000") << "R2000" << QString::fromUtf8(kRecordsSnippet);
        QTest::newRow("layouts without owners, R2000") << "R2000" << QString::fromUtf8(kOwnerlessSnippet);
    }

    // A layout whose only 330 is its block record keeps it: ezdxf reads the saved file without
    // recover, each layout on its own block, and with a clean audit.
    void ownerlessLayoutsKeepTheirBlocks() {
        QTemporaryDir dir;
        const QString original = dir.filePath("ownerless.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, "R2000", QString::fromUtf8(kOwnerlessSnippet)), QString());
        const ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(writeDxf(*read.document, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    print(sorted((l.name, doc.entitydb[l.dxf_layout.dxf.block_record_handle].dxf.name.lower()) for l in doc.layouts),
          len(doc.audit().errors))
)"),
                                      {original, saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], lines[0]);
        QVERIFY2(lines[0].contains(QLatin1String("'Sheet'")), qPrintable(lines[0]));
    }

    // Open, save, open the saved file, save again: the two saved files are the same, byte for byte.
    void saveWithoutEditsIsStable() {
        QFETCH(QString, version);
        QFETCH(QString, snippet);
        QTemporaryDir dir;
        const QString original = dir.filePath("original.dxf");
        QCOMPARE(snippet.isEmpty() ? makeAllKindsFixture(original, version) : makeFixture(original, version, snippet),
                 QString());
        const ReadResult first = readDxf(original);
        QVERIFY2(first.ok(), qPrintable(first.error));
        const QByteArray once = dxfContent(*first.document);
        const ReadResult second = readDxfData(once, QStringLiteral("once.dxf"));
        QVERIFY2(second.ok(), qPrintable(second.error));
        const QByteArray twice = dxfContent(*second.document);
        if (once != twice) {
            const QList<QByteArray> a = once.split('\n'), b = twice.split('\n');
            int line = 0;
            while (line < std::min(a.size(), b.size()) && a[line] == b[line])
                ++line;
            QFAIL(qPrintable(QStringLiteral("the saves differ from line %1: \"%2\" / \"%3\" (after \"%4\")")
                                 .arg(line + 1)
                                 .arg(QString::fromUtf8(a.value(line)), QString::fromUtf8(b.value(line)),
                                      QString::fromUtf8(a.value(line - 2)))));
        }
    }

    // An R12 drawing written by hand (ezdxf writes no ellipse into R12): its faces are kept and drawn,
    // the ellipse accepted, and the saved file reads in ezdxf with both.
    void r12FacesAndEllipse() {
        const QByteArray r12 =
            "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
            "  0\nSECTION\n  2\nENTITIES\n"
            "  0\n3DFACE\n  8\nFACES\n 62\n1\n 10\n0\n 20\n0\n 30\n0\n 11\n10\n 21\n0\n 31\n0\n"
            " 12\n10\n 22\n10\n 32\n0\n 13\n0\n 23\n10\n 33\n0\n 70\n2\n"
            "  0\n3DFACE\n  8\nFACES\n 10\n20\n 20\n0\n 30\n0\n 11\n30\n 21\n0\n 31\n0\n"
            " 12\n30\n 22\n10\n 32\n0\n 13\n30\n 23\n10\n 33\n0\n"
            "  0\nELLIPSE\n  8\n0\n 10\n50\n 20\n5\n 30\n0\n 11\n8\n 21\n0\n 31\n0\n"
            " 40\n0.5\n 41\n0\n 42\n6.283185307179586\n"
            "  0\nENDSEC\n  0\nEOF\n";
        ReadResult read = readDxfData(r12, QStringLiteral("r12.dxf"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
        QCOMPARE(read.report.uninterpreted.value("3DFACE"), 2);
        const Document &doc = *read.document;
        QCOMPARE(doc.entityCount(doc.modelSpace()), 3);
        const ObjectId face = firstOfKind(doc, EntityType::Raw);
        QVERIFY(face);
        QCOMPARE(entityTypeName(*doc.entity(face)), QStringLiteral("3DFACE"));
        QCOMPARE(doc.entity(face)->as<RawGeom>()->display.size(), size_t(3)); // edge 2 is invisible
        const Extents e = doc.extents(doc.modelSpace());
        QCOMPARE(e.minX, 0.0);
        QCOMPARE(e.maxX, 58.0);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.dxf");
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
print(sorted(e.dxftype() for e in msp), [f.dxf.get("invisible", 0) for f in msp.query("3DFACE")], len(doc.audit().errors))
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(out.trimmed(), QStringLiteral("['3DFACE', '3DFACE', 'ELLIPSE'] [2, 0] 0"));
    }

    // An arc or circle of radius 0 (symbol libraries hold them) is part of the drawing: kept as read
    // (said so in the report, not dropped), moved with the rest, and saved; ezdxf reads it back.
    void zeroRadiusArcsAndCirclesKept() {
        QTemporaryDir dir;
        const QString original = dir.filePath("zero.dxf"), saved = dir.filePath("saved.dxf");
        const QString made = makeFixture(original, QStringLiteral("R2010"), QStringLiteral(R"(
doc.appids.new("TARNWICK")
msp.add_arc((4, 6), 0, 0, 90, dxfattribs={"layer": "SYM"}).set_xdata("TARNWICK", [(1000, "pin")])
msp.add_circle((8, 6), 0, dxfattribs={"layer": "SYM"})
msp.add_line((0, 0), (10, 10))
)"));
        QVERIFY2(made.isEmpty(), qPrintable(made));
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
        QCOMPARE(read.report.uninterpreted.value("ARC"), 1);
        QCOMPARE(read.report.uninterpreted.value("CIRCLE"), 1);
        Document &doc = *read.document;
        QCOMPARE(doc.entityCount(doc.modelSpace()), 3);
        QVector<ObjectId> all;
        doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &) { all.append(id); });
        for (ObjectId id : all) {
            Entity moved = *doc.entity(id);
            QVERIFY(transformEntity(moved, Transform2D::translation({100, 0})));
            QVERIFY(doc.setEntity(id, moved));
        }
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    if e.dxftype() != "LINE":
        print(e.dxftype(), e.dxf.layer, e.dxf.radius, tuple(e.dxf.center)[:2], e.get_xdata("TARNWICK") if e.has_xdata("TARNWICK") else "")
print(len(doc.audit().errors))
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(out.trimmed(), QStringLiteral("ARC SYM 0.0 (104.0, 6.0) [DXFTag(1000, 'pin')]\n"
                                               "CIRCLE SYM 0.0 (108.0, 6.0) \n0"));
    }
};

QTEST_GUILESS_MAIN(TestDxfKeep)
#include "tst_dxfkeep.moc"
