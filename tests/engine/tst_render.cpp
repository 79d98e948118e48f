// Display: a drawing made by ezdxf, opened through the document reader and rendered off-screen after a
// zoom to its extents, draws exactly where its entities are, leaves off and frozen layers out, and
// shows colour 7 in the contrast colour of the background.
#include "documentfile.h"
#include "dxffixtures.h"
#include "renderer.h"
#include "renderprobe.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cad;

namespace {

// The visible entities span exactly this world box, each side set by a different kind: the line the
// left, the circle the bottom, the arc the right, the polyline's bulge (a clockwise half circle) the
// top. The text sits inside. The off and frozen layers' entities lie in empty parts of the box.
const QRectF kExtents(QPointF(5000, 3000), QPointF(5600, 3300)); // world: left/bottom to right/top
// The text starts at (5010, 3020) with height 20, so its capitals span 3020 to 3040. The box
// leaves five units above and below them, and no other visible entity crosses it, so a pixel found
// here comes from the text.
const QRectF kTextBox(QPointF(5010, 3015), QPointF(5100, 3045));
// Five units of margin round the circle of radius 15 at (5450, 3030), which spans 5435 to 5465 and
// 3015 to 3045. No visible entity may enter this box, because the test expects exactly zero drawn
// pixels in it.
const QRectF kOffBox(QPointF(5430, 3010), QPointF(5470, 3050));
// Five units of margin round the frozen line from (5380, 3080) to (5420, 3120). As with the box
// before it, visible entities must stay out.
const QRectF kFrozenBox(QPointF(5375, 3075), QPointF(5425, 3125));
// Halfway along the line from (5000, 3100) to (5100, 3250). Move the line in the snippet and this
// point has to move with it, or the colour check samples empty background.
const QPointF kLineMiddle(5050, 3175);

// The boxes and the point above are worked out from these coordinates, so change them together. In
// "xyseb" the fifth number of a vertex is the bulge: -1 over the chord from x 5250 to 5350 is a
// half circle of radius 50, which peaks at 3250 + 50 = 3300. The last vertex only leads back down
// into the box.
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

// Entities that show more than their outline, each alone on its layer, far from each other.
const char *kDisplaySnippet = R"(
latin = "The quick brown fox jumps over the lazy dog again and again"
def mtext(layer, text, x, width, attachment):
    m = msp.add_mtext(text, dxfattribs={"layer": layer, "char_height": 2.5, "insert": (x, 0),
                                        "attachment_point": attachment})
    if width:
        m.dxf.width = width
mtext("MT_LATIN", latin, 0, 40, 1)
mtext("MT_CJK", "中文文字在参考矩形的宽度内换行显示测试", 200, 20, 1)
mtext("MT_BOTTOM_RIGHT", latin, 400, 40, 9)
mtext("MT_MIDDLE_CENTRE", latin, 600, 40, 5)
mtext("MT_PARAGRAPHS", "first\\Psecond\\Pthird", 800, 0, 1)
msp.add_leader([(0, 500), (30, 500), (40, 510)], dimstyle="Standard", dxfattribs={"layer": "LEADER_ARROW", "has_arrowhead": 1})
msp.add_leader([(200, 500), (230, 500), (240, 510)], dimstyle="Standard", dxfattribs={"layer": "LEADER_PLAIN", "has_arrowhead": 0})
def hatch(layer, x, dashes):
    h = msp.add_hatch(color=7, dxfattribs={"layer": layer})
    h.paths.add_polyline_path([(x, 1000), (x + 40, 1000), (x + 40, 1040), (x, 1040)], is_closed=True)
    h.set_pattern_fill("LINES", definition=[[0, (0, 0), (0, 2), dashes]], pattern_type=2)
hatch("HATCH_LINES", 0, [])
hatch("HATCH_DASHES", 200, [1, -1])
hatch("HATCH_DOTS", 400, [0, -1])
msp.add_point((0, 1500), dxfattribs={"layer": "POINT"})
)";

// Kinds the engine keeps as they were and only draws, each alone on its layer, far from each other.
const char *kKeptSnippet = R"(
from ezdxf.math import Vec2
from ezdxf.render import mleader
def on(layer):
    doc.layers.add(layer, color=7)
    return {"layer": layer}
msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 6, 0), (0, 10, 0)], dxfattribs=on("3DFACE"))
pf = msp.add_polyface(dxfattribs=on("POLYFACE"))
pf.append_face([(100, 0, 0), (110, 0, 0), (110, 10, 0), (100, 8, 0)])
pf.append_face([(110, 0, 0), (116, 0, 0), (116, 4, 0)])
pm = msp.add_polymesh(size=(3, 3), dxfattribs=on("POLYMESH"))
for m in range(3):
    for n in range(3):
        pm.set_mesh_vertex((m, n), (200 + m * 5, n * 4, 0))
mesh = msp.add_mesh(dxfattribs=on("MESH"))
with mesh.edit_data() as md:
    md.vertices = [(300, 0, 0), (312, 0, 0), (312, 10, 0), (300, 10, 0), (306, 14, 0)]
    md.faces = [(0, 1, 2, 3), (3, 2, 4)]
msp.add_trace([(400, 0), (410, 0), (400, 5), (412, 7)], dxfattribs=on("TRACE"))
msp.add_xline((500, 0), (1, 1), dxfattribs=on("XLINE"))
msp.add_ray((600, 0), (1, 0), dxfattribs=on("RAY"))
w = msp.add_wipeout([(700, 0), (710, 0), (710, 10), (700, 10)])
w.dxf.layer = on("WIPEOUT")["layer"]
ml = msp.add_multileader_mtext("Standard", dxfattribs=on("MULTILEADER"))
ml.set_content("LEADER")
ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(800, 0)])
ml.build(insert=Vec2(810, 10))
d = msp.add_arc_dim_cra(center=(900, 0), radius=10, start_angle=0, end_angle=90, distance=2, dxfattribs=on("ARC_DIMENSION"))
d.render()
msp.new_entity("TOLERANCE", dict(layer="TOLERANCE", dimstyle="Standard", insert=(1000, 0), content="{\\Fgdt;j}%%v0.1%%vA"))
doc.layers.add("TOLERANCE", color=7)
imgdef = doc.add_image_def(filename="pic.png", size_in_pixel=(64, 32))
msp.add_image(imgdef, insert=(1100, 0), size_in_units=(20, 10), dxfattribs=on("IMAGE"))
)";

// Turns a layer on and thaws it in one go, so the same helper serves the off layer and the frozen
// one. The name must exist in the drawing, since the lookup result is dereferenced unchecked by
// design of the callers' fixture.
Status setLayerShown(Document &doc, const QString &name) {
    // A copy is edited and handed back through setLayer, so the change goes in by the document's
    // own call and its status can be returned.
    Layer layer = *doc.layerByName(name);
    layer.on = true;
    layer.frozen = false;
    return doc.setLayer(doc.layerId(name), layer);
}

} // namespace

// Each test slot takes its rows from the slot of the same name ending in _data. Qt Test runs the
// slots in the order declared, so state left in a shared document by one slot is seen by those
// after it.
class TestRender : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this once before the first test. If a check in it fails, no test function
    // runs, so the others need not ask whether the documents were loaded.
    void initTestCase();
    void drawsWhereTheEntitiesAre_data();
    void drawsWhereTheEntitiesAre();
    void mtextWrapsToItsWidth_data();
    void mtextWrapsToItsWidth();
    void leaderArrowhead_data();
    void leaderArrowhead();
    void hatchPatternDashes_data();
    void hatchPatternDashes();
    void pointDisplayModes_data();
    void pointDisplayModes();
    void keptKindsDrawWhereTheirExtentsSay_data();
    void keptKindsDrawWhereTheirExtentsSay();
    void bodiesAndProxiesDrawNothing_data();
    void bodiesAndProxiesDrawNothing();
    void infiniteLinesCrossTheView_data();
    void infiniteLinesCrossTheView();

  private:
    // Holds the fixtures and the rendered pictures. It has to outlive every test, because m_path
    // is opened again for each row of the first one.
    QTemporaryDir m_dir;
    // Only the path is kept, not a loaded document: the test that uses it changes layers and needs
    // a fresh drawing for each row.
    QString m_path;
    std::unique_ptr<Document> m_display; // one entity per layer, read once for every display row
    std::unique_ptr<Document> m_kept;    // one kept kind per layer
    std::unique_ptr<Document> m_hand;    // kinds written by hand, one per layer
};

