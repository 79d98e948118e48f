/*
 * Drives the shared ToolBarsBase instance through its colour lookups and its modal dialogs.
 * Message boxes and the save dialog are answered by handlers put in place before the call under
 * test, because that call blocks until it has an answer. Where a real dialog runs, a zero-delay
 * timer queued beforehand fires inside the dialog's own event loop, reads what the dialog shows
 * and then closes it. The _data slots supply rows to the slots of the same name, which compare
 * returned values as well as the requests that reached the handlers.
 */
#include "colorconstants.h"
#include "dialogseam.h"
#include "toolbarsbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// QTest::addColumn and QFETCH pass values through QVariant, so the enum must be a known metatype
// before it can be a column in the confirm and save tables.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The widget kit: its colour tables, and its dialogs answered through the dialog seam or, for
// the real boxes, from a timer inside their modal loop.
class TestToolBarsBase : public QObject {
    Q_OBJECT
  private slots:
    void instanceIsOneHiddenParentlessWidget();
    void colorByIndex_data();
    void colorByIndex();
    void nameByColor_data();
    void nameByColor();
    void confirmAnswers_data();
    void confirmAnswers();
    void warningOffersOkAndCancel();
    void realBoxesCarryChineseCaptions_data();
    void realBoxesCarryChineseCaptions();
    void inputText_data();
    void inputText();
    void saveDwgFileName_data();
    void saveDwgFileName();
};

namespace {
// Called when a test did not find the dialog it meant to answer: never leave it waiting.
void closeModalWindow() {
    // Closing the modal widget ends its nested event loop, so the blocked call returns and the
    // test can fail on its own checks rather than hang.
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}
} // namespace

void TestToolBarsBase::instanceIsOneHiddenParentlessWidget() {
    ToolBarsBase *kit = ToolBarsBase::instance();
    QVERIFY(kit);
    // A second call must hand back the same pointer, since the other tests fetch the instance anew
    // and rely on it being one object.
    QCOMPARE(ToolBarsBase::instance(), kit);
    QVERIFY(!kit->parent());
    QVERIFY(!kit->isVisible());
}

void TestToolBarsBase::colorByIndex_data() {
    // clang-format off
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("color");
    QTest::newRow("ByBlock") << 0 << COLOR_BYBLOCK;
    QTest::newRow("red") << 1 << COLOR_RED;
    QTest::newRow("yellow") << 2 << COLOR_YELLOW;
    QTest::newRow("green") << 3 << COLOR_GREEN;
    QTest::newRow("cyan") << 4 << COLOR_CYAN;
    QTest::newRow("blue") << 5 << COLOR_BLUE;
    QTest::newRow("magenta") << 6 << COLOR_MAGENTA;
    QTest::newRow("white") << 7 << COLOR_WHITE;
    QTest::newRow("ByLayer") << 256 << COLOR_BYLAYER;
    // The remaining rows sit on the edges of the known ranges: just below 0, both ends of the gap
    // 8 to 255, and just above 256. An unknown index gives an empty string, not a fallback colour.
    QTest::newRow("negative") << -1 << "";
    QTest::newRow("first unnamed index") << 8 << "";
    QTest::newRow("last unnamed index") << 255 << "";
    QTest::newRow("above ByLayer") << 257 << "";
    // clang-format on
}

void TestToolBarsBase::colorByIndex() {
    QFETCH(int, index);
    QFETCH(QString, color);
    QCOMPARE(ToolBarsBase::instance()->GetColorByIndex(index), color);
}

void TestToolBarsBase::nameByColor_data() {
    // clang-format off
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("name");
    QTest::newRow("red") << COLOR_RED << "红";
    QTest::newRow("yellow") << COLOR_YELLOW << "黄";
    QTest::newRow("blue") << COLOR_BLUE << "蓝";
    QTest::newRow("green") << COLOR_GREEN << "绿";
    QTest::newRow("cyan") << COLOR_CYAN << "青";
    QTest::newRow("magenta") << COLOR_MAGENTA << "洋红";
    QTest::newRow("white") << COLOR_WHITE << "白";
    // The two tables differ in extent: grey can be named here, although no row of the index table
    // leads to it.
    QTest::newRow("grey has a name but no index") << COLOR_GREY << "灰";
    QTest::newRow("ByLayer") << COLOR_BYLAYER << "ByLayer";
    QTest::newRow("ByBlock") << COLOR_BYBLOCK << "ByBlock";
    // The name lookup is sensitive to case, so a known colour whose hex letters are spelled in the
    // other case has no name.
    QTest::newRow("cyan in upper case") << "#55FFFF"
                                        << "";
    QTest::newRow("red in lower case") << "#ff0000"
                                       << "";
    QTest::newRow("unknown colour") << "#123456"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    // clang-format on
}

