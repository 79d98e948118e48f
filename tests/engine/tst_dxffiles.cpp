// DXF files: round trips checked by ezdxf, text encodings, bad input, and the save rules.
#include "documentfile.h"
#include "dxffixtures.h"
#include "dxfformat.h"
#include "dxfhandles.h"
#include "dxfreader.h"
#include "dxftextcodec.h"
#include "dxfwriter.h"
#include "entitygeometry.h"
#include "entitytransform.h"
#include "readahead.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace cad;

namespace {

// A file that can't be opened gives the same empty array as an empty one, so a comparison with
// known non-empty content also fails when the file is missing.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates what was there, and a short write counts as failure. The QFile closes on
// return, so the bytes are on disk before the caller opens the path with another reader.
bool writeAll(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The result is meant as a yes or no inside QVERIFY: it is `out` itself when something matched,
// else nullptr. The id arrives through `out`, which is reset to kNoObject first, so an id left
// from an earlier search can't pass for a match.
const ObjectId *findEntity(const Document &doc, ObjectId owner, EntityType type, ObjectId *out) {
    *out = kNoObject;
    doc.forEachEntity(owner, [&](ObjectId id, const Entity &e) {
        // The walk can't be stopped early, so this test on *out keeps the first match and ignores
        // later ones. Tests with two lines in the drawing depend on getting the first.
        if (!*out && e.type() == type)
            *out = id;
    });
    return *out ? out : nullptr;
}

// The smallest drawing used here: no header, tables or blocks, just one line from (1.5, 2) to (3,
// 4) on layer WALLS. The bad input rows cut it at byte offsets, so changing its text moves where
// those cuts fall.
const QByteArray kMinimalEntities = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nWALLS\n 10\n1.5\n 20\n2\n 11\n3\n 21\n4\n"
                                    "  0\nENDSEC\n  0\nEOF\n";

} // namespace

// Qt Test runs the private slots as tests in the order declared, and a slot whose name ends in
// "_data" supplies the rows for the test it is named after. One object serves the whole run.
class TestDxfFiles : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEverything_data();
    void roundTripKeepsEverything();
    void minimalFileOpens();
    void textCodec_data();
    void textCodec();
    void handleTables_data();
    void handleTables();
    void badInputFailsClearly_data();
    void badInputFailsClearly();
    void overlongValuesAreShortened();
    void unsupportedContentIsCounted();
    void saveRules();
    void savedDwgNameHoldsDxf();
    void readAheadOnlyForTheSameFile_data();
    void readAheadOnlyForTheSameFile();
    void boxesMadeByTheReadFollowEdits();
    void boxOfEveryKindFollowsEdits_data();
    void boxOfEveryKindFollowsEdits();

private:
    // Shared by all the tests and deleted with its contents when the test object goes. Files stay
    // there from one test to the next, so each test or row needs its own file names.
    QTemporaryDir m_dir;
};

void TestDxfFiles::roundTripKeepsEverything_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("R2010, UTF-8, true colours") << "R2010";
    QTest::newRow("R2000, GBK") << "R2000";
}

