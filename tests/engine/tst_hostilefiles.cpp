// Hostile files: each fault seen in the field, written by hand in a few hundred bytes, and the size
// attacks made at test time (small: the principle, not the gigabytes). Every one opens or fails with a
// clear message; what opens draws, saves and reads back; none crashes, aborts or hangs.
#include "documentfile.h"
#include "dxfrawentities.h"
#include "dxfreader.h"
#include "dxfwriter.h"
#include "littlememory.h"
#include "renderer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace cad;

namespace {

QByteArray entities(const QByteArray &body) {
    return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

QByteArray blocks(const QByteArray &section, const QByteArray &body) {
    return "0\nSECTION\n2\n" + section + "\n" + body + "0\nENDSEC\n";
}

// A polygon mesh with three vertices.
QByteArray polygonMesh(const QByteArray &m, const QByteArray &n) {
    return entities("0\nPOLYLINE\n8\n0\n66\n1\n70\n16\n71\n" + m + "\n72\n" + n + "\n" +
                    QByteArray("0\nVERTEX\n8\n0\n10\n0\n20\n0\n70\n64\n").repeated(3) + "0\nSEQEND\n");
}

const QByteArray kEmptyBlock = "0\nBLOCK\n8\n0\n2\nE\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n";
const QByteArray kArrayOfE = "0\nINSERT\n8\n0\n2\nE\n10\n0\n20\n0\n70\n30000\n71\n30000\n44\n1\n45\n1\n";

QByteArray spline(const QByteArray &degree, const QByteArray &knots, const QByteArray &points) {
    return entities("0\nSPLINE\n8\n0\n100\nAcDbSpline\n70\n8\n71\n" + degree + "\n" + knots + points);
}

// An R2007 drawing (UTF-8) of one multi-line text, its bytes in chunks of 250 (3) before the last part (1)
// as writers split them, wherever a chunk ends.
QByteArray mtextDrawing(const QByteArray &text) {
    QByteArray groups;
    int at = 0;
    for (; text.size() - at > 250; at += 250)
        groups += "3\n" + text.mid(at, 250) + "\n";
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n" +
           entities("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2.5\n41\n100\n" + groups + "1\n" + text.mid(at) + "\n");
}

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

  private slots:
    void smallFilesOpenDrawAndSave_data();
    void smallFilesOpenDrawAndSave();
    void endlessLineIsRefused_data();
    void endlessLineIsRefused();
    void commentsAreNotHeld();
    void junkIsNotHeld_data();
    void junkIsNotHeld();
    void keptContentAroundJunkSurvives();
    void outOfMemorySaysSo();
    void longTextIsCutAndSaidSo_data();
    void longTextIsCutAndSaidSo();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void manyLayersLoad();

  private:
    QTemporaryDir m_dir;
};

void TestHostileFiles::smallFilesOpenDrawAndSave_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // what the message names when the open must fail; empty: it opens
    QTest::newRow("polygon mesh 2^32 x 2^32 (the product overflows to 0)")
        << polygonMesh("4294967296", "4294967296") << "";
    QTest::newRow("polygon mesh whose product overflows to a small number")
        << polygonMesh("3037000500", "3037000500") << "";
    QTest::newRow("mesh face of 2^63 - 1 vertices")
        << entities("0\nMESH\n8\n0\n100\nAcDbEntity\n100\nAcDbSubDMesh\n71\n2\n72\n0\n91\n0\n92\n3\n"
                    "10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n"
                    "93\n4\n90\n9223372036854775807\n90\n0\n90\n1\n90\n2\n")
        << "";
    QTest::newRow("polyface index -2^63")
        << entities("0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n71\n3\n72\n1\n" +
                    QByteArray("0\nVERTEX\n8\n0\n10\n0\n20\n0\n70\n192\n").repeated(3) +
                    "0\nVERTEX\n8\n0\n70\n128\n71\n-9223372036854775808\n72\n-9223372036854775808\n73\n2\n"
                    "0\nSEQEND\n")
        << "";
    QTest::newRow("30000 x 30000 copies of an empty block")
        << blocks("BLOCKS", kEmptyBlock) + entities(kArrayOfE) << "";
    QTest::newRow("the empty block defined in an unknown section")
        << blocks("WHATEVER", kEmptyBlock) + entities(kArrayOfE) << "";
    QTest::newRow("30000 x 30000 copies of an empty block inside a block")
        << blocks("BLOCKS", kEmptyBlock + "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0\n20\n0\n" + kArrayOfE +
                                "0\nENDBLK\n") +
               entities("0\nINSERT\n8\n0\n2\nOUTER\n10\n0\n20\n0\n")
        << "";
    QTest::newRow("spline spanning +-1.7e308")
        << spline("1", "72\n4\n73\n2\n74\n0\n40\n0\n40\n0\n40\n1\n40\n1\n",
                  "10\n-1.7e308\n20\n-1.7e308\n30\n0\n10\n1.7e308\n20\n1.7e308\n30\n0\n")
        << "";
    QTest::newRow("spline of degree 2^31 - 1")
        << spline("2147483647", "72\n4\n73\n2\n74\n0\n40\n0\n40\n0\n40\n1\n40\n1\n",
                  "10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n")
        << "";
    QTest::newRow("spline of degree 3000 (its knots are all there)")
        << spline("3000", "72\n3003\n73\n2\n74\n0\n" + QByteArray("40\n0\n").repeated(1501) +
                              QByteArray("40\n1\n").repeated(1502),
                  "10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n")
        << "";
    QTest::newRow("spline announcing 2^31 control points") << spline("3", "72\n0\n73\n2147483647\n74\n0\n", "")
                                                           << "损坏";
    QTest::newRow("leader announcing 10^12 vertices")
        << entities("0\nLEADER\n8\n0\n100\nAcDbLeader\n76\n1000000000000\n10\n0\n20\n0\n") << "损坏";
    QTest::newRow("ellipse with axis ratio 3 (axes given the other way round)")
        << entities("0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n2\n21\n0\n40\n3\n41\n0\n42\n6.283185307179586\n")
        << "";
}

