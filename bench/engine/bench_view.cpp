// Interaction in the engine's view on one drawing: a mouse-move repaint (which must reuse the
// cached image), a zoom step re-render, and a pick at a point on an entity.
// Run: build/bin/bench_view <drawing.dxf> [WxH]   (1920x1080 by default)
#include "benchutil.h"
#include "benchwidgets.h"
#include "documentfile.h"
#include "drawingview.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kRuns = 41;

// A point on a visible line near the middle of the drawing, to pick.
QPointF pointOnALine(const cad::Document &doc, const cad::Extents &all) {
    QPointF best;
    double bestDistance = -1;
    doc.forEachEntity(doc.modelSpace(), [&](cad::ObjectId, const cad::Entity &e) {
        if (const auto *line = e.as<cad::LineGeom>()) {
            const QPointF mid = (line->start + line->end) / 2;
            const QPointF d = mid - all.center();
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = mid;
            }
        }
    });
    return best;
}

// Counts the paint events a widget receives (a repaint that paints nothing would time nothing).
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QSize size(1920, 1080);
    if (args.size() == 3) {
        if (!bench::parseSize(args[2], &size)) {
            std::fprintf(stderr, "size must be WxH, e.g. 1920x1080\n");
            return 2;
        }
    } else if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <drawing.dxf> [WxH]\n", argv[0]);
        return 2;
    }
    cad::DocumentFile file;
    cad::ReadResult result = cad::openDocument(args[1], file);
    if (!result.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(result.error));
        return 1;
    }
    const cad::Document &doc = *result.document;

    cad::DrawingView view;
    view.resize(size);
    view.setCrosshairSize(100);
    view.setPickBoxSize(8);
    view.show();
    bench::waitExposed(view);
    view.setDocument(&doc);
    view.zoomExtents();
    const double firstRender = bench::millisOf([&] { view.repaint(); });

    // Mouse moves: repaint the cache, the crosshair and the pick box; never re-render.
    PaintCounter counter;
    view.installEventFilter(&counter);
    const int rendersBefore = view.renderCount();
    std::vector<double> moves;
    for (int i = 0; i < kRuns; ++i) {
        const QPoint pos(size.width() / 4 + i * 17, size.height() / 3 + i * 11);
        moves.push_back(bench::millisOf([&] { bench::moveMouse(view, pos); }));
    }
    const int moveRenders = view.renderCount() - rendersBefore;
    const int movePaints = counter.paints;

    // Zoom steps in and out about the centre: each re-renders the cache.
    std::vector<double> zooms;
    for (int i = 0; i < 10; ++i) {
        const int before = view.renderCount();
        zooms.push_back(bench::millisOf([&] {
            view.zoomBy(i % 2 ? 1 / 1.25 : 1.25);
            view.repaint();
        }));
        if (view.renderCount() != before + 1)
            std::fprintf(stderr, "zoom step %d did not re-render\n", i);
    }

    // Picks at a point on a line, with the pick box's tolerance at the extents view.
    view.zoomExtents();
    view.repaint();
    const cad::Extents all = doc.extents(doc.modelSpace());
    const QPointF target = pointOnALine(doc, all);
    const double tolerance = 4 / view.view().scale();
    QVector<cad::ObjectId> found;
    const double firstPick =
        bench::millisOf([&] { found = doc.entitiesNear(doc.modelSpace(), target, tolerance); });
    std::vector<double> picks;
    for (int i = 0; i < kRuns; ++i)
        picks.push_back(
            bench::millisOf([&] { found = doc.entitiesNear(doc.modelSpace(), target, tolerance); }));

    std::printf("entities %d\nsize %dx%d\nfirst_render_ms %.1f\nmove_median_ms %.3f\nmove_max_ms %.3f\n"
                "move_paints %d\nmove_renders %d\nzoom_median_ms %.1f\nzoom_max_ms %.1f\npick_first_ms %.3f\n"
                "pick_median_ms %.4f\npick_found %d\npeak_mib %.1f\n",
                doc.entityCount(doc.modelSpace()), size.width(), size.height(), firstRender,
                bench::median(moves), *std::max_element(moves.begin(), moves.end()), movePaints, moveRenders,
                bench::median(zooms), *std::max_element(zooms.begin(), zooms.end()), firstPick,
                bench::median(picks), found.size(), bench::peakMemoryMiB());
    return moveRenders == 0 && movePaints == kRuns && !found.isEmpty() && view.renderCount() > 0 ? 0 : 1;
}
