// Texts, polylines, dimensions and curves are drawn as their file writes them: "%%" codes and inline
// formatting as what they mean, never as raw codes; multi-line texts by their own groups (not their
// column settings'); polyline segments at their own widths with mitred corners; aligned texts in
// proportion; hatches and texts seen from below mirrored into the world; leader arrowheads at their
// style's size; dimensions without a block from their definition; splines through their fit points.
// Zoom to extents holds all of what is drawn, and a save keeps every code as it was written.
#include "documentfile.h"
#include "dxffixtures.h"
#include "dxfwriter.h"
#include "entitytransform.h"
#include "ezdxf.h"
#include "renderer.h"
#include "renderprobe.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace cad;

namespace {

// Each entity on its own layer; pairs that must draw alike share a place.
const char *kSnippet = R"(
from ezdxf.enums import TextEntityAlignment
def on(layer):
    if layer not in doc.layers:
        doc.layers.add(layer, color=7)
    return {"layer": layer}

# A code and the character it stands for, in every kind of text.
pairs = [("DEG", "90%%d", "90°"), ("DIA", "%%c50", "⌀50"), ("PM", "%%p0.5", "±0.5"),
         ("PCT", "100%%%", "100%"), ("NUM", "90%%127", "90°"), ("CHR", "%%065BC", "ABC")]
blk = doc.blocks.new("ROOM")
blk.add_attdef("NAME", (0, 0), dxfattribs={"height": 5})
for i, (name, code, char) in enumerate(pairs):
    x = i * 100
    for kind, text in (("", code), ("C", char)):
        msp.add_text(text, dxfattribs={**on("T%s_%s" % (kind, name)), "height": 5, "insert": (x, 0)})
        msp.add_mtext(text, dxfattribs={**on("M%s_%s" % (kind, name)), "char_height": 5, "insert": (x, 100)})
        msp.add_linear_dim(base=(x, 230), p1=(x, 200), p2=(x + 40, 200), text=text, dimstyle="Standard",
                           dxfattribs=on("D%s_%s" % (kind, name)))
        ins = msp.add_blockref("ROOM", (x, 300), dxfattribs=on("A%s_%s" % (kind, name)))
        ins.add_attrib("NAME", text, (x, 300), dxfattribs={**on("A%s_%s" % (kind, name)), "height": 5})

for layer, text in (("T_UNDER", "%%uMASTER"), ("T_OVER", "%%oMASTER"), ("T_PLAIN", "MASTER")):
    msp.add_text(text, dxfattribs={**on(layer), "height": 5, "insert": (0, 400)})

for layer, text in (("F_BIG", "\\H2x;BIG"), ("F_BIG_REF", "BIG"), ("F_RED", "{\\C1;RED}"),
                    ("F_RED_REF", "RED"), ("F_UNDER", "\\LUNDER\\l"), ("F_UNDER_REF", "UNDER"),
                    ("F_OVER", "\\OOVER\\o"), ("F_OVER_REF", "OVER"), ("F_STRIKE", "\\KSTRIKE\\k"),
                    ("F_STRIKE_REF", "STRIKE"), ("F_BOLD", "{\\fDejaVu Sans|b1;BOLD}"),
                    ("F_BOLD_REF", "BOLD"), ("F_WIDE", "\\W2;WIDE"), ("F_WIDE_REF", "WIDE"),
                    ("F_SLANT", "\\Q30;SLANT"), ("F_SLANT_REF", "SLANT"), ("F_COLUMN", "A\\NB"),
                    ("F_COLUMN_REF", "A\\PB"), ("F_UNKNOWN", "\\Zabc"), ("F_UNKNOWN_REF", "Zabc"),
                    ("F_TAB", "A^IB"), ("F_STACK", "\\S1/2;")):
    msp.add_mtext(text, dxfattribs={**on(layer), "char_height": 5, "insert": (0, 500)})

msp.add_mtext_static_columns(["first column text", "second"], width=20, gutter_width=2, height=30,
                             dxfattribs={**on("COLUMNS"), "char_height": 2.5, "insert": (0, 700)})

msp.add_lwpolyline([(0, 800, 0, 0), (40, 800, 8, 0), (50, 800, 0, 0)], format="xyse", dxfattribs=on("P_TAPER"))
msp.add_lwpolyline([(0, 900), (20, 900), (20, 920), (0, 920)], close=True,
                   dxfattribs={**on("P_SQUARE"), "const_width": 4})
msp.add_lwpolyline([(0, 1000, 4, 4), (20, 1000, 0, 0), (20, 1020, 0, 0)], format="xyse", dxfattribs=on("P_MIXED"))

for layer, align in (("T_ALIGNED", TextEntityAlignment.ALIGNED), ("T_FIT", TextEntityAlignment.FIT)):
    t = msp.add_text("AB", dxfattribs={**on(layer), "height": 2.5})
    t.set_placement((0, 1100), (40, 1100), align=align)

h = msp.add_hatch(color=7, dxfattribs={**on("H_MIRROR"), "extrusion": (0, 0, -1)})
h.paths.add_polyline_path([(10, 1200), (20, 1200), (20, 1210), (10, 1210)], is_closed=True)
msp.add_mtext("MIRROR", dxfattribs={**on("M_MIRROR"), "char_height": 5, "insert": (100, 1200),
                                    "extrusion": (0, 0, -1)})

doc.dimstyles.new("BIGARROW", dxfattribs={"dimasz": 5, "dimscale": 2})
msp.add_leader([(0, 1400), (40, 1400)], dimstyle="BIGARROW", dxfattribs={**on("L_STYLE"), "has_arrowhead": 1})
msp.add_leader([(0, 1500), (40, 1500)], dimstyle="Standard", override={"dimasz": 4},
               dxfattribs={**on("L_OVERRIDE"), "has_arrowhead": 1})

msp.add_linear_dim(base=(0, 1620), p1=(0, 1600), p2=(40, 1600), dimstyle="Standard", dxfattribs=on("DIM_LINEAR"))
msp.add_radius_dim(center=(100, 1600), radius=20, angle=45, dimstyle="Standard", dxfattribs=on("DIM_RADIUS"))

msp.add_spline(fit_points=[(0, 1700), (10, 1710), (20, 1700), (30, 1690), (40, 1700)], dxfattribs=on("S_FIT"))
)";

