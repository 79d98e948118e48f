/*
 * Clicks through the save-to-cloud and open-from-cloud dialogs and checks the outcome on both
 * sides: in the widgets and in what the testbed's backend holds or was asked. One testbed serves
 * the whole run; init resets it and signs the demo user in before a test or data row starts. A
 * typical test seeds labels and records through DBUtils, opens a dialog, arms the answer to a
 * coming prompt, clicks, then compares the recorded message boxes, the table and the stored state.
 * The order matters: data must exist before the dialog loads its labels, and an answer must be
 * armed before the click that opens the prompt.
 */
#include "arraybuttongroupwidget.h"
#include "dbutils.h"
#include "dialogseam.h"
#include "modaldriver.h"
#include "ossfilemanager.h"
#include "openfromclouddialog.h"
#include "save2clouddialog.h"
#include "storagetestbed.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "toolbarsbase.h"
#include "userinfo.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The cloud dialogs against the testbed's backend and storage: the label buttons, the
// save-to-cloud dialog's labels and refusals, and the open-from-cloud dialog's label tree, file
// table and row actions, driven through their own widgets.
class TestCloudDialogs : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labelButtonsLayout();
    void defaultLabelsCreatedOnce();
    void failedLabelCheckCreatesNothing();
    void addLabelLimit_data();
    void addLabelLimit();
    void saveRefusals();

    void labelTreeAndListing();
    void labelRefusals_data();
    void labelRefusals();
    void deletingALabelMovesItsDrawings();
    void renameRow();
    void renameBoxesAskAfresh_data();
    void renameBoxesAskAfresh();
    void renameRefusedWhenTaken_data();
    void renameRefusedWhenTaken();
    void widensAboutItsParentsCentre();
    void moveActsOnItsOwnRow();
    void deleteRow_data();
    void deleteRow();
    void downloadToAChosenFile();
    void tricklingDownloadEndsByItsDeadline();
    void openHandsOverTheRecord_data();
    void openHandsOverTheRecord();

  private:
    int addLabel(const QString &name);
    int addRecord(const QString &name, int label, const QString &key);
    QJsonObject backend() const;
    QJsonObject storedRecord(int id) const;
    int requestCount(const QString &path) const;
    // Shows the open dialog with `label` current.
    std::unique_ptr<openFromCloudDialog> openDialogAt(const QString &label);

    // Declared before m_testbed, so it is destroyed after it. The testbed's config is written
    // here, and openHandsOverTheRecord expects the cloudFile folder beneath it.
    TestProgramDir m_dir;
    std::unique_ptr<Testbed> m_testbed;
};

namespace {
const char *const kCookie = "SESSION=tarnwick-demo-session-0001";

// Fills the global user record that addRecord copies into what it stores. The organisation and
// tenant must stay equal to the literals in addLabel and backend(), or the tests would seed one
// organisation and read another.
void signInDemo() {
    g_userInfo.orgId = QStringLiteral("org-demo");
    g_userInfo.userId = QStringLiteral("u-1001");
    g_userInfo.userName = QStringLiteral("demo");
    g_userInfo.cookie = QString::fromLatin1(kCookie);
    g_userInfo.tenantId = QStringLiteral("tenant-demo");
}

// Answers the next text prompt with `text` (accepted) or cancels it when `text` is null.
void answerNextPrompt(const QString &text) {
    // The text is captured by value because the lambda runs after this function has returned. Call
    // this before the click: the click does not come back until the prompt is closed. Null and
    // empty differ here: QString() cancels, while "" accepts an empty name.
    whenModalShown([text](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (!input)
            return;
        if (text.isNull()) {
            input->reject();
            return;
        }
        input->setTextValue(text);
        input->accept();
    });
}

QStringList buttonTexts(ArrayButtonGroupWidget *group) {
    QStringList texts;
    for (QAbstractButton *button : group->buttonList())
        texts << button->text();
    return texts;
}

// Reads cell items, so it suits the text columns (0 for the name, 2 for the storage key). Columns
// 4 to 6 are reached through rowButton instead, as they hold widgets.
QStringList columnTexts(QTableWidget *table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// Found by object name, so renaming the widget in the dialog makes this null and the callers,
// which use it unchecked, crash.
QTableWidget *table(QWidget *dialog) {
    return dialog->findChild<QTableWidget *>("tableWidget_cloudfile");
}

// In the open dialog's table, column 4 downloads, column 5 renames and column 6 carries the menu
// with move and delete. A cell without a tool button gives null.
QToolButton *rowButton(QWidget *dialog, int row, int column) {
    return qobject_cast<QToolButton *>(table(dialog)->cellWidget(row, column));
}

// Matches the visible text exactly and returns null when nothing fits; the callers dereference the
// result at once, so a changed menu text ends in a crash rather than a failed comparison.
QAction *menuAction(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Flattens the recorded boxes, in order, to "title/text|title/text", so one comparison covers
// their number, order and wording. No box at all gives an empty string, which the data rows use to
// mean "nothing was shown".
QString boxes(const DialogSeam::MessageRecorder &recorder) {
    QStringList texts;
    for (const auto &box : recorder.messages)
        texts << box.title + QLatin1Char('/') + box.text;
    return texts.join(QLatin1Char('|'));
}
} // namespace

// When a check fails here, Qt Test runs none of the test functions, so they can use m_testbed
// without testing it.
void TestCloudDialogs::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_dir.path()));
}

