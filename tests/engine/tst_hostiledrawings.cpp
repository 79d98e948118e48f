// Hostile drawings: block references nested thousands deep, a huge array, a fan-out of nested
// inserts and a dimension whose picture names itself open, show (simplified, and said so once),
// answer extents, selection and explode, and save with every block and reference kept.
#include "documentfile.h"
#include "dxffixtures.h"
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
doc.blocks.new("CELL").add_line((0, 0), (1, 1))
msp.add_blockref("CELL", (0, 0), dxfattribs={"row_count": 30000, "column_count": 30000,
                                              "row_spacing": 2, "column_spacing": 2})
)";

// Eight levels, each inserting the next ten times: 1e8 lines from one insert.
const char *kFanOut = R"(
doc.blocks.new("L8").add_line((0, 0), (1, 0))
for level in range(7, -1, -1):
    b = doc.blocks.new("L%d" % level)
    for k in range(10):
        b.add_blockref("L%d" % (level + 1), (k * 2, 0))
msp.add_blockref("L0", (0, 0))
)";

// A dimension whose picture block holds three dimensions naming that same block.
const char *kDimensionCycle = R"(
dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0))
dim.render()
name = dim.dimension.dxf.geometry
block = doc.blocks.get(name)
for k in range(3):
    block.new_entity("DIMENSION", dxfattribs={"geometry": name, "dimtype": 0, "defpoint": (0, 5 + k),
                     "defpoint2": (0, 0), "defpoint3": (10, 0), "text_midpoint": (5, 5), "dimstyle": "Standard"})
)";

// What ezdxf counts in a file: block definitions, and the references of every layout and block
// (inserts with their array size, dimensions with their picture).
QString referenceCounts(const QString &path, QString *error) {
    bool ok = false;
    const QString out = runPython(QStringLiteral(R"(
import hashlib, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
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
                                  {path}, &ok, error);
    return ok ? out.trimmed() : QString();
}

} // namespace

class TestHostileDrawings : public QObject {
    Q_OBJECT

private slots:
    void opensShowsAndSavesSimplified_data();
    void opensShowsAndSavesSimplified();
};

void TestHostileDrawings::opensShowsAndSavesSimplified_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("reason"); // the reason the open report names
    QTest::addColumn<bool>("explodes");  // the top-level reference can be exploded one level
    QTest::newRow("8000 nested blocks") << kDeepNesting << "嵌套过深" << true;
    QTest::newRow("array insert 30000 x 30000") << kHugeArray << "展开过多" << false;
    QTest::newRow("eight levels of ten inserts") << kFanOut << "展开过多" << true;
    QTest::newRow("dimension block naming itself") << kDimensionCycle << "循环引用" << false;
}

void TestHostileDrawings::opensShowsAndSavesSimplified() {
    QFETCH(QString, snippet);
    QFETCH(QString, reason);
    QFETCH(bool, explodes);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("hostile.dxf"));
    const QString saved = dir.filePath(QStringLiteral("saved.dxf"));
    QCOMPARE(makeFixture(source, QStringLiteral("R2010"), snippet), QString());

    DocumentFile file;
    ReadResult result = openDocument(source, file);
    QVERIFY2(result.ok(), qPrintable(result.error));
    Document &doc = *result.document;
    // Said once, when the file opens.
    QCOMPARE(result.report.simplified.value(reason), 1);
    QCOMPARE(result.report.simplified.size(), 1);
    const QString summary = result.report.summary();
    QVERIFY2(summary.endsWith(QStringLiteral("已简化显示。")) && summary.contains(reason), qPrintable(summary));

    // Extents, painting, selection and explode all walk into the blocks under the same guards.
    const ObjectId model = doc.modelSpace();
    const Extents extents = doc.extents(model);
    QVERIFY(extents.valid);
    const QImage image = renderImage(doc, model, QSize(320, 240),
                                     RenderOptions::fromDocument(doc, RenderOptions().background));
    QVERIFY(!image.isNull());
    QVERIFY2(image.convertToFormat(QImage::Format_RGB32) != [&] {
        QImage blank(image.size(), QImage::Format_RGB32);
        blank.fill(RenderOptions().background);
        return blank;
    }(), "nothing was drawn");
    const QVector<ObjectId> top = doc.entities(model);
    QVERIFY(!top.isEmpty());
    QVERIFY(!doc.entitiesCrossing(model, extents.toRect().adjusted(-1, -1, 1, 1)).isEmpty());
    doc.entitiesNear(model, extents.center(), std::max(extents.width(), extents.height()));
    QVector<Entity> pieces;
    const Entity reference = *doc.entity(top.last());
    if (reference.type() == EntityType::Insert)
        QCOMPARE(bool(explodeEntity(reference, doc, &pieces)), explodes);

    // The file keeps everything the display simplified.
    const Status status = saveDocument(doc, saved, file, true);
    QVERIFY2(status.ok, qPrintable(status.message));
    QString error;
    const QString before = referenceCounts(source, &error);
    QVERIFY2(!before.isEmpty(), qPrintable(error));
    QCOMPARE(referenceCounts(saved, &error), before);

    // And the saved file opens the same way again.
    DocumentFile again;
    const ReadResult reread = openDocument(saved, again);
    QVERIFY2(reread.ok(), qPrintable(reread.error));
    QCOMPARE(reread.report.simplified, result.report.simplified);
}

QTEST_MAIN(TestHostileDrawings)
#include "tst_hostiledrawings.moc"
