#include "drawcontrol.h"
#include "ezdxf.h"
#include "modaldriver.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Our own drawing's dimensions as another program draws them. A new drawing whose current dimension
// style has an overall scale of 60 (set in the style dialog) is given a dimension and saved; LibreCAD,
// which sizes dimensions by the header's dimension variables, converts it to PDF, and its arrowheads
// must come out at their size (DIMASZ x DIMSCALE) against the dimension's length.
namespace {

// argv: the PDF. Its filled triangles are the arrowheads: prints the length of one over the distance
// between their tips (scale-free: the page's scale cancels out).
const char *const kArrowRatio = R"py(
import math, re, sys, zlib
data = open(sys.argv[1], "rb").read()
triangles = []
for m in re.finditer(rb"stream\r?\n", data):
    try:
        text = zlib.decompress(data[m.end():data.find(b"endstream", m.end())]).decode("latin1")
    except zlib.error:
        continue
    path = []
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] in ("m", "l"):
            if parts[2] == "m":
                path = []
            path.append((float(parts[0]), float(parts[1])))
        elif parts and parts[-1] in ("f", "f*", "F", "B", "B*"):
            points = path[:-1] if len(path) > 1 and path[0] == path[-1] else path
            if len(points) == 3:
                triangles.append(points)
            path = []
        elif parts and parts[-1] in ("S", "n"):
            path = []
assert len(triangles) == 2, "expected two arrowheads, found %d" % len(triangles)
span = math.dist(triangles[0][0], triangles[1][0])
size = max(math.dist(triangles[0][0], p) for p in triangles[0][1:])
print("%.4f" % (size / span))
)py";

} // namespace

class TestDimensionsInLibreCad : public QObject {
    Q_OBJECT

  private slots:
    void dimensionsDrawnAtTheirSize();
};

void TestDimensionsInLibreCad::dimensionsDrawnAtTheirSize() {
    const QString librecad = QStandardPaths::findExecutable(QStringLiteral("librecad"));
    if (librecad.isEmpty())
        QFAIL("LibreCAD is not installed (scripts/deps.sh installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("plan.dxf"));
    {
        DrawControl control;
        control.resize(640, 480);
        control.MakeCurrentOcx();
        control.SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
        control.SetSysVarLong(QStringLiteral("OSMODE"), 0);
        bool driven = false;
        whenModalShown([&driven](QWidget *dialog) {
            auto *scale = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_scale"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            if (!scale || !buttons)
                return;
            scale->setValue(60);
            buttons->button(QDialogButtonBox::Ok)->click();
            driven = true;
        });
        QVERIFY(control.SendStringToExecute(QStringLiteral("Vx_Dimstyle")));
        QVERIFY(driven);
        for (const char *input : {"_DrawRotatedDimension", "0,0", "1000,0", "500,300"})
            QVERIFY2(control.SendStringToExecute(QString::fromLatin1(input)), input);
        QVERIFY(control.SaveDwgFile(saved));
    }
    bool ok = false;
    QString error;
    runPython(QStringLiteral("import sys, ezdxf\n"
                             "doc = ezdxf.readfile(sys.argv[1])\n"
                             "assert doc.header['$DIMSCALE'] == 60, doc.header.get('$DIMSCALE')\n"
                             "assert doc.dimstyles.get(doc.header['$DIMSTYLE']).dxf.dimscale == 60\n"
                             "assert len(doc.modelspace().query('DIMENSION')) == 1\n"),
              {saved}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));

    // At 1:100 the drawing is 10 mm wide on the page: LibreCAD draws its curves in few segments.
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(librecad, {QStringLiteral("dxf2pdf"), QStringLiteral("-c"), QStringLiteral("-s"),
                             QStringLiteral("0.01"), QStringLiteral("-o"), pdf, saved});
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("LibreCAD did not finish");
    }
    QVERIFY2(process.exitCode() == 0 && QFileInfo(pdf).size() > 0, process.readAll().constData());

    const QString ratio = runPython(QString::fromUtf8(kArrowRatio), {pdf}, &ok, &error).trimmed();
    QVERIFY2(ok, qPrintable(error));
    // Arrowheads of 2.5 x 60 on a dimension 1000 long (at 1/60 size they would be 0.0025).
    QVERIFY2(qAbs(ratio.toDouble() - 0.15) < 0.01, qPrintable(ratio));
}

QTEST_MAIN(TestDimensionsInLibreCad)
#include "tst_dimensionsinlibrecad.moc"
