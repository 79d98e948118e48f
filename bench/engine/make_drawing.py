"""Writes a DXF drawing of N mixed entities for the engine benchmark.

    /usr/bin/python3 bench/engine/make_drawing.py N OUT.dxf [--seed S] [--mix plan|lines|sixths|texts|hatches]
        [--layers L] [--viewports V]

Entities spread over a grid of "sheets" on eight layers with index and true colours. The mixes:
- plan (default): lines, circles, arcs, lightweight polylines (some with bulges) and texts, plus a
  few inserts of two small blocks and a few hatches (solid and pattern), so the mix resembles a real
  plan rather than one kind repeated;
- lines: lines only;
- sixths: one sixth each of lines, circles, arcs, closed lightweight polylines, Chinese single-line
  texts and ellipses;
- texts: mostly texts (Chinese and Latin, single-line and multi-line), a few lines;
- hatches: mostly hatches (solid and pattern) and inserts, a few lines.
With --layers, the layer table holds L more layers ("L00000", ...; every tenth one used by an entity).
With --viewports, a paper layout "VIEWS" holds V viewports in a grid, each showing its own part of the
model at its own scale. The same N, seed, mix and options always give the same drawing.
"""
import argparse
import math
import random

import ezdxf

LAYERS = [("墙体", 7), ("门窗", 4), ("轴线", 1), ("标注", 3), ("家具", 6), ("文字", 2), ("设备", 5), ("填充", 8)]
# Share of each kind among the plain entities; inserts and hatches are added on top (about 1% each).
MIXES = {
    "lines": ([("line", 1)], 0),
    "plan": ([("line", 40), ("circle", 12), ("arc", 12), ("lwpolyline", 18), ("text", 18)], 0.01),
    "sixths": ([("line", 1), ("circle", 1), ("arc", 1), ("closedpoly", 1), ("chinesetext", 1), ("ellipse", 1)], 0),
    "texts": ([("text", 60), ("chinesetext", 20), ("mtext", 15), ("line", 5)], 0),
    "hatches": ([("line", 10)], 0.45),
}
CHINESE = ["卧室", "客厅", "厨房", "卫生间", "楼梯间", "门厅", "阳台", "储藏室", "设备间", "走廊"]