// Runs before each data row as well as before each plain test. Tests count requests from zero and
// reuse the same label names, so they depend on this reset.
void TestCloudDialogs::init() {
    QVERIFY(m_testbed->reset());
    signInDemo();
}

// The save-file handlers capture locals of their test by reference. Qt Test calls this even after
// a check has failed and returned early, so no handler outlives the variables it points to.
void TestCloudDialogs::cleanup() {
    DialogSeam::setSaveFileHandler({});
}

// Goes to the backend as a Create request like the dialogs' own, so labels seeded here are part of
// the counts that tests compare. Returns the new label's id.
int TestCloudDialogs::addLabel(const QString &name) {
    return DBUtils::getInstance()->addTag("org-demo", name, "tenant-demo", kCookie);
}

// Stores the record only; no drawing is put in storage under the key. Tests that download must
// seed the object themselves. The id stays -1 if addFile does not set it.
int TestCloudDialogs::addRecord(const QString &name, int label, const QString &key) {
    FileParam record;
    record.userInfo = g_userInfo;
    record.fileName = name;
    record.fileType = QStringLiteral("dwg");
    record.filePath = key;
    record.tagId = label;
    int id = -1;
    DBUtils::getInstance()->addFile(record, &id);
    return id;
}

// Asks the testbed directly instead of going through the dialog or DBUtils, so a test sees what
// was really stored and not what the client believes. An unknown organisation reads as an empty
// object.
QJsonObject TestCloudDialogs::backend() const {
    const QJsonObject state = QJsonDocument::fromJson(m_testbed->call("GET", "/__testbed/backend")).object();
    return state["orgs"]["org-demo"].toObject();
}

// JSON keys are strings, hence the conversion of the id. A record that is not there gives an empty
// object, which deleteRow uses as its sign of deletion.
QJsonObject TestCloudDialogs::storedRecord(int id) const {
    const QJsonObject org = backend();
    return org["files"][QString::number(id)].toObject();
}

int TestCloudDialogs::requestCount(const QString &path) const {
    int count = 0;
    // The comparison adds 1 for an exact path match and 0 otherwise. Requests sent by the test's
    // own helpers count too, so some tests take a baseline first.
    for (const QJsonValue &request : m_testbed->requests())
        count += request["path"].toString() == path;
    return count;
}

// UpdateCloudDialog has to come first, as the search needs a filled tree. Only top-level items are
// searched, and an unknown label leaves the current item as it was. With no parent widget, the
// returned pointer is the dialog's sole owner.
std::unique_ptr<openFromCloudDialog> TestCloudDialogs::openDialogAt(const QString &label) {
    auto dialog = std::make_unique<openFromCloudDialog>(DrawWidgetGetter(), nullptr);
    dialog->UpdateCloudDialog();
    auto *tree = dialog->findChild<QTreeWidget *>("treeWidget_label");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == label)
            tree->setCurrentItem(tree->topLevelItem(i));
    dialog->show();
    return dialog;
}

