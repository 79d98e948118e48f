// Hostile drawings: block references nested thousands deep, a huge array, a fan-out of nested
// inserts, a dimension whose picture names itself and blocks inserting each other open, show
// (simplified, and said so once), answer extents, selection, explode and copy, and save with every
// block and reference kept.
#include "documentfile.h"
#include "engineclipboard.h"
#include "entityexplode.h"
#include "ezdxf.h"
#include "renderer.h"

#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class TestHostileDrawings : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void opensShowsAndSavesSimplified_data();
    void opensShowsAndSavesSimplified();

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

QTEST_MAIN(TestHostileDrawings)
#include "tst_hostiledrawings.moc"
