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

Q_DECLARE_METATYPE(cad::Transform2D)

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

QVector<ObjectId> modelSpaceIds(const Document &doc) {
    QVector<ObjectId> ids;
    doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &) { ids.append(id); });
    return ids;
}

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

// Drawings holding what the engine reads without modelling it (each snippet one field or kind): opened,
// a line added elsewhere, saved, every entity compared field by field with ezdxf.
const char *kLinesIn3dSnippet = R"(
msp.add_line((0, 0, 5), (10, 0, 7))
msp.add_line((20, 20, 0), (20, 20, 30))  # vertical: one point in the plan
l = msp.add_line((0, 10), (10, 10), dxfattribs={"thickness": 2.5, "extrusion": (0.6, 0, 0.8)})
msp.add_point((1, 2, 3), dxfattribs={"thickness": 4})
msp.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 10, 10)], close=True)
msp.add_spline([(0, 30, 0), (5, 35, 3), (10, 30, 6), (15, 35, 2)])  # through fit points in space
msp.add_open_spline([(0, 40, 1), (5, 45, 2), (10, 40, 0), (15, 45, 4)])
msp.add_spline([(0, 50), (5, 55), (10, 50)], dxfattribs={"extrusion": (0, 0.6, 0.8)})
)";

const char *kThicknessSnippet = R"(
msp.add_circle((0, 0, 2), 3, dxfattribs={"thickness": 3})
msp.add_arc((10, 0, 1), 2, 10, 100, dxfattribs={"thickness": -1.5})
lw = msp.add_lwpolyline([(0, 20), (5, 20), (5, 25)], dxfattribs={"thickness": 2, "elevation": 4})
lw.dxf.flags = lw.dxf.flags | 128  # linetype generation
p = msp.add_polyline2d([(0, 30), (5, 30), (5, 35)], dxfattribs={"thickness": 1})
p.dxf.flags = p.dxf.flags | 128
msp.add_text("厚", dxfattribs={"insert": (20, 0, 6), "height": 2, "thickness": 0.5})
msp.add_solid([(30, 0, 2), (31, 0, 2), (30, 1, 2), (31, 1, 2)], dxfattribs={"thickness": 3})
msp.add_ellipse((40, 0, 7), major_axis=(3, 1), ratio=0.5)
)";

const char *kInsertScalesSnippet = R"(
blk = doc.blocks.new("B")
blk.add_circle((0, 0), 1)
blk.add_attdef("T", (0, -2), dxfattribs={"height": 0.5})
msp.add_blockref("B", (0, 0, 3), dxfattribs={"zscale": 6.0})
msp.add_blockref("B", (10, 0), dxfattribs={"xscale": 2, "yscale": 2, "zscale": -1})
i = msp.add_blockref("B", (20, 0), dxfattribs={"zscale": 0.5})
i.add_attrib("T", "值", (20, -2, 1.5))
)";

const char *kDimensionZSnippet = R"(
d = msp.add_linear_dim(base=(0, -5, 2), p1=(0, 0, 2), p2=(10, 0, 2))
d.render()
)";

// One of each kind drawn in a plane, in planes that are not the plan's.
const char *kOutOfPlanSnippet = R"(
n = (0.3, -0.5, 0.8)
msp.add_circle((2, 3, 1), 4, dxfattribs={"extrusion": (1, 1, 1), "layer": "C"})
msp.add_arc((5, 0, -2), 3, 20, 250, dxfattribs={"extrusion": (0, 1, 0), "layer": "A"})
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (6, 0, 0, 0, -0.3), (6, 6, 0, 0, 0), (0, 6)], format="xyseb", close=True,
                   dxfattribs={"extrusion": n, "elevation": 2, "layer": "LW"})
msp.add_polyline2d([(0, 0), (5, 1), (8, 8)], dxfattribs={"extrusion": (-0.2, 0.9, 0.3), "layer": "PL"})
msp.add_text("斜面 text", dxfattribs={"insert": (1, 2, 3), "height": 1.5, "rotation": 20, "oblique": 10,
                                   "extrusion": n, "layer": "T"})
blk = doc.blocks.new("PLATE")
blk.add_lwpolyline([(0, 0), (4, 0), (4, 2), (0, 2)], close=True)
blk.add_attdef("NO", (0, -1), dxfattribs={"height": 0.5})
i = msp.add_blockref("PLATE", (3, 4, 5), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 1.5,
                                                      "extrusion": (0.5, 0.5, 0.1), "layer": "I"})
