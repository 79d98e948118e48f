/*
 * Builds small drawings with Python scripts, runs the layer operations on them in an engine
 * control, saves the result and searches a plain-text listing of the saved file for expected
 * lines. The engine module is loaded once before the first test and then shared, because the
 * controls run on it and the file paths come from it. The dialog tests need no drawing: they
 * inspect the widgets directly, and for a modal window they register a callback first and then
 * trigger the call that blocks until the window closes. Files in the temporary folder are reused
 * between data rows, so saving removes the earlier result first.
 */
#include "axcallobserver.h"
#include "cdrawingreview.h"
#include "controlregistry.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "modaldriver.h"
#include "personnellist.h"
#include "qaxwidget.h"
#include "reviewlayer.h"
#include "zodivozlib.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// The drawing review prototype: its two dialogs, and the review layer operations on the real
// engine, checked by saving the drawing and reading it back with ezdxf.
class TestDrawingReview : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void dialogListsTheSampleDrawings();
    void choosingAReviewerMarksOnlyThatRow();
    void okAcceptsCancelRejects();
    void reviewLayer_data();
    void reviewLayer();
    void withoutDimensionLayerOnlyRedraws();

  private:
    // Filled by initTestCase and kept until the test object goes, so every control a test creates
    // is destroyed while the engine is still loaded.
    std::unique_ptr<EngineModule> m_module;
};

namespace {
// Layers and entities as ezdxf reads them: "layer NAME on|off COLOR RGB", "current NAME",
// then "TYPE layer" per model-space entity.
QString readBack(const QString &path, QString *error) {
    bool ok = false;
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for layer in doc.layers:
    rgb = layer.rgb
    print('layer', layer.dxf.name, 'off' if layer.is_off() else 'on', layer.color,
          '%d,%d,%d' % rgb if rgb else '-')
print('current', doc.header.get('$CLAYER', '0'))
for e in doc.modelspace():
    print(e.dxftype(), e.dxf.layer)
)"),
                                  {path}, &ok, error);
    // An empty result can only mean failure: a successful run prints at least the "current" line,
    // so callers test for emptiness and then show the error text.
    return ok ? out : QString();
}

// The body is Python that may use doc and msp, and it has to start at column zero because it is
// joined to the other lines as it stands. With setup=True ezdxf also creates its standard
// linetypes and dimension styles, which the dimension rows draw with.
bool writeDrawing(const QString &path, const QString &body, QString *error) {
    bool ok = false;
    runPython(QStringLiteral("import sys, ezdxf\n"
                             "doc = ezdxf.new('R2010', setup=True)\n"
                             "msp = doc.modelspace()\n") +
                  body + QStringLiteral("\ndoc.saveas(sys.argv[1])\n"),
              {path}, &ok, error);
    return ok;
}

struct Control {
    QAxWidget widget{QLatin1String(ControlRegistry::kControlClassId)};
    bool open(const QString &path) {
        ZoDivoZ control(&widget);
        control.MakeCurrentOcx();
        return control.OpenDwgFile(path);
    }
    bool save(const QString &path) {
        // Without this a failed save could leave the file of an earlier data row in place, and
        // that would be read back as the new result. The return value is ignored because on the
        // first save there is nothing to remove.
        QFile::remove(path);
        return ZoDivoZ(&widget).SaveDwgFile(path);
    }
};
} // namespace

void TestDrawingReview::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