// The columns in [x0, x1) of the rows [y0, y1] that hold a drawn pixel, as a share of the columns.
double coverage(const QImage &image, const QRect &band) {
    const QRect r = band.intersected(image.rect());
    if (r.width() <= 0)
        return 0;
    int covered = 0;
    for (int x = r.left(); x <= r.right(); ++x)
        covered += drawnPixels(image, QRect(x, r.top(), 1, r.height())) > 0;
    return double(covered) / r.width();
}

// The screen band of world heights [y0, y1] over the world x range [x0, x1].
QRect worldBand(const ViewTransform &view, double x0, double x1, double y0, double y1) {
    return toPixels(view, QRectF(QPointF(x0, y0), QPointF(x1, y1)));
}

bool drawnAt(const QImage &image, const ViewTransform &view, const QPointF &world, int radius = 1) {
    const QPoint p = view.toScreen(world).toPoint();
    return drawnPixels(image, QRect(p - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1))) > 0;
}

int redPixels(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    return n;
}

} // namespace

class TestRenderWritten : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void codesDrawAsTheirCharacters_data();
    void codesDrawAsTheirCharacters();
    void underlineAndOverline_data();
    void underlineAndOverline();
    void inlineFormatting_data();
    void inlineFormatting();
    void mtextColumnsFromItsOwnGroups();
    void polylineWidths();
    void alignedTextScalesInProportion();
    void seenFromBelowIsMirrored();
    void leaderArrowheadsFollowTheirStyle_data();
    void leaderArrowheadsFollowTheirStyle();
    void dimensionsWithoutTheirBlock();
    void splineThroughItsFitPoints();
    void extentsHoldWhatIsDrawn_data();
    void extentsHoldWhatIsDrawn();
    void editedAndSavedTextsKeepTheirCodes();

  private:
    const Entity &entityOf(const QString &layer);
    QImage render(const QString &layer, const Extents &window, ViewTransform *view);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Document> m_doc;
    ReadReport m_report;
};

void TestRenderWritten::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("written.dxf"));
    const QString error = makeFixture(m_path, QStringLiteral("R2018"), QString::fromUtf8(kSnippet));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    DocumentFile file;
    ReadResult result = openDocument(m_path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    m_doc = std::move(result.document);
    m_report = result.report;
}