i.add_auto_attribs({"NO": "甲-1"})
msp.add_ellipse((5, 5, 1), major_axis=(0, 2, 0), ratio=0.5, start_param=0.2, end_param=2.0,
                dxfattribs={"extrusion": (1, 0, 1), "layer": "E"})
msp.add_solid([(0, 0), (3, 0), (0, 2), (3, 2)], dxfattribs={"extrusion": (0, -1, 1), "elevation": 1, "layer": "S"})
msp.add_mtext("多行\\P文字", dxfattribs={"insert": (7, 8, 9), "char_height": 1, "width": 10,
                                     "text_direction": (0, 0.6, -0.8), "extrusion": (1, 0, 0), "layer": "M"})
h = msp.add_hatch(color=3, dxfattribs={"extrusion": n, "elevation": (0, 0, 1.5), "layer": "H"})
h.set_pattern_fill("ANSI31", scale=0.5)
h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4, 0.4), (0, 4)], is_closed=True)
d = msp.add_aligned_dim(p1=(0, 0), p2=(6, 2), distance=2, dxfattribs={"extrusion": (0, 1, 1), "layer": "D"})
d.render()
)";

// An associative hatch (its boundary object, with the reactor back, and a seed point) and a gradient.
const char *kAssociativeHatchSnippet = R"(
r = msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
c = msp.add_circle((5, 5), 2)
h = msp.add_hatch(color=2)
h.dxf.associative = 1
p = h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True, flags=1)
p.source_boundary_objects = [r.dxf.handle]
e = h.paths.add_edge_path(flags=16)
e.add_arc((5, 5), 2, 0, 360)
e.source_boundary_objects = [c.dxf.handle]
h.set_seed_points([(1, 1)])
r.set_reactors([h.dxf.handle])
c.set_reactors([h.dxf.handle])
if doc.dxfversion >= "AC1018":
    g = msp.add_hatch()
    g.set_gradient((255, 0, 0), (0, 0, 255), rotation=30)
    g.paths.add_polyline_path([(20, 0), (30, 0), (30, 10)], is_closed=True)
)";

// A leader to a text with a hook line (its flag left out, as ezdxf writes it: readers take a hook line),
// and one without.
const char *kLeaderHookSnippet = R"(
m = msp.add_mtext("注", dxfattribs={"insert": (8, 5), "char_height": 1})
ld = msp.add_leader([(0, 0), (5, 5), (8, 5)])
ld.dxf.has_hookline = 1
ld.dxf.hookline_direction = 0
ld.dxf.annotation_type = 0
ld.dxf.annotation_handle = m.dxf.handle
ld.dxf.horizontal_direction = (0.6, 0.8, 0)
ld.dxf.leader_offset_annotation_placement = (0.5, 0, 0)
bare = msp.add_leader([(20, 0), (25, 5), (28, 5)])
bare.dxf.has_hookline = 0
)";

const char *kMTextLookSnippet = R"(
m = msp.add_mtext("遮罩 mask\\Pline", dxfattribs={"insert": (0, 0, 2), "char_height": 2, "width": 20})
m.set_bg_color(2, scale=1.5)
m.dxf.line_spacing_style = 2
f = msp.add_mtext("frame", dxfattribs={"insert": (0, 10), "char_height": 1})
f.dxf.bg_fill = 16
msp.add_mtext("nul \\U+0000 and the rest", dxfattribs={"insert": (0, 20), "char_height": 1})
)";

const char *kMTextColumnsSnippet = R"(
msp.add_mtext_static_columns(["第一栏", "second column", "third"], width=10, gutter_width=2, height=20,
                             dxfattribs={"insert": (0, 0), "char_height": 1})
msp.add_mtext_dynamic_manual_height_columns("auto flow " * 40, width=8, gutter_width=1, heights=[10, 12],
                                            dxfattribs={"insert": (50, 0), "char_height": 1})
)";

// An attribute with a field: its extension dictionary holds the FIELD objects (ezdxf makes the
// dictionaries; the objects in them are written in as FIELDs).
const char *kAttributeFieldSnippet = R"(
blk = doc.blocks.new("TAGGED")
blk.add_attdef("FILE", (0, 0), dxfattribs={"height": 1})
ins = msp.add_blockref("TAGGED", (10, 10))
a = ins.add_attrib("FILE", "drawing.dxf", (10, 10))
xd = a.new_extension_dict()
fields = xd.dictionary.add_new_dict("ACAD_FIELD", hard_owned=True)
text = fields.add_xrecord("TEXT")
text.reset([(1, "_text"), (2, "%<\\AcVar Filename>%"), (90, 0), (97, 0), (91, 0), (92, 0), (94, 0), (95, 0),
            (96, 0), (300, ""), (93, 0), (98, 12), (301, "drawing.dxf")])