void TestDrawingReview::dialogListsTheSampleDrawings() {
    CDrawingReview dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("ID_DrawingReview"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("审图"));
    QCOMPARE(dialog.size(), QSize(552, 400));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_listdata"));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 4);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers << table->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{"选择", "文件名", "创建时间", "审核人员"}));
    for (int row = 0; row < 4; ++row) {
        // The samples are numbered from the row: row 0 is "0_test1.dwg" with 2020, row 3 is
        // "3_test1.dwg" with 2023.
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("%1_test1.dwg").arg(row));
        QCOMPARE(table->item(row, 2)->text(), QString::number(2020 + row));
        QCOMPARE(table->item(row, 1)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        // The check box sits inside a container widget and has to be searched for, while in the
        // last column the cell widget is the button itself and a cast is enough.
        auto *box = table->cellWidget(row, 0)->findChild<QCheckBox *>();
        QVERIFY(box && !box->isChecked());
        auto *choose = qobject_cast<QPushButton *>(table->cellWidget(row, 3));
        QVERIFY(choose);
        QCOMPARE(choose->text(), QStringLiteral("请选择"));
    }
    QCOMPARE((QList<int>{table->columnWidth(0), table->columnWidth(1), table->columnWidth(2),
                         table->columnWidth(3)}),
             (QList<int>{53, 265, 106, 105}));
}

void TestDrawingReview::choosingAReviewerMarksOnlyThatRow() {
    CDrawingReview dialog;
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_listdata"));
    // A failed QVERIFY inside the callback only leaves the callback, and a callback that is never
    // run checks nothing. This flag lets the test notice when the chooser did not appear.
    bool chooserSeen = false;
    whenModalShown([&](QWidget *modal) {
        auto *chooser = qobject_cast<PersonnelList *>(modal);
        QVERIFY(chooser);
        chooserSeen = true;
        QCOMPARE(chooser->windowTitle(), QStringLiteral("选择人员"));
        QCOMPARE(chooser->size(), QSize(179, 220));
        auto *people = chooser->findChild<QTableWidget *>(QStringLiteral("tableWidget_select"));
        QCOMPARE(people->rowCount(), 3);
        QCOMPARE(people->horizontalHeaderItem(0)->text(), QStringLiteral("人员"));
        QCOMPARE(people->item(2, 0)->text(), PersonnelList::placeholderName());
        QCOMPARE(people->columnWidth(0), 120);
        QCOMPARE(people->columnWidth(1), 39);
        // Its OK button does nothing; the window's close button ends it.
        QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("pushButton_ok")), Qt::LeftButton);
        QVERIFY(chooser->isVisible());
        chooser->close();
    });
    auto *second = qobject_cast<QPushButton *>(table->cellWidget(1, 3));
    // The click returns only after the chooser has closed, so the callback above must already be
    // registered; otherwise nothing would close the window and the test would hang.
    QTest::mouseClick(second, Qt::LeftButton);
    QVERIFY(chooserSeen);
    QCOMPARE(second->styleSheet(), QStringLiteral("QPushButton { background-color: rgb(200, 200, 169);} "));
    QCOMPARE(second->text(), QStringLiteral("请选择"));
    for (int row : {0, 2, 3})
        QVERIFY(qobject_cast<QPushButton *>(table->cellWidget(row, 3))->styleSheet().isEmpty());
}