const Entity &TestRenderWritten::entityOf(const QString &layer) {
    const ObjectId id = entityOnLayer(*m_doc, layer);
    if (id == kNoObject)
        qFatal("no entity on layer %s", qPrintable(layer));
    return *m_doc->entity(id);
}

QImage TestRenderWritten::render(const QString &layer, const Extents &window, ViewTransform *view) {
    const ObjectId id = entityOnLayer(*m_doc, layer);
    if (id == kNoObject)
        qFatal("no entity on layer %s", qPrintable(layer));
    const QImage image = renderAlone(*m_doc, id, window, view);
    image.save(m_dir.filePath(layer + QStringLiteral(".png")));
    return image;
}

void TestRenderWritten::codesDrawAsTheirCharacters_data() {
    QTest::addColumn<QString>("kind"); // the layer prefix: T text, M multi-line text, D dimension, A attribute
    QTest::addColumn<QString>("code");
    QTest::addColumn<QPointF>("place"); // where the text of the first pair stands
    const struct {
        const char *kind, *name;
        QPointF place;
    } kinds[] = {{"T", "text", {15, 2}}, {"M", "multi-line text", {15, 97}},
                 {"D", "dimension", {20, 233}}, {"A", "attribute", {15, 302}}};
    const char *codes[] = {"DEG", "DIA", "PM", "PCT", "NUM", "CHR"};
    for (const auto &k : kinds)
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(k.name, codes[i])))
                << k.kind << codes[i] << k.place + QPointF(i * 100, 0);
}

// "%%d", "%%c", "%%p", "%%%", "%%nnn" draw exactly as the characters they stand for.
void TestRenderWritten::codesDrawAsTheirCharacters() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QPointF, place);
    ViewTransform view;
    const Extents window = around(place, 25);
    const QImage coded = render(kind + QStringLiteral("_") + code, window, &view);
    const QImage written = render(kind + QStringLiteral("C_") + code, window, &view);
    QVERIFY2(drawnPixels(written, written.rect()) > 50, "the characters drew nothing");
    QVERIFY2(coded == written, qPrintable(QStringLiteral("the code draws otherwise than its character: %1")
                                              .arg(m_dir.filePath(kind + QStringLiteral("_") + code))));
}

void TestRenderWritten::underlineAndOverline_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<double>("y"); // the line's height above the baseline, in text heights
    QTest::newRow("%%u") << "T_UNDER" << -0.2;
    QTest::newRow("%%o") << "T_OVER" << 1.25;
}

void TestRenderWritten::underlineAndOverline() {
    QFETCH(QString, layer);
    QFETCH(double, y);
    const TextGeom &t = *entityOf(layer).as<TextGeom>();
    QCOMPARE(t.text.left(3).toLower(), layer == QLatin1String("T_UNDER") ? QStringLiteral("%%u") : QStringLiteral("%%o"));
    ViewTransform view;
    const Extents window = around(QPointF(20, 402), 25);
    const QImage marked = render(layer, window, &view);
    const QImage plain = render(QStringLiteral("T_PLAIN"), window, &view);
    const QRect text = drawnExtent(plain);
    const double baseline = 400, h = 5;
    const QRect band = worldBand(view, 0, 1, baseline + (y - 0.08) * h, baseline + (y + 0.08) * h);
    const QRect across(text.left() + 2, band.top(), text.width() - 4, band.height());
    QVERIFY2(coverage(marked, across) > 0.95, qPrintable(QString::number(coverage(marked, across))));
    QCOMPARE(drawnPixels(plain, across), 0);
}

void TestRenderWritten::inlineFormatting_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("check");
    QTest::newRow("\\H twice the height") << "F_BIG" << "F_BIG_REF" << "height x2";
    QTest::newRow("\\W twice the width") << "F_WIDE" << "F_WIDE_REF" << "width x2";
    QTest::newRow("\\C index colour") << "F_RED" << "F_RED_REF" << "red";
    QTest::newRow("\\L underline") << "F_UNDER" << "F_UNDER_REF" << "line at -0.2";
    QTest::newRow("\\O overline") << "F_OVER" << "F_OVER_REF" << "line at 1.25";
    QTest::newRow("\\K strike-through") << "F_STRIKE" << "F_STRIKE_REF" << "line at 0.5";
    QTest::newRow("\\f bold face") << "F_BOLD" << "F_BOLD_REF" << "more ink";
    QTest::newRow("\\Q slant") << "F_SLANT" << "F_SLANT_REF" << "leans";
    QTest::newRow("\\N without columns: a new line") << "F_COLUMN" << "F_COLUMN_REF" << "same";
    QTest::newRow("an unknown code keeps its text") << "F_UNKNOWN" << "F_UNKNOWN_REF" << "same";
    QTest::newRow("^I tab to the next stop") << "F_TAB" << "" << "tab";
    QTest::newRow("\\S stacked fraction") << "F_STACK" << "" << "stack";
}

