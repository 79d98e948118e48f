// The engine reads the numbers of points, lines, arcs, circles, ellipses and inserts itself; dxflib is
// the oracle: every value, however odd, must come out as dxflib's own reading gives it.
#include "dxfrawbasics.h"
#include "dxfreader.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>

using namespace cad;

namespace {

// What dxflib reports of the first entity of a file, as a list of numbers.
struct DxflibCapture : DL_CreationAdapter {
    QVector<double> values;
    // Kept apart from the list so that a test can tell an entity dxflib never reported from one
    // whose numbers differ.
    bool reported = false;
    void take(std::initializer_list<double> v) {
        // The first report wins and later ones are ignored, which matches the test's own loop over
        // the engine's entities: it too keeps the first list it gets.
        if (!reported)
            values = v;
        reported = true;
    }
    // The order of the numbers in each of these lists is shared with engineValues(), because the
    // two lists are compared index by index. A number added or moved here has to be added or moved
    // there as well.
    void addPoint(const DL_PointData &d) override { take({d.x, d.y}); }
    void addLine(const DL_LineData &d) override { take({d.x1, d.y1, d.x2, d.y2}); }
    void addArc(const DL_ArcData &d) override { take({d.cx, d.cy, d.radius, d.angle1, d.angle2}); }
    void addCircle(const DL_CircleData &d) override { take({d.cx, d.cy, d.radius}); }
    void addEllipse(const DL_EllipseData &d) override {
        take({d.cx, d.cy, d.mx, d.my, d.ratio, d.angle1, d.angle2});
    }
    // The counts are converted to double so that they fit the list. They land at indexes 5 and 6,
    // which entitiesReadAsDxflibReadsThem() relies on when it raises them to 1.
    void addInsert(const DL_InsertData &d) override {
        take({d.ipx, d.ipy, d.sx, d.sy, d.angle, double(d.cols), double(d.rows), d.colSp, d.rowSp});
    }
};

// The same numbers of the engine's entity.
QVector<double> engineValues(const Entity &e) {
    if (auto *g = e.as<PointGeom>())
        return {g->position.x(), g->position.y()};
    if (auto *g = e.as<LineGeom>())
        return {g->start.x(), g->start.y(), g->end.x(), g->end.y()};
    if (auto *g = e.as<ArcGeom>())
        return {g->center.x(), g->center.y(), g->radius, g->startAngle, g->endAngle};
    if (auto *g = e.as<CircleGeom>())
        return {g->center.x(), g->center.y(), g->radius};
    if (auto *g = e.as<EllipseGeom>())
        return {g->center.x(), g->center.y(), g->majorAxis.x(), g->majorAxis.y(),
                g->ratio,      g->startParam, g->endParam};
    if (auto *g = e.as<InsertGeom>())
        return {g->position.x(),    g->position.y(), g->scaleX,        g->scaleY,    g->rotation,
                double(g->columns), double(g->rows), g->columnSpacing, g->rowSpacing};
    // An entity of another kind gives an empty list, so the test goes on to the next entity, and
    // fails on the size check if none follows.
    return {};
}

// Wraps one entity in the smallest drawing the tests need. The empty block B, based at the origin,
// is there for the inserts that name it. The entity must be whole pairs of code and value lines
// ending in a line break, or the ENDSEC after it would be read out of step.
QByteArray drawing(const QByteArray &entity) {
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n" +
           entity + "0\nENDSEC\n0\nEOF\n";
}

// Compares bit by bit instead of with a tolerance, so 0 and -0 count as different and a difference
// in the last digit fails. NaN is the exception: its bits may vary, so two NaNs count as the same
// number.
bool sameNumber(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

} // namespace

class TestDxfReadRules : public QObject {
    Q_OBJECT
  private slots:
    void numbersReadAsDxflibReadsThem_data();
    void numbersReadAsDxflibReadsThem();
    void entitiesReadAsDxflibReadsThem_data();
    void entitiesReadAsDxflibReadsThem();
    void insertWithoutBlockNameIsCountedInvalid();
    void blankNumbersAreNeverGarbage();
    void aSectionIsNamedByItsFirstName();