void TestDrawingReview::okAcceptsCancelRejects() {
    for (const char *button : {"Button_OK", "Button_cancel"}) {
        CDrawingReview dialog;
        whenModalShown([button](QWidget *modal) {
            QTest::mouseClick(modal->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        });
        // exec() returns QDialog::Accepted, which is 1, or QDialog::Rejected, which is 0. A new
        // dialog is built for each button, so the first result cannot carry over into the second.
        QCOMPARE(dialog.exec(), QLatin1String(button) == QLatin1String("Button_OK") ? 1 : 0);
    }
}

void TestDrawingReview::reviewLayer_data() {
    // The drawing column holds the Python body for writeDrawing. The expected and absent columns
    // are substrings of the readBack listing, so "VxDimLayer" under absent rules out both the
    // layer and any entity on it.
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    // The value moveDimensionsToReviewLayer must return: true when the dimension layer is gone or
    // there was none, false when it had to be kept because something still uses it.
    QTest::addColumn<bool>("whole");
    // A new review layer in its colour; the dimension layer's entities moved onto it, the
    // emptied dimension layer gone, everything else where it was.
    QTest::newRow("dimensions on their layer")
        << "doc.layers.add('VxDimLayer', color=2)\n"
           "msp.add_line((0, 0), (100, 0))\n"
           "msp.add_line((0, 10), (100, 10), dxfattribs={'layer': 'VxDimLayer'})\n"
           "msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0),\n"
           "                   dxfattribs={'layer': 'VxDimLayer'}).render()\n"
           "for block in (b for b in doc.blocks if b.name.startswith('*D')):\n"
           "    for e in block:\n"
           "        e.dxf.layer = '0'\n"
        << QStringList{"layer Examine on", "0,255,170",    "current Examine",
                       "LINE 0",           "LINE Examine", "DIMENSION Examine"}
        << QStringList{"VxDimLayer"} << true;
    // Pieces of a dimension's own geometry still on the dimension layer: the dimension moves, but
    // the layer they use is kept rather than erased from under them.
    QTest::newRow("dimension geometry on the layer")
        << "doc.layers.add('VxDimLayer', color=2)\n"
           "msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0),\n"
           "                   dxfattribs={'layer': 'VxDimLayer'}).render()\n"
        << QStringList{"layer Examine on", "DIMENSION Examine", "layer VxDimLayer on"}
        << QStringList{"DIMENSION VxDimLayer"} << false;
    // An existing review layer that was off is switched on; its colour stays.
    QTest::newRow("review layer switched off")
        << "doc.layers.add('Examine', color=5).off()\n"
           "msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'Examine'})\n"
        << QStringList{"layer Examine on 5 -", "current Examine", "LINE Examine"} << QStringList{"0,255,170"}
        << true;
}

void TestDrawingReview::reviewLayer() {
    QFETCH(QString, drawing);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QFETCH(bool, whole);
    const QString source = m_module->tempPath(QStringLiteral("review.dxf"));
    QString error;
    QVERIFY2(writeDrawing(source, drawing, &error), qPrintable(error));
    Control control;
    QVERIFY(control.open(source));
    // The review layer is made ready before the move, which needs it as its target.
    QVERIFY(ensureReviewLayer(&control.widget));
    QCOMPARE(moveDimensionsToReviewLayer(&control.widget), whole);
    // Saved under another name than the source, so the check cannot pass by reading the input
    // again.
    const QString saved = m_module->tempPath(QStringLiteral("review-saved.dxf"));
    QVERIFY(control.save(saved));
    const QString content = readBack(saved, &error);
    QVERIFY2(!content.isEmpty(), qPrintable(error));
    for (const QString &line : expected)
        QVERIFY2(content.contains(line), qPrintable(line + QStringLiteral(" missing in\n") + content));
    for (const QString &line : absent)
        QVERIFY2(!content.contains(line), qPrintable(line + QStringLiteral(" found in\n") + content));
}

void TestDrawingReview::withoutDimensionLayerOnlyRedraws() {
    const QString source = m_module->tempPath(QStringLiteral("plain.dxf"));
    QString error;
    QVERIFY2(writeDrawing(source, QStringLiteral("msp.add_line((0, 0), (100, 0))\n"), &error),
             qPrintable(error));
    Control control;
    QVERIFY(control.open(source));
    // Recording starts after the open, so only the calls of the move itself are examined.
    AxCallRecorder recorder;
    // Having no dimension layer counts as success: the call returns true although it moves
    // nothing.
    QVERIFY(moveDimensionsToReviewLayer(&control.widget));
    QVERIFY(recorder.members().contains("UpdateDisplay()"));
    for (const QByteArray &member : recorder.members())
        QVERIFY2(!member.startsWith("SetLayer") && !member.startsWith("Erase"), member.constData());
    // Without a drawing control nothing is done.
    QVERIFY(!ensureReviewLayer(nullptr));
    QVERIFY(!moveDimensionsToReviewLayer(nullptr));
}

QTEST_MAIN(TestDrawingReview)
#include "tst_drawingreview.moc"