// Makes three further drawings into documents that the tests share, and leaves the first one on
// disk. Each step is checked before the next uses its file, so a fixture that could not be made is
// reported as that and not as a reader fault.
void TestRender::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("placed.dxf"));
    const QString error = makeFixture(m_path, QStringLiteral("R2010"), QString::fromLatin1(kSnippet));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString displayPath = m_dir.filePath(QStringLiteral("display.dxf"));
    // This snippet holds Chinese text, so it must be decoded as UTF-8. Read as Latin-1, each
    // Chinese character would turn into three wrong ones and the wrapping test would measure a
    // different text.
    const QString displayError =
        makeFixture(displayPath, QStringLiteral("R2010"), QString::fromUtf8(kDisplaySnippet));
    QVERIFY2(displayError.isEmpty(), qPrintable(displayError));
    DocumentFile file;
    ReadResult result = openDocument(displayPath, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The document is moved out of the local result, which would otherwise destroy it at the end
    // of this function.
    m_display = std::move(result.document);

    const QString keptPath = m_dir.filePath(QStringLiteral("kept.dxf"));
    const QString keptError = makeFixture(keptPath, QStringLiteral("R2010"), QString::fromUtf8(kKeptSnippet));
    QVERIFY2(keptError.isEmpty(), qPrintable(keptError));
    DocumentFile keptFile;
    ReadResult kept = openDocument(keptPath, keptFile);
    QVERIFY2(kept.ok(), qPrintable(kept.error));
    m_kept = std::move(kept.document);

    const QString handPath = m_dir.filePath(QStringLiteral("hand.dxf"));
    // Comparing with an empty string, where the other fixtures use QVERIFY, makes a failure print
    // the returned error text by itself.
    QCOMPARE(makeHandWrittenFixture(handPath), QString());
    DocumentFile handFile;
    ReadResult hand = openDocument(handPath, handFile);
    QVERIFY2(hand.ok(), qPrintable(hand.error));
    m_hand = std::move(hand.document);
}

// The rows fall on both sides of the switch in colour 7: two dark backgrounds that call for light
// ink and a white one that calls for dark ink.
void TestRender::drawsWhereTheEntitiesAre_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("lightInk"); // colour 7 must be light (true) or dark (false)
    QTest::newRow("dark model background") << QColor(33, 40, 48) << true;
    QTest::newRow("black background") << QColor(0, 0, 0) << true;
    QTest::newRow("white paper background") << QColor(255, 255, 255) << false;
}