void TestCloudDialogs::labelButtonsLayout() {
    QWidget parent;
    ArrayButtonGroupWidget group(&parent);
    group.SetAreaGeometry(32, 50, 514, 188);
    group.SetLayoutParams(25, 20, 5, 12, 20, 78, 24);
    for (const char *text : {"a", "b", "c", "d", "e", "f", "f"})
        group.AddButton(QString::fromLatin1(text));
    // Buttons are 78 wide with a gap of 20, so the fifth starts at 25 + 4 * (78 + 20) = 417. The
    // next row starts at 20 + 24 + 12 = 56.
    QCOMPARE(group.buttonList().at(4)->geometry(), QRect(417, 20, 78, 24));
    // The sixth starts the second row at the left.
    QCOMPARE(group.buttonList().at(5)->geometry(), QRect(25, 56, 78, 24));
    QCOMPARE(group.area()->widget()->minimumSize(), QSize(514, 388));
    // The last two buttons share the text "f". The signal's text cannot tell them apart, so the
    // checked state has to show that the second click took the selection away from the first.
    QSignalSpy picked(&group, &ArrayButtonGroupWidget::buttonSelectedChangedSig);
    group.buttonList().at(6)->click();
    group.buttonList().at(5)->click();
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked.at(1).at(0).toString(), QStringLiteral("f"));
    QVERIFY(group.buttonList().at(5)->isChecked() && !group.buttonList().at(6)->isChecked());
    // Clearing must also restart the placing: the next button belongs in the first slot again, not
    // after the seven that are gone.
    group.ClearButtons();
    QCOMPARE(group.ButtonCount(), 0);
    group.AddButton(QStringLiteral("g"));
    QCOMPARE(group.buttonList().at(0)->geometry(), QRect(25, 20, 78, 24));
}

void TestCloudDialogs::defaultLabelsCreatedOnce() {
    Save2CloudDialog dialog(DrawWidgetGetter(), nullptr);
    // The second call has to find the labels made by the first. If it did not, the count below
    // would be 6 instead of 3.
    dialog.InitLabels();
    dialog.InitLabels();
    QCOMPARE(buttonTexts(dialog.labelGroupWidget()), (QStringList{"我的文件", "学习", "工作"}));
    QCOMPARE(requestCount("/FileTagService/Create"), 3);
    // A user who has "我的文件" gets nothing added, even without the other two.
    QVERIFY(m_testbed->reset());
    addLabel("我的文件");
    Save2CloudDialog other(DrawWidgetGetter(), nullptr);
    other.InitLabels();
    QCOMPARE(buttonTexts(other.labelGroupWidget()), QStringList{"我的文件"});
}

// A list that could not be read must not pass for an empty one, or the three default labels would
// be created for a user who may already have them. The modes cover an error status, a body that is
// not JSON and a well-formed answer reporting failure.
void TestCloudDialogs::failedLabelCheckCreatesNothing() {
    Save2CloudDialog dialog(DrawWidgetGetter(), nullptr);
    for (const char *mode : {"http500", "non_json", "success_false"}) {
        // The request count runs on through the loop, so a label created under an earlier mode
        // would also show up in the later turns.
        QVERIFY(m_testbed->fault("/FileTagService/List", mode));
        dialog.InitLabels();
        QCOMPARE(requestCount("/FileTagService/Create"), 0);
        QCOMPARE(dialog.labelGroupWidget()->ButtonCount(), 0);
    }
}

void TestCloudDialogs::addLabelLimit_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<int>("buttons");
    QTest::newRow("29 labels: the 30th is added") << 29 << "" << 30;
    QTest::newRow("30 labels: refused") << 30 << "标签数量达到上限/标签最多创建30个！" << 30;
}

void TestCloudDialogs::addLabelLimit() {
    QFETCH(int, existing);
    QFETCH(QString, boxes);
    QFETCH(int, buttons);
    // This label comes first because its presence stops InitLabels from adding the defaults, which
    // would upset the count. The loop then starts at 1: for 29 labels it adds 28 more.
    addLabel("我的文件");
    for (int i = 1; i < existing; ++i)
        addLabel(QStringLiteral("标签%1").arg(i));
    Save2CloudDialog dialog(DrawWidgetGetter(), nullptr);
    dialog.InitLabels();
    QCOMPARE(dialog.labelGroupWidget()->ButtonCount(), existing);
    DialogSeam::MessageRecorder recorder;
    // A refused add asks for no name; an armed answer would wait for a later test's prompt.
    if (boxes.isEmpty())
        answerNextPrompt(QStringLiteral("新标签"));
    dialog.findChild<QAbstractButton *>("toolButton_addlabel")->click();
    // The fetched variable hides the function of the same name, so the helper needs the leading
    // colons. The same holds in the other tests with a boxes column.
    QCOMPARE(::boxes(recorder), boxes);
    QCOMPARE(dialog.labelGroupWidget()->ButtonCount(), buttons);
    // Seeding and adding use the same request, so the button count serves here too: 29 seeded plus
    // 1 added make 30, while 30 seeded plus a refused one stay 30.
    QCOMPARE(requestCount("/FileTagService/Create"), buttons);
}

