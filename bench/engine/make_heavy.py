"""Writes a drawing of one heavy thing, for timing how the engine reads and shows it.

    /usr/bin/python3 bench/engine/make_heavy.py KIND N OUT.dxf

KIND and what N counts:
- bulges: one closed lightweight polyline of N vertices around a circle, every segment an arc;
- bulge-hatch: a solid hatch bounded by the same polyline (its boundary path keeps the bulges);
- wide: one lightweight polyline of N vertices in rows one unit apart, 2 units wide;
- mtext: one multi-line text of N megabytes of short paragraphs;
- viewports: a paper layout "VIEWS" of N viewports in a grid, each clipped by a circle of the sheet,
  over a model of a few hundred lines;
- model-viewport: a model of N circles in a row, and a viewport in model space beside them (a paper
  layout's kind of entity: it shows nothing there).
"""
import math
import sys

import ezdxf


def circle_of_bulges(n):
    radius = n / (2 * math.pi)  # segments about one unit long
    return [(radius * math.cos(2 * math.pi * i / n), radius * math.sin(2 * math.pi * i / n), 0.4 if i % 2 else -0.4)
            for i in range(n)]


def main():
    kind, n, out = sys.argv[1], int(float(sys.argv[2])), sys.argv[3]
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    if kind == "bulges":
        msp.add_lwpolyline(circle_of_bulges(n), format="xyb", close=True)
    elif kind == "bulge-hatch":
        hatch = msp.add_hatch(color=3)
        hatch.paths.add_polyline_path(circle_of_bulges(n), is_closed=True)
    elif kind == "wide":
        row = max(1, int(math.sqrt(n)))
        points = [((i % row) if (i // row) % 2 == 0 else row - 1 - (i % row), i // row) for i in range(n)]
        msp.add_lwpolyline(points, dxfattribs={"const_width": 2})
    elif kind == "mtext":
        paragraphs = []
        size, k = 0, 0
        while size < n * 1_000_000:
            line = "line %d\\P" % k
            paragraphs.append(line)
            size += len(line)
            k += 1
        msp.add_mtext("".join(paragraphs), dxfattribs={"char_height": 2.5, "width": 100})
    elif kind == "viewports":
        for i in range(300):
            msp.add_line((i, 0), (i, 300))
            msp.add_line((0, i), (300, i))
        layout = doc.layouts.new("VIEWS")
        columns = max(1, int(math.ceil(math.sqrt(n))))
        cell = 10
        for i in range(n):
            cx, cy = (i % columns) * cell + cell / 2, (i // columns) * cell + cell / 2
            vp = layout.add_viewport(center=(cx, cy), size=(cell * 0.9, cell * 0.9),
                                     view_center_point=((i * 7) % 300, (i * 13) % 300), view_height=20)
            vp.dxf.flags = vp.dxf.flags | 0x10000
            vp.dxf.clipping_boundary_handle = layout.add_circle((cx, cy), cell * 0.4).dxf.handle
    elif kind == "model-viewport":
        for i in range(n):
            msp.add_circle((i * 10, 0), 3, dxfattribs={"color": 1})
        msp.new_entity("VIEWPORT", dxfattribs={"center": (n * 5, 40), "width": n * 10, "height": 40,
                                                "status": 1, "id": 2, "view_center_point": (n * 5, 0),
                                                "view_height": 20})
    else:
        sys.exit("unknown kind %s" % kind)
    doc.saveas(out)


if __name__ == "__main__":
    main()