// Checks placement first, then the hidden layers, then the ink colour, and only at the end shows
// the hidden layers. That last step alters the document, so nothing that expects them hidden may
// come after it.
void TestRender::drawsWhereTheEntitiesAre() {
    QFETCH(QColor, background);
    QFETCH(bool, lightInk);

    DocumentFile file;
    // Opened anew for each row, because the row before ended with the off and frozen layers shown
    // in its own copy.
    ReadResult result = openDocument(m_path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    Document &doc = *result.document;

    RenderOptions options = RenderOptions::fromDocument(doc, background);
    ViewTransform view;
    // The view that was used comes back through the last argument, and every later mapping from
    // world to pixels goes through it. The extents are 600 by 300 and the image 1000 by 700, so
    // the width limits the zoom (1000 / 600 is less than 700 / 300), which is why the fill check
    // below looks at width. RGB32 makes each pixel opaque, so it can be compared directly with the
    // background colour.
    const QImage image = renderImage(doc, doc.modelSpace(), QSize(1000, 700), options, &view)
                             .convertToFormat(QImage::Format_RGB32);
    // The row's name, with spaces turned into underscores, keeps the picture of one row from
    // replacing that of another.
    const QString shot =
        m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    image.save(shot);

    // The drawn pixels span the visible entities' extents, mapped through the view that was used.
    const QRect expected = toPixels(view, kExtents);
    // Anything unlike the background counts as drawn, so this must be the same colour the options
    // were built with.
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
    // Must come before the side checks: a null rectangle still has edges, and comparing them would
    // report a wrong position instead of an empty picture.
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    // In pixels. Strokes have width and world edges fall between pixels, so an exact match cannot
    // be asked for.
    const int tolerance = 3;
    // The sides are checked one by one since each is set by a different entity: a failure here
    // points at the line, on the right at the arc, at the top at the bulge and at the bottom at
    // the circle.
    QVERIFY2(std::abs(drawn.left() - expected.left()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.right() - expected.right()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.top() - expected.top()) <= tolerance, qPrintable(message()));
    QVERIFY2(std::abs(drawn.bottom() - expected.bottom()) <= tolerance, qPrintable(message()));
    // The zoom filled the image: the extents are no speck in a corner.
    QVERIFY2(expected.width() > image.width() * 0.8, qPrintable(message()));

    // Asks only that glyphs appear, since their exact shape and pixel count depend on the font.
    QVERIFY2(drawnPixels(image, toPixels(view, kTextBox), background) > 20, "the text drew nothing");
    // Exactly zero can be asked for, as no visible entity comes near either hidden box.
    QCOMPARE(drawnPixels(image, toPixels(view, kOffBox), background), 0);
    QCOMPARE(drawnPixels(image, toPixels(view, kFrozenBox), background), 0);

    // Colour 7 contrasts with the background: the line's pixels are near white or near black.
    const QPoint onLine = view.toScreen(kLineMiddle).toPoint();
    // Starts at the failing end of the scale. If no line pixel is found, the value stays 0 where
    // light ink is wanted or 1 where dark ink is wanted, and the check below fails instead of
    // passing unnoticed.
    double ink = lightInk ? 0 : 1;
    // Looks at 5 by 5 pixels because rounding can put the sampled point just beside a thin line.
    // Keeping the most extreme lightness ignores edge pixels that are blended with the background.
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
    // Draws with the earlier view instead of zooming again, so the hidden boxes map to the same
    // pixels that were found empty before.
    renderDrawing(painter, doc, doc.modelSpace(), view, options);
    // Painting has to be finished before the image's pixels are read.
    painter.end();
    QVERIFY(drawnPixels(shown, toPixels(view, kOffBox), background) > 0);
    QVERIFY(drawnPixels(shown, toPixels(view, kFrozenBox), background) > 0);
}

// The Latin text is 59 characters in a width of 40. The Chinese one is 19 characters: at about the
// text height of 2.5 each they need some 47 units in a width of 20, hence three lines. The last
// row has no width, so its three lines come from the paragraph codes alone.
void TestRender::mtextWrapsToItsWidth_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<int>("minLines");
    QTest::newRow("latin wraps at spaces") << "MT_LATIN" << 3;
    QTest::newRow("CJK wraps between characters") << "MT_CJK" << 3;
    QTest::newRow("bottom-right attachment") << "MT_BOTTOM_RIGHT" << 3;
    QTest::newRow("middle-centre attachment") << "MT_MIDDLE_CENTRE" << 3;
    QTest::newRow("paragraphs without a width") << "MT_PARAGRAPHS" << 3;
}

// Draws one text alone, then compares the painted pixels with three things: the line spacing, the
// box given by width and attachment, and the extents the document reports.
void TestRender::mtextWrapsToItsWidth() {
    QFETCH(QString, layer);
    QFETCH(int, minLines);
    const Document &doc = *m_display;
    // The fixture puts one entity on each layer, which makes the layer name enough to find it. A
    // second entity on the layer would make the choice unclear.
    const ObjectId id = entityOnLayer(doc, layer);
    QVERIFY(id != kNoObject);
    const MTextGeom g = *doc.entity(id)->as<MTextGeom>();

    ViewTransform view;
    // The window reaches 60 units from the position each way. That holds a block 40 wide whichever
    // way the attachment sends it, and stops short of the next text, 200 units away.
    const QImage image = renderAlone(doc, id, around(g.position, 60), &view);
    image.save(m_dir.filePath(layer + QStringLiteral(".png")));
    const QRect drawn = drawnExtent(image, QColor(33, 40, 48));
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    // Pixels per world unit, used to turn text height and width into pixels.
    const double scale = view.scale();
    const QPointF at = view.toScreen(g.position);
    const double slack = 0.35 * g.height * scale; // ascenders and descenders beyond the cap height
    const auto where = [&] {
        return QStringLiteral("drawn x %1..%2 y %3..%4, position %5,%6")
            .arg(drawn.left())
            .arg(drawn.right())
            .arg(drawn.top())
            .arg(drawn.bottom())
            .arg(at.x())
            .arg(at.y());
    };

    // Several lines, each line one and two thirds of the height below the one before.
    QVERIFY2(drawn.height() >= (minLines - 1) * g.height * 5 / 3 * scale, qPrintable(where()));
    // Wrapped within the reference width, the attachment column placing the block.
    const int column = (g.attachment() - 1) % 3, row = (g.attachment() - 1) / 3;
    // A width of 0 means the text is not wrapped, so there is no reference box to hold it to.
    if (g.width > 0) {
        // The position is the left edge, the middle or the right edge of the block for columns 0,
        // 1 and 2. With width 40 and attachment 9 the block starts 2 * 40 / 2 = 40 units left of
        // the position and ends at it.
        const double left = at.x() - column * g.width / 2 * scale, right = left + g.width * scale;
        QVERIFY2(drawn.left() >= left - 2 && drawn.right() <= right + 2, qPrintable(where()));
        QVERIFY2(drawn.width() > g.width * scale / 2, qPrintable(where())); // lines fill the width
    }
    // Screen y grows downwards, so text hung from its top must not begin above the position, and
    // text standing on its bottom must end at it, give or take the descenders. Middle text only
    // has to lie on both sides.
    if (row == 0)
        QVERIFY2(drawn.top() >= at.y() - slack, qPrintable(where()));
    else if (row == 2)
        QVERIFY2(drawn.bottom() <= at.y() + slack && drawn.bottom() >= at.y() - 2, qPrintable(where()));
    else
        QVERIFY2(drawn.top() < at.y() && drawn.bottom() > at.y(), qPrintable(where()));

    // Picking and zoom-to-extents measure what was painted.
    const QRect box = toPixels(view, doc.entityExtents(id));
    // The sides get two pixels of play, but top and bottom get the slack as well, since ascenders
    // and descenders may pass the measured box.
    QVERIFY2(drawn.left() >= box.left() - 2 && drawn.right() <= box.right() + 2 &&
                 drawn.top() >= box.top() - slack && drawn.bottom() <= box.bottom() + slack,
             qPrintable(where() + QStringLiteral(", extents x %1..%2 y %3..%4")
                                      .arg(box.left())
                                      .arg(box.right())
                                      .arg(box.top())
                                      .arg(box.bottom())));
    // The extents must cover all lines too: two steps of 2.5 * 5 / 3 make about 8.3 units, which a
    // box round a single line would not reach.
    QVERIFY(box.height() >= (minLines - 1) * g.height * 5 / 3 * scale);
}

