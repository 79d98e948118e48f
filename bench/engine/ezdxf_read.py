"""The peer for the engine's load: ezdxf's readfile of a DXF, timed, with the peak memory.

    /usr/bin/python3 bench/engine/ezdxf_read.py <drawing.dxf>
"""
import resource
import sys
import time

import ezdxf


def main():
    start = time.perf_counter()
    doc = ezdxf.readfile(sys.argv[1])
    elapsed = (time.perf_counter() - start) * 1000
    entities = len(doc.modelspace())
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024  # KiB on Linux
    print("entities %d\nload_ms %.1f\npeak_mib %.1f" % (entities, elapsed, peak))


if __name__ == "__main__":
    main()
