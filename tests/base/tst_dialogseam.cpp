/*
 * Runs message boxes and file dialogs without a user: the code calls DialogSeam, and a recorder or
 * a handler gives the answer. A MessageRecorder is local to its test and keeps what was asked in
 * the order of the calls. File handlers are set through functions and outlast the call that sets
 * them, so the test puts them back itself.
 */
#include "dialogseam.h"

#include <QPushButton>
#include <QtTest>

class TestDialogSeam : public QObject {
    Q_OBJECT
private slots:
    void recorderAnswersAndRecords();
    void customBoxGetsItsButtonClicked();
    void fileHandlersAnswerDialogs();
};

void TestDialogSeam::recorderAnswersAndRecords() {
    DialogSeam::MessageRecorder recorder(QMessageBox::No);
    QCOMPARE(DialogSeam::question(nullptr, QStringLiteral("提示"), QStringLiteral("保存吗？")), QMessageBox::No);
    DialogSeam::critical(nullptr, QStringLiteral("错误提示"), QStringLiteral("登录会话已过期，请重新登录！"));
    QCOMPARE(recorder.messages.size(), 2);
    QCOMPARE(recorder.messages[0].icon, QMessageBox::Question);
    QCOMPARE(recorder.messages[1].title, QStringLiteral("错误提示"));
    // critical() offers only Ok, even though the recorder was set up to answer No.
    QCOMPARE(recorder.messages[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestDialogSeam::customBoxGetsItsButtonClicked() {
    DialogSeam::MessageRecorder recorder(QMessageBox::Cancel);
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(DialogSeam::exec(box), QMessageBox::Cancel);
    // Code that asks the box which button was clicked, instead of using the return value, must see
    // the same answer. Cancel is one of the buttons this box was given.
    QCOMPARE(box.clickedButton(), box.button(QMessageBox::Cancel));
}

void TestDialogSeam::fileHandlersAnswerDialogs() {
    QString seenFilter;
    // The handler writes to a local variable by reference, so it must not stay set after this
    // function returns. The setter hands back the earlier handler for that purpose.
    auto previous = DialogSeam::setSaveFileHandler([&](const QString &, const QString &, const QString &filter) {
        seenFilter = filter;
        return QStringLiteral("/tmp/a.dxf");
    });
    QCOMPARE(DialogSeam::getSaveFileName(nullptr, QStringLiteral("c"), QString(), QStringLiteral("*.dxf")),
             QStringLiteral("/tmp/a.dxf"));
    QCOMPARE(seenFilter, QStringLiteral("*.dxf"));
    DialogSeam::setSaveFileHandler(previous);
    // An empty name is what Qt's file dialogs return when the user cancels.
    DialogSeam::setOpenFileHandler([](const QString &, const QString &, const QString &) { return QString(); });
    QVERIFY(DialogSeam::getOpenFileName(nullptr, QString(), QString(), QString()).isEmpty());
    DialogSeam::setOpenFileHandler({});
}

QTEST_MAIN(TestDialogSeam)
#include "tst_dialogseam.moc"