void TestHostileFiles::smallFilesOpenDrawAndSave() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QVERIFY(content.size() < 20000);
    const ReadResult read = readDxfData(content, QStringLiteral("hostile.dxf"));
    if (!error.isEmpty()) {
        QVERIFY(!read.ok());
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
        return;
    }
    QVERIFY2(read.ok(), qPrintable(read.error));
    const Document &doc = *read.document;
    QVERIFY(doc.checkIntegrity());
    for (ObjectId layout : doc.layouts())
        QVERIFY(!renderImage(doc, layout, QSize(200, 150), RenderOptions()).isNull());
    const ReadResult again = readDxfData(dxfContent(doc), QStringLiteral("saved.dxf"));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.document->entityCount(again.document->modelSpace()), doc.entityCount(doc.modelSpace()));
}

void TestHostileFiles::endlessLineIsRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("a group code of 24 MB")
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n" + QByteArray(24 << 20, '8') + "\n0\n0\nENDSEC\n0\nEOF\n" << "组码";
    QTest::newRow("an endless group code") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n" + QByteArray(24 << 20, '8')
                                           << "截断";
    QTest::newRow("a text without end") << "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + QByteArray(24 << 20, 'x')
                                        << "截断";
}

// No line is held whole: the open fails at once with the file's fault, not with memory running out.
void TestHostileFiles::endlessLineIsRefused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(QStringLiteral("endless.dxf"));
    writeFile(path, content);
    content.clear();
    DocumentFile file;
    const ReadResult read = openDocument(path, file);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
}

// 20 MB of comments inside one line: dropped as they come (the line reads; a long value in a comment
// is no text the drawing keeps).
void TestHostileFiles::commentsAreNotHeld() {
    QByteArray content = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n";
    content += QByteArray("999\nc\n").repeated((20 << 20) / 6);
    content += "999\n" + QByteArray(100000, 'c') + "\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n";
    const ReadResult read = readDxfData(content);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.report.entities, 1);
    QVERIFY2(read.report.isClean(), qPrintable(read.report.summary()));
}

