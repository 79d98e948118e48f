// The view's render of a large drawing, spread over paints: a render painted a few entities at a time
// (or through what the spatial grid finds, or stopped by time) equals the one-pass render; the paint
// after a zoom shows a first picture at once and the whole one replaces it, equal to a render of the
// new view; the paint after a pan shows the strips it uncovered rendered at once; changes made while a
// render is under way (erasing entities it listed, adding, recolouring a layer, undo, another document,
// the document destroyed) never leave a stale or half picture and never read what is gone (the ASan
// build checks the latter).
#include "bandrenderer.h"
#include "drawingview.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace cad;

namespace {

constexpr int kLines = 60000; // more than the view renders in one paint

Entity line(QPointF a, QPointF b, const QString &layer, int color = 0) {
    Entity e;
    e.props.edit().layer = layer;
    if (color)
        e.props.edit().color = CadColor::fromIndex(color);
    e.geom = LineGeom{a, b};
    return e;
}

Entity circle(QPointF c, double r, const QString &layer) {
    Entity e;
    e.props.edit().layer = layer;
    e.geom = CircleGeom{c, r};
    return e;
}

// A grid of short lines and circles on two layers, in colours of their own and by layer.
std::unique_ptr<Document> largeDrawing() {
    auto doc = std::make_unique<Document>();
    Layer red;
    red.name = QStringLiteral("RED");
    red.color = CadColor::fromIndex(1);
    doc->addLayer(red);
    doc->setUndoEnabled(false);
    for (int i = 0; i < kLines; ++i) {
        const double x = (i % 300) * 10.0, y = (i / 300) * 10.0;
        if (i % 5 == 0)
            doc->addEntity(doc->modelSpace(), circle({x + 4, y + 4}, 3.5, QStringLiteral("RED")));
        else
            doc->addEntity(doc->modelSpace(), line({x, y}, {x + 7, y + (i % 7)}, QStringLiteral("0"), i % 9));
    }
    doc->setUndoEnabled(true);
    return doc;
}

QImage renderOf(const Document &doc, const ViewTransform &view, const QColor &background) {
    QImage image(view.viewport(), QImage::Format_ARGB32_Premultiplied);
    RenderOptions options = RenderOptions::fromDocument(doc, background);
    renderDrawingInBands(image, doc, doc.modelSpace(), view, options);
    return image;
}

int differences(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Takes events until the view shows the whole picture (a bounded wait).
bool waitAtRest(DrawingView &view) {
    view.update();
    QElapsedTimer timer;
    timer.start();
    while (!view.atRest() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return view.atRest() && !view.isRendering();
}

// Paints until a render is under way with part of it painted (slices of a fixed size, see below).
void paintIntoARender(DrawingView &view) {
    view.repaint(); // the first picture
    view.repaint(); // one slice
    view.repaint(); // another
}

// The view, of `size`, shows the drawing whole and at rest. `sliceEntities` > 0 fixes the slices.
bool showAtRest(DrawingView &view, const Document &doc, const QSize &size, int sliceEntities = 0) {
    view.resize(size);
    if (sliceEntities > 0)
        view.setSliceEntities(sliceEntities);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.setDocument(&doc);
    view.zoomExtents();
    return waitAtRest(view);
}

// What the last paint left on the window (a grab would paint again, and so go on with the render).
QImage shownByLastPaint(DrawingView &view) {
    QPaintDevice *device = view.backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    return static_cast<QImage *>(device)->copy(QRect(QPoint(0, 0), view.size()));
}

// As a pick does, the first spatial query builds the layout's grid.
void buildGrid(const Document &doc) {
    doc.entitiesNear(doc.modelSpace(), QPointF(0, 0), 1);
}

void sendMiddle(DrawingView &view, QEvent::Type type, const QPoint &pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::MiddleButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MiddleButton;
    QMouseEvent event(type, pos, view.mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    view.repaint();
}

} // namespace

class TestViewRender : public QObject {
    Q_OBJECT
  private slots:
    void partsEqualOnePass_data();
    void partsEqualOnePass();
    void firstPictureThenWhole();
    void panShowsItsStripsAtOnce_data();
    void panShowsItsStripsAtOnce();
    void zoomedInThroughTheGrid();
    void changesDuringRender_data();
    void changesDuringRender();
    void documentGoneDuringRender();
    void emptyLayoutShowsItsBackground();
    void farJumpShowsNoLastPicture_data();
    void farJumpShowsNoLastPicture();
};

void TestViewRender::partsEqualOnePass_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("grid");      // through what the grid finds in the view
    QTest::addColumn<bool>("timeLimit"); // bands stop at once (after a few entities) and go on later
    QTest::newRow("one entity at a time, 3 bands") << 1 << 3 << false << false;
    QTest::newRow("997 at a time, bands from the cores") << 997 << 0 << false << false;
    QTest::newRow("all at once, 11 bands") << kLines << 11 << false << false;
    QTest::newRow("997 at a time through the grid, 5 bands") << 997 << 5 << true << false;
    QTest::newRow("all sorted at once, bands stopped by time, 4 bands") << kLines << 4 << false << true;
    QTest::newRow("through the grid, bands stopped by time, 2 bands") << 3001 << 2 << true << true;
}

void TestViewRender::partsEqualOnePass() {
    QFETCH(int, part);
    QFETCH(int, bands);
    QFETCH(bool, grid);
    QFETCH(bool, timeLimit);
    auto doc = largeDrawing();
    ViewTransform view;
    view.setViewport(QSize(409, 301));
    view.zoomToExtents(doc->extents(doc->modelSpace()));
    view.zoomAbout(QPointF(150, 120), 3); // some entities outside, some across band edges
    const RenderOptions options = RenderOptions::fromDocument(*doc, QColor(33, 40, 48));
    QImage expected(view.viewport(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        renderDrawing(painter, *doc, doc->modelSpace(), view, options);
    }
    BandedRender render(QImage(view.viewport(), QImage::Format_ARGB32_Premultiplied), *doc, doc->modelSpace(),
                        view, options, bands);
    if (grid) {
        const QVector<ObjectId> found = doc->entitiesToPaint(doc->modelSpace(), view.visibleWorld());
        QVERIFY(found.size() < kLines / 4);
        render.setEntities(found);
    }
    const double limit = timeLimit ? 1e-6 : 0; // each call's time is up before it begins
    const int slices = part == 1 ? 200 : kLines; // one by one only at the start: the rest in bulk
    for (int i = 0; i < slices && render.remaining() > 0; ++i)
        QVERIFY(render.paintSome(part, limit));
    QVERIFY(render.paintSome(render.remaining(), limit));
    for (int i = 0; i < kLines && !render.done(); ++i) // what the bands hold, a few at a time
        QVERIFY(render.paintSome(0, limit));
    QVERIFY(render.done());
    QCOMPARE(differences(expected, render.image()), 0);
}

void TestViewRender::firstPictureThenWhole() {
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(500, 380)));
    const int renders = view.renderCount();
    const QImage before = view.cachedImage().copy();

    view.zoomBy(2);
    view.repaint();
    // The paint after the zoom did not render the drawing: it showed the last picture, scaled.
    QVERIFY(view.isRendering());
    QCOMPARE(view.renderCount(), renders);
    const QImage first = shownByLastPaint(view);
    QVERIFY(!first.isNull());
    // Each pixel shows the last picture's pixel under it, scaled by two about the centre.
    int same = 0, drawn = 0;
    const QRgb background = view.currentBackground().rgba();
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb old = before.pixel(int((x + 0.5 + 250) / 2), int((y + 0.5 + 190) / 2));
            same += first.pixel(x, y) == old;
            drawn += first.pixel(x, y) != background;
        }
    QVERIFY2(same > first.width() * first.height() * 95 / 100, qPrintable(QString::number(same)));
    QVERIFY(drawn > 1000);
    QVERIFY(waitAtRest(view));
    QCOMPARE(view.renderCount(), renders + 1);
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
}