void TestRender::leaderArrowhead_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("arrow");
    QTest::newRow("with arrowhead") << "LEADER_ARROW" << true;
    QTest::newRow("without arrowhead") << "LEADER_PLAIN" << false;
}

// Tells the arrowhead from the leader by counting pixels in two strips beside the first segment,
// leaving out the rows the line itself may touch.
void TestRender::leaderArrowhead() {
    QFETCH(QString, layer);
    QFETCH(bool, arrow);
    const Document &doc = *m_display;
    const ObjectId id = entityOnLayer(doc, layer);
    QVERIFY(id != kNoObject);
    const QPointF tip = doc.entity(id)->as<LeaderGeom>()->vertices.first(); // the first segment runs +x

    ViewTransform view;
    // Centred 5 units along the first segment, with 10 units each way. The bend at 30 units stays
    // outside, so the second segment cannot add pixels to the strips.
    const QImage image = renderAlone(doc, id, around(tip + QPointF(5, 0), 10), &view);
    image.save(m_dir.filePath(layer + QStringLiteral(".png")));
    // Beside the first segment near the tip only the arrowhead (2.5 long in the "Standard" style) draws:
    // above and below the line itself.
    const QPoint at = view.toScreen(tip).toPoint();
    // The strips are as long as the arrowhead and reach 0.4 units to either side of the line.
    const int length = int(2.5 * view.scale()), half = int(0.4 * view.scale());
    const QColor background(33, 40, 48);
    // The upper strip ends three rows above the line and the lower one starts three rows below it,
    // so the five rows around the line are not counted. Each strip is half - 2 rows high to stay
    // within the 0.4 units.
    const int beside = drawnPixels(image, QRect(at.x(), at.y() - half, length, half - 2), background) +
                       drawnPixels(image, QRect(at.x(), at.y() + 3, length, half - 2), background);
    // A third of length * half is about a sixth of both strips together, enough to rule out a mere
    // outline or stray pixels. Without an arrowhead the strips must be quite empty.
    if (arrow)
        QVERIFY2(beside > length * half / 3, qPrintable(QString::number(beside)));
    else
        QCOMPARE(beside, 0);
    // The leader line itself draws either way.
    QVERIFY(drawnPixels(image, QRect(at.x() + length, at.y() - 1, 20, 3), background) > 10);
}

