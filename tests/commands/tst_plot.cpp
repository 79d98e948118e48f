// Printing as a user prints: the print dialog answered in a script, the page written to a PDF file,
// and the PDF read back: one page of the paper chosen, with the drawing's lines on it.
#include "enginescript.h"
#include "ezdxf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lines and a circle; the window (90,90)-(110,110) holds the circle alone.
const char *const kDrawing = R"(
msp.add_line((0, 0), (200, 0))
msp.add_line((0, 0), (0, 100))
msp.add_line((200, 0), (200, 100))
msp.add_circle((100, 100), 8)
)";

// The page size in points and the drawing operators of a PDF's page content: "m" moves, "l" lines,
// "c" curves.
const char *const kReadPdf = R"(
import re, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data.startswith(b'%PDF'), 'not a PDF'
pages = re.findall(rb'/Type\s*/Page\b', data)
boxes = re.findall(rb'/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]', data)
content = b''
for m in re.finditer(rb'stream\r?\n(.*?)\r?\nendstream', data, re.S):
    try:
        content += zlib.decompress(m.group(1)) + b'\n'
    except zlib.error:
        content += m.group(1) + b'\n'
ops = {op: len(re.findall(rb'(?<![A-Za-z])' + op + rb'(?![A-Za-z])', content)) for op in (b'm', b'l', b'c')}
x0, y0, x1, y1 = (float(v) for v in boxes[0])
print(len(pages), round(x1 - x0), round(y1 - y0), ops[b'm'], ops[b'l'], ops[b'c'])
)";

// The zeros double as the "could not be read" result: the test asks for exactly one page first, so
// an unread file fails there. Width and height come from the first page box in the file, rounded
// to whole points, and the last three count drawing operators.
struct PdfPage {
    int pages = 0, width = 0, height = 0, moves = 0, lines = 0, curves = 0;
};

// Runs the Python reader on the file and takes apart the single line it prints. The fields are
// read by position, so their order must match that of the print() at the end of kReadPdf.
PdfPage readPdf(const QString &path, QString *error) {
    bool ok = false;
    // simplified() drops the newline at the end of the output, which would otherwise stick to the
    // last number.
    const QStringList out =
        runPython(QString::fromUtf8(kReadPdf), {path}, &ok, error).simplified().split(QLatin1Char(' '));
    PdfPage page;
    // Anything but six fields, such as the output of a script that stopped at an assertion, gives
    // the all-zero page; the caller shows the text in error.
    if (!ok || out.size() != 6)
        return page;
    page.pages = out[0].toInt();
    page.width = out[1].toInt();
    page.height = out[2].toInt();
    page.moves = out[3].toInt();
    page.lines = out[4].toInt();
    page.curves = out[5].toInt();
    return page;
}

} // namespace

class TestPlot : public QObject {
    Q_OBJECT
  private slots:
    void printsToPdfOnThePaperChosen_data();
    void printsToPdfOnThePaperChosen();
    void previewShowsBeforePrinting();
    void nothingPrintedWhenCancelledOrRefused_data();
    void nothingPrintedWhenCancelledOrRefused();
};

// The expected sizes are the paper's in points, 72 to the inch: 420 mm is 420 / 25.4 * 72 =
// 1190.55, so A3 landscape is 1191 wide.
void TestPlot::printsToPdfOnThePaperChosen_data() {
    QTest::addColumn<QString>("answers"); // the dialog's values before OK, and the steps after them
    QTest::addColumn<int>("width");       // the page in points
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("linesShown"); // the three lines are on the page

    QTest::newRow("A3 landscape, the extents fitted")
        << "comboBox_paper=A3; radioButton_landscape=1; comboBox_area=范围; ok\n" << 1191 << 842 << true;
    // Fitting must be switched off for the typed scale to count. A4 portrait is 210 by 297 mm,
    // which gives 595 by 842 points.
    QTest::newRow("A4 portrait, monochrome with lineweights at 1:2")
        << "comboBox_paper=A4; radioButton_portrait=1; checkBox_fit=0; doubleSpinBox_scale=2; "
           "checkBox_monochrome=1; checkBox_lineweights=1; ok\n"
        << 595 << 842 << true;
    // The button leaves the dialog for two clicks in the drawing, after which the dialog waits
    // again and needs its own "dialog ok". The circle spans 92 to 108 both ways, so it fits inside
    // the window of 90 to 110, while the three lines stay outside.
    QTest::newRow("a window picked in the drawing")
        << "comboBox_paper=A4; comboBox_area=窗口; pushButton_window\nclick 90,90\nclick 110,110\ndialog ok\n"
        << 842 << 595 << false;
    // Letter is 11 by 8.5 inches, so landscape gives 792 by 612 points.
    QTest::newRow("the display") << "comboBox_paper=Letter; radioButton_landscape=1; comboBox_area=显示; ok\n"
                                 << 792 << 612 << true;
}

