// Mouse moves over the control while a command waits for a point: every move searches for an
// object snap, paints the rubber band, the snap marker and the coordinates, and must still not
// re-render the drawing.
// Run: build/bin/bench_control <drawing.dxf> [WxH]   (1920x1080 by default)
#include "benchutil.h"
#include "benchwidgets.h"
#include "drawcontrol.h"
#include "drawingview.h"

#include <QApplication>

#include <cstdio>

namespace {
constexpr int kRuns = 61;
} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QSize size(1920, 1080);
    if (!bench::drawingAndSize(args, &size))
        return 2;

    DrawControl control;
    control.resize(size);
    control.show();
    bench::waitExposed(control);
    if (!control.OpenDwgFile(args[1])) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(control.LastFileMessage()));
        return 1;
    }
    control.ZoomAll();
    control.SetCursorPickRect(8);
    control.SetSysVarLong(QStringLiteral("OSMODE"), 39); // endpoint, midpoint, centre, intersection
    QApplication::processEvents();
    cad::DrawingView &view = *control.view();
    view.repaint();

    // A line waiting for its second point: moves show the rubber band and search for snaps.
    control.SendStringToExecute(QStringLiteral("Vx_Line"));
    const QPointF first = view.view().toWorld(QPoint(size.width() / 2, size.height() / 2));
    control.SendStringToExecute(QStringLiteral("%1,%2").arg(first.x(), 0, 'f', 3).arg(first.y(), 0, 'f', 3));

    const int rendersBefore = view.renderCount();
    std::vector<double> moves;
    for (int i = 0; i < kRuns; ++i) {
        const QPoint pos(size.width() / 5 + i * 19, size.height() / 4 + i * 9);
        moves.push_back(bench::millisOf([&] { bench::moveMouse(view, pos); }));
    }
    const int moveRenders = view.renderCount() - rendersBefore;
    control.StopAllCommand();

    std::printf("size %dx%d\nmove_with_snap_median_ms %.3f\nmove_with_snap_max_ms %.3f\nmove_renders %d\n"
                "peak_mib %.1f\n",
                size.width(), size.height(), bench::median(moves),
                *std::max_element(moves.begin(), moves.end()), moveRenders, bench::peakMemoryMiB());
    return moveRenders == 0 ? 0 : 1;
}
