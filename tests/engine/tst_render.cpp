// Display: a drawing made by ezdxf, opened through the document reader and rendered off-screen after a
// zoom to its extents, draws exactly where its entities are, leaves off and frozen layers out, and
// shows colour 7 in the contrast colour of the background.
#include "documentfile.h"
#include "dxffixtures.h"
#include "renderer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace cad;

namespace {

// The visible entities span exactly this world box, each side set by a different kind: the line the
// left, the circle the bottom, the arc the right, the polyline's bulge (a clockwise half circle) the
// top. The text sits inside. The off and frozen layers' entities lie in empty parts of the box.
const QRectF kExtents(QPointF(5000, 3000), QPointF(5600, 3300)); // world: left/bottom to right/top
const QRectF kTextBox(QPointF(5010, 3015), QPointF(5100, 3045));
const QRectF kOffBox(QPointF(5430, 3010), QPointF(5470, 3050));
const QRectF kFrozenBox(QPointF(5375, 3075), QPointF(5425, 3125));
const QPointF kLineMiddle(5050, 3175);

const char *kSnippet = R"(
doc.layers.add("VISIBLE", color=7)
doc.layers.add("HIDDEN_OFF", color=1).off()
doc.layers.add("HIDDEN_FROZEN", color=3).freeze()
a = {"layer": "VISIBLE"}
msp.add_line((5000, 3100), (5100, 3250), dxfattribs={"layer": "VISIBLE", "color": 7})
msp.add_circle((5200, 3050), 50, dxfattribs=a)
msp.add_arc((5500, 3150), 100, -60, 60, dxfattribs=a)
msp.add_lwpolyline([(5250, 3250, 0, 0, -1), (5350, 3250, 0, 0, 0), (5350, 3220, 0, 0, 0)], format="xyseb", dxfattribs=a)
msp.add_text("TEXT", dxfattribs={"layer": "VISIBLE", "height": 20, "insert": (5010, 3020)})
msp.add_circle((5450, 3030), 15, dxfattribs={"layer": "HIDDEN_OFF"})
msp.add_line((5380, 3080), (5420, 3120), dxfattribs={"layer": "HIDDEN_FROZEN"})
)";

// The screen rectangle (in pixels) of a world rectangle.
QRect toPixels(const ViewTransform &view, const QRectF &world) {
    const QPointF a = view.toScreen(world.topLeft()), b = view.toScreen(world.bottomRight());
    return QRectF(a, b).normalized().toAlignedRect();
}

// The smallest rectangle holding every pixel that differs from the background.
QRect drawnExtent(const QImage &image, const QColor &background) {
    const QRgb bg = background.rgb();
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != bg) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int drawnPixels(const QImage &image, const QRect &area, const QColor &background) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) != background.rgb();
    return n;
}

Status setLayerShown(Document &doc, const QString &name) {
    Layer layer = *doc.layerByName(name);
    layer.on = true;
    layer.frozen = false;
    return doc.setLayer(doc.layerId(name), layer);
}

} // namespace

class TestRender : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void drawsWhereTheEntitiesAre_data();
    void drawsWhereTheEntitiesAre();

  private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestRender::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("placed.dxf"));
    const QString error = makeFixture(m_path, QStringLiteral("R2010"), QString::fromLatin1(kSnippet));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRender::drawsWhereTheEntitiesAre_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("lightInk"); // colour 7 must be light (true) or dark (false)
    QTest::newRow("dark model background") << QColor(33, 40, 48) << true;
    QTest::newRow("black background") << QColor(0, 0, 0) << true;
    QTest::newRow("white paper background") << QColor(255, 255, 255) << false;
}

void TestRender::drawsWhereTheEntitiesAre() {
    QFETCH(QColor, background);
    QFETCH(bool, lightInk);

    DocumentFile file;
    ReadResult result = openDocument(m_path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    Document &doc = *result.document;

    RenderOptions options = RenderOptions::fromDocument(doc, background);
    ViewTransform view;
    const QImage image = renderImage(doc, doc.modelSpace(), QSize(1000, 700), options, &view)
                             .convertToFormat(QImage::Format_RGB32);
    const QString shot =
        m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    image.save(shot);

    // The drawn pixels span the visible entities' extents, mapped through the view that was used.
    const QRect expected = toPixels(view, kExtents);
    const QRect drawn = drawnExtent(image, background);
    const auto message = [&] {
        return QStringLiteral("drawn %1,%2 %3x%4, expected %5,%6 %7x%8 (image %9)")
            .arg(drawn.x())
            .arg(drawn.y())
            .arg(drawn.width())
            .arg(drawn.height())
            .arg(expected.x())
            .arg(expected.y())
            .arg(expected.width())
            .arg(expected.height())
            .arg(shot);
    };
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    const int tolerance = 3;
    QVERIFY2(std::abs(drawn.left() - expected.left()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.right() - expected.right()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.top() - expected.top()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.bottom() - expected.bottom()) <= tolerance, qPrintable(message()));
    // The zoom filled the image: the extents are no speck in a corner.
    QVERIFY2(expected.width() > image.width() * 0.8, qPrintable(message()));

    QVERIFY2(drawnPixels(image, toPixels(view, kTextBox), background) > 20, "the text drew nothing");
    QCOMPARE(drawnPixels(image, toPixels(view, kOffBox), background), 0);
    QCOMPARE(drawnPixels(image, toPixels(view, kFrozenBox), background), 0);

    // Colour 7 contrasts with the background: the line's pixels are near white or near black.
    const QPoint onLine = view.toScreen(kLineMiddle).toPoint();
    double ink = lightInk ? 0 : 1;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(onLine + QPoint(dx, dy));
            if (c != background)
                ink = lightInk ? std::max(ink, c.lightnessF()) : std::min(ink, c.lightnessF());
        }
    if (lightInk)
        QVERIFY2(ink > 0.8,
                 qPrintable(QStringLiteral("colour 7 on a dark background has lightness %1").arg(ink)));
    else
        QVERIFY2(ink < 0.2,
                 qPrintable(QStringLiteral("colour 7 on a light background has lightness %1").arg(ink)));

    // The hidden entities' boxes are not empty by accident: with their layers shown they draw there.
    QVERIFY(setLayerShown(doc, QStringLiteral("HIDDEN_OFF")));
    QVERIFY(setLayerShown(doc, QStringLiteral("HIDDEN_FROZEN")));
    QImage shown(image.size(), QImage::Format_RGB32);
    QPainter painter(&shown);
    renderDrawing(painter, doc, doc.modelSpace(), view, options);
    painter.end();
    QVERIFY(drawnPixels(shown, toPixels(view, kOffBox), background) > 0);
    QVERIFY(drawnPixels(shown, toPixels(view, kFrozenBox), background) > 0);
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
