// The render spread over the cores: a mixed drawing painted in bands on the pool equals the one-pass
// render pixel for pixel (lines and arcs crossing band edges, dashes, hatches, texts large and small,
// inserts, antialiased or not), and the text shapes keep every character's glyph, Chinese included.
#include "bandrenderer.h"
#include "documentfile.h"
#include "dxffixtures.h"
#include "textglyphs.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cad;

namespace {

const char *kMixedSnippet = R"(
doc.layers.add("INK", color=7)
doc.layers.add("RED", color=1)
doc.linetypes.add("DASHED", pattern=[0.5, 0.25, -0.25])
blk = doc.blocks.new("MARK")
blk.add_line((0, 0), (40, 40))
blk.add_circle((20, 20), 15)
blk.add_text("B", dxfattribs={"height": 8, "insert": (5, 5)})
tag = doc.blocks.new("TAGGED")
tag.add_lwpolyline([(0, 0), (30, 0), (30, 10), (0, 10)], close=True)
tag.add_attdef("NO", (2, 2), dxfattribs={"height": 6})
a = {"layer": "INK"}
for i in range(12):  # long lines across every band, steep and shallow
    msp.add_line((0, i * 37), (1000, 700 - i * 53), dxfattribs=a)
    msp.add_line((i * 83, 0), (1000 - i * 61, 700), dxfattribs={"layer": "RED", "color": (i % 7) + 1})
msp.add_line((0, 350), (1000, 351), dxfattribs={"layer": "INK", "linetype": "DASHED", "ltscale": 20})
for i in range(8):
    msp.add_arc((500, 350), 40 + i * 38, i * 20, 200 + i * 20, dxfattribs={"layer": "RED", "color": i + 1})
    msp.add_circle((120 + i * 110, 600), 30 + i * 3, dxfattribs=a)
msp.add_ellipse((700, 200), (180, 60), 0.4, dxfattribs={"layer": "RED", "color": 3})
msp.add_lwpolyline([(50, 50, 0, 0, 0.6), (300, 120, 0, 0, 0), (200, 400, 0, 0, -0.4), (60, 300, 0, 0, 0)],
                   format="xyseb", close=True, dxfattribs=a)
msp.add_lwpolyline([(600, 420), (900, 480), (950, 650)], dxfattribs={"layer": "INK", "const_width": 12})
h = msp.add_hatch(color=5, dxfattribs={"layer": "RED"})
h.paths.add_polyline_path([(100, 150), (400, 150), (400, 560), (100, 560)], is_closed=True)
h.set_pattern_fill("ANSI31", scale=6)
s = msp.add_hatch(color=2, dxfattribs={"layer": "RED"})
s.paths.add_polyline_path([(620, 90), (880, 90), (880, 330), (620, 330)], is_closed=True)
for i in range(30):  # texts: bars when small, glyphs when large, rotated, Chinese and Latin
    msp.add_text(["客厅 A-%d" % i, "KITCHEN %d" % i, "门 M1021", "WAVE"][i % 4],
                 dxfattribs={"layer": "INK", "height": 1.5 + i * 1.2, "rotation": (i * 17) % 90,
                             "color": (i % 6) + 1}).set_placement((20 + (i % 6) * 160, 30 + (i // 6) * 135))
msp.add_text("居中 Centre", dxfattribs={"layer": "INK", "height": 30}).set_placement(
    (500, 300), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
msp.add_mtext("说明 NOTE\\P第二行 second line", dxfattribs={"layer": "INK", "char_height": 14, "width": 200,
                                                   "insert": (380, 690)})
for i in range(10):
    msp.add_blockref("MARK", (80 + i * 90, 230 + (i % 3) * 90), dxfattribs={"layer": "INK", "rotation": i * 30})
ref = msp.add_blockref("TAGGED", (820, 40), dxfattribs={"layer": "INK"})
ref.add_auto_attribs({"NO": "T-17"})
msp.add_point((950, 100), dxfattribs=a)
doc.header["$PDMODE"] = 34
doc.header["$PDSIZE"] = 25
)";

// The reference picture. A QImage made from a size starts with undefined pixels, so the comparison
// relies on renderDrawing filling the background as well as drawing the entities.
QImage onePass(const Document &doc, const ViewTransform &view, const RenderOptions &options) {
    QImage image(view.viewport(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    renderDrawing(painter, doc, doc.modelSpace(), view, options);
    return image;
}

// The number of pixels that differ, and the first of them.
int differences(const QImage &a, const QImage &b, QPoint *first) {
    int count = 0;
    // Rows are scanned from the top, left to right. The short-circuit means count++ runs just for
    // differing pixels, so *first is written once, at the first difference, and stays untouched
    // when the images are equal. The bounds come from a; b must be at least as large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                *first = QPoint(x, y);
    return count;
}

// Counts pixels that are not exactly the background. pixel() returns unpremultiplied ARGB, which
// matches rgba() directly for the opaque colours used in the rows; each comparison adds 0 or 1.
int drawnPixels(const QImage &image, const QColor &background) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background.rgba();
    return count;
}

} // namespace

// QtTest calls the private slots: initTestCase once before the others, then each test once per row
// of its _data function. If initTestCase fails, the tests that need m_doc are not run.
class TestRenderBands : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void bandsEqualOnePass_data();
    void bandsEqualOnePass();
    void textShapesKeepEveryGlyph_data();
    void textShapesKeepEveryGlyph();

  private:
    QTemporaryDir m_dir;
    // Loaded once and shared by the rows of bandsEqualOnePass, which reads it through a const
    // reference so that one row cannot change what the next one draws.
    std::unique_ptr<Document> m_doc;
};

void TestRenderBands::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("mixed.dxf"));
    // The snippet holds Chinese text as UTF-8 bytes, so it must be decoded with fromUtf8;
    // fromLatin1 would turn each such character into several wrong ones. An empty return string
    // means success.
    const QString error = makeFixture(path, QStringLiteral("R2010"), QString::fromUtf8(kMixedSnippet));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    DocumentFile file;
    ReadResult result = openDocument(path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Ownership moves to the member, since result and file end with this function.
    m_doc = std::move(result.document);
}

void TestRenderBands::bandsEqualOnePass_data() {
    QTest::addColumn<bool>("antialias");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("zoom"); // about the centre, after a zoom to the extents
    QTest::addColumn<int>("bands");   // 0: as many as the cores give
    QTest::addColumn<bool>("lineweights");
    QTest::newRow("aliased, extents, 7 uneven bands") << false << QColor(33, 40, 48) << 1.0 << 7 << false;
    QTest::newRow("antialiased, extents, 7 uneven bands") << true << QColor(33, 40, 48) << 1.0 << 7 << false;
    // 463 rows over 41 bands is about 11 rows each, so larger texts, arcs and wide lines are cut
    // by several edges.
    QTest::newRow("antialiased, zoomed in, thin bands")
        << true << QColor(255, 255, 255) << 3.0 << 41 << false;
    QTest::newRow("aliased, zoomed in, lineweights") << false << QColor(0, 0, 0) << 2.2 << 9 << true;
    // The fit shows at least 1000 units across 701 pixels, so at zoom 0.4 a unit is at most 0.28
    // pixels and even the 36.3-unit text is only about 10 pixels high.
    QTest::newRow("zoomed out, bands from the cores") << true << QColor(33, 40, 48) << 0.4 << 0 << false;
}

void TestRenderBands::bandsEqualOnePass() {
    QFETCH(bool, antialias);
    QFETCH(QColor, background);
    QFETCH(double, zoom);
    QFETCH(int, bands);
    QFETCH(bool, lineweights);
    const Document &doc = *m_doc;
    RenderOptions options = RenderOptions::fromDocument(doc, background);
    options.antialias = antialias;
    options.showLineweights = lineweights;
    ViewTransform view;
    view.setViewport(QSize(701, 463)); // rows that no band count divides evenly
    // The fit depends on the viewport size, so setViewport has to come first; the row's zoom is
    // then applied on top of the fitted scale.
    view.zoomToExtents(doc.extents(doc.modelSpace()));
    view.zoomAbout(QPointF(350, 231), zoom);

    const QImage expected = onePass(doc, view, options);
    // Guards against an empty pass: two blank images would also be equal. 5000 is about 1.5 % of
    // the 701 x 463 pixels.
    QVERIFY2(drawnPixels(expected, background) > 5000, "the fixture drew too little to compare");
    // Repeated: a race between bands would show as an image that differs now and then.
    for (int run = 0; run < 6; ++run) {
        // Size and format must match those in onePass, because another pixel format could round
        // blended colours differently and report differences the bands did not cause.
        QImage banded(view.viewport(), QImage::Format_ARGB32_Premultiplied);
        renderDrawingInBands(banded, doc, doc.modelSpace(), view, options, bands);
        QPoint first;
        const int differing = differences(expected, banded, &first);
        // Saved before the check, because QVERIFY2 returns from the function when it fails.
        if (differing) {
            expected.save(m_dir.filePath(QStringLiteral("one-pass.png")));
            banded.save(m_dir.filePath(QStringLiteral("banded.png")));
        }
        QVERIFY2(differing == 0,
                 qPrintable(QStringLiteral("run %1: %2 pixels differ, the first at %3,%4 (%5)")
                                .arg(run)
                                .arg(differing)
                                .arg(first.x())
                                .arg(first.y())
                                .arg(m_dir.path())));
    }
}

void TestRenderBands::textShapesKeepEveryGlyph_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin") << QStringLiteral("KITCHEN WAVE 1021");
    QTest::newRow("Chinese") << QStringLiteral("客厅卫生间楼梯间");
    QTest::newRow("mixed") << QStringLiteral("门 M1021 说明 NOTE");
}

void TestRenderBands::textShapesKeepEveryGlyph() {
    QFETCH(QString, text);
    TextGlyphs glyphs;
    // A reference into glyphs, held until the last check compares its address with that of a
    // second lookup.
    const TextGlyphs::Line &line = glyphs.line(text);
    // Every character has a glyph of some font (no missing-glyph boxes), as drawing the text would.
    int count = 0;
    // A run has a single font, so text that needs a fallback font comes as several runs and the
    // glyphs are summed over them.
    for (const QGlyphRun &run : line.runs) {
        QVERIFY(run.rawFont().isValid());
        // Glyph index 0 is the font's missing-glyph box.
        for (quint32 glyph : run.glyphIndexes())
            QVERIFY2(glyph != 0, qPrintable(QStringLiteral("a character of \"%1\" has no glyph in %2")
                                                .arg(text, run.rawFont().familyName())));
        count += run.glyphIndexes().size();
    }
    // Holds for texts where each UTF-16 unit gives one glyph, spaces included: "KITCHEN WAVE 1021"
    // needs 17. A new row with a ligature or a surrogate pair would break this equality without
    // any glyph being lost.
    QCOMPARE(count, text.size());
    QFont font(QStringLiteral("Sans Serif"));
    // line.width is compared unscaled, so this font and pixel size must agree with what TextGlyphs
    // shapes with.
    font.setPixelSize(100);
    QVERIFY(qAbs(line.width - QFontMetricsF(font).horizontalAdvance(text)) < 0.5);
    // The width texts are measured with (boxes, wrapping, bars) is the shaped one but for kerning.
    QVERIFY2(qAbs(TextMetrics::width(text) - line.width) < 0.05 * line.width,
             qPrintable(QStringLiteral("measured %1, shaped %2").arg(TextMetrics::width(text)).arg(line.width)));
    // Cached: the same line is not shaped again.
    QCOMPARE(&glyphs.line(text), &line);
}

// Creates the application object that Qt's font classes need before running the tests.
QTEST_MAIN(TestRenderBands)
#include "tst_renderbands.moc"