  private:
    // Holds the one file dxflib reads from disk. It is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestDxfReadRules::numbersReadAsDxflibReadsThem_data() {
    QTest::addColumn<QByteArray>("value");
    // Each text is also the name of its row. The list covers signs, leading blanks, a comma for
    // the point, trailing letters, text with no number in it, and values beyond either end of a
    // double's range, such as 1e400 and 1e-400.
    for (const char *v : {"1.5",
                          "-3",
                          "+4",
                          "  7",
                          "\t-2.25",
                          ".5",
                          "5.",
                          "1e5",
                          "1E+05",
                          "-0",
                          "1,5",
                          "1,234.5",
                          "2.5x",
                          "1 2",
                          "abc",
                          "",
                          "-",
                          "+",
                          ".",
                          "--1",
                          "+-1",
                          "nan",
                          "inf",
                          "-inf",
                          "0x10",
                          "1e",
                          "1e400",
                          "-1e400",
                          "1e-400",
                          "4.9e-324",
                          "123456789012345678901234567890"})
        QTest::newRow(v) << QByteArray(v);
}

void TestDxfReadRules::numbersReadAsDxflibReadsThem() {
    QFETCH(QByteArray, value);
    DL_Dxf dxflib;
    const double expected = dxflib.toReal(value.toStdString());
    const double actual = dxflibReal(value.toStdString());
    QVERIFY2(sameNumber(actual, expected), qPrintable(QStringLiteral("%1 read as %2, dxflib reads %3")
                                                          .arg(QString::fromLatin1(value))
                                                          .arg(actual)
                                                          .arg(expected)));
}

void TestDxfReadRules::entitiesReadAsDxflibReadsThem_data() {
    QTest::addColumn<QByteArray>("entity");
    // Code 10 comes as 1 and again as 9 after the other coordinates, so the line must start at x =
    // 9.
    QTest::newRow("line, a code given twice: the last counts")
        << QByteArray("0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n10\n9\n");
    QTest::newRow("line, odd numbers") << QByteArray("0\nLINE\n10\n1,5\n20\n abc\n11\n+2.5x\n21\n\t-7\n");
    QTest::newRow("point, nothing given") << QByteArray("0\nPOINT\n");
    // The angles 370 and -10 lie outside one turn. They are compared as plain numbers, so bringing
    // either into 0 to 360 on one side only would fail.
    QTest::newRow("arc") << QByteArray("0\nARC\n10\n1\n20\n2\n40\n3\n50\n370\n51\n-10\n");
    // After 1001 the pairs belong to the application's extended data. The codes 1010, 1020 and
    // 1040 must not be taken for 10, 20 and 40: the circle stays at (5, 6) with radius 2.
    QTest::newRow("circle with extended data")
        << QByteArray("0\nCIRCLE\n10\n5\n20\n6\n40\n2\n1001\nAPP\n1010\n99\n1020\n98\n1040\n97\n");
    QTest::newRow("ellipse, defaults") << QByteArray("0\nELLIPSE\n10\n1\n20\n1\n11\n4\n21\n0\n");
    QTest::newRow("ellipse, all given")
        << QByteArray("0\nELLIPSE\n10\n1\n20\n1\n11\n0\n21\n3\n40\n0.5\n41\n1\n42\n2\n");
    QTest::newRow("insert, defaults") << QByteArray("0\nINSERT\n2\nB\n10\n3\n20\n4\n");
    QTest::newRow("insert, array with odd counts")
        << QByteArray("0\nINSERT\n2\nB\n10\n3\n20\n4\n41\n2\n42\n-1\n50\n30\n70\n 3\n71\n2x\n44\n5\n45\n6\n");
    // The counts 0 and -4 are the case in which the engine departs from dxflib on purpose; the
    // test turns both into 1 before it compares.
    QTest::newRow("insert, zero counts") << QByteArray("0\nINSERT\n2\nB\n70\n0\n71\n-4\n");
}

void TestDxfReadRules::entitiesReadAsDxflibReadsThem() {
    QFETCH(QByteArray, entity);
    // The same bytes go to both readers, to dxflib through a file and to the engine from memory,
    // so a difference can only come from the reading.
    const QByteArray data = drawing(entity);
    const QString path = m_dir.filePath(QStringLiteral("rules.dxf"));
    QFile file(path);
    // Every row writes to the same path, so what an earlier, longer row left there has to be cut
    // off.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
    // Closing flushes the data; dxflib opens the file by its path and would otherwise risk finding
    // it incomplete.
    file.close();

    DxflibCapture capture;
    DL_Dxf dxflib;
    QVERIFY(dxflib.in(path.toStdString(), &capture));
    // Without this check two empty lists would compare as equal.
    QVERIFY(capture.reported);
    QVector<double> expected = capture.values;
    if (entity.startsWith("0\nINSERT")) { // the engine draws at least one column and one row
        expected[5] = std::max(1.0, expected[5]);
        expected[6] = std::max(1.0, expected[6]);
    }

    const ReadResult read = readDxfData(data, QStringLiteral("rules.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVector<double> actual;
    read.document->forEachEntity(read.document->modelSpace(), [&](ObjectId, const Entity &e) {
        if (actual.isEmpty())
            actual = engineValues(e);
    });
    // The sizes are checked first because the loop below indexes both lists by the size of one.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        QVERIFY2(
            sameNumber(actual[i], expected[i]),
            qPrintable(QStringLiteral("value %1: %2, dxflib %3").arg(i).arg(actual[i]).arg(expected[i])));
}

void TestDxfReadRules::insertWithoutBlockNameIsCountedInvalid() {
    // The insert has no code 2 to name its block. The line after it shows that reading goes on
    // past the bad entity: one entity is kept and one is counted as skipped, under a key that must
    // match letter for letter.
    const ReadResult read =
        readDxfData(drawing("0\nINSERT\n10\n1\n20\n2\n0\nLINE\n11\n1\n"), QStringLiteral("x.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.report.entities, 1);
    QCOMPARE(read.report.skipped.value(QStringLiteral("INSERT（无效数据）")), 1);
}

void TestDxfReadRules::blankNumbersAreNeverGarbage() {
    // dxflib reads whatever number was left in memory for a blank value. The engine takes it as not
    // given in the kinds it reads itself (the insert keeps its default scale and is not lost), and
    // hands dxflib a 0 for the kinds dxflib reads (a solid's corner).
    const ReadResult read =
        readDxfData(drawing("0\nINSERT\n2\nB\n10\n1\n20\n2\n41\n\n42\n  \n50\n30\n"
                            "0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n\n42\n\n"
                            "0\nSOLID\n10\n\n20\n \n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n"),
                    QStringLiteral("x.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY2(read.report.skipped.isEmpty(), qPrintable(read.report.summary()));
    QVector<Entity> entities;
    read.document->forEachEntity(read.document->modelSpace(),
                                 [&](ObjectId, const Entity &e) { entities.append(e); });
    // The entities are looked up by index below, so this relies on their keeping the order of the
    // data: insert, ellipse, solid.
    QCOMPARE(entities.size(), 3);
    const auto *insert = entities[0].as<InsertGeom>();
    QVERIFY(insert);
    QCOMPARE(insert->scaleX, 1.0);
    QCOMPARE(insert->scaleY, 1.0);
    QCOMPARE(insert->rotation, 30.0);
    const auto *ellipse = entities[1].as<EllipseGeom>();
    QVERIFY(ellipse);
    // Codes 40 and 42 are blank here, so the ratio stays 1 and the end parameter stays a full
    // turn.
    QCOMPARE(ellipse->ratio, 1.0);
    QCOMPARE(ellipse->endParam, 2 * M_PI);
    const auto *solid = entities[2].as<SolidGeom>();
    QVERIFY(solid);
    QCOMPARE(solid->corners[0], QPointF(0, 0));
}

void TestDxfReadRules::aSectionIsNamedByItsFirstName() {
    // A second name after "2 TABLES" must not turn the tables into an unknown section: the layer
    // keeps its colour.
    const QByteArray data = "0\nSECTION\n2\nTABLES\n2\nJUNK\n0\nTABLE\n2\nLAYER\n70\n1\n"
                            "0\nLAYER\n2\nWALLS\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n1\n21\n1\n"
                            "0\nENDSEC\n0\nEOF\n";
    const ReadResult read = readDxfData(data, QStringLiteral("x.dxf"));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QVERIFY2(read.report.isClean(), qPrintable(read.report.summary()));
    const Layer *walls = read.document->layerByName(QStringLiteral("WALLS"));
    QVERIFY(walls);
    // The colour 3 stands only in the layer's table record, under code 62, so finding it proves
    // that the record was read and that WALLS was not merely created with default values.
    QCOMPARE(walls->color, CadColor::fromIndex(3));
}

QTEST_MAIN(TestDxfReadRules)
#include "tst_dxfreadrules.moc"