def make_blocks(doc):
    door = doc.blocks.new("DOOR")
    door.add_line((0, 0), (900, 0))
    door.add_arc((0, 0), 900, 0, 90)
    door.add_line((0, 0), (0, 900))
    chair = doc.blocks.new("CHAIR")
    chair.add_lwpolyline([(0, 0), (450, 0), (450, 450), (0, 450)], close=True)
    chair.add_circle((225, 225), 150)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--mix", choices=sorted(MIXES), default="plan")
    parser.add_argument("--layers", type=int, default=0)
    parser.add_argument("--viewports", type=int, default=0)
    args = parser.parse_args()

    rnd = random.Random(args.seed)
    doc = ezdxf.new("R2000", setup=True)
    doc.encoding = "gbk"
    for name, color in LAYERS:
        layer = doc.layers.add(name, color=color)
        if name == "设备":
            layer.rgb = (200, 120, 40)
    make_blocks(doc)
    msp = doc.modelspace()

    # The drawing spreads over a square of sheets 20 m wide, so extents and density grow with N.
    sheets = max(1, int(math.sqrt(args.count / 2000)))
    size = 20000.0

    def spot():
        sx, sy = rnd.randrange(sheets), rnd.randrange(sheets)
        return sx * size * 1.1 + rnd.uniform(0, size), sy * size * 1.1 + rnd.uniform(0, size)

    def attribs():
        name, _ = LAYERS[rnd.randrange(len(LAYERS) - 1)]
        a = {"layer": name}
        if rnd.random() < 0.2:
            a["color"] = rnd.randrange(1, 256)
        return a

    mix, special_share = MIXES[args.mix]
    kinds = [k for k, w in mix for _ in range(w)]
    specials = max(2, int(args.count * special_share)) if special_share else 0  # inserts and hatches, each
    plain = args.count - 2 * specials
    for _ in range(plain):
        kind = rnd.choice(kinds)
        x, y = spot()
        if kind == "line":
            msp.add_line((x, y), (x + rnd.uniform(-2000, 2000), y + rnd.uniform(-2000, 2000)), dxfattribs=attribs())
        elif kind == "circle":
            msp.add_circle((x, y), rnd.uniform(50, 800), dxfattribs=attribs())
        elif kind == "arc":
            start = rnd.uniform(0, 360)
            msp.add_arc((x, y), rnd.uniform(50, 800), start, start + rnd.uniform(20, 300), dxfattribs=attribs())
        elif kind == "lwpolyline":
            points = []
            px, py = x, y
            for _ in range(rnd.randrange(3, 9)):
                bulge = rnd.uniform(-1, 1) if rnd.random() < 0.25 else 0
                points.append((px, py, 0, 0, bulge))
                px += rnd.uniform(-1200, 1200)
                py += rnd.uniform(-1200, 1200)
            msp.add_lwpolyline(points, format="xyseb", close=rnd.random() < 0.4, dxfattribs=attribs())
        elif kind == "closedpoly":
            w, h = rnd.uniform(200, 3000), rnd.uniform(200, 3000)
            msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], close=True, dxfattribs=attribs())
        elif kind == "ellipse":
            ratio = rnd.uniform(0.2, 1.0)
            angle = rnd.uniform(0, math.pi)
            major = rnd.uniform(100, 1500)
            msp.add_ellipse((x, y), (major * math.cos(angle), major * math.sin(angle)), ratio, dxfattribs=attribs())
        elif kind == "chinesetext":
            a = attribs()
            a.update({"height": rnd.uniform(150, 500)})
            msp.add_text(rnd.choice(CHINESE) + "%d" % rnd.randrange(100), dxfattribs=a).set_placement((x, y))
        elif kind == "mtext":
            a = attribs()
            a.update({"char_height": rnd.uniform(150, 400), "width": 3000, "insert": (x, y)})
            msp.add_mtext("%s %d\\P说明 NOTE %d" % (rnd.choice(CHINESE), rnd.randrange(100), rnd.randrange(1000)), dxfattribs=a)
        else:
            a = attribs()
            a.update({"height": rnd.uniform(150, 500), "rotation": rnd.choice([0, 0, 0, 90, 30])})
            text = rnd.choice(["卧室", "客厅 A-%d" % rnd.randrange(100), "KITCHEN", "门 M1021", "窗 C1518", "%d" % rnd.randrange(10000)])
            msp.add_text(text, dxfattribs=a).set_placement((x, y))
    for _ in range(specials):
        x, y = spot()
        a = attribs()
        a.update({"rotation": rnd.choice([0, 90, 180, 270]), "xscale": 1, "yscale": 1})
        msp.add_blockref(rnd.choice(["DOOR", "CHAIR"]), (x, y), dxfattribs=a)
    for i in range(specials):
        x, y = spot()
        w, h = rnd.uniform(300, 3000), rnd.uniform(300, 3000)
        hatch = msp.add_hatch(color=rnd.randrange(1, 10), dxfattribs={"layer": "填充"})
        if i % 2:
            hatch.set_pattern_fill("ANSI31", scale=20)
        hatch.paths.add_polyline_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], is_closed=True)
    for i in range(args.layers):
        layer = doc.layers.add("L%05d" % i, color=i % 255 + 1)
        if i % 10 == 0:
            x, y = spot()
            msp.add_line((x, y), (x + 100, y), dxfattribs={"layer": layer.dxf.name})
    if args.viewports:
        add_viewports(doc, args.viewports, sheets * size * 1.1, rnd)
    doc.saveas(args.out)


def add_viewports(doc, count, model_width, rnd):
    # A grid of viewports on a sheet, each looking at a random part of the model.
    layout = doc.layouts.new("VIEWS")
    columns = max(1, int(math.ceil(math.sqrt(count))))
    cell = 20.0
    for i in range(count):
        cx, cy = (i % columns) * cell + cell / 2, (i // columns) * cell + cell / 2
        view_height = rnd.uniform(0.02, 0.3) * model_width
        centre = (rnd.uniform(0, model_width), rnd.uniform(0, model_width))
        layout.add_viewport(center=(cx, cy), size=(cell * 0.9, cell * 0.9), view_center_point=centre,
                            view_height=view_height)


if __name__ == "__main__":
    main()