// A dash of 1 and a gap of 1 cover half of each line, so the share should lie round 0.5. Dots
// cover far less, but the lower bound still demands that they draw. The ranges are wide because
// pen width and smoothing lengthen each dash a little.
void TestRender::hatchPatternDashes_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<double>("minShare"); // of the pixels the same lines draw without dashes
    QTest::addColumn<double>("maxShare");
    QTest::newRow("dash and gap") << "HATCH_DASHES" << 0.3 << 0.75;
    QTest::newRow("dot and gap") << "HATCH_DOTS" << 0.02 << 0.25;
}

// Measures dashes as a share of the pixels the solid pattern draws, so the result does not hang on
// the image size or the pen width.
void TestRender::hatchPatternDashes() {
    QFETCH(QString, layer);
    QFETCH(double, minShare);
    QFETCH(double, maxShare);
    const Document &doc = *m_display;
    const QColor background(33, 40, 48);

    // The same boundary and line family, drawn once with solid lines and once with the pattern's dashes.
    int counts[2] = {0, 0};
    // The solid pattern must come first: its count is the divisor for the share.
    const QString layers[2] = {QStringLiteral("HATCH_LINES"), layer};
    for (int i = 0; i < 2; ++i) {
        const ObjectId id = entityOnLayer(doc, layers[i]);
        QVERIFY(id != kNoObject);
        const Extents boundary = doc.entityExtents(id);
        ViewTransform view;
        // The boundary is a square of 40 units and the window shows 25 each way from its centre,
        // which leaves 5 units around it where lines that escape the clipping would be seen.
        const QImage image = renderAlone(doc, id, around(boundary.center(), 25), &view);
        image.save(m_dir.filePath(layers[i] + QStringLiteral(".png")));
        const QRect inside = toPixels(view, boundary);
        counts[i] = drawnPixels(image, inside, background);
        // Clipped to the boundary.
        const QRect drawn = drawnExtent(image, background);
        QVERIFY2(inside.adjusted(-1, -1, 1, 1).contains(drawn), qPrintable(layers[i]));
    }
    // Makes sure the reference really is a filled pattern, and keeps the division below away from
    // zero.
    QVERIFY2(counts[0] > 2000, qPrintable(QString::number(counts[0])));
    const double share = double(counts[1]) / counts[0];
    QVERIFY2(share >= minShare && share <= maxShare,
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(counts[1]).arg(counts[0])));
}

// PDSIZE 0 gives the default of 5% of the view, a negative value is a percentage of it (-10 is
// 10%), and a positive one is a size in drawing units. Adding 32 to PDMODE puts a circle round the
// figure, so 33 is a circle round nothing and its centre stays empty.
void TestRender::pointDisplayModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("size");   // PDSIZE
    QTest::addColumn<bool>("centre");   // draws at the point itself
    QTest::addColumn<double>("figure"); // expected figure height as a share of the view, 0 none
    QTest::newRow("0 dot") << 0 << 0.0 << true << 0.0;
    QTest::newRow("1 nothing") << 1 << 0.0 << false << 0.0;
    QTest::newRow("2 plus") << 2 << 0.0 << true << 0.05;
    QTest::newRow("3 cross") << 3 << 0.0 << true << 0.05;
    QTest::newRow("3 cross at 10% of the view") << 3 << -10.0 << true << 0.10;
    QTest::newRow("3 cross of 4 units") << 3 << 4.0 << true << 0.2; // the view shows 20 units
    QTest::newRow("32 dot in a circle") << 32 << 0.0 << true << 0.05;
    QTest::newRow("33 circle") << 33 << 0.0 << false << 0.05;
    QTest::newRow("34 plus in a circle") << 34 << 0.0 << true << 0.05;
}

