// Pictures and sheets: an IMAGE shows its picture file (found as written, next to the drawing, by its bare
// name; placed, turned and stretched by its pixel vectors, clipped by its boundary, hidden by its flags),
// its frame alone when the file is missing, hostile or hidden; a paper layout shows the model through its
// viewports (centre, height, twist; clipped to the viewport; nothing through an off one or the sheet's own).
#include "documentfile.h"
#include "drawingview.h"
#include "dxffixtures.h"
#include "picturecache.h"
#include "renderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <thread>

using namespace cad;

namespace {

// The test picture, 64 x 32: top-left quarter green, bottom-left quarter red, right half blue.
const QColor kGreen(0, 200, 0), kRed(220, 0, 0), kBlue(0, 0, 230);
const QColor kCanvas(90, 10, 120), kBackground(33, 40, 48);

// Writes the pictures with Python's own zlib: the test picture twice (next to the drawing and in a
// sub-folder), one whose header claims 100000 x 100000 pixels and one whose pixel data is garbage.
const char *kPictures = R"(
import os, struct, zlib
here = os.path.dirname(sys.argv[1])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(path, w, h, data):
    head = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
def pixel(x, y):
    if x >= 32: return bytes((0, 0, 230))
    return bytes((0, 200, 0)) if y < 16 else bytes((220, 0, 0))
rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(64)) for y in range(32))
png(os.path.join(here, "pic.png"), 64, 32, zlib.compress(rows))
os.makedirs(os.path.join(here, "pics"), exist_ok=True)
png(os.path.join(here, "pics", "sub.png"), 64, 32, zlib.compress(rows))
png(os.path.join(here, "huge.png"), 100000, 100000, zlib.compress(b"\x00" * 1000))
png(os.path.join(here, "corrupt.png"), 64, 32, b"not deflate data at all" * 20)
)";

// One IMAGE per layer. Picture points (x right, y down from the top-left corner, in pixels) and what
// shows there: the picture's colour, or not the picture.
struct ImageCase {
    const char *layer;
    const char *file;
    QPointF insert, u, v;
    const char *clip; // Python list of boundary points, or ""
    int flags;        // display flags (70)
    bool inverted;    // clip mode 290
    bool green, red, blue;
};
const double kC = std::cos(M_PI / 6) * 0.5, kS = std::sin(M_PI / 6) * 0.5;
const ImageCase kImages[] = {
    {"PLAIN", "pic.png", {0, 0}, {0.5, 0}, {0, 0.5}, "", 3, false, true, true, true},
    {"TURNED", "pic.png", {100, 0}, {0, 0.5}, {-0.5, 0}, "", 3, false, true, true, true},
    {"TALL_PIXELS", "pic.png", {200, 0}, {0.5, 0}, {0, 1.5}, "", 3, false, true, true, true},
    {"SUBFOLDER", "pics\\\\sub.png", {300, 0}, {0.5, 0}, {0, 0.5}, "", 3, false, true, true, true},
    {"WINDOWS_PATH",
     "C:\\\\drawings\\\\pic.png",
     {400, 0},
     {0.5, 0},
     {0, 0.5},
     "",
     3,
     false,
     true,
     true,
     true},
    {"SLANTED", "pic.png", {500, 0}, {kC, kS}, {-kS, kC}, "", 3, false, true, true, true},
    {"RECT_CLIP",
     "pic.png",
     {600, 0},
     {0.5, 0},
     {0, 0.5},
     "[(-0.5, -0.5), (31.5, 31.5)]",
     7,
     false,
     true,
     true,
     false},
    {"POLYGON_CLIP",
     "pic.png",
     {700, 0},
     {0.5, 0},
     {0, 0.5},
     "[(-0.5, -0.5), (31.5, -0.5), (-0.5, 31.5)]",
     7,
     false,
     true,
     false,
     false},
    {"INVERTED_CLIP",
     "pic.png",
     {800, 0},
     {0.5, 0},
     {0, 0.5},
     "[(-0.5, -0.5), (31.5, 31.5)]",
     7,
     true,
     false,
     false,
     true},
    {"HIDDEN", "pic.png", {900, 0}, {0.5, 0}, {0, 0.5}, "", 0, false, false, false, false},
    {"UNALIGNED_HIDDEN", "pic.png", {1000, 0}, {kC, kS}, {-kS, kC}, "", 1, false, false, false, false},
    {"MISSING", "nowhere.png", {1100, 0}, {0.5, 0}, {0, 0.5}, "", 3, false, false, false, false},
    {"HUGE", "huge.png", {1200, 0}, {0.5, 0}, {0, 0.5}, "", 3, false, false, false, false},
    {"CORRUPT", "corrupt.png", {1300, 0}, {0.5, 0}, {0, 0.5}, "", 3, false, false, false, false},
};