void TestViewRender::panShowsItsStripsAtOnce_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("drag");
    QTest::newRow("set view, strips through the draw order") << false << false;
    QTest::newRow("set view, strips through the grid") << true << false;
    QTest::newRow("two middle-button drags, through the draw order") << false << true;
    QTest::newRow("two middle-button drags, through the grid") << true << true;
}

// The paint after a pan shows the last picture moved, and the strips the pan uncovered as a render of
// the new view shows them; a second pan before the whole picture moves that picture, strips and all.
// The whole picture then replaces it, equal to a render of the view.
void TestViewRender::panShowsItsStripsAtOnce() {
    QFETCH(bool, grid);
    QFETCH(bool, drag);
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(480, 360), 7000)); // slices that leave the render under way
    if (grid)
        buildGrid(*doc);
    view.zoomBy(1.6); // entities beyond every edge
    QVERIFY(waitAtRest(view));
    const int renders = view.renderCount();
    QImage shown = view.cachedImage().copy();
    const QVector<QPoint> pans = drag ? QVector<QPoint>{{-41, 29}, {23, 37}} : QVector<QPoint>{{-41, 29}};
    for (const QPoint &pan : pans) {
        const ViewTransform before = view.view();
        if (drag) {
            const QPoint start(200, 150);
            sendMiddle(view, QEvent::MouseButtonPress, start);
            sendMiddle(view, QEvent::MouseMove, start + pan / 2);
            sendMiddle(view, QEvent::MouseMove, start + pan);
            sendMiddle(view, QEvent::MouseButtonRelease, start + pan);
        } else {
            ViewTransform v = view.view();
            v.panByPixels(pan);
            view.setView(v);
            view.repaint();
        }
        QVERIFY(view.isRendering());
        QCOMPARE(view.renderCount(), renders);
        const QImage first = shownByLastPaint(view);
        QVERIFY(!first.isNull());
        const QPoint moved = view.view().toScreen(before.toWorld(QPointF(0, 0))).toPoint();
        QCOMPARE(moved, pan);
        const QImage expected = renderOf(*doc, view.view(), view.currentBackground());
        int stripPixels = 0, stripWrong = 0, movedWrong = 0, drawn = 0;
        const QRgb background = view.currentBackground().rgba();
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QPoint from = QPoint(x, y) - moved;
                if (shown.rect().contains(from)) {
                    movedWrong += first.pixel(x, y) != shown.pixel(from);
                } else {
                    ++stripPixels;
                    stripWrong += first.pixel(x, y) != expected.pixel(x, y);
                    drawn += first.pixel(x, y) != background;
                }
            }
        QVERIFY(stripPixels > 0);
        QVERIFY2(drawn > stripPixels / 20, qPrintable(QString::number(drawn))); // the strips hold a drawing
        QCOMPARE(stripWrong, 0);
        QCOMPARE(movedWrong, 0);
        shown = first;
    }
    QVERIFY(waitAtRest(view));
    QCOMPARE(view.renderCount(), renders + 1);
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
}