void TestCloudDialogs::saveRefusals() {
    const int label = addLabel("我的文件");
    addRecord("plan.dwg", label, "TarnwickCadUserSave/org-demo/demo/a.dwg");
    Save2CloudDialog dialog(DrawWidgetGetter(), nullptr);
    dialog.InitLabels();
    // The stored record is "plan.dwg" but the name given is "plan". The overwrite question further
    // down therefore also shows that the suffix is taken into account when names are compared.
    dialog.SetFileName(QStringLiteral("plan"));
    QSignalSpy renamed(&dialog, &Save2CloudDialog::renameFileName);
    dialog.show();
    {
        // The recorder lives only for this block, so the next step starts with an empty one and
        // can choose its own answer to the question.
        DialogSeam::MessageRecorder recorder;
        dialog.findChild<QAbstractButton *>("pushButton_save")->click();
        QCOMPARE(boxes(recorder), QStringLiteral("提示/请选择文件所保存的标签！"));
        QVERIFY(dialog.isVisible());
    }
    // One click has to do both: set the label that the save will use and show its name in the line
    // edit.
    dialog.labelGroupWidget()->buttonList().at(0)->click();
    QCOMPARE(dialog.currentLabelId(), label);
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit")->text(), QStringLiteral("我的文件"));
    {
        // Declining the overwrite keeps the dialog open and saves nothing.
        DialogSeam::MessageRecorder recorder(QMessageBox::Cancel);
        dialog.findChild<QAbstractButton *>("pushButton_save")->click();
        QCOMPARE(boxes(recorder), QStringLiteral("提示/云端已存在同名文件，点击“确定”继续则会覆盖!"));
        QVERIFY(dialog.isVisible());
    }
    // Both save attempts have been announced by now, although neither went through, and the name
    // is passed on without the suffix.
    QCOMPARE(renamed.size(), 2);
    QCOMPARE(renamed.last().at(0).toString(), QStringLiteral("plan"));
    // Adding a label that exists is refused.
    DialogSeam::MessageRecorder recorder;
    answerNextPrompt(QStringLiteral("我的文件"));
    dialog.findChild<QAbstractButton *>("toolButton_addlabel")->click();
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/已经存在同名标签！"));
    // The one request is the seeding at the top, so the duplicate was turned down before anything
    // was sent.
    QCOMPARE(requestCount("/FileTagService/Create"), 1);
}

void TestCloudDialogs::labelTreeAndListing() {
    const int mine = addLabel("我的文件");
    const int work = addLabel("工作");
    addRecord("b.dwg", work, "k/b.dwg");
    addRecord("a.dwg", work, "k/a.dwg");
    addRecord("c.dwg", mine, "k/c.dwg");
    auto dialog = openDialogAt("工作");
    QCOMPARE(dialog->myFilesLabelId(), mine);
    // Rows come in the order the records were added, not sorted by name: b before a. The drawing
    // under the other label must not appear.
    QCOMPARE(columnTexts(table(dialog.get()), 0), (QStringList{"b.dwg", "a.dwg"}));
    QCOMPARE(columnTexts(table(dialog.get()), 2), (QStringList{"k/b.dwg", "k/a.dwg"}));
    // The storage key travels in a hidden column, so each row carries it without showing it to the
    // user.
    QVERIFY(table(dialog.get())->isColumnHidden(2));
    QCOMPARE(dialog->findChild<QLabel *>("label_curpos")->text(), QStringLiteral("当前位置：工作"));
    // Nothing has been clicked yet: listing a label already fills in the name from its first row.
    QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_filename")->text(), QStringLiteral("b.dwg"));
    // The row's move menu offers every label but the current one.
    QMenu *more = rowButton(dialog.get(), 0, 6)->menu();
    QCOMPARE(menuAction(more, "移动")->menu()->actions().size(), 1);
    QCOMPARE(menuAction(more, "移动")->menu()->actions().at(0)->text(), QStringLiteral("我的文件"));
}

// An empty "typed" marks a case without a text prompt. In the delete case the recorder accepts the
// question, so the expected string holds two boxes, the question and then the refusal.
void TestCloudDialogs::labelRefusals_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("boxes");
    const QString question = "提示/确定删除标签吗？此标签下的文件将会全部移动到“我的文件”里。";
    QTest::newRow("rename 我的文件") << "我的文件"
                                     << "toolButton_changelabelname"
                                     << "新"
                                     << "错误提示/此标签为默认标签，不允许修改！";
    QTest::newRow("rename to a taken name") << "工作"
                                            << "toolButton_changelabelname"
                                            << "我的文件"
                                            << "错误提示/已存在相同标签名";
    QTest::newRow("delete 我的文件: asked, then refused")
        << "我的文件"
        << "toolButton_delLabel"
        << "" << question + "|错误提示/此标签为默认标签，不允许删除！";
}