// The fixture is made outside the reader and writer under test, read, checked against the model,
// written again, then compared twice: by ezdxf and by a second read. The ezdxf comparison catches
// a mistake that our reader and writer share, which a read of our own output would hide.
void TestDxfFiles::roundTripKeepsEverything() {
    QFETCH(QString, version);
    const QString original = m_dir.filePath(version + "-original.dxf");
    const QString saved = m_dir.filePath(version + "-saved.dxf");
    const QString made = makeAllKindsFixture(original, version);
    // The fixture helper returns an error text, so empty means success; the text becomes the
    // failure message.
    QVERIFY2(made.isEmpty(), qPrintable(made));

    ReadResult read = readDxf(original);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY2(read.report.isClean(), qPrintable(read.report.summary()));
    const Document &doc = *read.document;
    QVERIFY(doc.checkIntegrity());
    // Filling the document during the read must not count as an edit, or a drawing just opened
    // would look as if it needed saving.
    QVERIFY(!doc.isModified());

    // A few values as the model holds them.
    QVERIFY(doc.layerByName("红色层"));
    QCOMPARE(doc.layerByName("红色层")->color, CadColor::fromIndex(1));
    QVERIFY(!doc.layerByName("OFF")->on);
    QVERIFY(doc.layerByName("FROZEN")->frozen);
    QVERIFY(doc.layerByName("LOCKED")->locked);
    QCOMPARE(doc.layerByName("WIDE")->lineweight, 50);
    // Only the R2010 fixture carries true colours, so the R2000 row skips these checks.
    if (version == "R2010") { // a true colour keeps the index colour the file gives beside it
        QCOMPARE(doc.layerByName("TRUE")->color, CadColor::fromRgb(qRgb(12, 200, 7), 3));
        QCOMPARE(doc.layerByName("TRUE")->color.index(), 3);
    }
    QCOMPARE(doc.layoutNames(), QStringList({"Model", "Layout1", "图纸2"}));
    QCOMPARE(doc.variable("LTSCALE").toDouble(), 2.5);
    ObjectId id;
    QVERIFY(findEntity(doc, doc.modelSpace(), EntityType::Text, &id));
    QCOMPARE(doc.entity(id)->as<TextGeom>()->text, QStringLiteral("中文文字 abc"));
    QCOMPARE(doc.entity(id)->as<TextGeom>()->rotation, 30.0);
    QVERIFY(findEntity(doc, doc.modelSpace(), EntityType::Insert, &id));
    const InsertGeom *insert = doc.entity(id)->as<InsertGeom>();
    QCOMPARE(insert->block, QStringLiteral("零件"));
    QCOMPARE(insert->attributes.size(), 1);
    QCOMPARE(insert->attributes[0].geom.text.text, QStringLiteral("值一"));
    QCOMPARE(doc.entityCount(doc.blockId("零件")), 3);

    const Status written = writeDxf(doc, saved);
    QVERIFY2(written.ok, qPrintable(written.message));
    // The format is recognised from the first 64 bytes alone, so the rest of the file isn't needed
    // here.
    QCOMPARE(sniffFormat(readAll(saved).left(64)), FileFormat::AsciiDxf);
    // In the file's own version when that is later than R2000 (its header stays valid).
    QVERIFY(readAll(saved).contains(version == "R2010" ? "$ACADVER\n  1\nAC1024\n" : "$ACADVER\n  1\nAC1015\n"));
    const QString differences = ezdxfDifferences(original, saved);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));

    // And our own reader reads back what it wrote.
    ReadResult again = readDxf(saved);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.report.entities, read.report.entities);
    // Layouts are paired by name between the two documents, and their entity counts compared; ids
    // are looked up separately in each document.
    for (ObjectId layout : doc.layouts())
        QCOMPARE(again.document->entityCount(again.document->layoutId(doc.nameOf(layout))), doc.entityCount(layout));
}

void TestDxfFiles::minimalFileOpens() {
    const ReadResult read = readDxfData(kMinimalEntities, "minimal.dxf");
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY(read.document->layerByName("WALLS")); // entities may name layers the file never defines
    ObjectId id;
    QVERIFY(findEntity(*read.document, read.document->modelSpace(), EntityType::Line, &id));
    QCOMPARE(read.document->entity(id)->as<LineGeom>()->start, QPointF(1.5, 2));
    // The file defines no layouts, yet the document must still have a model space and one paper
    // layout.
    QCOMPARE(read.document->layoutNames(), QStringList({"Model", "Layout1"}));
}