// Zoomed in on a large drawing whose grid is built, the render goes through what the grid finds in the
// view: the same picture as a render through every entity, also after an edit and on a layer change.
void TestViewRender::zoomedInThroughTheGrid() {
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(480, 360)));
    buildGrid(*doc);
    for (const double factor : {3.0, 1.7, 0.5}) { // well in, further in, back out past a quarter
        view.zoomBy(factor);
        QVERIFY(waitAtRest(view));
        QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
    }
    view.zoomBy(4);
    QVERIFY(waitAtRest(view));
    // An entity moved into the view from far outside, and a layer frozen, are seen.
    const QPointF inside = view.view().toWorld(QPointF(240, 180));
    QVERIFY(doc->addEntity(doc->modelSpace(), line({-5000, -5000}, {-4990, -4990}, QStringLiteral("0"), 3)));
    const QVector<ObjectId> ids = doc->entities(doc->modelSpace());
    Entity far = *doc->entity(ids.last());
    far.as<LineGeom>()->start = inside;
    far.as<LineGeom>()->end = inside + QPointF(40, 25);
    QVERIFY(doc->setEntity(ids.last(), far));
    QVERIFY(waitAtRest(view));
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
    Layer red = *doc->layerByName(QStringLiteral("RED"));
    red.frozen = true;
    QVERIFY(doc->setLayer(doc->layerId(QStringLiteral("RED")), red));
    QVERIFY(waitAtRest(view));
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
}

void TestViewRender::changesDuringRender_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("erase listed entities") << QStringLiteral("erase");
    QTest::newRow("add entities") << QStringLiteral("add");
    QTest::newRow("recolour a layer") << QStringLiteral("layer");
    QTest::newRow("undo an erasure") << QStringLiteral("undo");
    QTest::newRow("pan and zoom") << QStringLiteral("view");
    QTest::newRow("highlight") << QStringLiteral("highlight");
}