void TestRenderWritten::inlineFormatting() {
    QFETCH(QString, layer);
    QFETCH(QString, reference);
    QFETCH(QString, check);
    const double h = 5, top = 500, baseline = top - h; // top-left attachment: the first baseline a height down
    ViewTransform view;
    const Extents window = around(QPointF(30, 490), 40);
    const QImage image = render(layer, window, &view);
    const QImage ref = reference.isEmpty() ? QImage() : render(reference, window, &view);
    const QRect drawn = drawnExtent(image);
    const QRect refDrawn = ref.isNull() ? QRect() : drawnExtent(ref);
    QVERIFY2(!drawn.isNull(), "nothing was drawn");
    const double scale = view.scale();
    const QString sizes = QStringLiteral("%1x%2 against %3x%4 (%5)")
                              .arg(drawn.width())
                              .arg(drawn.height())
                              .arg(refDrawn.width())
                              .arg(refDrawn.height())
                              .arg(m_dir.filePath(layer));
    if (check == QLatin1String("height x2")) {
        const double ratio = double(drawn.height()) / refDrawn.height();
        QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(sizes));
    } else if (check == QLatin1String("width x2")) {
        const double ratio = double(drawn.width()) / refDrawn.width();
        QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(sizes));
        QVERIFY2(std::abs(drawn.height() - refDrawn.height()) <= 2, qPrintable(sizes));
    } else if (check == QLatin1String("red")) {
        QVERIFY(redPixels(image) > 100);
        QCOMPARE(redPixels(ref), 0);
    } else if (check.startsWith(QLatin1String("line at "))) {
        const double y = check.mid(8).toDouble();
        const QRect band = worldBand(view, 0, 1, baseline + (y - 0.08) * h, baseline + (y + 0.08) * h);
        const QRect across(refDrawn.left() + 2, band.top(), refDrawn.width() - 4, band.height());
        QVERIFY2(coverage(image, across) > 0.95, qPrintable(QString::number(coverage(image, across)) + sizes));
        QVERIFY2(coverage(ref, across) < 0.8, qPrintable(QString::number(coverage(ref, across)) + sizes));
    } else if (check == QLatin1String("more ink")) {
        QVERIFY2(drawnPixels(image, image.rect()) > 1.15 * drawnPixels(ref, ref.rect()), qPrintable(sizes));
    } else if (check == QLatin1String("leans")) {
        // The tops of the letters lean over by tan 30° of the height.
        const double lean = std::tan(M_PI / 6) * h * scale;
        QVERIFY2(std::abs(drawn.width() - refDrawn.width() - lean) < 0.25 * lean, qPrintable(sizes));
    } else if (check == QLatin1String("same")) {
        QVERIFY2(image == ref, qPrintable(sizes));
    } else if (check == QLatin1String("tab")) {
        // "A", then nothing up to the tab stop four heights on, where "B" stands; no caret drawn.
        QVERIFY(drawnPixels(image, worldBand(view, 0, 0.9 * h, baseline, top)) > 0);
        QCOMPARE(drawnPixels(image, worldBand(view, 1.2 * h, 3.9 * h, baseline - h, top + h)), 0);
        QVERIFY(drawnPixels(image, worldBand(view, 4 * h, 5 * h, baseline, top)) > 0);
        QCOMPARE(drawnPixels(image, worldBand(view, 5.5 * h, 20 * h, baseline - h, top + h)), 0);
    } else if (check == QLatin1String("stack")) {
        // "1" over a bar over "2", each smaller than the text.
        const double width = drawn.width() / scale;
        QVERIFY2(width < 0.9 * h, qPrintable(sizes));
        QVERIFY(drawnPixels(image, worldBand(view, -1, 2 * h, baseline + 0.65 * h, baseline + 1.15 * h)) > 0);
        QVERIFY(drawnPixels(image, worldBand(view, -1, 2 * h, baseline - 0.15 * h, baseline + 0.35 * h)) > 0);
        const QRect bar = worldBand(view, 0, width, baseline + 0.47 * h, baseline + 0.53 * h);
        QVERIFY(coverage(image, QRect(drawn.left() + 2, bar.top(), drawn.width() - 4, bar.height())) > 0.9);
    } else {
        QFAIL("unknown check");
    }
}