void TestDxfFiles::textCodec_data() {
    QTest::addColumn<QString>("acadver");
    QTest::addColumn<QString>("codepage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK before R2007") << "AC1015" << "ANSI_936" << QByteArray("\xd6\xd0\xce\xc4 A") << "中文 A";
    // From AC1021 on the bytes are UTF-8 whatever the code page says: ANSI_936 is given here, and
    // E4 B8 AD must still come out as one character.
    QTest::newRow("UTF-8 from R2007") << "AC1021" << "ANSI_936" << QByteArray("\xe4\xb8\xad") << "中";
    QTest::newRow("\\U+ escapes") << "AC1015" << "ANSI_1252" << QByteArray("\\U+4E2D\\U+6587x") << "中文x";
    // The digit after \M+ picks the code page for the four hex digits that follow. Here 5 means
    // GBK, so D6D0 decodes to a Chinese character although the file itself is ANSI_1252.
    QTest::newRow("\\M+ double-byte escape") << "AC1015" << "ANSI_1252" << QByteArray("\\M+5D6D0") << "中";
    // \b is no escape the codec knows, and \U+12 has two hex digits where four are needed, so both
    // pass through unchanged.
    QTest::newRow("a lone backslash stays") << "AC1015" << "ANSI_936" << QByteArray("a\\b\\U+12") << "a\\b\\U+12";
    QTest::newRow("windows-1252 by default") << "AC1009" << "" << QByteArray("caf\xe9") << "café";
    // A trail byte may be a backslash: it is part of the character, no escape.
    QTest::newRow("GBK trail byte 0x5C") << "AC1015" << "ANSI_936" << QByteArray("\x81\x5CU+4E2D") << "乗U+4E2D";
    QTest::newRow("escape between Chinese") << "AC1015" << "ANSI_936" << QByteArray("\xd6\xd0\\U+6587\xb9\xa6")
                                            << "中文功";
    // The last D6 has no trail byte. It is kept as the lone surrogate 0xDC00 + 0xD6 = U+DCD6, so
    // the byte is not lost and can be encoded again.
    QTest::newRow("GBK lead byte at the end")
        << "AC1015" << "ANSI_936" << QByteArray("\xd6\xd0\xd6") << QString("中") + QChar(0xDCD6);
    // \P is formatting that belongs to the text itself, not a character escape, so the codec must
    // leave it in place.
    QTest::newRow("Big5") << "AC1015" << "ANSI_950" << QByteArray("\xa4\xa4 \\P") << "中 \\P";
    // FF can't occur in UTF-8 and becomes U+DCFF, while the four bytes after it still decode as
    // one character: a stray byte must not throw the decoder out of step.
    QTest::newRow("UTF-8 with a stray byte")
        << "AC1021" << "" << QByteArray("\xe4\xb8\xad\xff\xf0\x9f\x98\x80") << QString("中") + QChar(0xDCFF) + "😀";
    QTest::newRow("UTF-8 escape") << "AC1021" << "" << QByteArray("\xe4\xb8\xad\\U+6587\\M+5B9A6") << "中文功";
}