QString imagesSnippet() {
    QString s = QString::fromLatin1(kPictures);
    for (const ImageCase &c : kImages) {
        s += QStringLiteral("doc.layers.add(\"%1\", color=7)\n"
                            "d = doc.add_image_def(filename=\"%2\", size_in_pixel=(64, 32))\n"
                            "i = msp.add_image(d, insert=(%3, %4), size_in_units=(32, 16), "
                            "dxfattribs={\"layer\": \"%1\"})\n"
                            "i.dxf.u_pixel = (%5, %6, 0)\n"
                            "i.dxf.v_pixel = (%7, %8, 0)\n")
                 .arg(QLatin1String(c.layer), QLatin1String(c.file))
                 .arg(c.insert.x())
                 .arg(c.insert.y())
                 .arg(c.u.x(), 0, 'g', 17)
                 .arg(c.u.y(), 0, 'g', 17)
                 .arg(c.v.x(), 0, 'g', 17)
                 .arg(c.v.y(), 0, 'g', 17);
        if (*c.clip)
            s += QStringLiteral("i.set_boundary_path(%1)\n").arg(QLatin1String(c.clip));
        s += QStringLiteral("i.dxf.flags = %1\n").arg(c.flags);
        if (c.inverted)
            s += QStringLiteral("i.dxf.clip_mode = 1\n");
    }
    return s;
}

// Layouts, each with one viewport onto the model (a ring around (5, 5), a dot at (10, 5), a long line
// through both and a small circle on layer NOTES at (2, 7)), or only the sheet's own viewport.
const char *kSheetsSnippet = R"(
msp.add_circle((5, 5), 3)
msp.add_circle((10, 5), 0.5)
msp.add_line((-30, 5), (40, 5))
doc.layers.add("NOTES", color=7)
msp.add_circle((2, 7), 0.5, dxfattribs={"layer": "NOTES"})
def sheet(name, **attribs):
    lay = doc.layouts.new(name)
    vp = lay.add_viewport(center=(100, 100), size=(80, 60), view_center_point=(5, 5), view_height=20)
    for k, v in attribs.items():
        vp.dxf.set(k, v)
    return lay, vp
sheet("VP_ON")
sheet("VP_TWIST", view_twist_angle=90, view_center_point=(-5, 5))  # the view centre is in the turned plane
sheet("VP_OFF", status=0)
sheet("VP_OFF_FLAG", flags=0x20000)
lay, vp = sheet("VP_FROZEN")
vp.frozen_layers = ["NOTES"]
lay, vp = sheet("VP_CLIPPED", flags=0x10000)
vp.dxf.clipping_boundary_handle = lay.add_circle((100, 100), 20).dxf.handle
lay = doc.layouts.new("VP_SHEET")
main = lay.reset_main_viewport(center=(100, 100), size=(80, 60))
main.dxf.view_center_point = (5, 5)
main.dxf.view_height = 20
)";

ObjectId entityOnLayer(const Document &doc, const QString &layer) {
    ObjectId found = kNoObject;
    doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &e) {
        if (e.props->layer == layer)
            found = id;
    });
    return found;
}

QImage render(const Document &doc, ObjectId owner, const QVector<ObjectId> &ids, const Extents &window,
              ViewTransform *view) {
    view->setViewport(QSize(600, 600));
    view->zoomToExtents(window, 0);
    const RenderOptions options = RenderOptions::fromDocument(doc, kBackground);
    QImage image(view->viewport(), QImage::Format_RGB32);
    image.fill(kCanvas);
    QPainter painter(&image);
    if (ids.isEmpty()) {
        RenderOptions onCanvas = options;
        onCanvas.fillBackground = false;
        renderDrawing(painter, doc, owner, *view, onCanvas);
    } else {
        renderEntities(painter, doc, ids, *view, options);
    }
    painter.end();
    return image;
}

bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

Extents box(double x0, double y0, double x1, double y1) {
    Extents e;
    e.add(QPointF(x0, y0));
    e.add(QPointF(x1, y1));
    return e;
}

} // namespace

