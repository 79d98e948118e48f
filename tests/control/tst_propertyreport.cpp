/*
 * Checks how the properties of several objects are reduced to one report of eight values, and how
 * a lineweight becomes text. Each row hands a list of properties and the same current() values to
 * reportProperties(). A property that all selected objects share is reported as it is; one that
 * differs, or any property of an empty selection, is taken from the current values. No control or
 * drawing is involved.
 */
#include "propertyreport.h"

#include <QtTest>

// What the control reports of a selection, decided from the selected objects' properties alone.
namespace {
cad::EntityProps props(const QString &layer, const cad::CadColor &color, const QString &linetype,
                       int lineweight) {
    cad::EntityProps p;
    p.layer = layer;
    p.color = color;
    p.linetype = linetype;
    p.lineweight = lineweight;
    return p;
}

const cad::EntityProps kByLayerLine =
    props("Walls", cad::CadColor::byLayer(), "ByLayer", cad::Lineweight::ByLayer);
const cad::EntityProps kTrueColour = props("0", cad::CadColor::fromRgb(12, 200, 7), "DASHED", 35);
const cad::EntityProps kIndexRed =
    props("0", cad::CadColor::fromIndex(1), "Continuous", cad::Lineweight::Default);
const cad::EntityProps kByBlock =
    props("Walls", cad::CadColor::byBlock(), "ByBlock", cad::Lineweight::ByBlock);

// None of these values occurs in the constants above, so a report shows at once whether a value
// came from the selection or from here.
CurrentProperties current() {
    CurrentProperties c;
    c.layer = QStringLiteral("图层一");
    c.color = cad::CadColor::fromIndex(3);
    c.linetype = QStringLiteral("HIDDEN");
    c.lineweight = 50;
    return c;
}
} // namespace

// Lets the list travel in the test data's QVariant columns.
Q_DECLARE_METATYPE(QList<cad::EntityProps>)

class TestPropertyReport : public QObject {
    Q_OBJECT
  private slots:
    void selectionsReportTheirProperties_data();
    void selectionsReportTheirProperties();
    void lineweightTexts_data();
    void lineweightTexts();
};

// The expected list holds the kind of colour, its index, red, green, blue, layer, linetype and
// lineweight text. The kind is 1 for ByLayer, 2 for ByBlock, 3 for a true colour and 4 for an
// index colour.
void TestPropertyReport::selectionsReportTheirProperties_data() {
    QTest::addColumn<QList<cad::EntityProps>>("selected");
    QTest::addColumn<QVariantList>("expected");
    const cad::EntityProps layerCaseDiffers = props("WALLS", cad::CadColor::byLayer(), "bylayer", -1);
    QTest::newRow("single ByLayer line") << QList<cad::EntityProps>{kByLayerLine}
                                         << QVariantList{1, 256, -1, -1, -1, "Walls", "ByLayer", "随层"};
    // A true colour also reports an index, the nearest one, worked out here by the same function.
    QTest::newRow("true colour") << QList<cad::EntityProps>{kTrueColour}
                                 << QVariantList{3,        cad::nearestAci(qRgb(12, 200, 7)),
                                                 12,       200,
                                                 7,        "0",
                                                 "DASHED", "0.35毫米"};
    // Unlike ByLayer and ByBlock, whose components are -1, an index colour reports its real ones:
    // index 1 gives 255, 0, 0.
    QTest::newRow("index colour") << QList<cad::EntityProps>{kIndexRed}
                                  << QVariantList{4, 1, 255, 0, 0, "0", "Continuous", "缺省"};
    QTest::newRow("ByBlock") << QList<cad::EntityProps>{kByBlock}
                             << QVariantList{2, 0, -1, -1, -1, "Walls", "ByBlock", "随块"};
    QTest::newRow("two alike") << QList<cad::EntityProps>{kTrueColour, kTrueColour}
                               << QVariantList{
                                      3,         cad::nearestAci(qRgb(12, 200, 7)), 12, 200, 7, "0", "DASHED",
                                      "0.35毫米"};
    QTest::newRow("names alike but for case: the first spelling")
        << QList<cad::EntityProps>{kByLayerLine, layerCaseDiffers}
        << QVariantList{1, 256, -1, -1, -1, "Walls", "ByLayer", "随层"};
    QTest::newRow("all differ: the current properties")
        << QList<cad::EntityProps>{kByLayerLine, kTrueColour, kIndexRed}
        << QVariantList{4, 3, 0, 255, 0, "图层一", "HIDDEN", "0.50毫米"};
    // Only the layer is shared, so Walls stays. Colour, linetype and lineweight differ and become
    // index 3, HIDDEN and 50, shown as 0.50.
    QTest::newRow("mixed: what is shared stays, the rest is current")
        << QList<cad::EntityProps>{kByLayerLine, kByBlock}
        << QVariantList{4, 3, 0, 255, 0, "Walls", "HIDDEN", "0.50毫米"};
    QTest::newRow("empty: the current properties")
        << QList<cad::EntityProps>{} << QVariantList{4, 3, 0, 255, 0, "图层一", "HIDDEN", "0.50毫米"};
}

void TestPropertyReport::selectionsReportTheirProperties() {
    QFETCH(QList<cad::EntityProps>, selected);
    QFETCH(QVariantList, expected);
    const QList<QVariant> values = reportProperties(selected, current()).values();
    QCOMPARE(values.size(), 8);
    // The type is checked as well as the value, because toInt() would also accept a number held as
    // text.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(values.at(i).userType(), int(QMetaType::Int));
        QCOMPARE(values.at(i).toInt(), expected.at(i).toInt());
    }
    for (int i = 5; i < 8; ++i)
        QCOMPARE(values.at(i).toString(), expected.at(i).toString());
}

// Lineweights count hundredths of a millimetre, so 211 reads 2.11 and 5 reads 0.05 with its zero
// kept. The three negative values have words of their own, while 0 is a real width and not the
// default.
void TestPropertyReport::lineweightTexts_data() {
    QTest::addColumn<int>("lineweight");
    QTest::addColumn<QString>("text");
    QTest::newRow("ByLayer") << -1 << "随层";
    QTest::newRow("ByBlock") << -2 << "随块";
    QTest::newRow("default") << -3 << "缺省";
    QTest::newRow("zero") << 0 << "0.00毫米";
    QTest::newRow("0.05") << 5 << "0.05毫米";
    QTest::newRow("0.25") << 25 << "0.25毫米";
    QTest::newRow("2.11") << 211 << "2.11毫米";
}

void TestPropertyReport::lineweightTexts() {
    QFETCH(int, lineweight);
    QFETCH(QString, text);
    QCOMPARE(reportedLineweightText(lineweight), text);
}

QTEST_APPLESS_MAIN(TestPropertyReport)
#include "tst_propertyreport.moc"