ins2 = msp.add_blockref("TAGGED", (30, 10))
ins2.add_attrib("FILE", "plain", (30, 10))
import atexit, re
def patch(path=sys.argv[1], handle=text.dxf.handle):
    data = open(path, "rb").read()
    data, n = re.subn(rb"(  0\r?\n)XRECORD(\r?\n  5\r?\n" + handle.encode() + rb"\r?\n.*?100\r?\n)AcDbXrecord\r?\n280\r?\n *1\r?\n",
                      rb"\1FIELD\2AcDbField\n", data, flags=re.S)
    assert n == 1
    open(path, "wb").write(data)
atexit.register(patch)
)";

// Paper layouts whose block records are not numbered in tab order, with a draw order each.
const char *kPaperLayoutsSnippet = R"(
a = doc.layouts.new("Sheet A")
b = doc.layouts.new("Sheet B")
one = doc.layouts.get("Layout1")
for layout, x in ((a, 0), (b, 10), (one, 20)):
    lines = [layout.add_line((x, i), (x + 5, i)) for i in range(3)]
    layout.set_redraw_order({lines[0].dxf.handle: "FF", lines[2].dxf.handle: "1A"})
b.dxf_layout.dxf.taborder = 1
one.dxf_layout.dxf.taborder = 2
a.dxf_layout.dxf.taborder = 3
)";

// A 3D polyline whose header gives group 70 twice, the second time without its 3D flag (some writers
// repeat it).
const char *kRepeatedFlagsSnippet = R"(
p = msp.add_polyline3d([(0, 0, 1), (5, 0, 2), (5, 5, 3)])
import atexit
def patch(path=sys.argv[1], handle=p.dxf.handle):
    text = open(path, encoding="latin1").read()
    at = text.index(" 70\n", text.index("  0\nPOLYLINE\n  5\n%s\n" % handle))
    at = text.index("\n", at + 4) + 1
    text = text[:at] + " 70\n1\n" + text[at:]
    open(path, "w", encoding="latin1").write(text)
atexit.register(patch)
)";

// Both files through ezdxf, the saved one without recover: every entity (model space, paper layouts
// and blocks, by handle) field by field, ezdxf's defaults standing in for a field one file leaves out,
// with its vertices, attributes, boundary paths, seed points, gradient, columns and extension
// dictionary (every object in it, by its groups); the layouts with their block records and draw
// orders. The saved file has one line more in model space (the edit) and audits clean.
const char *kCompareFields = R"py(
import sys, ezdxf
from ezdxf.math import Vec2, Vec3

def norm(v):
    if isinstance(v, float):
        return round(v, 6) + 0.0
    if isinstance(v, (Vec2, Vec3)):
        return tuple(round(x, 6) + 0.0 for x in v)
    if isinstance(v, (tuple, list)):
        return [norm(x) for x in v]
    return v

def default(e, key):
    attr = e.DXFATTRIBS.get(key)
    return norm(attr.default) if attr is not None else None

def objects(doc, e):
    if e is None:
        return None
    if e.dxftype() == "DICTIONARY":
        return ["DICTIONARY", [(k, objects(doc, v if not isinstance(v, str) else doc.entitydb.get(v))) for k, v in sorted(e.items())]]
    if e.dxftype() == "XRECORD":
        return ["XRECORD", [(t.code, t.value) for t in e.tags]]
    return [e.dxftype(), [(t.code, t.value) for sub in e.xtags.subclasses[1:] for t in sub]]

def xdict(doc, e):
    return objects(doc, e.get_extension_dict().dictionary) if e.has_extension_dict else None

def columns(m):
    c = m.columns if m.has_columns else None
    return None if c is None else norm([int(c.column_type), c.count, c.width, c.gutter_width, c.defined_height,
                                        c.auto_height, c.reversed_column_flow, list(c.heights)])

def fields(e):
    return {k: norm(v) for k, v in e.dxfattribs().items() if k not in ("handle", "owner")}

