// The pictures the engine's view shows at rest, for comparing the painting before and after a change
// to it: each drawing seen whole, zoomed in, zoomed far in, zoomed out, panned, with a highlight, with
// lineweights, and every paper layout, each written as <prefix>-<name>.png once the view has
// rendered it whole (the window's events are taken until then, as the event loop would).
// Run: build/bin/bench_viewshots <drawing.dxf> <prefix> [WxH]   (1280x800 by default)
#include "benchutil.h"
#include "benchviewsetup.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Takes the window's events until the view has rendered once more than `before`; false after a minute.
bool waitForRender(cad::DrawingView &view, int before) {
    view.repaint();
    QElapsedTimer timer;
    timer.start();
    while (view.renderCount() == before && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return view.renderCount() > before;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QSize size(1280, 800);
    if ((args.size() != 3 && args.size() != 4) || (args.size() == 4 && !bench::parseSize(args[3], &size))) {
        std::fprintf(stderr, "usage: %s <drawing.dxf> <prefix> [WxH]\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<cad::Document> drawing = bench::openDrawing(args[1]);
    if (!drawing)
        return 1;
    cad::Document &doc = *drawing;
    cad::DrawingView view;
    bench::showDrawing(view, size, doc);
    // The spatial grids built, as the first pick or object snap builds them: zoomed-in views then go
    // through what a grid finds in them, and must show the same pictures as through every entity.
    for (const QString &layout : doc.layoutNames())
        doc.entitiesNear(doc.layoutId(layout), QPointF(), 0);

    int failures = 0;
    const auto shoot = [&](const QString &name, const std::function<void()> &change) {
        const int before = view.renderCount();
        change();
        if (!waitForRender(view, before) || !view.cachedImage().save(args[2] + '-' + name + ".png")) {
            std::fprintf(stderr, "%s: not rendered or not written\n", qPrintable(name));
            ++failures;
        }
    };
    const cad::ViewTransform whole = [&] {
        view.zoomExtents();
        return view.view();
    }();
    const auto zoomed = [&](const QPointF &at, double factor) {
        cad::ViewTransform v = whole;
        v.zoomAbout(at, factor);
        view.setView(v);
    };
    shoot("extents", [&] { view.regenerate(); });
    shoot("in4", [&] { zoomed(QPointF(size.width() * 0.37, size.height() * 0.61), 4); });
    shoot("in40", [&] { zoomed(QPointF(size.width() * 0.53, size.height() * 0.45), 40); });
    shoot("out", [&] { zoomed(QPointF(size.width() * 0.5, size.height() * 0.5), 0.3); });
    shoot("panned", [&] {
        cad::ViewTransform v = whole;
        v.zoomAbout(QPointF(size.width() * 0.5, size.height() * 0.5), 1.25);
        v.panByPixels(QPointF(333, -217));
        view.setView(v);
    });
    shoot("highlight", [&] {
        view.setView(whole);
        QVector<cad::ObjectId> some = doc.entities(doc.modelSpace()).mid(0, 500);
        view.setHighlighted(some);
    });
    shoot("lineweights", [&] {
        view.setHighlighted({});
        view.setShowLineweights(true);
    });
    view.setShowLineweights(false);
    for (const QString &layout : doc.layoutNames()) {
        if (layout.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
            continue;
        shoot("layout-" + QString(layout).replace(QRegularExpression("[^A-Za-z0-9]"), "_"),
              [&] { view.setCurrentLayout(layout); });
    }
    return failures == 0 ? 0 : 1;
}