void TestPlot::printsToPdfOnThePaperChosen() {
    QFETCH(QString, answers);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, linesShown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    // The answers come after the printer and the file name in the same dialog line and may go on
    // with further steps; they bring their own newline. Both values go through one arg() call, so
    // a percent sign in the path cannot be taken for a placeholder. OSMODE 0 keeps the window's
    // corners where they were clicked.
    const EngineScriptRun run =
        runEngineScript(dir.path(), QString::fromUtf8(kDrawing),
                        QStringLiteral("set OSMODE 0\nPlot\ndialog comboBox_printer=打印到 PDF 文件; "
                                       "lineEdit_pdfFile=%1; %2")
                            .arg(pdf, answers));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QVERIFY2(run.history.contains(QStringLiteral("已打印到 PDF 文件“%1”。").arg(pdf)), qPrintable(run.history));
    QString error;
    const PdfPage page = readPdf(pdf, &error);
    // This also catches a PDF that is missing or could not be read, since readPdf() then reports 0
    // pages together with the reason.
    QVERIFY2(page.pages == 1, qPrintable(error));
    QCOMPARE(page.width, width);
    QCOMPARE(page.height, height);
    // A page of the right size could still be blank, so at least one path must be started and
    // something drawn along it.
    QVERIFY2(page.moves > 0 && page.lines + page.curves > 0, qPrintable(QStringLiteral("%1 %2 %3")
                                                                           .arg(page.moves)
                                                                           .arg(page.lines)
                                                                           .arg(page.curves)));
    // The three lines are three separate strokes: a window around the circle leaves them out.
    QCOMPARE(page.moves >= 4, linesShown);
    // Plotting changes nothing in the drawing.
    QCOMPARE(checkDrawing(run.saved, "assert len(kinds('LINE')) == 3 and len(msp) == 4"), QString());
}

// The preview is a second dialog on top of the print dialog, so the steps nest: "dialog close"
// answers the preview, and "dialog ok" then goes to the print dialog underneath. The history line
// with the preview's title proves that the first answer reached it.
void TestPlot::previewShowsBeforePrinting() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    const EngineScriptRun run = runEngineScript(
        dir.path(), QString::fromUtf8(kDrawing),
        QStringLiteral("Plot\ndialog comboBox_printer=打印到 PDF 文件; lineEdit_pdfFile=%1; pushButton_preview\n"
                       "dialog close\ndialog ok\n")
            .arg(pdf));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors + run.history));
    QVERIFY2(run.history.contains(QStringLiteral("dialog \"打印预览\": close")), qPrintable(run.history));
    QVERIFY(QFile::exists(pdf));
}

// An empty failure means the run must end cleanly with nothing printed. Only the last row expects
// a failed step.
void TestPlot::nothingPrintedWhenCancelledOrRefused_data() {
    QTest::addColumn<QString>("script"); // %1: the PDF file
    QTest::addColumn<QString>("failure");
    QTest::newRow("dialog cancelled") << "Plot\ndialog lineEdit_pdfFile=%1; cancel\n" << "";
    QTest::newRow("Esc while picking the window")
        << "Plot\ndialog lineEdit_pdfFile=%1; comboBox_area=窗口; pushButton_window\nclick 0,0\nesc\n" << "";
    // The empty name makes OK leave the dialog open. The next line has to find it still waiting;
    // had it closed, "dialog cancel" would have nothing to answer and the run would fail.
    QTest::newRow("no file name: the dialog says so and stays")
        << "Plot\ndialog comboBox_printer=打印到 PDF 文件; lineEdit_pdfFile=; ok\ndialog cancel\n" << "";
    // With %1 replaced, the path goes through "plot.pdf/missing", which does not exist in the new
    // temporary folder, so the file cannot be created.
    QTest::newRow("a folder that does not exist")
        << "Plot\ndialog comboBox_printer=打印到 PDF 文件; lineEdit_pdfFile=%1/missing/plot.pdf; ok\n"
        << "打印失败";
}

void TestPlot::nothingPrintedWhenCancelledOrRefused() {
    QFETCH(QString, script);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    // The row without a file name has no %1, and calling arg() on it would only make Qt warn about
    // a missing placeholder.
    const EngineScriptRun run = runEngineScript(dir.path(), QString::fromUtf8(kDrawing),
                                                script.contains(QLatin1String("%1")) ? script.arg(pdf) : script);
    // A failed step gives exit code 1. Testing the code in both cases also catches a cancelled
    // dialog that is wrongly counted as a failure.
    QVERIFY2(run.exitCode == (failure.isEmpty() ? 0 : 1), qPrintable(run.errors + run.history));
    if (!failure.isEmpty())
        QVERIFY2(run.failures.size() == 1 && run.failures.first().contains(failure), qPrintable(run.errors));
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