// An MTEXT with columns reads its own point, direction and line spacing, not the column settings' that
// repeat those codes after it; "\N" starts the second column beside the first.
void TestRenderWritten::mtextColumnsFromItsOwnGroups() {
    const MTextGeom &g = *entityOf(QStringLiteral("COLUMNS")).as<MTextGeom>();
    QCOMPARE(g.position, QPointF(0, 700));
    QCOMPARE(g.rotation(), 0.0);
    QCOMPARE(g.lineSpacing(), 1.0);
    QCOMPARE(g.columns().type, 1);
    QCOMPARE(g.columns().width, 20.0);
    QCOMPARE(g.columns().gutter, 2.0);
    ViewTransform view;
    const QImage image = render(QStringLiteral("COLUMNS"), around(QPointF(25, 690), 30), &view);
    const QRect drawn = drawnExtent(image);
    const QRect box = toPixels(view, QRectF(QPointF(-0.5, 700 - 15), QPointF(42.5, 700.5)));
    QVERIFY2(box.contains(drawn), qPrintable(m_dir.filePath(QStringLiteral("COLUMNS.png"))));
    // Lines one and two thirds of a height apart, not spread by the column width.
    QVERIFY(drawn.height() < 15 * view.scale());
    QVERIFY(drawnPixels(image, worldBand(view, 0, 20, 697, 700.5)) > 0);
    QVERIFY(drawnPixels(image, worldBand(view, 22, 42, 697, 700.5)) > 0); // "second"
    QCOMPARE(drawnPixels(image, worldBand(view, 22, 42, 680, 694)), 0);   // one line only
}

