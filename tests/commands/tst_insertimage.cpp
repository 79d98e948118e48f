// Pictures attached as a user attaches them: a file chosen in the dialog, then the insertion point, the
// width and the rotation in the drawing. The saved IMAGE and its IMAGEDEF are read back by ezdxf; the
// drawing rendered after the script shows the picture.
#include "enginescript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The picture goes on the current layer of the drawing.
const char *const kDrawing = R"(
doc.layers.add('PICS', color=5)
doc.header['$CLAYER'] = 'PICS'
)";

// Writes a picture of one plain red, the colour the render test later looks for. The format is
// given by the caller, and the result is false when the file could not be saved.
bool writePicture(const QString &path, const QSize &size, const char *format) {
    // Saving an image does not create folders, and "pics/photo.jpg" needs one below the drawing's
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    return image.save(path, format);
}

} // namespace

// The tests write a small picture into a temporary folder, attach it through a script and read the
// saved drawing back. They cover the three answers given in full, the defaults, the ways of
// backing out or failing, and undo.
class TestInsertImage : public QObject {
    Q_OBJECT
  private slots:
    void pictureAttachedWhereAskedFor_data();
    void pictureAttachedWhereAskedFor();
    void defaultsTakenWithEnter();
    void cancelledOrUnreadableChangesNothing_data();
    void cancelledOrUnreadableChangesNothing();
    void undoTakesThePictureAway();
};

// The rows differ in where the picture lies, because that decides the stored name: relative to the
// drawing when it is beside or below it, absolute when it is elsewhere.
void TestInsertImage::pictureAttachedWhereAskedFor_data() {
    QTest::addColumn<QString>("picture"); // relative to the drawing's folder, or "outside/..."
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("stored");  // the IMAGEDEF's file name; "*" = the absolute path
    QTest::newRow("beside the drawing, PNG") << "pic.png" << "PNG" << "pic.png";
    QTest::newRow("in a folder below, JPEG") << "pics/photo.jpg" << "JPEG" << "pics/photo.jpg";
    QTest::newRow("elsewhere, BMP") << "outside/scan.bmp" << "BMP" << "*";
}

void TestInsertImage::pictureAttachedWhereAskedFor() {
    QFETCH(QString, picture);
    QFETCH(QString, format);
    QFETCH(QString, stored);
    // Two separate folders, so that a picture in the second is not below the drawing's.
    QTemporaryDir dir, elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    // mid(8) cuts off "outside/", so "outside/scan.bmp" becomes scan.bmp in the other folder.
    const QString path = picture.startsWith(QLatin1String("outside/"))
                             ? elsewhere.filePath(picture.mid(8))
                             : dir.filePath(picture);
    QVERIFY(writePicture(path, QSize(40, 20), qPrintable(format)));
    // The absolute path is known only now that the temporary folder exists, so the table holds "*"
    // in its place.
    if (stored == QLatin1String("*"))
        stored = path;
    // After the dialog come the insertion point, the width 40 and the rotation 30.
    const EngineScriptRun run = runEngineScript(
        dir.path(), QString::fromUtf8(kDrawing),
        QStringLiteral("set OSMODE 0\n_InsertImage\ndialog file=%1; ok\nclick 10,10\n40\n30\n").arg(path));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // The picture has 40 by 20 pixels and a width of 40, so a pixel is one unit. u_pixel and
    // v_pixel are the steps of one pixel along the two edges: 40 steps of u reach about (34.64,
    // 20) and 20 steps of v about (-10, 17.32), both turned by 30 degrees.
    QCOMPARE(checkDrawing(run.saved, QStringLiteral(R"(
import math
img = one('IMAGE')
d = img.image_def
assert d is not None and d.dxf.filename == '%1', d.dxf.filename if d else None
assert near(d.dxf.image_size, (40, 20))
assert doc.rootdict['ACAD_IMAGE_DICT'].dxf.handle == d.dxf.owner
assert img.dxf.layer == 'PICS'
assert near(img.dxf.insert, (10, 10)) and near(img.dxf.image_size, (40, 20))
c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
u, v = img.dxf.u_pixel, img.dxf.v_pixel
assert near((u[0] * 40, u[1] * 40), (40 * c, 40 * s)), u
assert near((v[0] * 20, v[1] * 20), (-20 * s, 20 * c)), v
)")
                                         .arg(stored)),
             QString());
    // Drawn with its picture: the middle of the render is the picture's red.
    const QImage after(dir.filePath(QStringLiteral("after.png")));
    // A missing or unreadable render loads as a null image, which has no pixel to ask for.
    QVERIFY(!after.isNull());
    // The limits are wide because JPEG and scaling may shift the red of 220, 20, 20 a little; a
    // white, grey or black background still fails them.
    const QColor middle = after.pixelColor(after.width() / 2, after.height() / 2);
    QVERIFY2(middle.red() > 180 && middle.green() < 80 && middle.blue() < 80, qPrintable(middle.name()));
}

