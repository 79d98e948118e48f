// Hostile drawings: block references nested thousands deep, a huge array, a fan-out of nested
// inserts, a dimension whose picture names itself and blocks inserting each other open, show
// (simplified, and said so once), answer extents, selection, explode and copy, and save with every
// block and reference kept. A drawing too large for the memory there is shows the engine's message
// instead of ending the process.
#include "documentfile.h"
#include "drawingview.h"
#include "engineclipboard.h"
#include "entityexplode.h"
#include "ezdxf.h"
#include "littlememory.h"
#include "renderer.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>
#include <memory>

using namespace cad;

namespace {

// Blocks N0..N7999 each insert the next, listed innermost first (the order that makes every
// insert's cycle check look all the way down unless the reader fills outer blocks first).
const char *kDeepNesting = R"(
msp = doc.modelspace()
n = 8000
for i in reversed(range(n)):
    b = doc.blocks.new("N%d" % i)
    b.add_line((0, 0), (1, 0))
    if i + 1 < n:
        b.add_blockref("N%d" % (i + 1), (0, 1))
msp.add_blockref("N0", (0, 0))
)";

// One insert of 30000 x 30000 copies.
const char *kHugeArray = R"(
msp = doc.modelspace()
doc.blocks.new("CELL").add_line((0, 0), (1, 1))
msp.add_blockref("CELL", (0, 0), dxfattribs={"row_count": 30000, "column_count": 30000,
                                              "row_spacing": 2, "column_spacing": 2})
)";

// Eight levels, each inserting the next ten times: 1e8 lines from one insert.
const char *kFanOut = R"(
msp = doc.modelspace()
doc.blocks.new("L8").add_line((0, 0), (1, 0))
for level in range(7, -1, -1):
    b = doc.blocks.new("L%d" % level)
    for k in range(10):
        b.add_blockref("L%d" % (level + 1), (k * 2, 0))
msp.add_blockref("L0", (0, 0))
)";

// A dimension whose picture block holds three dimensions naming that same block.
const char *kDimensionCycle = R"(
msp = doc.modelspace()
dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0))
dim.render()
name = dim.dimension.dxf.geometry
block = doc.blocks.get(name)
for k in range(3):
    block.new_entity("DIMENSION", dxfattribs={"geometry": name, "dimtype": 0, "defpoint": (0, 5 + k),
                     "defpoint2": (0, 0), "defpoint3": (10, 0), "text_midpoint": (5, 5), "dimstyle": "Standard"})
)";

// Two blocks inserting each other (Greek and Cyrillic names), the first inserted in model space; a
// third (Chinese name) inserts itself.
const char *kInsertCycle = R"(
msp = doc.modelspace()
a = doc.blocks.new("Άλφα")
b = doc.blocks.new("Бета")
a.add_line((0, 0), (4, 0))
a.add_blockref("Бета", (0, 2))
b.add_circle((0, 0), 1)
b.add_blockref("Άλφα", (3, 3), dxfattribs={"rotation": 30})
doc.blocks.new("自身").add_blockref("自身", (1, 1))
msp.add_blockref("Άλφα", (0, 0))
)";

// Makes every row's drawing in one run of ezdxf (each snippet builds `doc`).
QString makeDrawings(const QVector<QPair<QString, QString>> &pathAndSnippet) {
    QString script = QStringLiteral("import sys, ezdxf\n");
    QStringList paths;
    for (const auto &item : pathAndSnippet) {
        script += QStringLiteral("doc = ezdxf.new('R2010', setup=True)\n%1\ndoc.saveas(sys.argv[%2])\n")
                      .arg(item.second)
                      .arg(paths.size() + 1);
        paths << item.first;
    }
    bool ok = false;
    QString error;
    runPython(script, paths, &ok, &error);
    return ok ? QString() : QStringLiteral("ezdxf failed: ") + error;
}

// What ezdxf counts in each of two files: block definitions, and the references of every layout
// and block (inserts with their array size, dimensions with their picture). One line per file.
QStringList referenceCounts(const QString &first, const QString &second, QString *error) {
    bool ok = false;
    const QString out = runPython(QStringLiteral(R"(
import hashlib, sys, ezdxf
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    blocks = [b for b in doc.blocks if not b.name.lower().startswith(("*model_space", "*paper_space"))]
    refs = []
    for layout in list(doc.blocks):
        for e in layout:
            if e.dxftype() == "INSERT":
                refs.append("INSERT %s %dx%d" % (e.dxf.name.upper(), e.dxf.row_count, e.dxf.column_count))
            elif e.dxftype() == "DIMENSION":
                refs.append("DIMENSION %s" % e.dxf.geometry.upper())
    digest = hashlib.sha1("\n".join(sorted(refs)).encode()).hexdigest()
    print("blocks", len(blocks), "references", len(refs), "kinds", len(set(refs)), digest)
)"),
                                  {first, second}, &ok, error);
    return ok ? out.trimmed().split(QLatin1Char('\n')) : QStringList();
}