void TestRender::pointDisplayModes() {
    QFETCH(int, mode);
    QFETCH(double, size);
    QFETCH(bool, centre);
    QFETCH(double, figure);
    // Shared and not const: the settings made here stay in m_display after the row ends.
    Document &doc = *m_display; // every row sets both point variables
    QVERIFY(doc.setVariable(QStringLiteral("PDMODE"), mode));
    QVERIFY(doc.setVariable(QStringLiteral("PDSIZE"), size));
    const ObjectId id = entityOnLayer(doc, QStringLiteral("POINT"));
    QVERIFY(id != kNoObject);
    const QPointF position = doc.entity(id)->as<PointGeom>()->position;

    ViewTransform view;
    const QImage image = renderAlone(doc, id, around(position, 10), &view);
    image.save(m_dir.filePath(QStringLiteral("point-%1.png").arg(mode)));
    const QColor background(33, 40, 48);
    const QPoint at = view.toScreen(position).toPoint();
    // Five pixels square with the point in the middle, which allows for rounding and for a dot
    // more than one pixel wide.
    const QRect middle(at - QPoint(2, 2), QSize(5, 5));
    QCOMPARE(drawnPixels(image, middle, background) > 0, centre);
    const QRect drawn = drawnExtent(image, background);
    // Covers the dot and the mode that shows nothing: whatever is drawn must fit in the middle
    // square, so no default figure may appear around it.
    if (figure == 0) {
        QVERIFY(drawn.isNull() || middle.contains(drawn));
        return;
    }
    // The share is taken of the image height, so a size of 4 units in a view of 20 is expected to
    // be a fifth of the height.
    const double expected = figure * image.height();
    QVERIFY2(std::abs(drawn.height() - expected) <= 3 && std::abs(drawn.width() - expected) <= 3,
             qPrintable(QStringLiteral("%1x%2 for %3").arg(drawn.width()).arg(drawn.height()).arg(expected)));
    // Size alone would pass for a figure drawn off to one side, so its middle must also be on the
    // point.
    QVERIFY(std::abs(drawn.center().x() - at.x()) <= 2 && std::abs(drawn.center().y() - at.y()) <= 2);
}

void TestRender::keptKindsDrawWhereTheirExtentsSay_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("exact"); // the drawing reaches every side of the extents, not only stays inside
    QTest::addColumn<bool>("handWritten"); // from the hand-written drawing, not ezdxf's
    QTest::newRow("3DFACE") << "3DFACE" << true << false;
    QTest::newRow("polyface mesh") << "POLYFACE" << true << false;
    QTest::newRow("polygon mesh") << "POLYMESH" << true << false;
    QTest::newRow("MESH") << "MESH" << true << false;
    QTest::newRow("TRACE") << "TRACE" << true << false;
    QTest::newRow("WIPEOUT") << "WIPEOUT" << true << false;
    QTest::newRow("MULTILEADER") << "MULTILEADER" << false << false; // text glyphs sit inside their box
    QTest::newRow("arc dimension") << "ARC_DIMENSION" << false << false;
    QTest::newRow("TOLERANCE") << "TOLERANCE" << false << false;
    QTest::newRow("IMAGE frame") << "IMAGE" << true << false;
    QTest::newRow("ACAD_TABLE") << "TABLE" << true << true; // its grid and text, through its block
    QTest::newRow("SHAPE marker") << "SHAPE" << true << true;
}

// Compares what a kept entity paints with the extents the document reports for it, as zooming and
// picking rely on the two agreeing.
void TestRender::keptKindsDrawWhereTheirExtentsSay() {
    QFETCH(QString, layer);
    QFETCH(bool, exact);
    QFETCH(bool, handWritten);
    const Document &doc = handWritten ? *m_hand : *m_kept;
    const ObjectId id = entityOnLayer(doc, layer);
    QVERIFY(id != kNoObject);
    // Guards the test itself: if the reader turned this kind into a geometry of its own, the row
    // would no longer test the drawing of kept entities.
    QCOMPARE(doc.entity(id)->type(), EntityType::Raw);
    const Extents extents = doc.entityExtents(id);
    // One side with length is enough for a flat entity, but a single point would leave no size to
    // zoom to.
    QVERIFY(extents.maxX > extents.minX || extents.maxY > extents.minY);

    // A canvas unlike the background shows a wipeout, which paints in the background colour.
    const QColor canvas(90, 10, 120);
    ViewTransform view;
    // Half the window is 0.6 of the longer side, so the view is 1.2 times that side. A face 10
    // units across gets a window of 12, and the unit left over at each end shows anything drawn
    // outside the extents.
    const double half = std::max(extents.maxX - extents.minX, extents.maxY - extents.minY) * 0.6;
    const QImage image = renderAlone(doc, id, around(extents.center(), half), &view, canvas);
    image.save(m_dir.filePath(QStringLiteral("kept-%1.png").arg(layer)));
    const QRect expected = toPixels(view, extents);
    const QRect drawn = drawnExtent(image, canvas);
    const QString message = QStringLiteral("drawn x %1..%2 y %3..%4, extents x %5..%6 y %7..%8")
                                .arg(drawn.left())
                                .arg(drawn.right())
                                .arg(drawn.top())
                                .arg(drawn.bottom())
                                .arg(expected.left())
                                .arg(expected.right())
                                .arg(expected.top())
                                .arg(expected.bottom());
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    const int tolerance = 3;
    // Holds for every kind, exact or not: nothing may be painted beyond the extents.
    QVERIFY2(expected.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(drawn),
             qPrintable(message));
    if (exact) {
        // One-sided differences suffice, since the check above has already limited how far the
        // drawing can pass each side. These only ask that it does not fall short.
        QVERIFY2(
            drawn.left() - expected.left() <= tolerance && expected.right() - drawn.right() <= tolerance &&
                drawn.top() - expected.top() <= tolerance && expected.bottom() - drawn.bottom() <= tolerance,
            qPrintable(message));
    } else { // the drawing fills most of its extents
        QVERIFY2(drawn.width() > expected.width() * 0.6 && drawn.height() > expected.height() * 0.6,
                 qPrintable(message));
    }
}