def same(kind, key, a, b):
    if key == "linetype":  # table names are case-insensitive ("BYBLOCK" is "ByBlock")
        return str(a).lower() == str(b).lower()
    if kind == "MTEXT" and key == "width":  # no width and 0 alike: no wrapping
        return (a or 0.0) == (b or 0.0)
    return a == b

def compare(what, ea, eb, problems):
    fa, fb = fields(ea), fields(eb)
    for k in sorted(set(fa) | set(fb)):
        va, vb = fa.get(k, default(ea, k)), fb.get(k, default(eb, k))
        if not same(ea.dxftype(), k, va, vb):
            problems.append("%s %s:\n   was %r\n   now %r" % (what, k, va, vb))

def parts(what, la, lb, problems):  # vertices or attributes, field by field
    if len(la) != len(lb):
        problems.append("%s: %d, now %d" % (what, len(la), len(lb)))
    for i, (pa, pb) in enumerate(zip(la, lb)):
        compare("%s %d" % (what, i), pa, pb, problems)

def extras(doc, e):
    t = e.dxftype()
    out = {"xdict": xdict(doc, e)}
    if t == "INSERT":
        out["attribute dictionaries"] = [xdict(doc, a) for a in e.attribs]
    if t == "LWPOLYLINE":
        out["points"] = norm([list(p) for p in e.get_points("xyseb")])
    if t == "LEADER":
        out["vertices"] = norm(list(e.vertices))
    if t == "SPLINE":
        out["points"] = norm([list(e.control_points), list(e.fit_points), list(e.knots), list(e.weights)])
    if t == "MTEXT":
        out["text"] = e.text
        out["columns"] = columns(e)
    if t == "HATCH":
        out["paths"] = [(int(p.type), p.path_type_flags, list(p.source_boundary_objects)) for p in e.paths]
        out["seeds"] = norm([list(s) for s in e.seeds])
        out["gradient"] = None if e.gradient is None else norm(
            [e.gradient.kind, e.gradient.number_of_colors, list(e.gradient.color1 or ()), list(e.gradient.color2 or ()),
             e.gradient.rotation, e.gradient.centered, e.gradient.tint, e.gradient.name])
    return out

def entities(doc):
    out = {}
    for layout in doc.layouts:
        for e in layout:
            out[e.dxf.handle] = (layout.name, e)
    for b in doc.blocks:
        if not b.block_record.is_any_layout:
            for e in b:
                out[e.dxf.handle] = (b.name, e)
    return out

def layouts(doc):
    return sorted((l.name, l.block_record.dxf.name, l.block_record.dxf.handle, sorted(l.get_redraw_order()))
                  for l in doc.layouts if l.name != "Model")

original, saved = ezdxf.readfile(sys.argv[1]), ezdxf.readfile(sys.argv[2])
a, b = entities(original), entities(saved)
problems = []
for h, (where, e) in sorted(a.items()):
    if h not in b:
        problems.append("%s %s in %s: lost" % (e.dxftype(), h, where))
        continue
    where2, f = b[h]
    if (where2, f.dxftype()) != (where, e.dxftype()):
        problems.append("%s %s in %s: now %s in %s" % (e.dxftype(), h, where, f.dxftype(), where2))
        continue
    what = "%s %s" % (e.dxftype(), h)
    compare(what, e, f, problems)
    if e.dxftype() == "POLYLINE":
        parts(what + " vertex", list(e.vertices), list(f.vertices), problems)
    if e.dxftype() == "INSERT":
        parts(what + " attribute", list(e.attribs), list(f.attribs), problems)
    xa, xb = extras(original, e), extras(saved, f)
    for k in sorted(xa):
        if xa[k] != xb[k]:
            problems.append("%s %s %s:\n   was %r\n   now %r" % (e.dxftype(), h, k, xa[k], xb[k]))
added = [b[h][1].dxftype() for h in b if h not in a and b[h][0] == "Model"]
if added != ["LINE"]:
    problems.append("added: %r" % added)
if layouts(original) != layouts(saved):
    problems.append("layouts:\n   was %r\n   now %r" % (layouts(original), layouts(saved)))
problems += ["audit error: " + e.message for e in saved.audit().errors]
print("\n".join(problems))
)py";

