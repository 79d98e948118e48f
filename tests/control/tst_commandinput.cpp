/*
 * Tests three layers that turn typing and pointing into coordinates: the parser for command-line
 * text, the circle and arc built from three points, and the search for object snap points. The
 * parser's list of options can itself be read from the bracketed part of a prompt. Parsed and
 * snapped points are compared with a small tolerance, since sines, cosines and intersections need
 * not land on round numbers exactly.
 */
#include "drawgeometry.h"
#include "inputparser.h"
#include "objectsnap.h"

#include <QtTest>

// What users type on the command line, and the geometry and snap points the commands build from it.
class TestCommandInput : public QObject {
    Q_OBJECT
  private slots:
    void grammar_data();
    void grammar();
    void keywordsComeFromThePrompt();
    void threePointCircleAndArc();
    void snapPointsAndIntersections_data();
    void snapPointsAndIntersections();
};

void TestCommandInput::grammar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("keyword");
    const int enter = ParsedInput::Enter, point = ParsedInput::Point, relative = ParsedInput::RelativePoint,
              number = ParsedInput::Number, keyword = ParsedInput::Keyword, invalid = ParsedInput::Invalid;
    QTest::newRow("enter") << "" << enter << QPointF() << 0.0 << "";
    QTest::newRow("blanks are enter") << "  " << enter << QPointF() << 0.0 << "";
    QTest::newRow("absolute") << "10,20" << point << QPointF(10, 20) << 0.0 << "";
    // Blanks after a comma and exponents are accepted, 2e1 being 20; a third coordinate is allowed
    // but dropped, as the point has two.
    QTest::newRow("absolute with z") << "-1.5, 2e1, 7" << point << QPointF(-1.5, 20) << 0.0 << "";
    QTest::newRow("full-width comma") << "3，4" << point << QPointF(3, 4) << 0.0 << "";
    QTest::newRow("absolute polar") << "2<90" << point << QPointF(0, 2) << 0.0 << "";
    QTest::newRow("relative") << "@5,-5" << relative << QPointF(5, -5) << 0.0 << "";
    QTest::newRow("relative polar") << "@10<180" << relative << QPointF(-10, 0) << 0.0 << "";
    // Without numbers the offset is zero, which means the last point itself.
    QTest::newRow("last point") << "@" << relative << QPointF() << 0.0 << "";
    QTest::newRow("bare distance") << "12.5" << number << QPointF() << 12.5 << "";
    QTest::newRow("keyword letter") << "c" << keyword << QPointF() << 0.0 << "C";
    // The label counts as much as the letter, and the result is the key, not the text typed.
    QTest::newRow("keyword label") << "放弃" << keyword << QPointF() << 0.0 << "U";
    // A leading digit does not make it a number: the whole text matches the key 3P.
    QTest::newRow("keyword with digit") << "3p" << keyword << QPointF() << 0.0 << "3P";
    // X is no key in the list that grammar() passes, so it is invalid rather than an unknown
    // keyword.
    QTest::newRow("not an option here") << "X" << invalid << QPointF() << 0.0 << "";
    QTest::newRow("half a point") << "10," << invalid << QPointF() << 0.0 << "";
    QTest::newRow("relative garbage") << "@a,b" << invalid << QPointF() << 0.0 << "";
    // Qt's own conversion reads inf as a number, so it has to be turned away explicitly.
    QTest::newRow("not finite") << "inf" << invalid << QPointF() << 0.0 << "";
}

void TestCommandInput::grammar() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QPointF, point);
    QFETCH(double, number);
    QFETCH(QString, keyword);
    const QVector<PromptKeyword> keywords = {{"C", "闭合"}, {"U", "放弃"}, {"3P", "三点"}};
    const ParsedInput in = parseInput(text, keywords);
    QCOMPARE(int(in.kind), kind);
    QVERIFY2(std::abs(in.point.x() - point.x()) < 1e-9 && std::abs(in.point.y() - point.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(in.point.x()).arg(in.point.y())));
    QCOMPARE(in.number, number);
    QCOMPARE(in.keyword, keyword);
}

void TestCommandInput::keywordsComeFromThePrompt() {
    // The letter in round brackets is the key, the text before it the label, and a slash parts the
    // options; a prompt without square brackets has none.
    const QVector<PromptKeyword> keywords = promptKeywords(QStringLiteral("指定下一点或 [闭合(C)/放弃(U)]:"));
    QCOMPARE(keywords.size(), 2);
    QCOMPARE(keywords[0].key, QStringLiteral("C"));
    QCOMPARE(keywords[0].label, QStringLiteral("闭合"));
    QCOMPARE(keywords[1].key, QStringLiteral("U"));
    QVERIFY(promptKeywords(QStringLiteral("指定第一个点:")).isEmpty());
}