// Each row is decoded with its own codec, then its text goes through a GBK codec and back. That
// second half also covers the lone surrogates from the broken rows.
void TestDxfFiles::textCodec() {
    QFETCH(QString, acadver);
    QFETCH(QString, codepage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const DxfTextCodec codec = DxfTextCodec::forFile(acadver, codepage);
    QCOMPARE(codec.decode(bytes.toStdString()), text);
    // Whatever is written reads back the same.
    const DxfTextCodec gbk = DxfTextCodec::forFile("AC1015", "ANSI_936");
    QCOMPARE(gbk.decode(gbk.encode(text).toStdString()), text);
    const QString outside = QStringLiteral("ä€😀");
    // Characters the GBK codec doesn't write as bytes become \U+ escapes of UTF-16 units. The
    // emoji lies above U+FFFF, so it takes two, D83D and DE00, and decoding must join them again.
    QCOMPARE(gbk.encode(outside), QByteArray("\\U+00E4\\U+20AC\\U+D83D\\U+DE00"));
    QCOMPARE(gbk.decode(gbk.encode(outside).toStdString()), outside);
}

// The writer's handle tables, for file handles close together (a bitmap) and far apart (a sorted array).
void TestDxfFiles::handleTables_data() {
    QTest::addColumn<QVector<qulonglong>>("fileHandles");
    QTest::addColumn<qulonglong>("seed");
    // Out of order and with 0x25 twice on purpose: the set has to cope with unsorted and repeated
    // handles.
    const QVector<qulonglong> close{0x30, 0x20, 0x25, 0x21, 0x25};
    QTest::newRow("close together") << close << qulonglong(0x31);
    // The expected seed is one above the highest file handle: 0x30 gives 0x31, and 0xFFFFFFFFFF
    // gives 0x10000000000.
    QTest::newRow("far apart") << close + QVector<qulonglong>{0xFFFFFFFFFFull} << qulonglong(0x10000000000ull);
}

void TestDxfFiles::handleTables() {
    QFETCH(QVector<qulonglong>, fileHandles);
    QFETCH(qulonglong, seed);
    DrawingKeep keep;
    const std::vector<unsigned long> numbers(fileHandles.begin(), fileHandles.end());
    keep.fileHandles = HandleSet(numbers.data(), numbers.size());
    // Handles added later (an image's definition) join the file's, in either form.
    const HandleSet more = keep.fileHandles.with({0x22, 0x40});
    QVERIFY(more.contains(0x22) && more.contains(0x40) && more.contains(0x25) && more.contains(0x30));
    QVERIFY(!more.contains(0x23) && !more.contains(0x41));
    // Among the close handles the added 0x40 is the highest; in the other row the far handle still
    // is.
    QCOMPARE(more.highest(), qMax(0x40ul, keep.fileHandles.highest()));
    DxfHandles handles(&keep);
    QVERIFY(handles.isReserved(0x25));
    // with() returned a new set and left keep's own alone, so 0x22 is not reserved here and can be
    // handed out below.
    QVERIFY(!handles.isReserved(0x22));
    // Handles in text are hexadecimal. 0x21 was in the file but nothing has claimed it yet, so a
    // reference to it leads nowhere; once claimed below, it no longer dangles.
    QVERIFY(handles.isDangling("21"));
    QVERIFY(!handles.isDangling("22")); // never the file's
    // Fresh handles go up from 0x20 around the file's.
    QCOMPARE(handles.take(), 0x22ul);
    // The file's 0x20 and 0x21 were passed over, so counting began at 0x22. It runs to 0x24, skips
    // the file's 0x25 and goes on at 0x26.
    QCOMPARE(handles.take(), 0x23ul);
    QCOMPARE(handles.take(), 0x24ul);
    QCOMPARE(handles.take(), 0x26ul);
    QVERIFY(handles.isUsed(0x22));
    QVERIFY(!handles.isUsed(0x27));
    // Reserved and used are different states: 0x20 is kept back for the file's object but counts
    // as used only once it has been claimed.
    QVERIFY(!handles.isUsed(0x20));
    // A file handle is claimed once; a taken or unknown one never.
    QCOMPARE(handles.claim(std::string("21")), 0x21ul);
    // Zero is the refusal. Giving the same handle out twice would leave two objects in the written
    // file with one handle.
    QCOMPARE(handles.claim(0x21), 0ul);
    QVERIFY(handles.isUsed(0x21));
    QVERIFY(!handles.isDangling("21"));
    QCOMPARE(handles.claim(0x22), 0ul);
    // 0x99 was never in the file, and "zz" in the next check is not hexadecimal; both are refused
    // in the same way as a handle already taken.
    QCOMPARE(handles.claim(std::string("99")), 0ul);
    QCOMPARE(handles.claim(std::string("zz")), 0ul);
    // 0x21 is gone, so the call falls back to a fresh handle. The last one taken was 0x26, which
    // makes it 0x27.
    QCOMPARE(handles.claimOrTake("21"), 0x27ul);
    QCOMPARE(qulonglong(handles.seed()), seed);
    // Taken past the highest file handle, the seed follows.
    DxfHandles fresh(&keep);
    // Twenty fresh handles starting at 0x20 must step over the file's 0x20, 0x21, 0x25 and 0x30,
    // so the last is 0x37 and the seed at least 0x38, which is 0x20 + 20 + 4. In the far row the
    // file's own handle still decides.
    for (int i = 0; i < 20; ++i)
        fresh.take();
    QCOMPARE(qulonglong(fresh.seed()), std::max<qulonglong>(seed, 0x20 + 20 + 4));
}

// The second column is a piece of the Chinese error message the user should see, so changing the
// wording of those messages means changing these rows too.
void TestDxfFiles::badInputFailsClearly_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mentions");
    QByteArray random(4096, 0);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char &c : random)
        c = char(generator.bounded(256));
    QTest::newRow("empty file") << QByteArray() << "为空";
    QTest::newRow("random bytes") << random << "";
    // The length is passed because the literal contains zero bytes; without it the array would end
    // at the first one. The binary DXF row does the same for its final zero.
    QTest::newRow("a DWG file") << QByteArray("AC1032\0\0\0\0\0\x0f\x01", 13) + random << "DWG";
    QTest::newRow("binary DXF") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + random << "二进制";
    // Dropping 12 bytes removes the EOF group and the end of ENDSEC, so the data stops after
    // "END".
    QTest::newRow("truncated") << kMinimalEntities.left(kMinimalEntities.size() - 12) << "截断";
    // The first 30 bytes end with the "L" of LINE, in the middle of a value.
    QTest::newRow("cut inside a group") << kMinimalEntities.left(30) << "截断";
    QTest::newRow("absurd group code") << QByteArray("  0\nSECTION\n  2\nENTITIES\n99999\nx\n  0\nEOF\n") << "组码";
    // After the SECTION group the reader expects a group code and finds "LINE" instead.
    QTest::newRow("text as group code") << QByteArray("  0\nSECTION\nLINE\n8\n  0\nEOF\n") << "组码";
    // The file claims two billion vertices and gives one. The count must be rejected as damage,
    // not believed.
    QTest::newRow("absurd vertex count")
        << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\n0\n 90\n2000000000\n 10\n0\n 20\n0\n"
                      "  0\nENDSEC\n  0\nEOF\n")
        << "损坏";
    QTest::newRow("negative knot count")
        << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n  8\n0\n 72\n-7\n  0\nENDSEC\n  0\nEOF\n") << "损坏";
}