// The out-of-plan entities of both files, the original ones transformed by ezdxf with the matrix
// given (Python, `m`): each kind by what it is in space, however written: a curve by its centre, radius
// or axes, plane and ends (a polyline by its lines and arcs), a text by its insertion point and the
// world vectors its glyphs
// run along and stand up along, a reference by its whole block-to-world matrix (and its attributes as
// texts), a multi-line text by its insertion point, direction and plane.
const char *kCompareTransformed = R"py(
import math, sys, ezdxf
from ezdxf import path
from ezdxf.math import Matrix44, Vec3

m = eval(sys.argv[3])
KINDS = ("CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SOLID", "TEXT", "INSERT", "MTEXT")

def axis(v):  # a direction either way round, one way
    v = Vec3(v)
    first = next((c for c in v if abs(c) > 1e-9), 1)
    return v if first > 0 else -v

def geometry(e):  # the curve in space, whichever way its file describes it
    t = e.dxftype()
    if t == "SOLID":
        return list(e.wcs_vertices())
    if t == "CIRCLE":
        return [e.ocs().to_wcs(e.dxf.center), Vec3(e.dxf.radius, 0, 0), axis(e.dxf.extrusion).normalize()]
    if t == "ARC":
        return [e.ocs().to_wcs(e.dxf.center), Vec3(e.dxf.radius, 0, 0), e.start_point, e.end_point]
    if t == "ELLIPSE":
        return [Vec3(e.dxf.center), axis(e.dxf.major_axis), axis(e.minor_axis), e.start_point, e.end_point]
    return [p for part in e.virtual_entities()
            for p in ([part.dxf.start, part.dxf.end] if part.dxftype() == "LINE" else geometry(part))]

def text_frame(t):
    ocs, dxf = t.ocs(), t.dxf
    flags = dxf.get("text_generation_flag", 0)
    x = ocs.to_wcs(Vec3.from_deg_angle(dxf.rotation)) * (-1 if flags & 2 else 1)
    y = ocs.to_wcs(Vec3.from_deg_angle(dxf.rotation + 90)) * (-1 if flags & 4 else 1)
    h = dxf.height
    return [ocs.to_wcs(dxf.insert), x * h * dxf.get("width", 1),
            (y + x * math.tan(math.radians(dxf.get("oblique", 0)))) * h]

def mtext_frame(t):
    x = Vec3(t.dxf.text_direction) if t.dxf.hasattr("text_direction") else t.ocs().to_wcs(Vec3.from_deg_angle(t.dxf.get("rotation", 0)))
    x = x.normalize()
    return [Vec3(t.dxf.insert), x * t.dxf.char_height, Vec3(t.dxf.extrusion).normalize().cross(x) * t.dxf.char_height]

def differs(va, vb):
    return any((Vec3(p) - Vec3(q)).magnitude > 1e-6 for p, q in zip(va, vb))

original, saved = ezdxf.readfile(sys.argv[1]), ezdxf.readfile(sys.argv[2])
problems = []
for e in original.modelspace():
    if e.dxftype() not in KINDS:
        continue
    f = saved.entitydb.get(e.dxf.handle)
    expected = e.copy()
    expected.transform(m)
    kind = e.dxftype()
    if f is None or f.dxftype() != kind:
        problems.append("%s lost" % kind)
    elif kind in ("TEXT",) and differs(text_frame(expected), text_frame(f)):
        problems.append("%s: want %r, got %r" % (kind, text_frame(expected), text_frame(f)))
    elif kind == "MTEXT" and differs(mtext_frame(expected), mtext_frame(f)):
        problems.append("%s: want %r, got %r" % (kind, mtext_frame(expected), mtext_frame(f)))
    elif kind == "INSERT":
        want, got = expected.matrix44(), f.matrix44()
        if any(abs(p - q) > 1e-6 for p, q in zip(want, got)):
            problems.append("INSERT: want %r, got %r" % (list(want), list(got)))
        for ta, tb in zip(expected.attribs, f.attribs):
            if differs(text_frame(ta), text_frame(tb)):
                problems.append("ATTRIB: want %r, got %r" % (text_frame(ta), text_frame(tb)))
    elif kind not in ("TEXT", "MTEXT"):
        ga, gb = geometry(expected), geometry(f)
        if len(ga) != len(gb) or differs(ga, gb):
            problems.append("%s: want %r, got %r" % (kind, ga, gb))
problems += ["audit error: " + e.message for e in saved.audit().errors]
print("\n".join(problems))
)py";