// Groups an object's kind does not use, or one group repeated, 300 000 times inside one object: the
// reader holds only what it reads (the first and last of a repeated code), measured by the reader's
// own count of the groups it held at once; the drawing reads as without the junk.
void TestHostileFiles::junkIsNotHeld_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("startX");
    QTest::addColumn<QString>("skipped"); // what the report says was not kept; empty: nothing
    const int n = 300000;
    const auto inLine = [](const QByteArray &junk) {
        return entities("0\nLINE\n5\n2A\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n1\n20\n0\n" +
                        junk + "11\n5\n21\n5\n");
    };
    QTest::newRow("a code lines do not use") << inLine(QByteArray("1\nj\n").repeated(n)) << 1.0 << QString();
    QTest::newRow("an unknown code") << inLine(QByteArray("299\n1\n").repeated(n)) << 1.0 << QString();
    QTest::newRow("the handle again") << inLine(QByteArray("5\nFF\n").repeated(n)) << 1.0 << QString();
    QTest::newRow("the owner again") << inLine(QByteArray("330\n1F\n").repeated(n)) << 1.0 << QString();
    QTest::newRow("handle and owner in turn") << inLine(QByteArray("5\nFF\n330\n1F\n").repeated(n / 2)) << 1.0 << QString();
    QTest::newRow("a read code, the last counts") << inLine(QByteArray("10\n7\n").repeated(n) + "10\n3\n") << 3.0 << QString();
    QTest::newRow("a text's unused code")
        << entities("0\nTEXT\n8\n0\n10\n1\n20\n0\n40\n2\n1\nA\n" + QByteArray("90\n7\n").repeated(n) +
                    "0\nLINE\n8\n0\n10\n1\n20\n0\n11\n5\n21\n5\n")
        << 1.0 << QString();
    QTest::newRow("the header") << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n" +
                                       QByteArray("9\n$JUNK\n70\n1\n").repeated(n / 2) + "0\nENDSEC\n" +
                                       inLine(QByteArray())
                                << 1.0 << QString();
    QTest::newRow("an unknown section") << "0\nSECTION\n2\nJUNK\n0\nTHING\n" +
                                               QByteArray("7\nj\n").repeated(n) + "0\nENDSEC\n" +
                                               inLine(QByteArray())
                                        << 1.0 << QString();
    // Extended data before any application name (1001) is nobody's: dropped as it comes, and said.
    QTest::newRow("extended data without an application") << inLine(QByteArray("1000\nj\n").repeated(n)) << 1.0
                                                          << QStringLiteral("XDATA（无应用名）");
    QTest::newRow("extended data numbers without an application")
        << inLine(QByteArray("1071\n5\n1040\n0.5\n").repeated(n / 2)) << 1.0 << QStringLiteral("XDATA（无应用名）");
}

