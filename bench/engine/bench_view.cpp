// Interaction in the engine's view on one drawing: a mouse-move repaint (which must reuse the
// cached image), a zoom step and the release of a middle-button pan, each timed to the first picture
// (the paint right after the step) and to the whole picture (the paint that swaps the finished render
// in, the window's events taken meanwhile as the event loop would), the first pick (which builds the
// spatial grid), later picks, and the pick after a one-entity edit (what a user meets after every
// command); then the pans and a deep zoom (x4) again with the grid built. A pan's first picture is
// "complete" when it leaves no part of the drawing as background (see measurePans).
// Run: build/bin/bench_view <drawing.dxf> [WxH]   (1920x1080 by default)
#include "benchutil.h"
#include "benchviewsetup.h"

#include <QApplication>
#include <QBackingStore>
#include <functional>

#include <cstdio>

namespace {

constexpr int kRuns = 41;
constexpr int kPans = 7;
constexpr int kEdits = 7;
constexpr int kDeepZooms = 5;
constexpr double kHolesPercent = 0.1;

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

// Makes a change to the view and paints; returns the time until the whole picture is shown.
double wholeAfter(cad::DrawingView &view, const std::function<void()> &change) {
    QElapsedTimer timer;
    timer.start();
    change();
    view.repaint();
    double wait = 0;
    return untilWhole(view, timer, &wait);
}

// Zoomed well in (x4 about the centre) and back out: the time to the whole picture of the part.
std::vector<double> measureDeepZooms(cad::DrawingView &view) {
    std::vector<double> in;
    for (int i = 0; i < kDeepZooms; ++i) {
        in.push_back(wholeAfter(view, [&] { view.zoomBy(4); }));
        wholeAfter(view, [&] { view.zoomBy(1 / 4.0); });
    }
    return in;
}

// What the last paint left on the window.
QImage shownByLastPaint(QWidget &view) {
    QPaintDevice *device = view.backingStore() ? view.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    return static_cast<QImage *>(device)->copy(QRect(QPoint(0, 0), view.size()));
}

// Pixels of `shown` left as background where `whole` has the drawing, as a share of all pixels.
double holesPercent(const QImage &shown, const QImage &whole, const QColor &background) {
    if (shown.size() != whole.size() || shown.isNull())
        return -1;
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb bg = background.rgba();
    qint64 holes = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *sa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *sb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            holes += sa[x] == bg && sb[x] != bg;
    }
    return 100.0 * double(holes) / (double(a.width()) * a.height());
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

// Middle-button pans of 120 pixels in four drags, zoomed in x2 about the centre (so that what a pan
// uncovers holds drawing, not the margin around it): the drags shift the cached image; the release
// shows the picture the user waits for, then the whole one is rendered. A first picture counts as
// complete when it leaves at most kHolesPercent of the view as background where the whole picture
// has the drawing.
struct Pans {
    std::vector<double> first, whole, waits, holes, complete;
};

Pans measurePans(cad::DrawingView &view, const QSize &size) {
    Pans pans;
    wholeAfter(view, [&] { view.zoomBy(2); });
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
        const double first = timer.nsecsElapsed() / 1e6;
        pans.first.push_back(first);
        QElapsedTimer copying;
        copying.start();
        const QImage shown = shownByLastPaint(view); // not part of what the user waits for
        const double copyMs = copying.nsecsElapsed() / 1e6;
        double wait = 0;
        const double whole = untilWhole(view, timer, &wait) - copyMs;
        pans.whole.push_back(whole);
        pans.waits.push_back(wait);
        const double holes = holesPercent(shown, view.cachedImage(), view.currentBackground());
        pans.holes.push_back(holes);
        pans.complete.push_back(holes >= 0 && holes <= kHolesPercent ? first : whole);
        if (view.renderCount() != before + 1)
            std::fprintf(stderr, "pan release %d did not re-render once\n", i);
    }
    wholeAfter(view, [&] { view.zoomBy(0.5); });
    return pans;
}

void printPans(const char *name, const Pans &pans) {
    const auto max = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("%s_release_first_picture_median_ms %.1f\n%s_release_first_picture_max_ms %.1f\n"
                "%s_release_holes_median_pct %.3f\n%s_complete_median_ms %.1f\n%s_complete_max_ms %.1f\n"
                "%s_release_whole_median_ms %.1f\n%s_release_whole_max_ms %.1f\n%s_longest_wait_ms %.1f\n",
                name, bench::median(pans.first), name, max(pans.first), name, bench::median(pans.holes), name,
                bench::median(pans.complete), name, max(pans.complete), name, bench::median(pans.whole), name,
                max(pans.whole), name, max(pans.waits));
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QSize size(1920, 1080);
    if (!bench::drawingAndSize(args, &size))
        return 2;
    const std::unique_ptr<cad::Document> drawing = bench::openDrawing(args[1]);
    if (!drawing)
        return 1;
    cad::Document &doc = *drawing;

    cad::DrawingView view;
    view.setCrosshairSize(100);
    view.setPickBoxSize(8);
    bench::showDrawing(view, size, doc);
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

    const Pans pans = measurePans(view, size);
    const std::vector<double> deepZooms = measureDeepZooms(view);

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

    // The same pans and deep zooms once the spatial grid is built (a pick or an object snap builds it;
    // after the edits it catches up): the pans' strips and the zoomed-in renders go through what the
    // grid finds.
    wholeAfter(view, [&] {
        view.zoomExtents();
        view.regenerate();
    });
    const Pans gridPans = measurePans(view, size);
    const std::vector<double> gridDeepZooms = measureDeepZooms(view);

    std::printf("entities %d\nsize %dx%d\nfirst_render_ms %.1f\nmove_median_ms %.3f\nmove_max_ms %.3f\n"
                "move_paints %d\nmove_renders %d\nzoom_first_picture_median_ms %.1f\nzoom_first_picture_max_ms %.1f\n"
                "zoom_whole_median_ms %.1f\nzoom_whole_max_ms %.1f\nzoom_longest_wait_ms %.1f\n"
                "pick_first_ms %.3f\n"
                "pick_median_ms %.4f\npick_found %d\npick_after_edit_median_ms %.3f\npick_after_edit_max_ms %.3f\n"
                "peak_mib %.1f\n",
                doc.entityCount(doc.modelSpace()), size.width(), size.height(), firstRender,
                bench::median(moves), *std::max_element(moves.begin(), moves.end()), movePaints, moveRenders,
                bench::median(zooms), *std::max_element(zooms.begin(), zooms.end()), bench::median(zoomWholes),
                *std::max_element(zoomWholes.begin(), zoomWholes.end()),
                *std::max_element(zoomWaits.begin(), zoomWaits.end()), firstPick, bench::median(picks), found.size(),
                bench::median(editedPicks),
                editedPicks.empty() ? 0.0 : *std::max_element(editedPicks.begin(), editedPicks.end()),
                bench::peakMemoryMiB());
    printPans("pan", pans);
    printPans("pan_grid", gridPans);
    std::printf("zoom_in4_whole_median_ms %.1f\nzoom_in4_grid_whole_median_ms %.1f\n", bench::median(deepZooms),
                bench::median(gridDeepZooms));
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