// The same `file` goes from the open to the save: a failed open sets openFailed in it, and the
// save must then refuse to write over a file the program could not read.
void TestDxfFiles::badInputFailsClearly() {
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    // Each row gets its own file, named after its tag. The name always ends in .dxf, even for the
    // DWG and binary rows, so those have to be told apart by content.
    const QString path = m_dir.filePath(QString("bad-%1.dxf").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(writeAll(path, content));

    DocumentFile file;
    const ReadResult read = openDocument(path, file);
    QVERIFY(!read.ok());
    QVERIFY(!read.error.isEmpty());
    QVERIFY2(read.error.contains(mentions), qPrintable(read.error));
    QVERIFY(file.openFailed);

    // The drawing that failed to open never replaces the file.
    Document empty;
    const Status saved = saveDocument(empty, path, file);
    QVERIFY(!saved.ok);
    QCOMPARE(readAll(path), content);
    // A refused save stops before the backup step too, so no stray copy is left beside the file.
    QVERIFY(!QFile::exists(path + ".bak"));
}

void TestDxfFiles::overlongValuesAreShortened() {
    const QByteArray longText(5000, 'x');
    const QByteArray content = "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  1\n" + longText +
                               "\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n";
    const ReadResult read = readDxfData(content);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.report.entities, 2); // the groups after the long value are still in step
    // Shortening a value doesn't fail the read, but it loses data, so the report has to say so.
    QVERIFY(!read.report.isClean());
    QVERIFY(!read.report.summary().isEmpty());
}

void TestDxfFiles::unsupportedContentIsCounted() {
    const QString path = m_dir.filePath("unsupported.dxf");
    // The fixture is a piece of Python run against the model space: one plain line, plus three
    // entities of two kinds that the model doesn't interpret.
    const QString made = makeFixture(path, "R2010", R"(
msp.add_line((0, 0), (1, 1))
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 2)])
msp.add_xline((0, 0), (1, 0))
)");
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const ReadResult read = readDxf(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.document->entityCount(read.document->modelSpace()), 4); // kept, not dropped
    // Counted by DXF type name, so the two faces share one entry.
    QCOMPARE(read.report.uninterpreted.value("3DFACE"), 2);
    QCOMPARE(read.report.uninterpreted.value("XLINE"), 1);
    QVERIFY(read.report.summary().contains("3DFACE"));
}

