/*
 * Drives the assembled main window against a testbed server that stands in for the cloud, and
 * checks each stage twice: in the widgets and in the server's own state. The engine module, the
 * testbed and the configuration in the program directory are set up once, before the window
 * exists. After that a single test function runs the stages in order, each starting from the
 * window, record and label the previous one left, so they can't be reordered. Modal dialogs are
 * answered by steps armed beforehand.
 */
#include "arraybuttongroupwidget.h"
#include "cloudsaving.h"
#include "dialogseam.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "mainframe.h"
#include "modaldriver.h"
#include "openfromclouddialog.h"
#include "save2clouddialog.h"
#include "startupsteps.h"
#include "storagetestbed.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"
#include "veduduwindow.h"
#include "viewfixture.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// A cloud drawing from end to end in the assembled program: signed in from the launcher's
// arguments, the current drawing saved to the cloud under a new label, found in the open dialog,
// renamed, moved to another label, opened into a tab, a line drawn, saved back, and the object
// read from the testbed's storage with ezdxf.
class TestCloudDrawingsEndToEnd : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void saveFindRenameMoveOpenEditSaveBack();

  private:
    QJsonObject files() const;
    std::unique_ptr<EngineModule> m_module;
    TestProgramDir m_dir;
    std::unique_ptr<Testbed> m_testbed;
};

namespace {
QTableWidget *fileTable(QWidget *dialog) {
    return dialog->findChild<QTableWidget *>("tableWidget_cloudfile");
}

// Null when no entry has exactly this text, so the names passed in must match the menu's wording.
QAction *actionNamed(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Looks only at top-level labels. An unknown name leaves the selection as it was, which the row
// count checked afterwards would reveal.
void selectLabel(QWidget *dialog, const QString &name) {
    auto *tree = dialog->findChild<QTreeWidget *>("treeWidget_label");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            tree->setCurrentItem(tree->topLevelItem(i));
}

// Runs `step` on the next modal widget, once it shows, and waits until it has run.
void onNextModal(const std::function<void(QWidget *)> &step) {
    // Must be called before the click that opens the dialog: the checks right after such a click
    // already rely on what the step did.
    whenModalShown(step, 10000);
}
} // namespace

void TestCloudDrawingsEndToEnd::initTestCase() {
    // Otherwise closing the last visible window would ask the application to quit in the middle of
    // the test.
    QApplication::setQuitOnLastWindowClosed(false);
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    QVERIFY(m_dir.isValid());
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_dir.path()));
    // As the program's start does.
    setCloudSaveService(platformCloudSaveService());
}

// Asks the server anew on every call, so a result is a snapshot. Records are keyed by their id as
// text; a missing key or an unreadable answer gives an empty object, that is, no files.
QJsonObject TestCloudDrawingsEndToEnd::files() const {
    const QJsonObject state = QJsonDocument::fromJson(m_testbed->call("GET", "/__testbed/backend")).object();
    return state["orgs"]["org-demo"]["files"].toObject();
}