void TestRenderWritten::polylineWidths() {
    ViewTransform view;
    // A tapered arrowhead after a shaft of no width.
    QImage image = render(QStringLiteral("P_TAPER"), around(QPointF(25, 800), 30), &view);
    const auto span = [&](double x) {
        const QRect column = toPixels(view, QRectF(QPointF(x, 790), QPointF(x, 810)));
        return drawnPixels(image, QRect(column.left(), column.top(), 1, column.height())) / view.scale();
    };
    QVERIFY2(span(20) < 0.25, qPrintable(QString::number(span(20))));
    QVERIFY2(std::abs(span(41) - 7.2) < 0.3, qPrintable(QString::number(span(41))));
    QVERIFY2(std::abs(span(49) - 0.8) < 0.3, qPrintable(QString::number(span(49))));
    // A closed square 4 wide: mitred corners, the first one as full as the others, a hole inside.
    image = render(QStringLiteral("P_SQUARE"), around(QPointF(10, 910), 20), &view);
    for (const QPointF &corner : {QPointF(-1.8, 898.2), QPointF(21.8, 898.2), QPointF(21.8, 921.8), QPointF(-1.8, 921.8)})
        QVERIFY2(drawnAt(image, view, corner), qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    QVERIFY(!drawnAt(image, view, QPointF(-2.3, 897.7), 0));
    QVERIFY(!drawnAt(image, view, QPointF(10, 910), 3));
    QVERIFY(!drawnAt(image, view, QPointF(2.3, 902.3), 0));
    // A segment of no width after a wide one stays a line.
    image = render(QStringLiteral("P_MIXED"), around(QPointF(10, 1010), 20), &view);
    const QRect rows = toPixels(view, QRectF(QPointF(15, 1004), QPointF(25, 1016)));
    QVERIFY(drawnPixels(image, rows) <= 2 * rows.height());
    QVERIFY(drawnPixels(image, rows) >= rows.height() - 2);
    QVERIFY(drawnAt(image, view, QPointF(10, 1001.8)));
    QVERIFY(!drawnAt(image, view, QPointF(10, 1002.3), 0));
}

// An aligned text scales as a whole to fill its baseline; a fitted one only stretches.
void TestRenderWritten::alignedTextScalesInProportion() {
    ViewTransform view;
    const Extents window = around(QPointF(20, 1110), 25);
    const QRect aligned = drawnExtent(render(QStringLiteral("T_ALIGNED"), window, &view));
    const QRect fit = drawnExtent(render(QStringLiteral("T_FIT"), window, &view));
    const double scale = view.scale();
    // The glyphs span the advance but for the letters' side bearings, which scale with them.
    for (const QRect &r : {aligned, fit})
        QVERIFY2(std::abs(r.width() / scale - 38.5) < 2, qPrintable(QString::number(r.width() / scale)));
    QVERIFY2(std::abs(fit.height() / scale - 2.5) < 0.4, qPrintable(QString::number(fit.height() / scale)));
    QVERIFY2(aligned.height() > 5 * fit.height(), qPrintable(QStringLiteral("%1 against %2").arg(aligned.height()).arg(fit.height())));
}

// Extrusion 0,0,-1: the plane is seen from below, its x axis the world's -x.
void TestRenderWritten::seenFromBelowIsMirrored() {
    QVERIFY2(m_report.repaired.isEmpty(), qPrintable(m_report.summary()));
    ViewTransform view;
    QImage image = render(QStringLiteral("H_MIRROR"), around(QPointF(0, 1205), 25), &view);
    QVERIFY(drawnAt(image, view, QPointF(-15, 1205)));
    QCOMPARE(drawnPixels(image, toPixels(view, QRectF(QPointF(0.5, 1190), QPointF(25, 1220)))), 0);
    // A multi-line text stands at its (world) point, its characters mirrored across the baseline: the
    // top-left attached text hangs above its point, not below.
    const MTextGeom &m = *entityOf(QStringLiteral("M_MIRROR")).as<MTextGeom>();
    QVERIFY(m.mirrored());
    QCOMPARE(m.position, QPointF(100, 1200));
    image = render(QStringLiteral("M_MIRROR"), around(QPointF(115, 1200), 25), &view);
    QVERIFY(drawnPixels(image, worldBand(view, 100, 125, 1200.5, 1207)) > 100);
    QCOMPARE(drawnPixels(image, worldBand(view, 80, 140, 1180, 1199.5)), 0);
    QCOMPARE(drawnPixels(image, worldBand(view, 80, 99.5, 1180, 1220)), 0);
}

void TestRenderWritten::leaderArrowheadsFollowTheirStyle_data() {
    QTest::addColumn<QString>("layer");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("size"); // DIMASZ x DIMSCALE
    QTest::newRow("style's size and scale") << "L_STYLE" << 1400.0 << 10.0;
    QTest::newRow("the leader's own override") << "L_OVERRIDE" << 1500.0 << 4.0;
}

void TestRenderWritten::leaderArrowheadsFollowTheirStyle() {
    QFETCH(QString, layer);
    QFETCH(double, y);
    QFETCH(double, size);
    ViewTransform view;
    const QImage image = render(layer, around(QPointF(10, y), 12), &view);
    // A third as wide as long: beside the line only within its length.
    const double inside = 0.75 * size, outside = 1.15 * size;
    QVERIFY(drawnPixels(image, worldBand(view, inside - 0.3, inside, y + 0.05 * size, y + 0.1 * size)) > 0);
    QVERIFY(drawnPixels(image, worldBand(view, inside - 0.3, inside, y - 0.1 * size, y - 0.05 * size)) > 0);
    QCOMPARE(drawnPixels(image, worldBand(view, outside, outside + 4, y + 0.05 * size, y + 0.2 * size)), 0);
}

// Without its block a dimension shows its dimension line with arrowheads, its extension lines and its
// measured text, not lines to its definition point.
void TestRenderWritten::dimensionsWithoutTheirBlock() {
    const DimensionGeom &d = *entityOf(QStringLiteral("DIM_LINEAR")).as<DimensionGeom>();
    QVERIFY(d.block.isEmpty());
    QVERIFY(!d.hasTextMiddle); // ezdxf gives none: the picture places the text
    ViewTransform view;
    QImage image = render(QStringLiteral("DIM_LINEAR"), around(QPointF(20, 1610), 25), &view);
    QVERIFY(drawnAt(image, view, QPointF(20, 1620)));                          // dimension line
    QVERIFY(drawnAt(image, view, QPointF(0, 1610)) && drawnAt(image, view, QPointF(40, 1610))); // extensions
    QVERIFY(!drawnAt(image, view, QPointF(0, 1600.3), 0));                     // the gap at the point
    QVERIFY(drawnAt(image, view, QPointF(1.5, 1620.2)) && drawnAt(image, view, QPointF(38.5, 1619.8))); // arrows
    QVERIFY(!drawnAt(image, view, QPointF(20, 1610), 3));                      // no diagonal
    // "40" above the line's middle, 2.5 high.
    QVERIFY(drawnPixels(image, worldBand(view, 17, 23, 1620.5, 1624)) > 50);
    QCOMPARE(drawnPixels(image, worldBand(view, 5, 15, 1620.5, 1630)), 0);

    image = render(QStringLiteral("DIM_RADIUS"), around(QPointF(100, 1600), 25), &view);
    const QPointF onCircle = QPointF(100, 1600) + QPointF(std::cos(M_PI / 4), std::sin(M_PI / 4)) * 20;
    QVERIFY(drawnAt(image, view, (QPointF(100, 1600) + onCircle) / 2)); // the radius line
    QVERIFY(drawnAt(image, view, onCircle - QPointF(1, 1)));            // its arrowhead

    // Moved, each draws the same picture in its new place.
    for (const char *layer : {"DIM_LINEAR", "DIM_RADIUS"}) {
        const Entity &dimension = entityOf(QLatin1String(layer));
        const Extents box = m_doc->entityExtents(entityOnLayer(*m_doc, QLatin1String(layer)));
        const QPointF shift(500, -300);
        const auto alone = [&](const Entity &e, const QPointF &centre) {
            view.setViewport(QSize(800, 800));
            view.zoomToExtents(around(centre, 30), 0);
            QImage out(view.viewport(), QImage::Format_RGB32);
            out.fill(kProbeBackground);
            QPainter painter(&out);
            renderEntityValues(painter, *m_doc, {e}, view, RenderOptions::fromDocument(*m_doc, kProbeBackground));
            return out;
        };
        const QImage before = alone(dimension, box.center());
        const QImage after = alone(transformed(dimension, Transform2D::translation(shift)), box.center() + shift);
        QVERIFY2(drawnPixels(before, before.rect()) > 100, layer);
        QVERIFY2(before == after, layer);
    }
}

// Through every fit point, smoothly: between the first two points it bulges above their chord.
void TestRenderWritten::splineThroughItsFitPoints() {
    ViewTransform view;
    const QImage image = render(QStringLiteral("S_FIT"), around(QPointF(20, 1700), 22), &view);
    for (const QPointF &p : {QPointF(0, 1700), QPointF(10, 1710), QPointF(20, 1700), QPointF(30, 1690), QPointF(40, 1700)})
        QVERIFY(drawnAt(image, view, p, 2));
    const QRect column = toPixels(view, QRectF(QPointF(5, 1690), QPointF(5, 1715)));
    const QRect above = toPixels(view, QRectF(QPointF(5, 1706), QPointF(5, 1709)));
    QVERIFY(drawnPixels(image, QRect(column.left(), above.top(), 1, above.height())) > 0);
    QVERIFY(!drawnAt(image, view, QPointF(5, 1705), 1)); // not the straight chord
}

void TestRenderWritten::extentsHoldWhatIsDrawn_data() {
    QTest::addColumn<QString>("snippet");
    QTest::newRow("wide characters at the right")
        << "msp.add_line((0, 0), (10, 0))\nmsp.add_text('WWWWMMMM', dxfattribs={'height': 2.5, 'insert': (10, 0)})";
    QTest::newRow("CJK text at the top")
        << "msp.add_line((0, 0), (10, 0))\nmsp.add_text('中文字体', dxfattribs={'height': 2.5, 'insert': (0, 1)})";
    QTest::newRow("multi-line text without a width")
        << "msp.add_line((0, 0), (5, 0))\nmsp.add_mtext('MMMM\\\\PWWWW', dxfattribs={'char_height': 2.5, 'insert': (5, 0)})";
    QTest::newRow("underline below the descenders")
        << "msp.add_line((0, 0), (10, 0))\nmsp.add_text('%%ugyp', dxfattribs={'height': 2.5, 'insert': (0, -3)})";
    QTest::newRow("wide polyline")
        << "msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={'const_width': 3})";
    QTest::newRow("point symbols of a size")
        << "doc.header['$PDMODE'] = 35\ndoc.header['$PDSIZE'] = 3\nmsp.add_line((0, 0), (10, 0))\nmsp.add_point((10, 0))";
}

// Zoom to extents shows everything drawn, within the view's margin, and no more than a little beyond.
void TestRenderWritten::extentsHoldWhatIsDrawn() {
    QFETCH(QString, snippet);
    const QString path = m_dir.filePath(QStringLiteral("extents-%1.dxf").arg(QTest::currentDataTag()).replace(' ', '_'));
    const QString error = makeFixture(path, QStringLiteral("R2010"), snippet);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    DocumentFile file;
    ReadResult result = openDocument(path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    const Document &doc = *result.document;
    ViewTransform view;
    const RenderOptions options = RenderOptions::fromDocument(doc, kProbeBackground);
    const QImage image =
        renderImage(doc, doc.modelSpace(), QSize(900, 600), options, &view).convertToFormat(QImage::Format_RGB32);
    image.save(path + QStringLiteral(".png"));
    const QRect drawn = drawnExtent(image);
    QVERIFY(!drawn.isNull());
    const QString where = QStringLiteral("drawn %1,%2 %3x%4 in %5x%6 (%7)")
                              .arg(drawn.x())
                              .arg(drawn.y())
                              .arg(drawn.width())
                              .arg(drawn.height())
                              .arg(image.width())
                              .arg(image.height())
                              .arg(path);
    QVERIFY2(QRect(3, 3, image.width() - 6, image.height() - 6).contains(drawn), qPrintable(where));
    // The extents were not made large at random: what is drawn nearly fills the view one way.
    QVERIFY2(drawn.width() > 0.85 * image.width() || drawn.height() > 0.85 * image.height(), qPrintable(where));
}

// Moved, saved and read again, every text keeps its codes as written and draws as before.
void TestRenderWritten::editedAndSavedTextsKeepTheirCodes() {
    DocumentFile file;
    ReadResult result = openDocument(m_path, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    Document &doc = *result.document;
    const QPointF shift(1000, 0);
    const Transform2D move = Transform2D::translation(shift);
    for (const ObjectId id : doc.entities(doc.modelSpace()))
        QVERIFY(doc.setEntity(id, transformed(*doc.entity(id), move)));
    const QString saved = m_dir.filePath(QStringLiteral("saved.dxf"));
    QVERIFY(writeDxf(doc, saved));

    bool ok = false;
    QString error;
    const QString texts = QStringLiteral(R"(
import sys, ezdxf
def texts(path):
    out = []
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        if e.dxftype() in ("TEXT", "MTEXT", "DIMENSION"):
            out.append((e.dxf.layer, e.dxftype(), e.text if e.dxftype() == "MTEXT" else e.dxf.get("text", "")))
        elif e.dxftype() == "INSERT":
            out.extend((a.dxf.layer, "ATTRIB", a.dxf.text) for a in e.attribs)
    return sorted(out)
a, b = texts(sys.argv[1]), texts(sys.argv[2])
print("\n".join("%r -> %r" % (x, y) for x, y in zip(a, b) if x != y) or ("" if len(a) == len(b) else "counts differ"))
)");
    const QString differences = runPython(texts, {m_path, saved}, &ok, &error).trimmed();
    QVERIFY2(ok, qPrintable(error));
    QVERIFY2(differences.isEmpty(), qPrintable(differences));

    // The formatted and the mirrored texts draw in their new place as they drew in the old one.
    DocumentFile again;
    ReadResult reread = openDocument(saved, again);
    QVERIFY2(reread.ok(), qPrintable(reread.error));
    for (const char *layer : {"F_BIG", "F_RED", "F_UNDER", "F_STACK", "M_MIRROR"}) {
        const ObjectId before = entityOnLayer(*m_doc, QLatin1String(layer));
        const ObjectId after = entityOnLayer(*reread.document, QLatin1String(layer));
        QVERIFY(before != kNoObject && after != kNoObject);
        const Extents box = m_doc->entityExtents(before);
        QVERIFY(box.valid);
        const double half = std::max(box.width(), box.height()) * 0.6 + 1;
        ViewTransform view;
        const QImage old = renderAlone(*m_doc, before, around(box.center(), half), &view);
        const QImage now = renderAlone(*reread.document, after, around(box.center() + shift, half), &view);
        QVERIFY2(old == now, layer);
    }
}

QTEST_MAIN(TestRenderWritten)
#include "tst_renderwritten.moc"