// Points in space of a curve (ezdxf's): arcs sampled every tenth of a degree, polylines by their
// lines and arcs; a solid's corners.
const char *kCurvePoints = R"py(
def curve_points(e):
    t = e.dxftype()
    if t == "SOLID":
        return list(e.wcs_vertices())
    if t == "CIRCLE":
        return list(e.vertices([i / 10 for i in range(3600)]))
    if t == "ARC":
        a0, sweep = e.dxf.start_angle, (e.dxf.end_angle - e.dxf.start_angle) % 360 or 360
        n = int(sweep * 10) + 1
        return list(e.vertices([a0 + sweep * i / n for i in range(n + 1)]))
    if t == "ELLIPSE":
        p0, sweep = e.dxf.start_param, (e.dxf.end_param - e.dxf.start_param) % (2 * math.pi) or 2 * math.pi
        n = int(math.degrees(sweep) * 10) + 1
        return list(e.vertices([p0 + sweep * i / n for i in range(n + 1)]))
    out = []
    for part in e.virtual_entities():
        out += [part.dxf.start, part.dxf.end] if part.dxftype() == "LINE" else curve_points(part)
    return out
)py";

// Where the plan sees each out-of-plan curve, by ezdxf: the X and Y extents of its points in space.
const char *kPlanExtents = R"py(
import math, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    if e.dxftype() in ("CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SOLID"):
        p = curve_points(e)
        print(e.dxf.handle, min(v.x for v in p), min(v.y for v in p), max(v.x for v in p), max(v.y for v in p), e.dxftype())
)py";