void TestCloudDialogs::labelRefusals() {
    QFETCH(QString, label);
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, boxes);
    addLabel("我的文件");
    addLabel("工作");
    auto dialog = openDialogAt(label);
    // Taken once the dialog is open, so that only requests caused by the click could change it. An
    // equal count afterwards means the refusal came before anything was sent.
    const int updates = requestCount("/FileTagService/Update");
    DialogSeam::MessageRecorder recorder;
    if (!typed.isEmpty())
        answerNextPrompt(typed);
    dialog->findChild<QAbstractButton *>(button)->click();
    QCOMPARE(::boxes(recorder), boxes);
    QCOMPARE(requestCount("/FileTagService/Update"), updates);
    QCOMPARE(requestCount("/FileTagService/Delete"), 0);
}

void TestCloudDialogs::deletingALabelMovesItsDrawings() {
    const int mine = addLabel("我的文件");
    const int work = addLabel("工作");
    const int a = addRecord("a.dwg", work, "k/a.dwg");
    const int b = addRecord("b.dwg", work, "k/b.dwg");
    auto dialog = openDialogAt("工作");
    {
        // A move that fails keeps the label.
        QVERIFY(m_testbed->fault("/FileService/Update", "http500"));
        DialogSeam::MessageRecorder recorder;
        dialog->findChild<QAbstractButton *>("toolButton_delLabel")->click();
        // Only the end is compared, since the confirming question comes before it and
        // labelRefusals_data already pins its wording.
        QVERIFY(::boxes(recorder).endsWith(QStringLiteral("错误提示/标签删除失败！")));
        QVERIFY(backend().value("tags").toObject().contains(QString::number(work)));
    }
    DialogSeam::MessageRecorder recorder;
    // The same click again, now expected to succeed without a reset, so it relies on the fault
    // having been used up by the first attempt. The single box below is the question, with no
    // error after it.
    dialog->findChild<QAbstractButton *>("toolButton_delLabel")->click();
    QCOMPARE(recorder.messages.size(), 1);
    QVERIFY(!backend().value("tags").toObject().contains(QString::number(work)));
    QCOMPARE(storedRecord(a)["tagId"].toInt(), mine);
    QCOMPARE(storedRecord(b)["tagId"].toInt(), mine);
    auto *tree = dialog->findChild<QTreeWidget *>("treeWidget_label");
    QCOMPARE(tree->topLevelItemCount(), 1);
}

void TestCloudDialogs::renameRow() {
    const int work = addLabel("工作");
    const int a = addRecord("a.dwg", work, "k/a.dwg");
    addRecord("b.dwg", work, "k/b.dwg");
    auto dialog = openDialogAt("工作");
    QSignalSpy renamed(dialog.get(), &openFromCloudDialog::changeCloudfileName);
    // The lower row is selected; the upper row's button renames the upper row.
    table(dialog.get())->selectRow(1);
    answerNextPrompt(QStringLiteral("plan"));
    rowButton(dialog.get(), 0, 5)->click();
    // The typed "plan" gets its suffix added, while the storage key stays "k/a.dwg": a rename
    // changes the record and leaves the stored drawing where it is.
    QCOMPARE(storedRecord(a)["fileName"].toString(), QStringLiteral("plan.dwg"));
    QCOMPARE(storedRecord(a)["filePath"].toString(), QStringLiteral("k/a.dwg"));
    QCOMPARE(columnTexts(table(dialog.get()), 0), (QStringList{"plan.dwg", "b.dwg"}));
    QCOMPARE(columnTexts(table(dialog.get()), 2), (QStringList{"k/a.dwg", "k/b.dwg"}));
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(renamed.at(0), (QVariantList{"a.dwg", "plan.dwg"}));
    // A name with the suffix in capitals gets none added.
    answerNextPrompt(QStringLiteral("PLAN2.DWG"));
    rowButton(dialog.get(), 0, 5)->click();
    QCOMPARE(storedRecord(a)["fileName"].toString(), QStringLiteral("PLAN2.DWG"));
    // The old name reported is the one from the first rename, which shows that the row was brought
    // up to date and did not keep "a.dwg".
    QCOMPARE(renamed.at(1), (QVariantList{"plan.dwg", "PLAN2.DWG"}));
}

