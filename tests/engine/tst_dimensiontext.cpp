// What a dimension's text says: lengths in each unit format at the style's precision and factor,
// angles, the prefixes of radius and diameter, and the user's own text with "<>" for the measurement.
#include "dimensionblock.h"

#include <QtTest>

class TestDimensionText : public QObject {
    Q_OBJECT
  private slots:
    void lengths_data();
    void lengths();
    void texts_data();
    void texts();
};

void TestDimensionText::lengths_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("text");

    // The second column picks the unit format and the third its precision; what the precision
    // counts depends on the format, decimal places here and the fineness of the fraction further
    // down.
    QTest::newRow("decimal, two places") << 100.0 << 2 << 2 << 1.0 << "100.00";
    QTest::newRow("decimal, one place") << 12.345 << 2 << 1 << 1.0 << "12.3";
    QTest::newRow("decimal, none") << 99.5 << 2 << 0 << 1.0 << "100";
    // At two places the value rounds to zero, and the minus sign has to go with it.
    QTest::newRow("a tiny negative is no -0") << -0.0001 << 2 << 2 << 1.0 << "0.00";
    // The factor is applied to the length before formatting: 100 × 0.5 = 50.
    QTest::newRow("the measuring factor") << 100.0 << 2 << 1 << 0.5 << "50.0";
    QTest::newRow("scientific") << 1234.5 << 1 << 2 << 1.0 << "1.23E+03";
    // 100.25 inches are 8 × 12 + 4.25.
    QTest::newRow("engineering: feet and decimal inches") << 100.25 << 3 << 2 << 1.0 << "8'-4.25\"";
    // Splitting first would give 1 foot and 11.999 inches, which prints as 12.00 inches. The
    // rounding has to carry into the feet: 23.999 becomes 24.00, or 2 feet and 0.
    QTest::newRow("engineering: inches rounded up to a foot") << 23.999 << 3 << 2 << 1.0 << "2'-0.00\"";
    // 100.5 is 8 × 12 + 4 + 1/2, with the fraction in lowest terms.
    QTest::newRow("architectural: feet, inches and a fraction") << 100.5 << 4 << 4 << 1.0 << "8'-4 1/2\"";
    QTest::newRow("architectural: a fraction alone") << 12.25 << 4 << 4 << 1.0 << "1'-0 1/4\"";
    // Precision 3 has to reach eighths, since 3.375 is 3 + 3/8, so the number is not the
    // denominator itself.
    QTest::newRow("fractional") << 3.375 << 5 << 3 << 1.0 << "3 3/8";
    // With no whole part there is no leading 0, unlike the inches after a foot mark, where the 0
    // is kept as in 1'-0 1/4".
    QTest::newRow("fractional below one") << 0.5 << 5 << 4 << 1.0 << "1/2";
    QTest::newRow("the desktop's decimal is decimal") << 7.0 << 6 << 1 << 1.0 << "7.0";
}

void TestDimensionText::lengths() {
    QFETCH(double, value);
    QFETCH(int, units);
    QFETCH(int, precision);
    QFETCH(double, factor);
    QFETCH(QString, text);
    cad::DimStyle style;
    style.units = units;
    style.precision = precision;
    style.measureFactor = factor;
    QCOMPARE(cad::formatDimensionLength(value, style), text);
}

void TestDimensionText::texts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("text");

    QTest::newRow("linear, measured") << int(cad::DimensionGeom::Linear) << "" << "30.00";
    QTest::newRow("radius") << int(cad::DimensionGeom::Radius) << "" << "R5.00";
    QTest::newRow("diameter") << int(cad::DimensionGeom::Diameter) << "" << "%%c10.00";
    QTest::newRow("angle") << int(cad::DimensionGeom::Angular) << "" << "90.0%%d";
    // The placeholder takes the whole measured text, prefix included, so R5.00 lands between the
    // user's words.
    QTest::newRow("<> stands for the measurement") << int(cad::DimensionGeom::Radius) << "2×<> 通孔" << "2×R5.00 通孔";
    // Without a placeholder the measurement does not appear at all.
    QTest::newRow("the user's own words") << int(cad::DimensionGeom::Linear) << "总长" << "总长";
    QTest::newRow("one blank hides the text") << int(cad::DimensionGeom::Linear) << " " << "";
}

void TestDimensionText::texts() {
    QFETCH(int, kind);
    QFETCH(QString, override);
    QFETCH(QString, text);
    cad::DimensionGeom d;
    d.kind = kind;
    d.text = override;
    // A 30-long linear dimension; a circle of radius 5 about the origin; a right angle at the origin.
    d.point1 = {0, 0};
    d.point2 = {30, 0};
    // The same fields serve different roles by kind. For a radius this is the centre, 5 away from
    // point3; for a diameter it is the far side of the circle, 10 away from point3; for an angle
    // it ends the second line, which starts at point3.
    d.definition = kind == cad::DimensionGeom::Radius ? QPointF(0, 0)
                   : kind == cad::DimensionGeom::Diameter ? QPointF(-5, 0)
                   : kind == cad::DimensionGeom::Angular ? QPointF(0, 10)
                                                          : QPointF(30, 10);
    // For an angle both lines start at the origin, one to (30, 0) and one to (0, 10), which gives
    // 90 degrees.
    d.point3 = kind == cad::DimensionGeom::Angular ? QPointF(0, 0) : QPointF(5, 0);
    d.point4 = {5, 5};
    cad::DimStyle style;
    // The lengths rely on the style's default format, precision and factor; the angle has a
    // precision of its own, and 1 gives 90.0.
    style.angularPrecision = 1;
    QCOMPARE(cad::dimensionText(d, style), text);
}

QTEST_MAIN(TestDimensionText)
#include "tst_dimensiontext.moc"
