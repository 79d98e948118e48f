#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// What the program loads before its first window: libraries it links are loaded and relocated
// on every start. The web engine (with OpenGL), libcurl and their dependencies are loaded when
// first needed instead (the sign-in page's module, the first transfer), so none may be linked.
class TestProgramLinks : public QObject {
    Q_OBJECT
  private slots:
    void linksNeitherWebEngineNorCurl();
};

void TestProgramLinks::linksNeitherWebEngineNorCurl() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/TarnwickCAD");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), program});
    if (!readelf.waitForStarted(10000))
        QSKIP("readelf (binutils) is not installed");
    QVERIFY(readelf.waitForFinished(60000));
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    for (const QString &line : QString::fromLocal8Bit(readelf.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
            needed << match.captured(1);
    QVERIFY2(needed.contains(QStringLiteral("libQt5Widgets.so.5")), qPrintable(needed.join(QLatin1Char(' '))));
    for (const QString &library : needed) {
        QVERIFY2(!library.startsWith(QLatin1String("libQt5WebEngine")), qPrintable(library));
        QVERIFY2(!library.startsWith(QLatin1String("libQt5WebChannel")), qPrintable(library));
        QVERIFY2(!library.startsWith(QLatin1String("libcurl")), qPrintable(library));
    }
}

QTEST_GUILESS_MAIN(TestProgramLinks)
#include "tst_programlinks.moc"