void TestCloudDialogs::renameBoxesAskAfresh_data() {
    QTest::addColumn<bool>("row"); // the row's rename, else the label's
    QTest::addColumn<QStringList>("box");
    QTest::newRow("a drawing") << true << QStringList{"重命名", "文件重命名", ""};
    QTest::newRow("a label") << false << QStringList{"修改标签", "请输入您的新标签名称", ""};
}

void TestCloudDialogs::renameBoxesAskAfresh() {
    // The widget kit's text box, its field empty: the new name is typed whole.
    QFETCH(bool, row);
    QFETCH(QStringList, box);
    const int work = addLabel("工作");
    addRecord("a.dwg", work, "k/a.dwg");
    auto dialog = openDialogAt("工作");
    QStringList seen;
    bool fromTheKit = false;
    // Capturing by reference works because the prompt opens and closes within the click below,
    // while these locals still exist. If some other kind of modal came up, seen would stay empty
    // and the comparison would fail.
    whenModalShown([&](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (!input)
            return;
        seen << input->windowTitle() << input->labelText() << input->textValue();
        fromTheKit = input->parentWidget() == ToolBarsBase::instance();
        input->reject();
    });
    if (row)
        rowButton(dialog.get(), 0, 5)->click();
    else
        dialog->findChild<QAbstractButton *>("toolButton_changelabelname")->click();
    QCOMPARE(seen, box);
    QVERIFY(fromTheKit);
    // The prompt was rejected, so the drawing must keep its name.
    QCOMPARE(columnTexts(table(dialog.get()), 0), QStringList{"a.dwg"});
}

void TestCloudDialogs::renameRefusedWhenTaken_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("boxes");
    // A drawing of the name in any label counts, as it does for a save.
    QTest::newRow("taken in another label") << "taken" << "错误提示/已存在相同文件名，请重新命名";
    QTest::newRow("taken in this label") << "b.dwg" << "错误提示/已存在相同文件名，请重新命名";
    // The box holds the current name: accepting it unchanged is no clash, and nothing is sent.
    QTest::newRow("its own name") << "a.dwg" << "";
}

void TestCloudDialogs::renameRefusedWhenTaken() {
    QFETCH(QString, typed);
    QFETCH(QString, boxes);
    const int work = addLabel("工作");
    const int a = addRecord("a.dwg", work, "k/a.dwg");
    addRecord("b.dwg", work, "k/b.dwg");
    // The label is created inside the argument list, which puts this drawing outside the one being
    // shown; the clash cannot be found by looking at the table's rows alone.
    addRecord("taken.dwg", addLabel("其他"), "k/t.dwg");
    auto dialog = openDialogAt("工作");
    QSignalSpy renamed(dialog.get(), &openFromCloudDialog::changeCloudfileName);
    DialogSeam::MessageRecorder recorder;
    answerNextPrompt(typed);
    // Read just before the click, so an equal count afterwards proves that no update was sent for
    // the refused or unchanged name.
    const int updates = requestCount("/FileService/Update");
    rowButton(dialog.get(), 0, 5)->click();
    QCOMPARE(::boxes(recorder), boxes);
    QCOMPARE(requestCount("/FileService/Update"), updates);
    QCOMPARE(storedRecord(a)["fileName"].toString(), QStringLiteral("a.dwg"));
    QCOMPARE(renamed.size(), 0);
}

// Nothing places the dialog but itself: as a long name widens it, it stays centred on its window.
void TestCloudDialogs::widensAboutItsParentsCentre() {
    const int work = addLabel("工作");
    addRecord("a.dwg", work, "k/a.dwg");
    QWidget window;
    window.setGeometry(20, 20, 760, 560); // inside the test platform's 800x600 screen
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    openFromCloudDialog dialog(DrawWidgetGetter(), &window);
    dialog.UpdateCloudDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Distance between the two centres, horizontal plus vertical. Up to 2 pixels are allowed
    // because the centre of a rectangle is rounded to whole pixels on each axis.
    const auto offCentre = [&] {
        return (dialog.frameGeometry().center() - window.frameGeometry().center()).manhattanLength();
    };
    QVERIFY2(offCentre() <= 2, qPrintable(QString::number(offCentre())));
    const int narrow = dialog.width();

    answerNextPrompt(QString(10, QLatin1Char('w')));
    rowButton(&dialog, 0, 5)->click();
    QCOMPARE(table(&dialog)->item(0, 0)->text(), QString(10, QLatin1Char('w')) + ".dwg");
    // The layout grows through posted events after the rename, so the width is polled rather than
    // read once. Requiring 60 pixels of growth keeps the centring check after it from passing on a
    // dialog that hardly changed.
    QTRY_VERIFY2(dialog.width() > narrow + 60, qPrintable(QString("%1 -> %2").arg(narrow).arg(dialog.width())));
    QVERIFY2(offCentre() <= 2, qPrintable(QString::number(offCentre())));
}