// `n` vertices in rows of 500, every segment wide on screen.
Entity widePolyline(int n) {
    Entity e;
    PolylineGeom pl;
    for (int i = 0; i < n; ++i) {
        PolylineVertex v;
        v.point = QPointF((i / 500) % 2 ? 499 - i % 500 : i % 500, i / 500);
        pl.vertices.append(v);
    }
    pl.constantWidth = 6; // rows overlapping, wider than a pixel at the extents
    e.geom = std::move(pl);
    return e;
}

// A solid hatch bounded by one loop of `n` vertices (a fine zigzag along a circle).
Entity largeHatch(int n) {
    HatchLoop loop;
    loop.flags = 2 | 1;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = i % 2 ? 500 : 499;
        PolylineVertex v;
        v.point = QPointF(r * std::cos(a), r * std::sin(a));
        loop.vertices.append(v);
    }
    HatchGeom hatch;
    hatch.loops = {loop};
    Entity e;
    e.geom = std::move(hatch);
    return e;
}

// Shows the drawing in a view in a child process whose address space is limited to what it uses plus
// `spare` bytes: what the view said (its message, or "painted" when the picture was made), or a
// description of how the child ended. The fonts are loaded before, as in the program.
QString shownWithLittleMemory(const Document &doc, qint64 spare) {
    QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("内存不足"));
    std::unique_ptr<DrawingView> view;
    QByteArray said = "painted";
    return saidWithLittleMemory(
        spare,
        [&] {
            view = std::make_unique<DrawingView>();
            view->resize(400, 300);
            view->setDocument(&doc);
            view->zoomExtents();
            QObject::connect(view.get(), &DrawingView::renderFailed,
                             [&said](const QString &message) { said = message.toUtf8(); });
        },
        [&] {
            view->grab();
            return said;
        });
}

} // namespace

class TestHostileDrawings : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void opensShowsAndSavesSimplified_data();
    void opensShowsAndSavesSimplified();
    void viewSaysWhenMemoryRunsOut_data();
    void viewSaysWhenMemoryRunsOut();

  private:
    QTemporaryDir m_dir;
};

void TestHostileDrawings::initTestCase() {
    QVERIFY(m_dir.isValid());
    QCOMPARE(makeDrawings({{m_dir.filePath(QStringLiteral("deep.dxf")), kDeepNesting},
                           {m_dir.filePath(QStringLiteral("array.dxf")), kHugeArray},
                           {m_dir.filePath(QStringLiteral("fanout.dxf")), kFanOut},
                           {m_dir.filePath(QStringLiteral("dimension.dxf")), kDimensionCycle},
                           {m_dir.filePath(QStringLiteral("cycle.dxf")), kInsertCycle}}),
             QString());
}

void TestHostileDrawings::opensShowsAndSavesSimplified_data() {
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QString>("reason"); // the reason the open report names
    QTest::addColumn<bool>("explodes");  // the top-level reference can be exploded one level
    QTest::newRow("8000 nested blocks") << "deep.dxf"
                                        << "嵌套过深" << true;
    QTest::newRow("array insert 30000 x 30000") << "array.dxf"
                                                << "展开过多" << false;
    QTest::newRow("eight levels of ten inserts") << "fanout.dxf"
                                                 << "展开过多" << true;
    QTest::newRow("dimension block naming itself") << "dimension.dxf"
                                                   << "循环引用" << false;
    QTest::newRow("two blocks inserting each other") << "cycle.dxf"
                                                     << "循环引用" << true;
}