void TestHostileFiles::junkIsNotHeld() {
    QFETCH(QByteArray, content);
    QFETCH(double, startX);
    QFETCH(QString, skipped);
    const ReadResult read = readDxfData(content, QStringLiteral("junk.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    if (skipped.isEmpty()) {
        QVERIFY2(read.report.isClean(), qPrintable(read.report.summary()));
    } else {
        QCOMPARE(read.report.skipped.keys(), QStringList{skipped});
        QCOMPARE(read.report.skipped.value(skipped), 1);
    }
    QVERIFY2(read.mostGroupsHeld < 5000, qPrintable(QString::number(read.mostGroupsHeld)));
    QVector<Entity> found;
    read.document->forEachEntity(read.document->modelSpace(),
                                 [&](ObjectId, const Entity &e) { found.append(e); });
    const Entity &line = found.last();
    QVERIFY(line.as<LineGeom>());
    QCOMPARE(line.as<LineGeom>()->start, QPointF(startX, 0));
    QCOMPARE(line.as<LineGeom>()->end, QPointF(5, 5));
}

// Junk between a line's reactors and its extended data, a line whose extended data is long (kept: it is
// written back), and an arc of radius 0 (kept as read): a save writes every kept group back as read.
void TestHostileFiles::keptContentAroundJunkSurvives() {
    QByteArray xdata = "1001\nTARNWICK\n";
    for (int i = 0; i < 3000; ++i)
        xdata += "1000\nv" + QByteArray::number(i) + "\n1040\n" + QByteArray::number(i) + ".5\n";
    const QByteArray content = entities(
        "0\nLINE\n5\n2A\n102\n{ACAD_REACTORS\n330\n3B\n330\n3C\n102\n}\n330\n1F\n100\nAcDbEntity\n8\n0\n" +
        QByteArray("1\nj\n5\nFF\n").repeated(50000) + "100\nAcDbLine\n10\n1\n20\n0\n11\n5\n21\n5\n" + xdata +
        "0\nARC\n5\n2B\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n4\n20\n6\n30\n0\n40\n0\n"
        "100\nAcDbArc\n50\n0\n51\n90\n");
    const ReadResult read = readDxfData(content, QStringLiteral("kept.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.report.entities, 2);
    QCOMPARE(read.report.uninterpreted.value(QStringLiteral("ARC")), 1);
    QVERIFY(read.report.skipped.isEmpty());
    QVERIFY2(read.mostGroupsHeld < 10000, qPrintable(QString::number(read.mostGroupsHeld)));
    const QByteArray saved = dxfContent(*read.document);
    const ReadResult again = readDxfData(saved, QStringLiteral("saved.dxf"));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVector<Entity> found;
    again.document->forEachEntity(again.document->modelSpace(),
                                  [&](ObjectId, const Entity &e) { found.append(e); });
    QCOMPARE(found.size(), 2);
    const Entity &line = found[0];
    QVERIFY(line.as<LineGeom>());
    QCOMPARE(line.as<LineGeom>()->start, QPointF(1, 0));
    QVERIFY(line.keep);
    QCOMPARE(QString::fromStdString(line.keep.handle()), QStringLiteral("2A"));
    QCOMPARE(int(line.keep.appData().size()), 4);
    QCOMPARE(line.keep.appData()[2].value, std::string("3C"));
    QCOMPARE(int(line.keep.xdata().size()), 1 + 2 * 3000);
    QCOMPARE(line.keep.xdata().back().value, std::string("2999.5"));
    const RawGeom *arc = found[1].as<RawGeom>();
    QVERIFY(arc && arc->records && !arc->records->empty());
    QCOMPARE(arc->kind, QStringLiteral("ARC"));
    QCOMPARE(again.report.uninterpreted.value(QStringLiteral("ARC")), 1);
    std::vector<int> codes;
    for (const RawGroup &g : arc->records->front().groups)
        codes.push_back(g.code);
    QCOMPARE(codes, (std::vector<int>{100, 10, 20, 30, 40, 100, 50, 51}));
    QCOMPARE(arc->records->front().groups[4].value, std::string("0"));
    QCOMPARE(dxfContent(*again.document), saved); // and the next save is the same file
}

namespace {

} // namespace

// Kept content (a line's extended data, written back on save) that outgrows the memory there is: the
// open fails with a message that says memory ran out, not that the file is damaged. Read in a child
// process whose address space is limited to what it uses plus 64 MiB.
void TestHostileFiles::outOfMemorySaysSo() {
    const QString path = m_dir.filePath(QStringLiteral("much-xdata.dxf"));
    writeFile(path, entities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n1001\nTARNWICK\n" +
                             QByteArray("1000\nv\n").repeated(3000000)));
    const QString message = saidWithLittleMemory(
        qint64(64) << 20, [] {},
        [&path] {
            const ReadResult read = readDxf(path);
            return read.ok() ? QByteArray("opened") : read.error.toUtf8();
        });
    QVERIFY2(message.contains(QStringLiteral("内存不足")), qPrintable(message));
}

void TestHostileFiles::longTextIsCutAndSaidSo_data() {
    QTest::addColumn<QString>("paragraph"); // repeated to make the text
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("kept"); // characters; -1: the whole text
    const int cap = kMaxMTextCharacters;
    QTest::newRow("within the cap") << "line\\P" << cap / 6 << -1;
    QTest::newRow("twice the cap") << "line\\P" << cap / 3 << cap;
    QTest::newRow("Chinese, twice the cap") << "第一行文字\\P" << cap / 3 << cap;
    // The cap falls just after the backslash of a "\P": that half of a code goes too.
    QTest::newRow("cut in a paragraph code") << "abc\\P" << cap / 2 << cap - 1;
    QTest::newRow("the cap in the last part") << "x" << cap + 100 << cap;
}

// A multi-line text far longer than any drawing's notes (megabytes of short paragraphs took half a
// minute and gigabytes to lay out) is read up to the cap, as the file gives it, and the cut is said as
// a value too long for a line is; one within the cap is read whole and nothing is said.
void TestHostileFiles::longTextIsCutAndSaidSo() {
    QFETCH(QString, paragraph);
    QFETCH(int, repeats);
    QFETCH(int, kept);
    const QString text = paragraph.repeated(repeats);
    const ReadResult read = readDxfData(mtextDrawing(text.toUtf8()));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const Document &doc = *read.document;
    QCOMPARE(doc.entityCount(doc.modelSpace()), 1);
    const auto *mtext = doc.entity(doc.entities(doc.modelSpace()).first())->as<MTextGeom>();
    QVERIFY(mtext);
    if (kept < 0) {
        QCOMPARE(mtext->text, text);
        QVERIFY2(read.report.isClean(), qPrintable(read.report.summary()));
        return;
    }
    QCOMPARE(mtext->text.size(), kept);
    QVERIFY(mtext->text == text.left(kept));
    QCOMPARE(read.report.repaired.value(QStringLiteral("过长的文字已截短")), 1);
    QVERIFY2(read.report.summary().contains(QStringLiteral("已修正")), qPrintable(read.report.summary()));
    // It shows, and saves as it now is.
    QVERIFY(!renderImage(doc, doc.modelSpace(), QSize(200, 150), RenderOptions()).isNull());
    const ReadResult again = readDxfData(dxfContent(doc), QStringLiteral("saved.dxf"));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.document->entity(again.document->entities(again.document->modelSpace()).first())
                 ->as<MTextGeom>()
                 ->text,
             mtext->text);
    QVERIFY2(again.report.isClean(), qPrintable(again.report.summary()));
}

void TestHostileFiles::onlyRegularFilesAreRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("a pipe with no writer") << "fifo";
    QTest::newRow("a folder") << "folder";
}

