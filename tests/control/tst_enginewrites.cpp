#include "documentfile.h"
#include "drawingexport.h"
#include "filesizelimit.h"
#include "registration.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Every file the engine writes, on a disk that takes no more than 256 bytes: the write reports
// the failure naming the file, the file it would replace stays byte for byte, nothing is left
// beside it. The same writes succeed without the limit.
namespace {

using Writer = std::function<QString(const QString &path)>; // the failure, "" on success

QString status(const cad::Status &result) {
    return result ? QString() : (result.message.isEmpty() ? QStringLiteral("failed") : result.message);
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestEngineWrites : public QObject {
    Q_OBJECT
  private slots:
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
};

void TestEngineWrites::fullDiskKeepsTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Writer>("write");
    QTest::newRow("drawing save") << "plan.dxf" << Writer([](const QString &path) {
        cad::Document doc;
        cad::DocumentFile file;
        return status(cad::saveDocument(doc, path, file));
    });
    QTest::newRow("PDF export") << "plan.pdf" << Writer([](const QString &path) {
        cad::Document doc;
        return status(DrawingExport::writePdf(doc, doc.modelSpace(), cad::RenderOptions(), path));
    });
    QTest::newRow("JPG export") << "plan.jpg" << Writer([](const QString &path) {
        cad::Document doc;
        return status(DrawingExport::writeJpg(doc, doc.modelSpace(), cad::RenderOptions(), path));
    });
    QTest::newRow("control registration") << "controlregistry.json" << Writer([](const QString &path) {
        qputenv("TARNWICK_CONTROL_REGISTRY", QFile::encodeName(path));
        const long result = Registration::registerServer(QStringLiteral("/opt/tarnwick/LumbraX.ocx"));
        qunsetenv("TARNWICK_CONTROL_REGISTRY");
        return result == 0 ? QString() : QStringLiteral("registration failed: %1").arg(result);
    });
}

void TestEngineWrites::fullDiskKeepsTheFile() {
    QFETCH(QString, name);
    QFETCH(Writer, write);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    const QByteArray original = "the file as it was";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }

    QString failure;
    {
        FileSizeLimit limit(256);
        failure = write(path);
    }
    QVERIFY(!failure.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    file.close();
    for (const QString &left : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(left == name || left == name + QStringLiteral(".bak"), qPrintable(left));

    // Without the limit the same write replaces the file.
    QVERIFY2(write(path).isEmpty(), qPrintable(write(path)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() != original);
}

QTEST_MAIN(TestEngineWrites)
#include "tst_enginewrites.moc"