void TestCloudDrawingsEndToEnd::saveFindRenameMoveOpenEditSaveBack() {
    // The launcher's five arguments sign the user in.
    QCOMPARE(
        StartUp::applyCommandLine({"x", "u-1001", "org-demo", "demo", "SESSION=tarnwick-demo-session-0001"}),
        QString());
    // The tenant is in none of the five arguments, so it has to come from somewhere other than the
    // command line.
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));
    MainFrame window;
    window.setRunEnd([](int) {});
    QVERIFY(ViewFixture::waitUntilReady(window.CurrentDrawWidget()));
    DialogSeam::MessageRecorder boxes;

    // Save the new drawing under a new label "项目".
    onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<Save2CloudDialog *>(modal);
        QVERIFY(dialog);
        // Armed inside the outer step, because the label prompt opens on top of the save dialog,
        // which is still open.
        onNextModal([](QWidget *prompt) {
            auto *input = qobject_cast<QInputDialog *>(prompt);
            QVERIFY(input);
            input->setTextValue(QStringLiteral("项目"));
            input->accept();
        });
        dialog->findChild<QAbstractButton *>("toolButton_addlabel")->click();
        // The new label is expected at the end of the group, so the last button is the one to
        // choose.
        const QList<QAbstractButton *> labels = dialog->labelGroupWidget()->buttonList();
        QCOMPARE(labels.last()->text(), QStringLiteral("项目"));
        labels.last()->click();
        dialog->findChild<QLineEdit *>("lineEdit_name")->setText(QStringLiteral("house"));
        dialog->findChild<QAbstractButton *>("pushButton_save")->click();
    });
    window.titleBar()->on_saveOSS_clicked();
    QCOMPARE(boxes.messages.last().text, QStringLiteral("文件上传成功！"));
    QCOMPARE(files().size(), 1);
    // The id is kept because the name and the label change below; it finds the same record to the
    // end.
    const int id = files().begin()->toObject()["id"].toInt();

    // Find it in the open dialog under "项目", rename it, move it to "工作".
    openFromCloudDialog *dialog = window.openCloudDialog();
    dialog->UpdateCloudDialog();
    dialog->show();
    selectLabel(dialog, QStringLiteral("项目"));
    QCOMPARE(fileTable(dialog)->rowCount(), 1);
    QCOMPARE(fileTable(dialog)->item(0, 0)->text(), QStringLiteral("house.dwg"));
    onNextModal([](QWidget *prompt) {
        auto *input = qobject_cast<QInputDialog *>(prompt);
        QVERIFY(input);
        input->setTextValue(QStringLiteral("villa"));
        input->accept();
    });
    // In each row, column 5 holds the rename button and column 6 the button with the further
    // actions.
    qobject_cast<QToolButton *>(fileTable(dialog)->cellWidget(0, 5))->click();
    QCOMPARE(files()[QString::number(id)].toObject()["fileName"].toString(), QStringLiteral("villa.dwg"));
    // The tab of the saved drawing follows the rename: "villa" is stored as "villa.dwg" and shown
    // without the suffix.
    QCOMPARE(window.findChild<QTabWidget *>("tabWidget")->tabText(0), QStringLiteral("villa"));
    QMenu *more = qobject_cast<QToolButton *>(fileTable(dialog)->cellWidget(0, 6))->menu();
    // The submenu lists the target labels. The table still shows "项目", so the moved drawing's row
    // disappears from it.
    actionNamed(actionNamed(more, QStringLiteral("移动"))->menu(), QStringLiteral("工作"))->trigger();
    QCOMPARE(fileTable(dialog)->rowCount(), 0);

    // Open it from "工作" into a tab.
    selectLabel(dialog, QStringLiteral("工作"));
    QCOMPARE(fileTable(dialog)->rowCount(), 1);
    fileTable(dialog)->selectRow(0);
    dialog->findChild<QAbstractButton *>("toolButton_open")->click();
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    QTRY_COMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("villa"));
    // The download must leave no file behind in the program directory.
    QVERIFY(QDir(m_dir.filePath("cloudFile")).entryList(QDir::Files).isEmpty());

    // Draw a line and save it straight back.
    DrawWidget *view = window.CurrentDrawWidget();
    QVERIFY(ViewFixture::waitUntilReady(view));
    auto *line = view->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    // The empty last entry is a bare Return, which ends the command after one segment from 10,20
    // to 30,40.
    for (const char *input : {"Vx_Line", "10,20", "30,40", ""}) {
        QTest::keyClicks(line, QString::fromLatin1(input));
        QTest::keyClick(line, Qt::Key_Return);
    }
    QTRY_VERIFY(view->isModified());
    // Exactly one more message may appear: the drawing already has its record, so no step is armed
    // for a save dialog here.
    const int shown = boxes.messages.size();
    window.titleBar()->on_saveOSS_clicked();
    QCOMPARE(boxes.messages.size(), shown + 1);
    QCOMPARE(boxes.messages.last().text, QStringLiteral("文件上传成功！"));

    const QJsonObject record = files()[QString::number(id)].toObject();
    // Still one record, so saving back replaced the drawing instead of adding a second.
    QCOMPARE(files().size(), 1);
    QCOMPARE(record["fileName"].toString(), QStringLiteral("villa.dwg"));
    QTemporaryDir read;
    // The record's name ends in .dwg, but ezdxf reads the stored content as DXF, so the local copy
    // gets its own name.
    const QString path = read.filePath(QStringLiteral("object.dxf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(storedObject(*m_testbed, record["filePath"].toString()));
    // Closing flushes the bytes to disk before Python opens the file.
    out.close();
    bool ok = false;
    QString error;
    // Prints one row per LINE, and %g turns 10.0 into 10, so the comparison also fails if a second
    // line was saved.
    const QString lines = runPython(QStringLiteral("import ezdxf,sys\n"
                                                   "doc = ezdxf.readfile(sys.argv[1])\n"
                                                   "for e in doc.modelspace().query('LINE'):\n"
                                                   "    print('%g,%g %g,%g' % (e.dxf.start.x, e.dxf.start.y, "
                                                   "e.dxf.end.x, e.dxf.end.y))\n"),
                                    {path}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(lines.trimmed(), QStringLiteral("10,20 30,40"));
}

QTEST_MAIN(TestCloudDrawingsEndToEnd)
#include "tst_clouddrawingsendtoend.moc"