void TestToolBarsBase::nameByColor() {
    QFETCH(QString, color);
    QFETCH(QString, name);
    QCOMPARE(ToolBarsBase::instance()->GetNameByColor(color), name);
}

void TestToolBarsBase::confirmAnswers_data() {
    // clang-format off
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
    // NoButton stands for a box dismissed without a choice. It must count as a refusal, so that
    // just an explicit Yes confirms.
    QTest::newRow("closed without a button") << QMessageBox::NoButton << false;
    // clang-format on
}

void TestToolBarsBase::confirmAnswers() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, confirmed);
    // The recorder has to exist before AskConfirm runs: it supplies the row's answer and keeps the
    // request, so no real box opens and waits.
    DialogSeam::MessageRecorder recorder(answer);
    QCOMPARE(ToolBarsBase::instance()->AskConfirm(QStringLiteral("未登录状态"),
                                                  QStringLiteral("您需要先登录才能保存到云端哦~")),
             confirmed);
    // QCOMPARE leaves the function on a mismatch, so this size check also guards the call to
    // first() below, which must not be made on an empty list.
    QCOMPARE(recorder.messages.size(), 1);
    const DialogSeam::MessageRequest &box = recorder.messages.first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("未登录状态"));
    QCOMPARE(box.text, QStringLiteral("您需要先登录才能保存到云端哦~"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
}

void TestToolBarsBase::warningOffersOkAndCancel() {
    // The answer serves to end the call; what is checked afterwards is the request itself, with
    // its icon, texts and buttons.
    DialogSeam::MessageRecorder recorder(QMessageBox::Cancel);
    ToolBarsBase::instance()->ShowWarning(QStringLiteral("提示"), QStringLiteral("请选择标签"));
    QCOMPARE(recorder.messages.size(), 1);
    const DialogSeam::MessageRequest &box = recorder.messages.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, QStringLiteral("请选择标签"));
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
}

void TestToolBarsBase::realBoxesCarryChineseCaptions_data() {
    // clang-format off
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmation closed with Escape") << true;
    QTest::newRow("warning closed with Escape") << false;
    // clang-format on
}

// No handler installed: the real box runs its modal loop, and Escape closes it.
void TestToolBarsBase::realBoxesCarryChineseCaptions() {
    QFETCH(bool, confirm);
    QStringList captions;
    bool sawBox = false;
    // Queued before the box opens because the calls below block. The references captured here stay
    // valid, as the box's loop runs while this function is still on the stack.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            closeModalWindow();
            return;
        }
        sawBox = true;
        // The captions are read before Escape is sent, while the box and its buttons are sure to
        // exist.
        for (QAbstractButton *button : box->buttons())
            captions << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ToolBarsBase *kit = ToolBarsBase::instance();
    if (confirm)
        QCOMPARE(kit->AskConfirm(QStringLiteral("标题"), QStringLiteral("内容")), false);
    else
        kit->ShowWarning(QStringLiteral("标题"), QStringLiteral("内容"));
    // Tells a box that never appeared apart from one with wrong captions.
    QVERIFY(sawBox);
    // The order of buttons() is not part of what is tested, so both lists are sorted before they
    // are compared.
    captions.sort();
    QStringList expected{QStringLiteral("确 定"), QStringLiteral("取 消")};
    expected.sort();
    QCOMPARE(captions, expected);
}

void TestToolBarsBase::inputText_data() {
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    QTest::newRow("confirmed") << "新标签" << true << "新标签";
    QTest::newRow("confirmed empty") << "" << true << "";
    QTest::newRow("spaces kept as entered") << "  " << true << "  ";
    // A cancelled dialog returns the same empty string as a confirmed empty one, even though text
    // had been entered; callers cannot tell the two apart by the result.
    QTest::newRow("cancelled") << "新标签" << false << "";
    // clang-format on
}