class TestRenderPictures : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("TW_KEEP_FILES"));
        if (!m_dir.autoRemove())
            qInfo("rendered images in %s", qPrintable(m_dir.path()));
        m_imagesPath = m_dir.filePath(QStringLiteral("images.dxf"));
        QCOMPARE(makeFixture(m_imagesPath, QStringLiteral("R2010"), imagesSnippet()), QString());
        DocumentFile file;
        ReadResult read = openDocument(m_imagesPath, file);
        QVERIFY2(read.ok(), qPrintable(read.error));
        m_images = std::move(read.document);

        const QString sheets = m_dir.filePath(QStringLiteral("sheets.dxf"));
        QCOMPARE(makeFixture(sheets, QStringLiteral("R2010"), QString::fromLatin1(kSheetsSnippet)),
                 QString());
        DocumentFile sheetsFile;
        ReadResult sheetsRead = openDocument(sheets, sheetsFile);
        QVERIFY2(sheetsRead.ok(), qPrintable(sheetsRead.error));
        m_sheets = std::move(sheetsRead.document);
    }

    void imageShowsItsPicture_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kImages)); ++i)
            QTest::newRow(kImages[i].layer) << i;
    }

    void imageShowsItsPicture() {
        QFETCH(int, index);
        const ImageCase &c = kImages[index];
        const ObjectId id = entityOnLayer(*m_images, QLatin1String(c.layer));
        QVERIFY(id != kNoObject);
        // The whole picture's place (a clipped picture's extents are its clip boundary's).
        Extents extents;
        for (const QPointF &corner :
             {c.insert, c.insert + c.u * 64, c.insert + c.v * 32, c.insert + c.u * 64 + c.v * 32})
            extents.add(corner);
        const double half = std::max(extents.width(), extents.height()) * 0.6;
        ViewTransform view;
        const QImage image = render(*m_images, kNoObject, {id},
                                    box(extents.center().x() - half, extents.center().y() - half,
                                        extents.center().x() + half, extents.center().y() + half),
                                    &view);
        image.save(m_dir.filePath(QStringLiteral("image-%1.png").arg(QLatin1String(c.layer))));
        // Picture pixel (x, y) lies at insert + u x + v (32 - y).
        const auto at = [&](double x, double y) {
            return view.toScreen(c.insert + c.u * x + c.v * (32 - y)).toPoint();
        };
        const struct {
            QPointF pixel;
            QColor colour;
            bool shown;
        } samples[] = {{{12, 8}, kGreen, c.green}, {{12, 24}, kRed, c.red}, {{48, 16}, kBlue, c.blue}};
        for (const auto &s : samples) {
            const QColor got = image.pixelColor(at(s.pixel.x(), s.pixel.y()));
            QVERIFY2(near(got, s.colour) == s.shown, qPrintable(QStringLiteral("at picture pixel %1,%2: %3")
                                                                    .arg(s.pixel.x())
                                                                    .arg(s.pixel.y())
                                                                    .arg(got.name())));
        }
        // The frame shows in every case (its left edge, half-way up).
        const QPoint edge = at(0, 16);
        bool frame = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                frame = frame || image.pixelColor(edge + QPoint(dx, dy)) == QColor(Qt::white);
        QVERIFY2(frame, "the frame is missing");
    }

    // Pictures are decoded at the smallest halving that covers what they are drawn on; hostile headers
    // are refused before anything is decoded.
    void pictureCacheDecodesToTheCoveredSize() {
        PictureCache cache;
        const QString pic = m_dir.filePath(QStringLiteral("pic.png"));
        QSize natural;
        QCOMPARE(cache.picture(pic, QSizeF(8, 4), &natural).size(), QSize(8, 4));
        QCOMPARE(natural, QSize(64, 32));
        QCOMPARE(cache.picture(pic, QSizeF(9, 3), nullptr).size(), QSize(16, 8));
        QCOMPARE(cache.picture(pic, QSizeF(5000, 5000), nullptr).size(), QSize(64, 32));
        QVERIFY(cache.picture(m_dir.filePath(QStringLiteral("huge.png")), QSizeF(10, 10), &natural).isNull());
        QCOMPARE(natural, QSize(100000, 100000));
        QVERIFY(
            cache.picture(m_dir.filePath(QStringLiteral("corrupt.png")), QSizeF(64, 32), nullptr).isNull());
        QVERIFY(
            cache.picture(m_dir.filePath(QStringLiteral("nowhere.png")), QSizeF(64, 32), nullptr).isNull());
        // Names as drawings write them: relative with "\\", another machine's absolute path, missing.
        const QString folder = m_dir.path();
        QCOMPARE(cache.resolve(QStringLiteral("pics\\sub.png"), folder),
                 m_dir.filePath(QStringLiteral("pics/sub.png")));
        QCOMPARE(cache.resolve(QStringLiteral("C:\\drawings\\pic.png"), folder), pic);
        QCOMPARE(cache.resolve(pic, QString()), pic);
        QCOMPARE(cache.resolve(QStringLiteral("D:\\elsewhere\\nowhere.png"), folder), QString());
        QCOMPARE(cache.resolve(QString(), folder), QString());
    }

    // Several bands painting at once share the document's decoded pictures and paint what one does.
    void picturesFromSeveralThreads() {
        QVector<ObjectId> ids;
        for (const ImageCase &c : kImages)
            ids.append(entityOnLayer(*m_images, QLatin1String(c.layer)));
        const Extents all = m_images->extents(m_images->modelSpace());
        ViewTransform view;
        const QImage single = render(*m_images, kNoObject, ids, all, &view);
        QVector<QImage> results(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < results.size(); ++t)
            threads.emplace_back([&, t] {
                ViewTransform own;
                results[t] = render(*m_images, kNoObject, ids, all, &own);
            });
        for (std::thread &t : threads)
            t.join();
        for (const QImage &r : results)
            QVERIFY(r == single);
    }

    // Switching layouts as a user does: a sheet seen for the first time shows whole (not at the
    // model's zoom, where it would be off-screen), and each layout comes back as it was left.
    void layoutsKeepTheirOwnViews() {
        DrawingView view;
        view.resize(400, 300);
        view.setDocument(m_sheets.get());
        view.zoomExtents();
        view.zoomBy(8);
        const ViewTransform model = view.view();
        QVERIFY(view.setCurrentLayout(QStringLiteral("VP_ON")));
        const Extents sheet = m_sheets->extents(m_sheets->layoutId(QStringLiteral("VP_ON")));
        QVERIFY(sheet.valid);
        QVERIFY(view.view().visibleWorld().contains(sheet));
        view.zoomBy(2);
        const ViewTransform sheetView = view.view();
        QVERIFY(view.setCurrentLayout(QStringLiteral("Model")));
        QVERIFY(view.view() == model);
        QVERIFY(view.setCurrentLayout(QStringLiteral("VP_ON")));
        QVERIFY(view.view() == sheetView);
    }

    void layoutShowsTheModelThroughItsViewports_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("frame");    // its rectangle shows
        QTest::addColumn<bool>("content");  // the model shows through it
        QTest::addColumn<QPointF>("dot");   // where the model's dot lands on the sheet
        QTest::addColumn<QPointF>("notes"); // a point of the circle on NOTES; null when it must not show
        QTest::addColumn<QPointF>("lineInside");
        QTest::addColumn<QPointF>("lineOutside"); // on the long line, but outside what the viewport shows
        const QPointF none;
        QTest::newRow("on") << "VP_ON" << true << true << QPointF(115, 100) << QPointF(89.5, 106)
                            << QPointF(130, 100) << QPointF(150, 100);
        QTest::newRow("twisted a quarter turn")
            << "VP_TWIST" << true << true << QPointF(100, 115) << QPointF(94, 89.5) << QPointF(100, 125)
            << QPointF(100, 140);
        QTest::newRow("a layer frozen in it") << "VP_FROZEN" << true << true << QPointF(115, 100) << none
                                              << QPointF(130, 100) << QPointF(150, 100);
        QTest::newRow("clipped by a circle") << "VP_CLIPPED" << false << true << QPointF(115, 100)
                                             << QPointF(89.5, 106) << QPointF(110, 100) << QPointF(130, 100);
        QTest::newRow("off by its status") << "VP_OFF" << true << false << none << none << none << none;
        QTest::newRow("off by its flag") << "VP_OFF_FLAG" << true << false << none << none << none << none;
        QTest::newRow("the sheet's own viewport")
            << "VP_SHEET" << false << false << none << none << none << none;
    }

    void layoutShowsTheModelThroughItsViewports() {
        QFETCH(QString, layout);
        QFETCH(bool, frame);
        QFETCH(bool, content);
        QFETCH(QPointF, dot);
        QFETCH(QPointF, notes);
        QFETCH(QPointF, lineInside);
        QFETCH(QPointF, lineOutside);
        const ObjectId owner = m_sheets->layoutId(layout);
        QVERIFY(owner != kNoObject);
        ViewTransform view;
        const QImage image = render(*m_sheets, owner, {}, box(0, 0, 200, 200), &view);
        image.save(m_dir.filePath(QStringLiteral("sheet-%1.png").arg(layout)));
        const auto drawnNear = [&](const QPointF &sheet, int r) {
            const QPoint p = view.toScreen(sheet).toPoint();
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    n += image.pixelColor(p + QPoint(dx, dy)) != kCanvas;
            return n;
        };
        // The frame: the viewport's left edge at x 60.
        QCOMPARE(drawnNear({60, 110}, 2) > 0, frame);
        // The ring of radius 3 model units at the sheet's centre (3 sheet units per model unit), empty
        // inside.
        QCOMPARE(drawnNear({106.36, 106.36}, 2) > 0, content);
        QCOMPARE(drawnNear({104, 104}, 1), 0);
        if (!content)
            return;
        QVERIFY(drawnNear(dot, 1) > 0);
        const QPointF other = dot.x() > 100 ? QPointF(100, 115) : QPointF(115, 100);
        QCOMPARE(drawnNear(other, 1), 0);
        if (notes.isNull()) // where it would show unfrozen
            QCOMPARE(drawnNear({89.5, 106}, 2), 0);
        else
            QVERIFY(drawnNear(notes, 2) > 0);
        QVERIFY(drawnNear(lineInside, 1) > 0);
        QCOMPARE(drawnNear(lineOutside, 3), 0);
    }

    // A viewport in model space (a file may hold one) is a paper layout's kind of entity: the model
    // shows only its own content, neither the viewport's frame nor a second copy of the model through
    // it, and the viewport takes no part in the model's extents or in picks there.
    void viewportInModelSpaceShowsNothing() {
        const QString path = m_dir.filePath(QStringLiteral("model-viewport.dxf"));
        QCOMPARE(makeFixture(path, QStringLiteral("R2010"), QStringLiteral(R"(
msp.add_circle((5, 5), 3, dxfattribs={"color": 1})
msp.new_entity("VIEWPORT", dxfattribs={"center": (100, 100), "width": 80, "height": 60, "status": 1, "id": 2,
                                       "view_center_point": (5, 5), "view_height": 20})
)")),
                 QString());
        DocumentFile file;
        ReadResult read = openDocument(path, file);
        QVERIFY2(read.ok(), qPrintable(read.error));
        const Document &doc = *read.document;
        ObjectId viewport = kNoObject;
        doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &e) {
            if (const auto *raw = e.as<RawGeom>(); raw && raw->kind == QLatin1String("VIEWPORT"))
                viewport = id;
        });
        QVERIFY(viewport != kNoObject); // kept, and written back on save

        const Extents model = doc.extents(doc.modelSpace());
        QVERIFY(model.valid);
        QVERIFY2(model.maxX < 9 && model.maxY < 9, "the viewport counted in the model's extents");
        QVERIFY(doc.entitiesNear(doc.modelSpace(), QPointF(60, 110), 1).isEmpty()); // on its frame

        ViewTransform view;
        const QImage image = render(doc, doc.modelSpace(), {}, box(0, 0, 200, 200), &view);
        image.save(m_dir.filePath(QStringLiteral("model-viewport.png")));
        const auto drawnNear = [&](const QPointF &at, int r) {
            const QPoint p = view.toScreen(at).toPoint();
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    n += image.pixelColor(p + QPoint(dx, dy)) != kCanvas;
            return n;
        };
        QVERIFY(drawnNear({8, 5}, 2) > 0); // the model's own circle
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y) != kCanvas && view.toWorld(QPointF(x, y)).x() > 20;
        QCOMPARE(drawn, 0); // no frame at x 60 to 140, no copy of the circle at (106.36, 106.36)
        // Nor when it is painted by itself (a highlight).
        const QImage alone = render(doc, kNoObject, {viewport}, box(0, 0, 200, 200), &view);
        QImage canvas(alone.size(), alone.format());
        canvas.fill(kCanvas);
        QCOMPARE(alone, canvas);
    }

  private:
    QTemporaryDir m_dir;
    QString m_imagesPath;
    std::unique_ptr<Document> m_images, m_sheets;
};

QTEST_MAIN(TestRenderPictures)
#include "tst_renderpictures.moc"