void TestHostileDrawings::opensShowsAndSavesSimplified() {
    QFETCH(QString, drawing);
    QFETCH(QString, reason);
    QFETCH(bool, explodes);
    const QString source = m_dir.filePath(drawing);
    const QString saved = m_dir.filePath(QStringLiteral("saved-") + drawing);

    DocumentFile file;
    ReadResult result = openDocument(source, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY2(result.report.skipped.isEmpty(), qPrintable(result.report.summary()));
    Document &doc = *result.document;
    // Said once, when the file opens.
    QCOMPARE(result.report.simplified.value(reason), 1);
    QCOMPARE(result.report.simplified.size(), 1);
    const QString summary = result.report.summary();
    QVERIFY2(summary.endsWith(QStringLiteral("已简化显示。")) && summary.contains(reason),
             qPrintable(summary));

    // Extents, painting, selection and explode all walk into the blocks under the same guards.
    const ObjectId model = doc.modelSpace();
    const Extents extents = doc.extents(model);
    QVERIFY(extents.valid);
    const QImage image = renderImage(doc, model, QSize(320, 240),
                                     RenderOptions::fromDocument(doc, RenderOptions().background));
    QVERIFY(!image.isNull());
    QVERIFY2(
        image.convertToFormat(QImage::Format_RGB32) !=
            [&] {
                QImage blank(image.size(), QImage::Format_RGB32);
                blank.fill(RenderOptions().background);
                return blank;
            }(),
        "nothing was drawn");
    const QVector<ObjectId> top = doc.entities(model);
    QVERIFY(!top.isEmpty());
    QVERIFY(!doc.entitiesCrossing(model, extents.toRect().adjusted(-1, -1, 1, 1)).isEmpty());
    doc.entitiesNear(model, extents.center(), std::max(extents.width(), extents.height()));
    QVector<Entity> pieces;
    const Entity reference = *doc.entity(top.last());
    if (reference.type() == EntityType::Insert)
        QCOMPARE(bool(explodeEntity(reference, doc, &pieces)), explodes);
    // A copy carries every block the reference names into another drawing.
    ClipboardContent copied = engineclipboard::capture(doc, {top.last()});
    QVERIFY(!copied.blocks.isEmpty());
    Document pasted;
    const Status added = engineclipboard::addMissingRecords(pasted, copied);
    QVERIFY2(added.ok, qPrintable(added.message));
    QCOMPARE(pasted.blocks().size(), copied.blocks.size());
    QVERIFY(pasted.addEntity(pasted.modelSpace(), copied.entities.first()));

    // The file keeps everything the display simplified.
    const Status status = saveDocument(doc, saved, file, true);
    QVERIFY2(status.ok, qPrintable(status.message));
    QString error;
    const QStringList counts = referenceCounts(source, saved, &error);
    QVERIFY2(counts.size() == 2, qPrintable(error));
    QCOMPARE(counts[1], counts[0]);

    // And the saved file opens the same way again.
    DocumentFile again;
    const ReadResult reread = openDocument(saved, again);
    QVERIFY2(reread.ok(), qPrintable(reread.error));
    QCOMPARE(reread.report.simplified, result.report.simplified);
}

void TestHostileDrawings::viewSaysWhenMemoryRunsOut_data() {
    QTest::addColumn<bool>("hatch");
    QTest::addColumn<int>("vertices");
    QTest::addColumn<int>("spareMiB");
    // Its areas outgrow the memory in the engine's own code.
    QTest::newRow("a wide polyline of 200 000 vertices, 20 MiB to spare") << false << 200000 << 20;
    // Its outline fits; the painter's own copies of it for the fill would not.
    QTest::newRow("a hatch bounded by 3 000 000 vertices, 100 MiB to spare") << true << 3000000 << 100;
}

// Where memory runs short the view shows and says the engine's out-of-memory message, instead of the
// process ending (an exception nobody caught, or the painter's raster fill running out, which it
// cannot report). With the memory there is, the same drawing shows.
void TestHostileDrawings::viewSaysWhenMemoryRunsOut() {
    QFETCH(bool, hatch);
    QFETCH(int, vertices);
    QFETCH(int, spareMiB);
    // Large blocks are given back to the system when freed, so that the limit below leaves the child
    // the spare memory it names and no more.
    QVERIFY(mallopt(M_MMAP_THRESHOLD, 128 << 10) == 1);
    Document doc;
    QVERIFY(doc.addEntity(doc.modelSpace(), hatch ? largeHatch(vertices) : widePolyline(vertices)));
    doc.prepareExtents(); // as a read drawing has them
    QVERIFY(doc.extents(doc.modelSpace()).valid);
    const QString said = shownWithLittleMemory(doc, qint64(spareMiB) << 20);
    QVERIFY2(said.contains(QStringLiteral("内存不足")), qPrintable(said));

    DrawingView view;
    view.resize(400, 300);
    view.setDocument(&doc);
    view.zoomExtents();
    bool failed = false;
    connect(&view, &DrawingView::renderFailed, this, [&failed] { failed = true; });
    const QImage shown = view.grab().toImage();
    QVERIFY(!failed);
    QVERIFY(shown.pixelColor(200, 150) != view.currentBackground() ||
            shown.pixelColor(200, 10) != view.currentBackground());
}

QTEST_MAIN(TestHostileDrawings)
#include "tst_hostiledrawings.moc"