void TestToolBarsBase::inputText() {
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, result);
    ToolBarsBase *kit = ToolBarsBase::instance();
    QStringList seen;
    QTimer::singleShot(0, kit, [&] {
        // The dialog is looked up as a child of the kit, so this test also depends on GetInputText
        // giving it that parent.
        auto *dialog = kit->findChild<QInputDialog *>();
        if (!dialog || !dialog->isVisible()) {
            closeModalWindow();
            return;
        }
        // Taken before setTextValue, so the fifth entry is the text the dialog opened with, which
        // must be empty.
        seen << dialog->windowTitle() << dialog->labelText() << dialog->okButtonText()
             << dialog->cancelButtonText() << dialog->textValue();
        dialog->setTextValue(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    QCOMPARE(kit->GetInputText(QStringLiteral("新建标签"), QStringLiteral("标签名称:")), result);
    QCOMPARE(seen, (QStringList{"新建标签", "标签名称:", "确定", "取消", ""}));
    // The dialog must be gone once the call returns. One left behind would also be found by
    // findChild in the next row.
    QVERIFY(!kit->findChild<QInputDialog *>());
}

void TestToolBarsBase::saveDwgFileName_data() {
    // clang-format off
    QTest::addColumn<QString>("chosen");   // relative to a temporary folder; "" cancels
    QTest::addColumn<QString>("existing"); // a file that already exists there
    QTest::addColumn<QMessageBox::StandardButton>("replace");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("questions");

    // In rows that expect 0 questions this answer is never asked for; it matters in the last two
    // rows.
    const auto yes = QMessageBox::Yes;
    QTest::newRow("cancelled") << "" << "" << yes << "" << 0;
    QTest::newRow("dwg name") << "plan.dwg" << "" << yes << "plan.dwg" << 0;
    QTest::newRow("upper-case suffix kept") << "PLAN.DWG" << "" << yes << "PLAN.DWG" << 0;
    QTest::newRow("other suffix kept") << "plan.dxf" << "" << yes << "plan.dxf" << 0;
    // The dialog already asked about replacing a name the user typed in full.
    QTest::newRow("existing dwg name") << "plan.dwg" << "plan.dwg" << yes << "plan.dwg" << 0;
    QTest::newRow("no suffix gets .dwg") << "plan" << "" << yes << "plan.dwg" << 0;
    // The suffix is judged on the file name alone: the dot in "v1.0" does not count, so
    // "v1.0/plan" still becomes "v1.0/plan.dwg".
    QTest::newRow("dot only in the folder") << "v1.0/plan" << "" << yes << "v1.0/plan.dwg" << 0;
    // The user picked "plan", so the dialog could not have asked about "plan.dwg". The kit must
    // ask itself: Yes returns the suffixed path, No returns an empty one.
    QTest::newRow("suffixed name exists, replace") << "plan" << "plan.dwg" << yes << "plan.dwg" << 1;
    QTest::newRow("suffixed name exists, keep") << "plan" << "plan.dwg" << QMessageBox::No << "" << 1;
    // clang-format on
}

void TestToolBarsBase::saveDwgFileName() {
    QFETCH(QString, chosen);
    QFETCH(QString, existing);
    QFETCH(QMessageBox::StandardButton, replace);
    QFETCH(QString, result);
    QFETCH(int, questions);

    // A new folder for each row, so a file made for one row cannot set off a replace question in
    // another.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("v1.0")));
    if (!existing.isEmpty()) {
        QFile file(dir.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QStringList asked;
    // The handler captures locals by reference, so the previous one is kept and put back right
    // after the call, ahead of any QCOMPARE that could leave the function early.
    const auto previous = DialogSeam::setSaveFileHandler(
        [&](const QString &caption, const QString &folder, const QString &filter) {
            asked << caption << folder << filter;
            // An empty string is how the save dialog reports a cancel; other names are made
            // absolute inside the temporary folder.
            return chosen.isEmpty() ? QString() : dir.filePath(chosen);
        });
    DialogSeam::MessageRecorder recorder(replace);
    const QString defaultPath = dir.filePath(QStringLiteral("图纸.dwg"));
    const QString path = ToolBarsBase::instance()->GetSaveDwgFileName(defaultPath, QStringLiteral("下载到"));
    DialogSeam::setSaveFileHandler(previous);

    QCOMPARE(path, result.isEmpty() ? QString() : dir.filePath(result));
    QCOMPARE(asked, (QStringList{"下载到", defaultPath, "dwg (*.dwg)"}));
    // Counts the replace questions, which go through the message recorder and not through the save
    // handler.
    QCOMPARE(recorder.messages.size(), questions);
    if (questions) {
        QCOMPARE(recorder.messages.first().icon, QMessageBox::Question);
        // The question must name the file that would be overwritten, "plan.dwg", and not the
        // "plan" that was chosen.
        QVERIFY(recorder.messages.first().text.contains(QStringLiteral("plan.dwg")));
    }
}

// QTEST_MAIN creates a QApplication, which the widgets and modal loops here need.
QTEST_MAIN(TestToolBarsBase)
#include "tst_toolbarsbase.moc"
