#include "documentfile.h"
#include "drawingexport.h"
#include "dxfwriter.h"
#include "filesizelimit.h"
#include "registration.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
    void largeSaveIsWrittenWhole_data();
    void largeSaveIsWrittenWhole();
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

void TestEngineWrites::largeSaveIsWrittenWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("code page") << QStringLiteral("卧室 bedroom");
    QTest::newRow("UTF-8 (a character the code page lacks)") << QStringLiteral("卧室 \U0001F4D0");
}

void TestEngineWrites::largeSaveIsWrittenWhole() {
    // A drawing of several megabytes is written in pieces: the file holds exactly the drawing's DXF,
    // its backup the old file with its permission bits and owner, and a disk that fills up before the
    // last piece leaves the old file and nothing else.
    QFETCH(QString, text);
    cad::Document doc;
    for (int i = 0; i < 40000; ++i) {
        cad::Entity e;
        e.geom = cad::LineGeom{{i * 1.5, 0.25}, {i * 1.5 + 1, 1e5 / (i + 1)}};
        QVERIFY(doc.addEntity(doc.modelSpace(), e));
    }
    cad::Entity label;
    cad::TextGeom geom;
    geom.text = text;
    geom.height = 2.5;
    label.geom = geom;
    QVERIFY(doc.addEntity(doc.modelSpace(), label));
    const QByteArray content = cad::dxfContent(doc);
    QVERIFY(content.size() > 3 * (1 << 20));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("plan.dxf"));
    const QByteArray original = "the file as it was";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
    }
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) // someone else's drawing, saved by root
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    auto readAll = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Room for everything but the last bytes of the drawing.
    cad::DocumentFile file;
    cad::Status failed;
    {
        FileSizeLimit limit(rlim_t(content.size() - 16));
        failed = cad::saveDocument(doc, path, file);
    }
    QVERIFY(!failed);
    QVERIFY2(failed.message.contains(QStringLiteral("plan.dxf")), qPrintable(failed.message));
    QCOMPARE(readAll(path), original);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("plan.dxf"), QStringLiteral("plan.dxf.bak")}));

    const cad::Status saved = cad::saveDocument(doc, path, file);
    QVERIFY2(saved, qPrintable(saved.message));
    QVERIFY(readAll(path) == content);
    QCOMPARE(readAll(path + QStringLiteral(".bak")), original);
    struct stat backup {};
    QCOMPARE(::stat(QFile::encodeName(path + QStringLiteral(".bak")).constData(), &backup), 0);
    QCOMPARE(int(backup.st_mode & 07777), 0640);
    if (root) {
        QCOMPARE(int(backup.st_uid), 65534);
        QCOMPARE(int(backup.st_gid), 65534);
        struct stat drawing {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &drawing), 0);
        QCOMPARE(int(drawing.st_uid), 65534); // the saved drawing stays its owner's
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("plan.dxf"), QStringLiteral("plan.dxf.bak")}));
}

QTEST_MAIN(TestEngineWrites)
#include "tst_enginewrites.moc"