void TestRender::bodiesAndProxiesDrawNothing_data() {
    QTest::addColumn<QString>("layer");
    QTest::newRow("REGION") << "REGION";
    QTest::newRow("3DSOLID") << "SOLID3D";
    QTest::newRow("ACAD_PROXY_ENTITY") << "PROXY";
}

// Kept kinds whose geometry the engine cannot read (ACIS bodies, proxies) draw nothing, not a stray mark.
void TestRender::bodiesAndProxiesDrawNothing() {
    QFETCH(QString, layer);
    // These entities must still be found in the document: drawing nothing is no reason for the
    // reader to drop them.
    const ObjectId id = entityOnLayer(*m_hand, layer);
    QVERIFY(id != kNoObject);
    QCOMPARE(m_hand->entity(id)->type(), EntityType::Raw);
    // Without valid extents they cannot stretch a zoom to the whole drawing towards a place where
    // nothing shows.
    QVERIFY(!m_hand->entityExtents(id).valid);
    ViewTransform view;
    const QColor background(33, 40, 48);
    // There are no extents to aim at, so the view is a fixed window round the origin.
    const QImage image = renderAlone(*m_hand, id, around(QPointF(0, 0), 100), &view);
    QVERIFY(drawnExtent(image, background).isNull());
}

// The base points repeat the ones in the snippet, from which the line runs along (1, 1) and the
// ray along (1, 0).
void TestRender::infiniteLinesCrossTheView_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QPointF>("base");
    QTest::addColumn<bool>("bothWays");
    QTest::newRow("XLINE") << "XLINE" << QPointF(500, 0) << true;
    QTest::newRow("RAY") << "RAY" << QPointF(600, 0) << false;
}

// These two have no end to compare with extents, so the test looks at where they meet the edges of
// the view.
void TestRender::infiniteLinesCrossTheView() {
    QFETCH(QString, layer);
    QFETCH(QPointF, base);
    QFETCH(bool, bothWays);
    const Document &doc = *m_kept;
    const ObjectId id = entityOnLayer(doc, layer);
    QVERIFY(id != kNoObject);
    QCOMPARE(doc.entity(id)->type(), EntityType::Raw);

    const QColor background(33, 40, 48);
    ViewTransform view;
    const QImage image = renderAlone(doc, id, around(base, 10), &view);
    image.save(m_dir.filePath(QStringLiteral("kept-%1.png").arg(layer)));
    const QRect drawn = drawnExtent(image, background);
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    const QPoint at = view.toScreen(base).toPoint();
    // The line must pass through its base and the ray must include it, so both leave pixels in the
    // middle of the window.
    QVERIFY(drawnPixels(image, QRect(at - QPoint(2, 2), QSize(5, 5)), background) > 0);
    // Both run to the right edge of the view; the line also to the left edge, the ray starts at its base.
    QVERIFY(drawn.right() >= image.width() - 3);
    // At 45 degrees through the middle, the line runs from corner to corner and so reaches the
    // left, top and bottom edges as well.
    if (bothWays) {
        QVERIFY(drawn.left() <= 2 && drawn.top() <= 2 && drawn.bottom() >= image.height() - 3);
    } else {
        // A ray drawn in both directions would begin near pixel 0 instead of at its base. As it
        // runs level, its height is no more than the stroke's own few pixels.
        QVERIFY2(std::abs(drawn.left() - at.x()) <= 2, qPrintable(QString::number(drawn.left())));
        QVERIFY(drawn.height() <= 4);
    }
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