void TestCloudDialogs::moveActsOnItsOwnRow() {
    const int work = addLabel("工作");
    const int study = addLabel("学习");
    const int a = addRecord("a.dwg", work, "k/a.dwg");
    const int b = addRecord("b.dwg", work, "k/b.dwg");
    auto dialog = openDialogAt("工作");
    table(dialog.get())->selectRow(0);
    // The lower row's menu moves the lower row, whatever row is selected.
    QMenu *labels = menuAction(rowButton(dialog.get(), 1, 6)->menu(), "移动")->menu();
    menuAction(labels, "学习")->trigger();
    QCOMPARE(storedRecord(b)["tagId"].toInt(), study);
    QCOMPARE(storedRecord(a)["tagId"].toInt(), work);
    // The moved row leaves the current label's listing at once, without the dialog being opened
    // again.
    QCOMPARE(columnTexts(table(dialog.get()), 0), QStringList{"a.dwg"});
}

void TestCloudDialogs::deleteRow_data() {
    QTest::addColumn<QString>("fault"); // "" = the backend agrees
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("boxes");
    // The question comes first in all three cases. A reply that arrives but reports failure has to
    // end like a server error: one error box, and both rows still in the table.
    const QString question = "提示/确定删除当前文件？删除的云端文件不可找回！";
    QTest::newRow("deleted") << "" << QStringList{"b.dwg"} << question;
    QTest::newRow("refused") << "success_false" << QStringList{"a.dwg", "b.dwg"}
                             << question + "|错误提示/文件删除失败！";
    QTest::newRow("server error") << "http500" << QStringList{"a.dwg", "b.dwg"}
                                  << question + "|错误提示/文件删除失败！";
}

void TestCloudDialogs::deleteRow() {
    QFETCH(QString, fault);
    QFETCH(QStringList, rows);
    QFETCH(QString, boxes);
    const int work = addLabel("工作");
    const int a = addRecord("a.dwg", work, "k/a.dwg");
    addRecord("b.dwg", work, "k/b.dwg");
    auto dialog = openDialogAt("工作");
    // The selection is put on the lower row while the upper row's menu is used, so acting on the
    // selection would delete the wrong drawing.
    table(dialog.get())->selectRow(1);
    if (!fault.isEmpty())
        QVERIFY(m_testbed->fault("/FileService/Delete", fault));
    DialogSeam::MessageRecorder recorder;
    menuAction(rowButton(dialog.get(), 0, 6)->menu(), "删除")->trigger();
    QCOMPARE(::boxes(recorder), boxes);
    QCOMPARE(columnTexts(table(dialog.get()), 0), rows);
    // The record is gone exactly when no fault was set, so the table and the backend are checked
    // to agree.
    QCOMPARE(storedRecord(a).isEmpty(), fault.isEmpty());
}