void TestCommandInput::threePointCircleAndArc() {
    const auto circle = drawgeometry::circleThrough({1, 0}, {0, 1}, {-1, 0});
    QVERIFY(circle);
    QVERIFY(std::abs(circle->center.x()) < 1e-12 && std::abs(circle->center.y()) < 1e-12);
    QCOMPARE(circle->radius, 1.0);
    // Three points on one line have no circle, so the result is empty.
    QVERIFY(!drawgeometry::circleThrough({0, 0}, {1, 1}, {2, 2}));
    // Through the top: counter-clockwise 0..180; through the bottom: the other way, stored 180..360.
    const auto top = drawgeometry::arcThrough({1, 0}, {0, 1}, {-1, 0});
    QCOMPARE(top->startAngle, 0.0);
    QCOMPARE(top->endAngle, 180.0);
    const auto bottom = drawgeometry::arcThrough({1, 0}, {0, -1}, {-1, 0});
    QCOMPARE(bottom->startAngle, 180.0);
    // The end angle 360 is reported as 0, so an end below the start means that the arc runs up to
    // or past 0 degrees.
    QCOMPARE(bottom->endAngle, 0.0);
}

void TestCommandInput::snapPointsAndIntersections_data() {
    QTest::addColumn<QPointF>("cursor");
    // One bit for each snap mode; a row sets a single bit, so another mode cannot supply the
    // answer.
    QTest::addColumn<int>("osmode");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("mode");
    // A line (0,0)-(10,0), a circle about (20,0) of radius 5, a line (20,-10)-(20,10) through it.
    QTest::newRow("endpoint") << QPointF(10.3, 0.2) << 1 << true << QPointF(10, 0)
                              << int(objectsnap::Endpoint);
    QTest::newRow("midpoint") << QPointF(5.2, -0.3) << 2 << true << QPointF(5, 0)
                              << int(objectsnap::Midpoint);
    // The cursor is about 4.8 from the centre, far beyond the reach of 1, but 0.16 from the rim:
    // being near the circle is enough.
    QTest::newRow("centre, from the circle")
        << QPointF(20.6, 4.8) << 4 << true << QPointF(20, 0) << int(objectsnap::Center);
    QTest::newRow("quadrant") << QPointF(25.3, 0.3) << 16 << true << QPointF(25, 0)
                              << int(objectsnap::Quadrant);
    QTest::newRow("intersection") << QPointF(20.2, 4.7) << 32 << true << QPointF(20, 5)
                                  << int(objectsnap::Intersection);
    // The end point is in reach, but osmode 2 asks for midpoints, and the nearest one is over 5
    // away.
    QTest::newRow("mode off") << QPointF(10.3, 0.2) << 2 << false << QPointF() << 0;
    QTest::newRow("out of reach") << QPointF(12, 0) << 1 << false << QPointF() << 0;
}

void TestCommandInput::snapPointsAndIntersections() {
    QFETCH(QPointF, cursor);
    QFETCH(int, osmode);
    QFETCH(bool, found);
    QFETCH(QPointF, point);
    QFETCH(int, mode);
    cad::Document doc;
    cad::Entity line{{}, cad::LineGeom{{0, 0}, {10, 0}}, {}};
    cad::Entity circle{{}, cad::CircleGeom{{20, 0}, 5}, {}};
    cad::Entity cut{{}, cad::LineGeom{{20, -10}, {20, 10}}, {}};
    for (const cad::Entity &e : {line, circle, cut})
        QVERIFY(doc.addEntity(doc.modelSpace(), e));
    objectsnap::Candidate snap;
    // 1.0 is the reach in drawing units; the candidate is read only when something was found.
    QCOMPARE(objectsnap::findSnap(doc, doc.modelSpace(), cursor, 1.0, osmode, &snap), found);
    if (!found)
        return;
    QVERIFY2(std::abs(snap.point.x() - point.x()) < 1e-9 && std::abs(snap.point.y() - point.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(snap.point.x()).arg(snap.point.y())));
    QCOMPARE(int(snap.mode), mode);
}

QTEST_MAIN(TestCommandInput)
#include "tst_commandinput.moc"