// One document and one DocumentFile go through all the saves in turn, so the order matters: each
// step relies on the modified flag, the path and the backup left by the one before.
void TestDxfFiles::saveRules() {
    const QString path = m_dir.filePath("rules.dxf");
    QVERIFY(writeAll(path, kMinimalEntities));
    DocumentFile file;
    ReadResult read = openDocument(path, file);
    QVERIFY2(read.ok(), qPrintable(read.error));
    Document &doc = *read.document;
    QVERIFY(doc.addLayer(Layer{"新层", true, false, false, true, CadColor::fromIndex(3), "Continuous", 25, {}}));
    QVERIFY(doc.isModified());

    // The first overwrite keeps the original as ".bak"; later ones leave that copy alone.
    QVERIFY(saveDocument(doc, path, file));
    QCOMPARE(readAll(path + ".bak"), kMinimalEntities);
    QVERIFY(!doc.isModified());
    QVERIFY(readDxf(path).document->layerByName("新层"));
    QVERIFY(saveDocument(doc, path, file));
    // By now the file on disk already has the new layer. A backup made again at this save would
    // hold that version, and the original would be gone.
    QCOMPARE(readAll(path + ".bak"), kMinimalEntities);

    // A copy elsewhere does not clear the modified flag.
    QVERIFY(doc.setCurrentLayer("新层"));
    // The last argument, false, makes this a copy: the document stays tied to its first path and
    // still counts as unsaved there.
    QVERIFY(saveDocument(doc, m_dir.filePath("copy.dxf"), file, false));
    QVERIFY(doc.isModified());
    QCOMPARE(file.path, path);

    // Only .dxf and .dwg names.
    const Status refused = saveDocument(doc, m_dir.filePath("drawing.txt"), file);
    QVERIFY(!refused.ok);
    QVERIFY(!QFile::exists(m_dir.filePath("drawing.txt")));
    // The name rule holds in the writer as well, for callers that don't go through saveDocument.
    QVERIFY(!writeDxf(doc, m_dir.filePath("noext")).ok);

    // A save that cannot be written reports it and changes nothing.
    const Status failed = saveDocument(doc, m_dir.filePath("rules.dxf/inside.dxf"), file);
    // The target lies "inside" rules.dxf, which is an ordinary file, so no file can be created
    // there.
    QVERIFY(!failed.ok);
    QVERIFY(!failed.message.isEmpty());
    QVERIFY(doc.isModified());
}

// A .dwg name is accepted, in capitals too, but what is written is still ASCII DXF. Reading it
// back works because the content decides the format, not the suffix.
void TestDxfFiles::savedDwgNameHoldsDxf() {
    Document doc;
    Entity e;
    e.geom = CircleGeom{{1, 1}, 2};
    QVERIFY(doc.addEntity(doc.modelSpace(), e));
    const QString path = m_dir.filePath("drawing.DWG");
    QVERIFY(writeDxf(doc, path));
    QCOMPARE(sniffFormat(readAll(path).left(64)), FileFormat::AsciiDxf);
    const ReadResult read = readDxf(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.report.entities, 1);
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestDxfFiles)

void TestDxfFiles::readAheadOnlyForTheSameFile_data() {
    QTest::addColumn<QString>("change"); // what happens between the read's start and the open
    QTest::addColumn<int>("entities");   // what the open must find
    QTest::newRow("nothing") << "" << 1;
    QTest::newRow("rewritten in place") << "rewrite" << 2;
    QTest::newRow("replaced by a rename") << "rename" << 2;
    QTest::newRow("another file opened first") << "other" << 1;
    // -1 stands for an open that must fail.
    QTest::newRow("removed") << "remove" << -1;
}

// Nothing here waits for the read made ahead, so it may finish before or after the change. The
// open has to give the right result in both cases.
void TestDxfFiles::readAheadOnlyForTheSameFile() {
    QFETCH(QString, change);
    QFETCH(int, entities);
    const QByteArray twoLines = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
                                "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n2\n 21\n2\n  0\nENDSEC\n  0\nEOF\n";
    const QString path = m_dir.filePath(QStringLiteral("ahead-%1.dxf").arg(change));
    const QString other = m_dir.filePath(QStringLiteral("ahead-second.dxf"));
    QVERIFY(writeAll(path, kMinimalEntities));
    QVERIFY(writeAll(other, twoLines));

    ReadAhead::start(path);
    if (change == "rewrite") {
        QVERIFY(writeAll(path, twoLines));
    } else if (change == "rename") {
        QVERIFY(writeAll(path + ".new", twoLines));
        // The system call replaces an existing target, which QFile::rename refuses to do. The path
        // then leads to a different file from the one the read started on.
        QVERIFY(::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0);
    } else if (change == "other") {
        DocumentFile otherFile;
        // The read under way belongs to the first path. This open must find the second file's two
        // lines, not the single line read ahead.
        const ReadResult read = openDocument(other, otherFile);
        QVERIFY(read.ok());
        QCOMPARE(read.document->entityCount(read.document->modelSpace()), 2);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(path));
    }

    // The open finds the file as it is now, whether it took the read made ahead or read again.
    DocumentFile file;
    const ReadResult read = openDocument(path, file);
    // The path is recorded even when the open fails, as in the "removed" row.
    QCOMPARE(file.path, path);
    if (entities < 0) {
        QVERIFY(!read.ok());
        QVERIFY(file.openFailed);
    } else {
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.document->entityCount(read.document->modelSpace()), entities);
    }
    // A read made ahead is handed over once at most.
    QVERIFY(!ReadAhead::take(path));

    // Taken as it is when nothing changed, relative path and all.
    QVERIFY(writeAll(path, kMinimalEntities));
    ReadAhead::start(path);
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    std::optional<ReadResult> ahead = ReadAhead::take(QFileInfo(path).fileName());
    // Restored before the result is checked: a failing QVERIFY returns at once and would leave the
    // later tests running in the temporary directory.
    QVERIFY(QDir::setCurrent(cwd));
    QVERIFY(ahead && ahead->ok());
    QCOMPARE(ahead->document->entityCount(ahead->document->modelSpace()), 1);
}