ObjectId addedLine(Document &doc) {
    Entity line;
    line.geom = LineGeom{QPointF(1000, 1000), QPointF(1010, 1000)};
    ObjectId id = kNoObject;
    doc.addEntity(doc.modelSpace(), line, &id);
    return id;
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
        QTest::newRow("fields of modelled kinds, R2000") << "R2000" << QString::fromUtf8(kThicknessSnippet);
        QTest::newRow("planes that are not the plan's, R2000") << "R2000" << QString::fromUtf8(kOutOfPlanSnippet);
        QTest::newRow("associative hatch, R2010") << "R2010" << QString::fromUtf8(kAssociativeHatchSnippet);
        QTest::newRow("multi-line texts, R2018") << "R2018" << QString::fromUtf8(kMTextLookSnippet);
        QTest::newRow("polyline header with group 70 twice, R2000") << "R2000" << QString::fromUtf8(kRepeatedFlagsSnippet);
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

    void fieldsKeptThroughAnEditedSave_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("snippet");
        const struct {
            const char *name;
            const char *snippet;
            QStringList versions;
        } rows[] = {
            {"3D lines, points, polyline and splines", kLinesIn3dSnippet, {"R2000", "R2018"}},
            {"thickness, elevation, linetype generation", kThicknessSnippet, {"R2000", "R2018"}},
            {"inserts' Z scale and Z", kInsertScalesSnippet, {"R2000", "R2010"}},
            {"dimension points' Z", kDimensionZSnippet, {"R2000", "R2018"}},
            {"planes that are not the plan's", kOutOfPlanSnippet, {"R2000", "R2010", "R2018"}},
            {"associative hatch, seed point, gradient", kAssociativeHatchSnippet, {"R2000", "R2010"}},
            {"leader hook line", kLeaderHookSnippet, {"R2000", "R2018"}},
            {"multi-line text background, frame, exact spacing, NUL",
             kMTextLookSnippet,
             {"R2000", "R2010", "R2018"}},
            {"multi-line text columns", kMTextColumnsSnippet, {"R2018"}},
            {"attribute with a field", kAttributeFieldSnippet, {"R2000", "R2010"}},
            {"paper layouts' block records and draw orders", kPaperLayoutsSnippet, {"R2000", "R2010"}},
            {"polyline header with group 70 twice", kRepeatedFlagsSnippet, {"R2000"}},
        };
        for (const auto &row : rows)
            for (const QString &version : row.versions)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(row.name), version)))
                    << version << QString::fromUtf8(row.snippet);
    }

    // Open, add a line elsewhere, save: every entity comes back with every field ezdxf reads (its Z
    // values, thickness, flags and extrusion), its vertices, attributes, hatch boundary objects, columns
    // and extension dictionary; the layouts keep their block records and draw orders. Nothing valid is
    // reported as repaired.
    void fieldsKeptThroughAnEditedSave() {
        QFETCH(QString, version);
        QFETCH(QString, snippet);
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        const QString original = dir.filePath("fields.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, version, snippet), QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(read.report.skipped.isEmpty() && read.report.repaired.isEmpty(), qPrintable(read.report.summary()));
        QVERIFY(addedLine(*read.document));
        QVERIFY(writeDxf(*read.document, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QString::fromUtf8(kCompareFields), {original, saved}, &ok, &error).trimmed();
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(out.isEmpty(), qPrintable(out));
    }

    void outOfPlanFollowsTransforms_data() {
        QTest::addColumn<Transform2D>("transform");
        QTest::addColumn<QString>("matrix"); // the same in space, for ezdxf
        QTest::newRow("moved") << Transform2D::translation({5, 7}) << "Matrix44.translate(5, 7, 0)";
        QTest::newRow("turned") << Transform2D::rotation({3, 4}, 30)
                                << "Matrix44.translate(-3, -4, 0) @ Matrix44.z_rotate(math.radians(30)) @ "
                                   "Matrix44.translate(3, 4, 0)";
        QTest::newRow("scaled") << Transform2D::scaling({3, 4}, 2.5)
                                << "Matrix44.translate(-3, -4, 0) @ Matrix44.scale(2.5) @ Matrix44.translate(3, 4, 0)";
        // About the line through (0, 1) and (1, 3): a reflection across it, upright in space.
        QTest::newRow("mirrored") << Transform2D::mirror({0, 1}, {1, 3})
                                  << "Matrix44.translate(0, -1, 0) @ Matrix44([-0.6, 0.8, 0, 0, 0.8, 0.6, 0, 0, 0, 0, 1, "
                                     "0, 0, 0, 0, 1]) @ Matrix44.translate(0, 1, 0)";
    }

    // A spline whose points leave the plan's level is kept as read: a move in the plan moves its points and
    // leaves their Z, and the view draws it where the plan sees it, before and after.
    void splineInSpaceMovesInThePlan() {
        QTemporaryDir dir;
        const QString original = dir.filePath("spline.dxf"), saved = dir.filePath("moved.dxf");
        QCOMPARE(makeFixture(
                     original, "R2010",
                     QStringLiteral("msp.add_open_spline([(0, 0, 1), (5, 5, 2), (10, 0, 0), (15, 5, 4)])\n")),
                 QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const QVector<ObjectId> ids = modelSpaceIds(doc);
        QCOMPARE(ids.size(), 1);
        Entity e = *doc.entity(ids.first());
        QCOMPARE(e.type(), EntityType::Raw);
        const Extents before = doc.entityExtents(ids.first());
        QVERIFY(before.valid && before.minX > -1e-9 && before.maxX < 15 + 1e-9 && before.maxY > 1);
        QVERIFY(transformEntity(e, Transform2D::translation({5, 7})));
        QVERIFY(doc.setEntity(ids.first(), e));
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString points =
            runPython(QStringLiteral("import ezdxf, sys\n"
                                     "s = ezdxf.readfile(sys.argv[1]).modelspace().query('SPLINE')[0]\n"
                                     "print(' '.join('%g,%g,%g' % tuple(p) for p in s.control_points))\n"),
                      {saved}, &ok, &error)
                .trimmed();
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(points, QStringLiteral("5,7,1 10,12,2 15,7,0 20,12,4"));
        const Extents after = doc.entityExtents(ids.first());
        QVERIFY(after.valid && qAbs(after.minX - before.minX - 5) < 1e-9 &&
                qAbs(after.maxY - before.maxY - 7) < 1e-9);
    }

    // Entities in planes that are not the plan's, moved, turned, scaled or mirrored in the plan, end up
    // in space where ezdxf's own transform puts them; the view draws them where the plan sees them
    // then. Hatches and dimensions in such planes refuse to be transformed, and stay as they were.
    void outOfPlanFollowsTransforms() {
        QFETCH(Transform2D, transform);
        QFETCH(QString, matrix);
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        const QString original = dir.filePath("planes.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, "R2010", QString::fromUtf8(kOutOfPlanSnippet)), QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const QVector<ObjectId> ids = modelSpaceIds(doc);
        int moved = 0;
        for (ObjectId id : ids) {
            Entity e = *doc.entity(id);
            const QString kind = entityTypeName(e);
            QVERIFY2(e.type() == EntityType::Raw, qPrintable(kind)); // kept as read
            const Status s = transformEntity(e, transform);
            if (kind == QLatin1String("HATCH") || kind == QLatin1String("DIMENSION")) {
                QVERIFY2(!s && s.message.contains(QStringLiteral("不在平面视图中")), qPrintable(kind));
                continue;
            }
            QVERIFY2(s, qPrintable(kind + QLatin1Char(' ') + s.message));
            QVERIFY(doc.setEntity(id, e));
            ++moved;
        }
        QCOMPARE(moved, 9);
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString out =
            runPython(QString::fromUtf8(kCompareTransformed), {original, saved, matrix}, &ok, &error).trimmed();
        QVERIFY2(ok, qPrintable(error));
        QVERIFY2(out.isEmpty(), qPrintable(out));

        // What the view draws of each curve spans what the plan sees of it in space.
        const QString extents =
            runPython(QString::fromUtf8(kCurvePoints) + QString::fromUtf8(kPlanExtents), {saved}, &ok, &error).trimmed();
        QVERIFY2(ok, qPrintable(error));
        ReadResult again = readDxf(saved);
        QVERIFY2(again.ok(), qPrintable(again.error));
        const QStringList lines = extents.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        for (const QString &line : lines) {
            const QStringList v = line.split(QLatin1Char(' '));
            ObjectId id = kNoObject;
            again.document->forEachEntity(again.document->modelSpace(), [&](ObjectId each, const Entity &e) {
                if (QString::fromStdString(e.keep.handle()) == v[0])
                    id = each;
            });
            QVERIFY2(id, qPrintable(line));
            const Extents shown = again.document->entityExtents(id);
            const double tolerance = 1e-5;
            QVERIFY2(shown.valid && qAbs(shown.minX - v[1].toDouble()) < tolerance &&
                         qAbs(shown.minY - v[2].toDouble()) < tolerance && qAbs(shown.maxX - v[3].toDouble()) < tolerance &&
                         qAbs(shown.maxY - v[4].toDouble()) < tolerance,
                     qPrintable(QStringLiteral("%1: shown %2 %3 %4 %5")
                                    .arg(line)
                                    .arg(shown.minX)
                                    .arg(shown.minY)
                                    .arg(shown.maxX)
                                    .arg(shown.maxY)));
        }
    }

    void multiLineTextKeepsItsAngle_data() {
        QTest::addColumn<QString>("attribs"); // the text's, for ezdxf
        QTest::addColumn<double>("turn");     // degrees about 0,0 after a move by 5,7
        QTest::addColumn<QString>("expected"); // its rotation and direction as ezdxf reads them back
        QTest::newRow("angle -45, moved") << "{\"rotation\": -45}" << 0.0 << "-45.0 None";
        QTest::newRow("angle -45, turned 10") << "{\"rotation\": -45}" << 10.0 << "-35.0 None";
        QTest::newRow("angle -45, turned 90") << "{\"rotation\": -45}" << 90.0 << "45.0 None";
        QTest::newRow("angle 300, moved") << "{\"rotation\": 300}" << 0.0 << "300.0 None";
        QTest::newRow("direction, moved") << "{\"text_direction\": (1, -1, 0)}" << 0.0 << "None (1.0, -1.0, 0.0)";
    }

    // A multi-line text keeps the form its file gave its rotation in: an angle stays an angle (a
    // negative one stays negative), a direction a direction.
    void multiLineTextKeepsItsAngle() {
        QFETCH(QString, attribs);
        QFETCH(double, turn);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString original = dir.filePath("angle.dxf"), saved = dir.filePath("saved.dxf");
        QCOMPARE(makeFixture(original, "R2000", QStringLiteral("msp.add_mtext(\"斜 text\", dxfattribs=%1)").arg(attribs)),
                 QString());
        ReadResult read = readDxf(original);
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const ObjectId id = firstOfKind(doc, EntityType::MText);
        QVERIFY(id);
        Entity e = *doc.entity(id);
        QVERIFY(transformEntity(e, Transform2D::translation({5, 7}).then(Transform2D::rotation({0, 0}, turn))));
        QVERIFY(doc.setEntity(id, e));
        QVERIFY(writeDxf(doc, saved));
        bool ok = false;
        QString error;
        const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
m = ezdxf.readfile(sys.argv[1]).modelspace().query("MTEXT")[0]
print(m.dxf.get("rotation"), tuple(m.dxf.text_direction) if m.dxf.hasattr("text_direction") else None)
)"),
                                      {saved}, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(out.trimmed(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDxfKeep)
#include "tst_dxfkeep.moc"