// Refused at once: nothing is read from a device, and a pipe never holds the open. Saving over one is
// refused as well (its backup copy would read the device without end or wait for the pipe's writer).
void TestHostileFiles::onlyRegularFilesAreRead() {
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".dxf"));
    if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir(m_dir.path()).mkdir(kind + QStringLiteral(".dxf")));
    DocumentFile file;
    const ReadResult read = openDocument(path, file);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.contains(QStringLiteral("不是普通文件")), qPrintable(read.error));
    QVERIFY(file.openFailed);

    const ReadResult drawing = readDxfData(entities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"));
    QVERIFY2(drawing.ok(), qPrintable(drawing.error));
    DocumentFile other;
    const Status saved = saveDocument(*drawing.document, path, other);
    QVERIFY(!saved);
    QVERIFY2(saved.message.contains(QStringLiteral("不是普通文件")), qPrintable(saved.message));
    QVERIFY(!QFileInfo(path).isFile());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
}

// 100 000 layers, each named by an entity on it, load and save with all of them.
void TestHostileFiles::manyLayersLoad() {
    constexpr int kLayers = 100000;
    QByteArray content = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n0\n";
    for (int i = 0; i < kLayers; ++i)
        content += "0\nLAYER\n2\nL" + QByteArray::number(i) + "\n70\n0\n62\n" + QByteArray::number(i % 255 + 1) +
                   "\n6\nContinuous\n";
    content += "0\nENDTAB\n0\nENDSEC\n";
    content += entities("0\nLINE\n8\nL99999\n10\n0\n20\n0\n11\n1\n21\n1\n");
    const ReadResult read = readDxfData(content);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.document->layers().size(), kLayers + 1); // and "0"
    const ReadResult again = readDxfData(dxfContent(*read.document));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.document->layers().size(), kLayers + 1);
}

QTEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
