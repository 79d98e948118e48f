/*
 * Proves the built-in resources are usable rather than merely present: the translation is loaded,
 * asked for its language and installed, and each icon is rasterised so that its painted pixels can
 * be counted.
 */
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>
#include <QtTest>

// The compiled-in resources: the translation and the icons under ":/ZuRuz_resources/".
class TestResources : public QObject {
    Q_OBJECT
  private slots:
    void translationLoads();
    void iconsRender_data();
    void iconsRender();
};

void TestResources::translationLoads() {
    QVERIFY(QFile::exists(QStringLiteral(":/ZuRuz_resources/zh_CN.qm")));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ZuRuz_resources/zh_CN.qm")));
    QCOMPARE(translator.language(), QStringLiteral("zh_CN"));
    // The translator's destructor takes it out of the application again, so the icon tests run
    // without it.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("CommandForm", "在此输入命令:"), QStringLiteral("在此输入命令:"));
}

void TestResources::iconsRender_data() {
    QTest::addColumn<QString>("path");
    for (const char *name : {"minimize", "maximize", "normal", "close"})
        QTest::newRow(name) << QStringLiteral(":/ZuRuz_resources/resources/vedUduSvg/%1.svg").arg(name);
}

void TestResources::iconsRender() {
    QFETCH(QString, path);
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // Starting from full transparency makes alpha above 0 the mark of a painted pixel.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    // A renderer can be valid for an SVG that paints nothing, so more than five touched pixels are
    // asked for.
    QVERIFY(drawn > 5);
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
