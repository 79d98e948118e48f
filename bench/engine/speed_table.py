"""The engine's speed against dxflib's bare parse, for the four benchmark drawings, as one table.

    /usr/bin/python3 bench/engine/speed_table.py [--bin build/bin] [--dir /tmp/tw-bench] [--count 100000]
                                                 [--runs 3] [--mixes plan,sixths,texts,hatches]

Makes each drawing once (bench/engine/make_drawing.py, kept in --dir), then runs, in turn and
--runs times, the bare parse (bench_dxflib_floor), the engine's load and full render (bench_engine)
and the view's zoom step to its whole picture (bench_view), so a drawing's figures come from the same
minute. Prints the medians and their ratios to the parse as a Markdown table, and ezdxf's peak memory
beside the engine's.
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def figures(command):
    """The "name value" lines a benchmark prints, as a dict of floats where they are numbers."""
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                found[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--dir", default="/tmp/tw-bench")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mixes", default="plan,sixths,texts,hatches")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))

    rows = []
    for mix in args.mixes.split(","):
        drawing = os.path.join(args.dir, "%s-%d.dxf" % (mix, args.count))
        if not os.path.exists(drawing):
            subprocess.run([sys.executable, os.path.join(HERE, "make_drawing.py"), str(args.count), drawing,
                            "--mix", mix], check=True)
        parse, load, render, zoom, peak = [], [], [], [], []
        for _ in range(args.runs):
            parse.append(figures([os.path.join(args.bin, "bench_dxflib_floor"), drawing])["parse_ms"])
            engine = figures([os.path.join(args.bin, "bench_engine"), drawing, drawing + ".png"])
            load.append(engine["load_ms"])
            render.append(engine["render_ms"])
            peak.append(engine["peak_mib"])
            # The whole picture: a view of many entities shows a first one at once and renders on.
            zoom.append(figures([os.path.join(args.bin, "bench_view"), drawing])["zoom_whole_median_ms"])
        ezdxf_peak = figures([sys.executable, os.path.join(HERE, "ezdxf_read.py"), drawing])["peak_mib"]
        p = statistics.median(parse)
        rows.append((mix, os.path.getsize(drawing) / 1e6, p, statistics.median(load), statistics.median(render),
                     statistics.median(zoom), statistics.median(peak), ezdxf_peak))
        print("measured %s" % mix, file=sys.stderr)

    print("| drawing (%d entities) | file | dxflib parse | load | load / parse | full render | render / parse "
          "| zoom step | zoom / parse | engine peak | ezdxf peak |" % args.count)
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mix, size, p, l, r, z, peak, ezdxf_peak in rows:
        print("| %s | %.1f MB | %.0f ms | %.0f ms | %.2fx | %.0f ms | %.2fx | %.0f ms | %.2fx | %.0f MiB | %.0f MiB |"
              % (mix, size, p, l, l / p, r, r / p, z, z / p, peak, ezdxf_peak))


if __name__ == "__main__":
    main()
