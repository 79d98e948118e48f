// The floor for the engine's load time: dxflib's own parse of a DXF file with a creation adapter
// that keeps nothing.
// Run: build/bin/bench_dxflib_floor <drawing.dxf>
#include "benchutil.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <drawing.dxf>\n", argv[0]);
        return 2;
    }
    DL_CreationAdapter keepsNothing;
    bool ok = false;
    const double ms = bench::millisOf([&] {
        DL_Dxf dxf;
        ok = dxf.in(argv[1], &keepsNothing);
    });
    if (!ok) {
        std::fprintf(stderr, "dxflib could not read %s\n", argv[1]);
        return 1;
    }
    std::printf("parse_ms %.1f\npeak_mib %.1f\n", ms, bench::peakMemoryMiB());
    return 0;
}