void TestViewRender::changesDuringRender() {
    QFETCH(QString, change);
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(480, 360), 7000)); // a render takes nine slices
    const QVector<ObjectId> ids = doc->entities(doc->modelSpace());

    if (change == QLatin1String("undo")) { // an erasure done before, undone during the render
        doc->beginGroup();
        for (int i = 0; i < ids.size(); i += 10) // still more than one paint renders
            doc->eraseEntity(ids[i]);
        doc->endGroup();
        QVERIFY(waitAtRest(view));
    }
    view.zoomBy(1.5);
    paintIntoARender(view);
    QVERIFY(view.isRendering());
    // Several changes while the render goes on, a slice between each.
    for (int round = 0; round < 3; ++round) {
        if (change == QLatin1String("erase")) {
            doc->beginGroup();
            for (int i = round; i < ids.size(); i += 16) // still more than a few slices
                doc->eraseEntity(ids[i]);
            doc->endGroup();
        } else if (change == QLatin1String("add")) {
            for (int i = 0; i < 500; ++i)
                doc->addEntity(doc->modelSpace(), line({i * 6.0, round * 200.0}, {i * 6.0 + 3, round * 200.0 + 900},
                                                       QStringLiteral("RED")));
        } else if (change == QLatin1String("layer")) {
            Layer red = *doc->layerByName(QStringLiteral("RED"));
            red.color = CadColor::fromIndex(3 + round);
            QVERIFY(doc->setLayer(doc->layerId(QStringLiteral("RED")), red));
        } else if (change == QLatin1String("undo")) {
            if (round == 0)
                QVERIFY(doc->undo());
            else
                QVERIFY(round == 1 ? doc->redo() : doc->undo());
        } else if (change == QLatin1String("view")) {
            view.zoomBy(round % 2 ? 0.8 : 1.3);
            ViewTransform v = view.view();
            v.panByPixels(QPointF(37, -21));
            view.setView(v);
        } else if (change == QLatin1String("highlight")) {
            view.setHighlighted(ids.mid(round * 100, 300));
        }
        paintIntoARender(view); // a render started over, one slice painted
        QVERIFY2(view.isRendering(), qPrintable(QStringLiteral("round %1, rendered %2").arg(round).arg(view.renderCount())));
    }
    QVERIFY(waitAtRest(view));
    QImage expected = renderOf(*doc, view.view(), view.currentBackground());
    if (change == QLatin1String("highlight")) {
        QPainter painter(&expected);
        RenderOptions highlight = RenderOptions::fromDocument(*doc, view.currentBackground());
        highlight.fillBackground = false;
        highlight.overrideColor = QColor(0, 153, 255);
        highlight.overrideWidth = 2;
        renderEntities(painter, *doc, view.highlighted(), view.view(), highlight);
    }
    QCOMPARE(differences(view.cachedImage(), expected), 0);
    // Nothing stale is shown: the widget shows that picture.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.pixel(123, 77), expected.pixel(123, 77));
}

void TestViewRender::documentGoneDuringRender() {
    auto doc = largeDrawing();
    auto other = largeDrawing();
    DrawingView view;
    view.resize(480, 360);
    view.setSliceEntities(7000); // a render takes nine slices
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc.get());
    view.zoomExtents();
    paintIntoARender(view);
    QVERIFY(view.isRendering());
    // Another drawing replaces it mid-render, and the first is destroyed: its render is dropped.
    view.setDocument(other.get());
    doc.reset();
    QVERIFY(waitAtRest(view));
    QCOMPARE(differences(view.cachedImage(), renderOf(*other, view.view(), view.currentBackground())), 0);
    // No document at all while a render of the other is under way.
    view.zoomBy(1.7);
    paintIntoARender(view);
    view.setDocument(nullptr);
    other.reset();
    view.repaint();
    QVERIFY(!view.isRendering());
}

void TestViewRender::emptyLayoutShowsItsBackground() {
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(320, 240)));
    // Nothing to paint, on the device the last picture was painted on: the background only.
    QVERIFY(view.setCurrentLayout(QStringLiteral("Layout1")));
    QVERIFY(waitAtRest(view));
    QImage expected(view.cachedImage().size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(view.layoutBackground());
    QCOMPARE(differences(view.cachedImage(), expected), 0);
    QVERIFY(view.setCurrentLayout(QStringLiteral("Model")));
    QVERIFY(waitAtRest(view));
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
}

void TestViewRender::farJumpShowsNoLastPicture_data() {
    QTest::addColumn<QPointF>("shift"); // pixels
    QTest::addColumn<double>("zoom");
    QTest::newRow("a jump of 1e13 pixels") << QPointF(1e13, -3e12) << 1.0;
    QTest::newRow("zoomed in as far as it goes") << QPointF() << 1e12;
    QTest::newRow("zoomed out as far as it goes") << QPointF() << 1e-12;
}

// Where the last picture would land lies far beyond what the painter's integers hold: the first
// picture shows nothing of it (no position of it is ever rounded to an integer, which the sanitizer
// build checks), and the whole picture of the new view follows as ever.
void TestViewRender::farJumpShowsNoLastPicture() {
    QFETCH(QPointF, shift);
    QFETCH(double, zoom);
    auto doc = largeDrawing();
    DrawingView view;
    QVERIFY(showAtRest(view, *doc, QSize(320, 240)));
    ViewTransform far = view.view();
    far.setCenter(far.center() + QPointF(shift.x(), -shift.y()) / far.scale());
    far.zoomAbout(QPointF(160, 120), zoom);
    view.setView(far);
    view.repaint();
    QVERIFY(view.isRendering());
    const QImage first = shownByLastPaint(view);
    QVERIFY(!first.isNull());
    if (zoom == 1.0) { // nothing of the drawing there
        QImage background(first.size(), first.format());
        background.fill(view.currentBackground());
        QCOMPARE(differences(first, background), 0);
    }
    QVERIFY(waitAtRest(view));
    QCOMPARE(differences(view.cachedImage(), renderOf(*doc, view.view(), view.currentBackground())), 0);
}

QTEST_MAIN(TestViewRender)
#include "tst_viewrender.moc"
