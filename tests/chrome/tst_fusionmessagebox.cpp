/*
 * Drives a FusionMessageBox through its real widgets and checks the number exec() returns for each
 * button, the texts and visibility after the setters, the window flags, and the layout once a
 * longer message is set. Widgets are found by object name, so the names in the form are part of
 * what these tests rely on. exec() blocks until the box closes, so the result test arms
 * whenModalShown first and clicks from inside its callback. The text and layout tests use show()
 * instead and wait for exposure before they look at visibility or geometry.
 */
#include "fusionmessagebox.h"
#include "modaldriver.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The styled question box: which button ends it with which result, and how its texts and
// buttons are set.
class TestFusionMessageBox : public QObject {
    Q_OBJECT
  private slots:
    void resultByButton_data();
    void resultByButton();
    void textsAndHiddenButtons();
    void frameless();
    void growsWithItsMessage_data();
    void growsWithItsMessage();
};

namespace {
QPushButton *button(QWidget *box, const QString &name) {
    return box->findChild<QPushButton *>(name);
}
} // namespace

void TestFusionMessageBox::resultByButton_data() {
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("yesHidden");
    QTest::addColumn<int>("result");
    QTest::newRow("YES") << "pushButtonYes" << false << 1;
    QTest::newRow("NO") << "pushButtonNo" << false << 0;
    QTest::newRow("close") << "pushButtonClose" << false << 0;
    QTest::newRow("NoSave") << "pushButtonNoSave" << false << 2;
    // The result of pushButtonNoSave depends on the YES button: 2 while YES is offered, 1 once it
    // is hidden. A caller that hides YES must therefore read 1 as the NoSave answer. NO gives 0
    // either way.
    QTest::newRow("NoSave with YES hidden") << "pushButtonNoSave" << true << 1;
    QTest::newRow("NO with YES hidden") << "pushButtonNo" << true << 0;
}

void TestFusionMessageBox::resultByButton() {
    QFETCH(QString, pressed);
    QFETCH(bool, yesHidden);
    QFETCH(int, result);
    FusionMessageBox box;
    box.setTitleAndContent(QStringLiteral("保存"), QStringLiteral("是否保存对图纸的修改？"));
    box.setNoSaveButtonText(QStringLiteral("不保存"));
    if (yesHidden)
        box.hideYesButton();
    // A failed QVERIFY inside the lambda leaves only the lambda, so this flag tells the outer test
    // that the click was made. Without it, a box that ended by itself with 0 would pass the NO and
    // close rows.
    bool clicked = false;
    whenModalShown([&](QWidget *modal) {
        QPushButton *target = button(modal, pressed);
        QVERIFY(target && target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton);
        clicked = true;
    });
    QCOMPARE(box.exec(), result);
    QVERIFY(clicked);
}

void TestFusionMessageBox::textsAndHiddenButtons() {
    FusionMessageBox box;
    box.show();
    // isVisible() is true only when the parents are shown too. The box has to be on screen first,
    // or each check for a hidden button below would pass whatever the setters did.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Title"));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("Content"));
    QVERIFY(button(&box, "pushButtonYes")->isVisible());
    QVERIFY(button(&box, "pushButtonNo")->isVisible());
    QVERIFY(!button(&box, "pushButtonNoSave")->isVisible());

    box.setTitleAndContent(QStringLiteral("提示"), QStringLiteral("一段很长的说明文字"));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("提示"));
    QVERIFY(box.findChild<QLabel *>(QStringLiteral("label_2"))->wordWrap());

    // An empty text hides; a later text renames but does not bring the button back.
    box.setYesButtonText(QString());
    QVERIFY(!button(&box, "pushButtonYes")->isVisible());
    box.setYesButtonText(QStringLiteral("是"));
    QCOMPARE(button(&box, "pushButtonYes")->text(), QStringLiteral("是"));
    QVERIFY(!button(&box, "pushButtonYes")->isVisible());
    box.setNoButtonText(QStringLiteral("否"));
    QCOMPARE(button(&box, "pushButtonNo")->text(), QStringLiteral("否"));
    box.setNoButtonText(QString());
    QVERIFY(!button(&box, "pushButtonNo")->isVisible());

    // Here a non-empty text does show the button, which starts hidden; setYesButtonText above
    // leaves a hidden button hidden.
    box.setNoSaveButtonText(QStringLiteral("不保存"));
    QVERIFY(button(&box, "pushButtonNoSave")->isVisible());
    QCOMPARE(button(&box, "pushButtonNoSave")->text(), QStringLiteral("不保存"));
    box.setNoSaveButtonText(QString());
    QVERIFY(!button(&box, "pushButtonNoSave")->isVisible());
}

void TestFusionMessageBox::frameless() {
    FusionMessageBox box;
    QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The window type is a value spread over the masked bits, not one flag: Qt::Tool contains the
    // bits of Qt::Dialog and Qt::Popup. Comparing the whole masked value tells them apart, which
    // testFlag would not.
    QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // The question mark and the close cross are our own compiled-in pictures.
    QVERIFY(!box.findChild<QLabel *>(QStringLiteral("label_3"))->pixmap()->isNull());
    QVERIFY(button(&box, "pushButtonClose")->styleSheet().contains(QStringLiteral(":/ZuRuz_resources/")));
}

void TestFusionMessageBox::growsWithItsMessage_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << 1;
    QTest::newRow("three lines") << 3;
    QTest::newRow("twelve lines") << 12;
}

void TestFusionMessageBox::growsWithItsMessage() {
    QFETCH(int, lines);
    QStringList text;
    for (int line = 1; line <= lines; ++line)
        text << QStringLiteral("第 %1 行：图纸保存到了本地文件夹").arg(line);
    FusionMessageBox box;
    // Taken before any text is set, as the reference for the one-line row.
    const int formHeight = box.height();
    box.setTitleAndContent(QStringLiteral("提示"), text.join('\n'));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *message = box.findChild<QLabel *>(QStringLiteral("label_2"));
    // The whole message is shown, inside the box and above every button.
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
    // The first row below the label, in box coordinates: a label at y 50 that is 60 high gives
    // 110, and a button starting at 110 still passes.
    const int messageBottom = message->mapTo(&box, QPoint(0, message->height())).y();
    QVERIFY(messageBottom <= box.height());
    for (const char *name : {"pushButtonYes", "pushButtonNo"})
        QVERIFY2(button(&box, name)->y() >= messageBottom, name);
    // QRect::bottom() is top + height - 1, so the comparison is strict: in a box 200 high the last
    // row inside is 199.
    QVERIFY(button(&box, "pushButtonNo")->geometry().bottom() < box.height());
    // A short message keeps the form's size.
    if (lines == 1)
        QCOMPARE(box.height(), formHeight);
}

QTEST_MAIN(TestFusionMessageBox)
#include "tst_fusionmessagebox.moc"