void TestCloudDialogs::downloadToAChosenFile() {
    const int work = addLabel("工作");
    const QString key = QStringLiteral("TarnwickCadUserSave/org-demo/demo/x.dwg");
    // Only this key gets an object in storage. The second record points at a key with nothing
    // behind it, which gives the failing download at the end.
    QVERIFY(seedStorageObject(*m_testbed, key, "drawing bytes"));
    addRecord("../../etc/a.dwg", work, key);
    addRecord("gone.dwg", work, QStringLiteral("TarnwickCadUserSave/org-demo/demo/none.dwg"));
    auto dialog = openDialogAt("工作");
    QTemporaryDir target;
    QStringList starts;
    DialogSeam::setSaveFileHandler([&](const QString &caption, const QString &start, const QString &) {
        // Caption and proposed name are joined into one entry, so the comparison below checks
        // both, as well as the dialog having been asked just once by then.
        starts << caption + ' ' + start;
        return target.filePath(QStringLiteral("copy.dwg"));
    });
    {
        DialogSeam::MessageRecorder recorder;
        rowButton(dialog.get(), 0, 4)->click();
        QCOMPARE(boxes(recorder), QStringLiteral("提示/文件下载成功！"));
    }
    QFile copy(target.filePath(QStringLiteral("copy.dwg")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("drawing bytes"));
    // The name proposes a file name only, never a folder.
    QCOMPARE(starts, QStringList{"保存至 a.dwg"});
    DialogSeam::MessageRecorder recorder;
    rowButton(dialog.get(), 1, 4)->click();
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/文件下载失败！"));
}

void TestCloudDialogs::tricklingDownloadEndsByItsDeadline() {
    const int work = addLabel("工作");
    const QString key = QStringLiteral("TarnwickCadUserSave/org-demo/demo/slow.dwg");
    QVERIFY(seedStorageObject(*m_testbed, key, QByteArray(4096, 'x')));
    addRecord("slow.dwg", work, key);
    auto dialog = openDialogAt("工作");
    QTemporaryDir target;
    DialogSeam::setSaveFileHandler(
        [&](const QString &, const QString &, const QString &) { return target.filePath(QStringLiteral("copy.dwg")); });
    // Two bytes a second: never a stall, never an end.
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"dripGets", 1}}));
    const int deadline = OssFileManager::transferDeadline();
    OssFileManager::setTransferDeadline(2);
    int ticks = 0;
    QTimer gui;
    // The counter can rise only while events are being handled, and the test itself runs none.
    // Ticks therefore come from an event loop kept going during the download.
    connect(&gui, &QTimer::timeout, [&ticks] { ++ticks; });
    gui.start(100);
    QElapsedTimer clock;
    clock.start();
    DialogSeam::MessageRecorder recorder;
    rowButton(dialog.get(), 0, 4)->click();
    // Put back before the first check: a failed comparison returns from the function at once, and
    // the shortened static deadline would then stay in force for later tests.
    OssFileManager::setTransferDeadline(deadline);
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/文件下载失败！"));
    // Six seconds against a deadline of two leaves room for a slow machine, yet is far below the
    // full transfer time.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    // The GUI thread went on meanwhile (its timers, and so its paints, ran).
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    // The bytes that did arrive must not be left behind under the chosen name, where they would
    // look like a finished drawing.
    QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("copy.dwg"))));
    QVERIFY(dialog->isEnabled());
}

// Record names are free text, so they may hold path parts. The backslash row covers the Windows
// separator, which other platforms treat as an ordinary character.
void TestCloudDialogs::openHandsOverTheRecord_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plan.dwg";
    QTest::newRow("climbs out") << "../../../escape.dwg";
    QTest::newRow("absolute") << "/tmp/abs.dwg";
    QTest::newRow("backslashes") << "..\\..\\win.dwg";
}

void TestCloudDialogs::openHandsOverTheRecord() {
    QFETCH(QString, name);
    const int work = addLabel("工作");
    const int id = addRecord(name, work, "k/p.dwg");
    auto dialog = openDialogAt("工作");
    QSignalSpy handed(dialog.get(), &openFromCloudDialog::openOssFileSig);
    dialog->findChild<QAbstractButton *>("toolButton_open")->click();
    // The signal may arrive after the click has returned, so it is waited for instead of being
    // read at once.
    QTRY_COMPARE(handed.size(), 1);
    const FileParam record = handed.at(0).at(0).value<FileParam>();
    QCOMPARE(record.id, id);
    QCOMPARE(record.fileSource, 2);
    // The record keeps its name untouched, path parts and all; only the local path in the second
    // argument is made free of them.
    QCOMPARE(record.fileName, name);
    QCOMPARE(record.filePath, QStringLiteral("k/p.dwg"));
    const QFileInfo local(handed.at(0).at(1).toString());
    // The folder of the local file must be cloudFile itself. For "../../../escape.dwg" this fails
    // if any part of the name moved the file up, and equally if it made a subfolder.
    QCOMPARE(local.absolutePath(), QDir(m_dir.filePath("cloudFile")).absolutePath());
    QVERIFY(local.fileName().endsWith(".dwg"));
    QVERIFY(!local.fileName().contains(".."));
    // The folder has to exist once the signal is out, so that a receiver can write the file
    // without creating it first.
    QVERIFY(QFileInfo(m_dir.filePath("cloudFile")).isDir());
    QVERIFY(!dialog->isVisible());
}

// Supplies main() for the test. As the Q_OBJECT class is defined in a .cpp, moc's output has to be
// included after it, or its meta-object code would be missing at link time.
QTEST_MAIN(TestCloudDialogs)
#include "tst_clouddialogs.moc"
