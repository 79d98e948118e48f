// Interaction in the engine's view on one drawing: a mouse-move repaint (which must reuse the
// cached image), a zoom step and the release of a middle-button pan, each timed to the first picture
// (the paint right after the step) and to the whole picture (the paint that swaps the finished render
// in, the window's events taken meanwhile as the event loop would), the first pick (which builds the
// spatial grid), later picks, and the pick after a one-entity edit (what a user meets after every
// command).
// Run: build/bin/bench_view <drawing.dxf> [WxH]   (1920x1080 by default)
#include "benchutil.h"
#include "benchwidgets.h"
#include "documentfile.h"
#include "drawingview.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kRuns = 41;
constexpr int kPans = 7;
constexpr int kEdits = 7;

// A visible line near the middle of the drawing and a point on it, to pick.
QPointF pointOnALine(const cad::Document &doc, const cad::Extents &all, cad::ObjectId *id = nullptr) {
    QPointF best;
    double bestDistance = -1;
    doc.forEachEntity(doc.modelSpace(), [&](cad::ObjectId lineId, const cad::Entity &e) {
        if (const auto *line = e.as<cad::LineGeom>()) {
            const QPointF mid = (line->start + line->end) / 2;
            const QPointF d = mid - all.center();
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = mid;
                if (id)
                    *id = lineId;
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

// Times every paint of a widget: a paint is what an input event may have to wait for.
struct PaintTimer : QObject {
    double longestMs = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint)
            return false;
        QElapsedTimer timer;
        timer.start();
        watched->event(event); // the paint itself, inside this filter

        longestMs = std::max(longestMs, timer.nsecsElapsed() / 1e6);
        return true;
    }
};

// After a step that changed the view and painted once: takes the window's events (the render's slices
// among them) until the whole picture is shown. Returns the time to the whole picture from `timer`'s
// start; `longestMs` receives the longest paint meanwhile (what an input event may have to wait).
double untilWhole(cad::DrawingView &view, const QElapsedTimer &timer, double *longestMs) {
    PaintTimer paints;
    view.installEventFilter(&paints);
    while (!view.atRest())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    view.removeEventFilter(&paints);
    *longestMs = paints.longestMs;
    return timer.nsecsElapsed() / 1e6;
}

void sendButton(QWidget &view, QEvent::Type type, const QPoint &pos) {
    QMouseEvent event(type, pos, view.mapToGlobal(pos), Qt::MiddleButton,
                      type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void sendDrag(QWidget &view, const QPoint &pos) {
    QMouseEvent event(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    view.repaint();
}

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
    cad::Document &doc = *result.document;

    cad::DrawingView view;
    view.resize(size);
    view.setCrosshairSize(100);
    view.setPickBoxSize(8);
    view.show();
    bench::waitExposed(view);
    view.setDocument(&doc);
    view.zoomExtents();
    QElapsedTimer firstTimer;
    firstTimer.start();
    view.repaint();
    double firstWait = 0;
    const double firstRender = untilWhole(view, firstTimer, &firstWait);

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

    // Zoom steps in and out about the centre: the first picture at once, the whole one when rendered.
    std::vector<double> zooms, zoomWholes, zoomWaits;
    for (int i = 0; i < 10; ++i) {
        const int before = view.renderCount();
        QElapsedTimer timer;
        timer.start();
        view.zoomBy(i % 2 ? 1 / 1.25 : 1.25);
        view.repaint();
        zooms.push_back(timer.nsecsElapsed() / 1e6);

        double wait = 0;
        zoomWholes.push_back(untilWhole(view, timer, &wait));
        zoomWaits.push_back(wait);
        if (view.renderCount() != before + 1)
            std::fprintf(stderr, "zoom step %d did not re-render once\n", i);
    }

    // Middle-button pans of 120 pixels in four drags: the drags shift the cached image; the release
    // shows it and renders the new view, which is what the user waits for.
    std::vector<double> pans, panWholes, panWaits;
    for (int i = 0; i < kPans; ++i) {
        const QPoint start(size.width() / 2, size.height() / 2);
        const QPoint step(i % 2 ? -30 : 30, i % 2 ? 20 : -20);
        sendButton(view, QEvent::MouseButtonPress, start);
        for (int k = 1; k <= 4; ++k)
            sendDrag(view, start + step * k);
        const int before = view.renderCount();
        QElapsedTimer timer;
        timer.start();
        sendButton(view, QEvent::MouseButtonRelease, start + step * 4);
        view.repaint();
        pans.push_back(timer.nsecsElapsed() / 1e6);
        double wait = 0;
        panWholes.push_back(untilWhole(view, timer, &wait));
        panWaits.push_back(wait);
        if (view.renderCount() != before + 1)
            std::fprintf(stderr, "pan release %d did not re-render once\n", i);
    }

    // Picks at a point on a line, with the pick box's tolerance at the extents view.
    view.zoomExtents();
    view.repaint();
    double wait = 0;
    QElapsedTimer extentsTimer;
    extentsTimer.start();
    untilWhole(view, extentsTimer, &wait);
    const cad::Extents all = doc.extents(doc.modelSpace());
    cad::ObjectId edited = cad::kNoObject;
    const QPointF target = pointOnALine(doc, all, &edited);
    const double tolerance = 4 / view.view().scale();
    QVector<cad::ObjectId> found;
    const double firstPick =
        bench::millisOf([&] { found = doc.entitiesNear(doc.modelSpace(), target, tolerance); });
    std::vector<double> picks;
    for (int i = 0; i < kRuns; ++i)
        picks.push_back(
            bench::millisOf([&] { found = doc.entitiesNear(doc.modelSpace(), target, tolerance); }));

    // A one-entity edit (the picked line moved a little, as a grip edit would), then the pick at its
    // new middle: the first query after the edit pays for bringing the grid up to date.
    std::vector<double> editedPicks;
    bool editedFound = true;
    for (int i = 0; i < kEdits && edited != cad::kNoObject; ++i) {
        cad::Entity line = *doc.entity(edited);
        auto *geometry = line.as<cad::LineGeom>();
        const QPointF shift(i % 2 ? -3 * tolerance : 3 * tolerance, 0);
        geometry->start += shift;
        geometry->end += shift;
        const QPointF middle = (geometry->start + geometry->end) / 2;
        if (!doc.setEntity(edited, line)) {
            std::fprintf(stderr, "the edit failed\n");
            return 1;
        }
        QVector<cad::ObjectId> near;
        editedPicks.push_back(
            bench::millisOf([&] { near = doc.entitiesNear(doc.modelSpace(), middle, tolerance); }));
        editedFound = editedFound && near.contains(edited);
    }

    std::printf("entities %d\nsize %dx%d\nfirst_render_ms %.1f\nmove_median_ms %.3f\nmove_max_ms %.3f\n"
                "move_paints %d\nmove_renders %d\nzoom_first_picture_median_ms %.1f\nzoom_first_picture_max_ms %.1f\n"
                "zoom_whole_median_ms %.1f\nzoom_whole_max_ms %.1f\nzoom_longest_wait_ms %.1f\n"
                "pan_release_first_picture_median_ms %.1f\npan_release_first_picture_max_ms %.1f\n"
                "pan_release_whole_median_ms %.1f\npan_release_whole_max_ms %.1f\npan_longest_wait_ms %.1f\n"
                "pick_first_ms %.3f\n"
                "pick_median_ms %.4f\npick_found %d\npick_after_edit_median_ms %.3f\npick_after_edit_max_ms %.3f\n"
                "peak_mib %.1f\n",
                doc.entityCount(doc.modelSpace()), size.width(), size.height(), firstRender,
                bench::median(moves), *std::max_element(moves.begin(), moves.end()), movePaints, moveRenders,
                bench::median(zooms), *std::max_element(zooms.begin(), zooms.end()), bench::median(zoomWholes),
                *std::max_element(zoomWholes.begin(), zoomWholes.end()),
                *std::max_element(zoomWaits.begin(), zoomWaits.end()), bench::median(pans),
                *std::max_element(pans.begin(), pans.end()), bench::median(panWholes),
                *std::max_element(panWholes.begin(), panWholes.end()),
                *std::max_element(panWaits.begin(), panWaits.end()), firstPick, bench::median(picks), found.size(),
                bench::median(editedPicks),
                editedPicks.empty() ? 0.0 : *std::max_element(editedPicks.begin(), editedPicks.end()),
                bench::peakMemoryMiB());
    std::printf("zoom_steps_ms");
    for (size_t i = 0; i < zooms.size(); ++i)
        std::printf(" %.0f/%.0f", zooms[i], zoomWholes[i]);
    std::printf("\n");
    if (!editedFound)
        std::fprintf(stderr, "the pick after an edit missed the edited line\n");
    return moveRenders == 0 && movePaints == kRuns && !found.isEmpty() && editedFound && !editedPicks.empty() &&
                   view.renderCount() > 0
               ? 0
               : 1;
}