// The reader works out every entity's box before handing the drawing over: the extents must still
// follow every later change, as boxes worked out on demand do.
void TestDxfFiles::boxesMadeByTheReadFollowEdits() {
    const QByteArray twoLayers = "  0\nSECTION\n  2\nENTITIES\n"
                                 "  0\nLINE\n  8\nA\n 10\n0\n 20\n0\n 11\n10\n 21\n5\n"
                                 "  0\nLINE\n  8\nB\n 10\n20\n 20\n-3\n 11\n30\n 21\n1\n"
                                 "  0\nCIRCLE\n  8\nA\n 10\n5\n 20\n5\n 40\n2\n"
                                 "  0\nENDSEC\n  0\nEOF\n";
    ReadResult read = readDxfData(twoLayers, QStringLiteral("two layers.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    Document &doc = *read.document;
    const ObjectId model = doc.modelSpace();
    const auto box = [&] { return doc.extents(model).toRect(); };
    // The lines reach from (0, 0) to (10, 5) and from (20, -3) to (30, 1), and the circle up to y
    // = 7. Together that is x 0 to 30 and y -3 to 7, hence a height of 10.
    QCOMPARE(box(), QRectF(0, -3, 30, 10));

    ObjectId line = kNoObject, circle = kNoObject;
    QVERIFY(findEntity(doc, model, EntityType::Line, &line));
    QVERIFY(findEntity(doc, model, EntityType::Circle, &circle));
    // Entities are changed on a copy and handed back through setEntity, which is how the document
    // learns that a box is out of date and can undo the change.
    Entity moved = *doc.entity(line);
    moved.as<LineGeom>()->end = QPointF(10, 40);
    QVERIFY(doc.setEntity(line, moved).ok);
    QCOMPARE(box(), QRectF(0, -3, 30, 43));
    QVERIFY(doc.undo());
    QCOMPARE(box(), QRectF(0, -3, 30, 10));

    Layer b = *doc.layer(doc.layerId(QStringLiteral("B")));
    b.frozen = true;
    QVERIFY(doc.setLayer(doc.layerId(QStringLiteral("B")), b).ok);
    // With layer B frozen its line no longer counts, leaving the first line and the circle: x 0 to
    // 10, y 0 to 7.
    QCOMPARE(box(), QRectF(0, 0, 10, 7));
    QVERIFY(doc.eraseEntity(line).ok);
    QCOMPARE(box(), QRectF(3, 3, 4, 4));
}

// Some kinds keep their box in the document, others have it worked out when asked: either way the
// box the document gives is the entity's own after the read, a move, an undo and a change of kind.
void TestDxfFiles::boxOfEveryKindFollowsEdits_data() {
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<int>("type");
    QTest::newRow("line") << QByteArray("  0\nLINE\n  8\n0\n 10\n1\n 20\n2\n 11\n4\n 21\n-6\n") << int(EntityType::Line);
    QTest::newRow("circle") << QByteArray("  0\nCIRCLE\n  8\n0\n 10\n5\n 20\n5\n 40\n2\n") << int(EntityType::Circle);
    // From 30 to 200 degrees the arc passes its top and its leftmost point, so the box runs from x
    // = 3 to about 6.73 and from about 4.32 to y = 7. The end points alone would give too small a
    // box.
    QTest::newRow("arc") << QByteArray("  0\nARC\n  8\n0\n 10\n5\n 20\n5\n 40\n2\n 50\n30\n 51\n200\n")
                         << int(EntityType::Arc);
    QTest::newRow("solid") << QByteArray("  0\nSOLID\n  8\n0\n 10\n0\n 20\n0\n 11\n3\n 21\n0\n 12\n0\n 22\n2\n"
                                         " 13\n0\n 23\n2\n")
                           << int(EntityType::Solid);
    // The bulge of 1 turns the first segment into a half circle below the x axis, down to y = -2,
    // so the box is larger than the vertices suggest.
    QTest::newRow("polyline") << QByteArray("  0\nLWPOLYLINE\n  8\n0\n 90\n3\n 70\n0\n 10\n0\n 20\n0\n 42\n1\n"
                                            " 10\n4\n 20\n0\n 10\n4\n 20\n3\n")
                              << int(EntityType::Polyline);
    QTest::newRow("text") << QByteArray("  0\nTEXT\n  8\n0\n 10\n2\n 20\n3\n 40\n2.5\n  1\nBOX\n 50\n30\n")
                          << int(EntityType::Text);
    QTest::newRow("point") << QByteArray("  0\nPOINT\n  8\n0\n 10\n7\n 20\n-1\n") << int(EntityType::Point);
}

void TestDxfFiles::boxOfEveryKindFollowsEdits() {
    QFETCH(QByteArray, entity);
    QFETCH(int, type);
    // The entity under test comes first, so that findEntity returns it in the "line" row as well.
    // The second line lies far off and never changes, which gives the drawing's extents a known
    // other part.
    const QByteArray data = "  0\nSECTION\n  2\nENTITIES\n" + entity +
                            "  0\nLINE\n  8\n0\n 10\n-50\n 20\n-50\n 11\n-40\n 21\n-45\n"
                            "  0\nENDSEC\n  0\nEOF\n";
    ReadResult read = readDxfData(data, QStringLiteral("one of a kind.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    Document &doc = *read.document;
    ObjectId id = kNoObject;
    QVERIFY(findEntity(doc, doc.modelSpace(), EntityType(type), &id));
    // Compares the box the document gives with one worked out afresh from the entity. QVERIFY2
    // returns only from the lambda, so after a mismatch the test is marked failed but carries on.
    const auto same = [&](const char *when) {
        const Extents given = doc.entityExtents(id), own = computeExtents(*doc.entity(id), doc);
        QVERIFY2(given.valid && own.valid && given.toRect() == own.toRect(), when);
    };
    same("read");
    const QRectF read0 = doc.entityExtents(id).toRect();
    QVERIFY(doc.setEntity(id, transformed(*doc.entity(id), Transform2D::translation({100, 50}))).ok);
    same("moved");
    QCOMPARE(doc.entityExtents(id).toRect(), read0.translated(100, 50));
    QVERIFY(doc.undo());
    same("undone");
    QCOMPARE(doc.entityExtents(id).toRect(), read0);
    // Leaves the entity moved, so the change of kind below starts from, and is undone to, the
    // moved entity.
    QVERIFY(doc.redo());
    same("redone");

    // Another kind in the same place, and back.
    Entity other = *doc.entity(id);
    // A text becomes a line and every other kind becomes a text, so the kind changes in each row.
    // Only the geometry is replaced; the rest of the entity is carried over.
    if (type == int(EntityType::Text)) {
        other.geom = LineGeom{{-1, -2}, {30, 40}};
    } else {
        TextGeom text;
        text.position = QPointF(-1, -2);
        text.text = QStringLiteral("WIDE TEXT");
        other.geom = text;
    }
    QVERIFY(doc.setEntity(id, other).ok);
    same("other kind");
    QVERIFY(doc.undo());
    same("kind back");
    Extents both = doc.entityExtents(id); // (a point's box is no QRectF to unite)
    both.add(Extents::fromRect(QRectF(-50, -50, 10, 5)));
    // For the circle, the moved box runs from (103, 53) to (107, 57). Joined with the far line's
    // it must give (-50, -50) to (107, 57), with nothing left over from the old place or the other
    // kind.
    QCOMPARE(doc.extents(doc.modelSpace()).toRect(), both.toRect());
}

#include "tst_dxffiles.moc"