// Three times Enter takes the insertion point, the width and the rotation as offered.
void TestInsertImage::defaultsTakenWithEnter() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writePicture(dir.filePath(QStringLiteral("pic.png")), QSize(10, 5), "PNG"));
    const EngineScriptRun run =
        runEngineScript(dir.path(), QString::fromUtf8(kDrawing),
                        QStringLiteral("_InsertImage\ndialog file=%1; ok\nenter\nenter\nenter\n")
                            .arg(dir.filePath(QStringLiteral("pic.png"))));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    // Defaults are the origin, a width of 1 and no rotation: 10 pixels of 0.1 make 1, and the
    // height follows as 5 * 0.1 = 0.5.
    QCOMPARE(checkDrawing(run.saved, "img = one('IMAGE')\nassert near(img.dxf.insert, (0, 0))\n"
                                     "assert near(img.dxf.u_pixel, (0.1, 0)) and near(img.dxf.v_pixel, (0, 0.1))"),
             QString());
}

// An empty failure marks a cancel, which has to end the run without error; the rows with a text
// must fail and still leave the drawing empty.
void TestInsertImage::cancelledOrUnreadableChangesNothing_data() {
    QTest::addColumn<QString>("script"); // %1: the folder
    QTest::addColumn<QString>("failure");
    QTest::newRow("file dialog cancelled") << "_InsertImage\ndialog cancel\n" << "";
    QTest::newRow("Esc at the insertion point") << "_InsertImage\ndialog file=%1/pic.png; ok\nesc\n" << "";
    // By now the point and the width are answered, so this shows that nothing is added before the
    // last answer.
    QTest::newRow("Esc at the rotation") << "_InsertImage\ndialog file=%1/pic.png; ok\nclick 1,1\n5\nesc\n" << "";
    QTest::newRow("a file that is no picture") << "_InsertImage\ndialog file=%1/notes.png; ok\n" << "无法读取图像";
    // The refused 0 does not end the command, so an Esc is needed to leave it.
    QTest::newRow("a scale of 0 is refused") << "_InsertImage\ndialog file=%1/pic.png; ok\nclick 1,1\n0\nesc\n"
                                             << "比例因子必须大于 0。";
}

void TestInsertImage::cancelledOrUnreadableChangesNothing() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writePicture(dir.filePath(QStringLiteral("pic.png")), QSize(10, 5), "PNG"));
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    QFile notes(dir.filePath(QStringLiteral("notes.png")));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0);
    // Closing writes the buffered text to disk before the script opens the file.
    notes.close();
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDrawing), script.arg(dir.path()));
    QVERIFY2(run.exitCode == (failure.isEmpty() ? 0 : 1), qPrintable(run.errors + run.history));
    // The text may stand anywhere in the failure line, so the row need not spell out what
    // surrounds it.
    if (!failure.isEmpty())
        QVERIFY2(run.failures.size() == 1 && run.failures.first().contains(failure), qPrintable(run.errors));
    // The IMAGEDEF is an object outside the model space, so one left behind would not show in the
    // count of entities.
    QCOMPARE(checkDrawing(run.saved, "assert len(msp) == 0\nassert not list(doc.objects.query('IMAGEDEF'))"),
             QString());
}

// The picture is attached completely, with width 5 and rotation 0, before the single U; the model
// space must then be empty again.
void TestInsertImage::undoTakesThePictureAway() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writePicture(dir.filePath(QStringLiteral("pic.png")), QSize(10, 5), "PNG"));
    const EngineScriptRun run = runEngineScript(
        dir.path(), QString::fromUtf8(kDrawing),
        QStringLiteral("_InsertImage\ndialog file=%1/pic.png; ok\nclick 1,1\n5\n0\nU\n").arg(dir.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QCOMPARE(checkDrawing(run.saved, "assert len(msp) == 0"), QString());
}

QTEST_MAIN(TestInsertImage)
#include "tst_insertimage.moc"
