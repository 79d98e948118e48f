// The view's render of a large drawing, spread over paints: a render painted a few entities at a time
// equals the one-pass render; the paint after a zoom shows a first picture at once and the whole one
// replaces it, equal to a render of the new view; changes made while a render is under way (erasing
// entities it listed, adding, recolouring a layer, undo, another document, the document destroyed)
// never leave a stale or half picture and never read what is gone (the ASan build checks the
// latter).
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
    e.props.layer = layer;
    if (color)
        e.props.color = CadColor::fromIndex(color);
    e.geom = LineGeom{a, b};
    return e;
}

Entity circle(QPointF c, double r, const QString &layer) {
    Entity e;
    e.props.layer = layer;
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
    view.repaint(); // the entities are listed
    view.repaint(); // one slice
}

} // namespace

class TestViewRender : public QObject {
    Q_OBJECT
  private slots:
    void partsEqualOnePass_data();
    void partsEqualOnePass();
    void firstPictureThenWhole();
    void changesDuringRender_data();
    void changesDuringRender();
    void documentGoneDuringRender();
    void emptyLayoutShowsItsBackground();
};

void TestViewRender::partsEqualOnePass_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("bands");
    QTest::newRow("one entity at a time, 3 bands") << 1 << 3;
    QTest::newRow("997 at a time, bands from the cores") << 997 << 0;
    QTest::newRow("all at once, 11 bands") << kLines << 11;
}

void TestViewRender::partsEqualOnePass() {
    QFETCH(int, part);
    QFETCH(int, bands);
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
    const int slices = part == 1 ? 200 : kLines; // one by one only at the start: the rest in bulk
    for (int i = 0; i < slices && !render.done(); ++i)
        QVERIFY(render.paintSome(part));
    QVERIFY(render.paintSome(render.remaining()));
    QVERIFY(render.done());
    QCOMPARE(differences(expected, render.image()), 0);
}

void TestViewRender::firstPictureThenWhole() {
    auto doc = largeDrawing();
    DrawingView view;
    view.resize(500, 380);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc.get());
    view.zoomExtents();
    QVERIFY(waitAtRest(view));
    const int renders = view.renderCount();
    const QImage before = view.cachedImage().copy();

    view.zoomBy(2);
    view.repaint();
    // The paint after the zoom did not render the drawing: it showed the last picture, scaled.
    QVERIFY(view.isRendering());
    QCOMPARE(view.renderCount(), renders);
    // What that paint left on the window (a grab would paint again, and so go on with the render).
    QPaintDevice *device = view.backingStore()->paintDevice();
    QVERIFY(device && device->devType() == QInternal::Image);
    const QImage first = static_cast<QImage *>(device)->copy(QRect(QPoint(0, 0), view.size()));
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
    view.resize(480, 360);
    view.setSliceEntities(7000); // a render takes nine slices
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc.get());
    view.zoomExtents();
    QVERIFY(waitAtRest(view));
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
    view.resize(320, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc.get());
    view.zoomExtents();
    QVERIFY(waitAtRest(view));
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

QTEST_MAIN(TestViewRender)
#include "tst_viewrender.moc"
