#include "commandform.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// The command line under a drawing: what it emits for typing, sending and height drags, and
// how it shows the engine's reports.
class TestCommandForm : public QObject {
    Q_OBJECT
  private slots:
    void formHasItsNamedParts();
    void typingEmitsStepsAndReturnSends();
    void editingTheLine_data();
    void editingTheLine();
    void reportReplacesHistoryPromptAndLine();
    void promptClickFocusesTheLine();
    void promptIsNeverCut_data();
    void promptIsNeverCut();
    void heightDrag_data();
    void heightDrag();
    void pressNearTopShowsResizeCursor();

  private:
    struct Form {
        CommandForm form;
        QLineEdit *line;
        QLabel *prompt;
        QPlainTextEdit *history;
        QSignalSpy sent{&form, &CommandForm::SendCommandCadSig};
        QSignalSpy steps{&form, &CommandForm::sendCommandStepSig};
        QSignalSpy heights{&form, &CommandForm::CommandHeightChangedSig};
        Form()
            : line(form.findChild<QLineEdit *>(QStringLiteral("LE_command"))),
              prompt(form.findChild<QLabel *>(QStringLiteral("label_command"))),
              history(form.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_command"))) {}
    };
};

namespace {
QStringList firstArguments(const QSignalSpy &spy) {
    QStringList texts;
    for (const QList<QVariant> &call : spy)
        texts << call.at(0).toString();
    return texts;
}

// A move with the left button held, at a global position of our choosing (QTest's own mouse
// moves cannot hold a button).
void dragTo(QWidget *widget, const QPoint &globalPos) {
    QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(globalPos), globalPos, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
} // namespace

void TestCommandForm::formHasItsNamedParts() {
    Form f;
    QCOMPARE(f.form.objectName(), QStringLiteral("CommandForm"));
    QVERIFY(f.line && f.prompt && f.history);
    QVERIFY(f.form.findChild<QGroupBox *>(QStringLiteral("groupBox")));
    QCOMPARE(f.prompt->text(), QStringLiteral("在此输入命令:"));
    QCOMPARE(f.form.size(), QSize(919, 120));
}

void TestCommandForm::typingEmitsStepsAndReturnSends() {
    Form f;
    QTest::keyClicks(f.line, QStringLiteral("LINE"));
    QCOMPARE(firstArguments(f.steps), (QStringList{"L", "LI", "LIN", "LINE"}));
    QTest::keyClick(f.line, Qt::Key_Return);
    QCOMPARE(firstArguments(f.sent), QStringList{"LINE"});
    QVERIFY(f.line->text().isEmpty());
    QCOMPARE(f.steps.size(), 4); // clearing the line is no step

    // Return on an empty line sends an empty command (the view repeats the last one).
    QTest::keyClick(f.line, Qt::Key_Return);
    QCOMPARE(firstArguments(f.sent), (QStringList{"LINE", ""}));
}

void TestCommandForm::editingTheLine_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QStringList>("expectedSteps");
    QTest::addColumn<QStringList>("expectedSent");

    QTest::newRow("backspace") << "LI"
                               << "backspace"
                               << "L" << QStringList{"L"} << QStringList{};
    QTest::newRow("backspace to empty") << "L"
                                        << "backspace"
                                        << "" << QStringList{} << QStringList{};
    QTest::newRow("backspace on empty") << ""
                                        << "backspace"
                                        << "" << QStringList{} << QStringList{};
    QTest::newRow("append") << "CI"
                            << "append"
                            << "CIR" << QStringList{"CIR"} << QStringList{};
    QTest::newRow("append to empty") << ""
                                     << "append"
                                     << "R" << QStringList{"R"} << QStringList{};
    QTest::newRow("send") << "10,20"
                          << "send"
                          << "" << QStringList{} << QStringList{"10,20"};
    QTest::newRow("send empty") << ""
                                << "send"
                                << "" << QStringList{} << QStringList{""};
}

void TestCommandForm::editingTheLine() {
    QFETCH(QString, start);
    QFETCH(QString, operation);
    QFETCH(QString, expectedText);
    QFETCH(QStringList, expectedSteps);
    QFETCH(QStringList, expectedSent);

    Form f;
    f.line->setText(start);
    f.steps.clear();
    if (operation == "backspace")
        f.form.BackspaceCommandText();
    else if (operation == "append")
        f.form.AppendCommandText(QStringLiteral("R"));
    else
        f.form.SendCommandText();

    QCOMPARE(f.line->text(), expectedText);
    QCOMPARE(firstArguments(f.steps), expectedSteps);
    QCOMPARE(firstArguments(f.sent), expectedSent);
}

void TestCommandForm::reportReplacesHistoryPromptAndLine() {
    Form f;
    f.history->setPlainText(QStringLiteral("old\nlines"));
    f.line->setText(QStringLiteral("typed"));
    f.steps.clear();

    const QString prompt = QStringLiteral("指定第一个点:");
    f.form.UpdateCommandText(QStringLiteral("12"), QStringLiteral("命令: LINE"), prompt);
    QCOMPARE(f.history->toPlainText(), QStringLiteral("命令: LINE"));
    QCOMPARE(f.prompt->text(), prompt);
    QVERIFY(f.prompt->width() >= f.prompt->fontMetrics().horizontalAdvance(prompt));
    QCOMPARE(f.line->text(), QStringLiteral("12"));
    QCOMPARE(firstArguments(f.steps), QStringList{"12"});

    // An empty command text clears the line without a step.
    f.form.UpdateCommandText(QString(), QStringLiteral("命令:"), QStringLiteral("命令:"));
    QVERIFY(f.line->text().isEmpty());
    QCOMPARE(f.steps.size(), 1);
    QCOMPARE(f.history->blockCount(), 1);
}

void TestCommandForm::promptIsNeverCut_data() {
    QTest::addColumn<QString>("prompt");
    QTest::newRow("circle with options") << QStringLiteral("指定圆的圆心或 [三点(3P)/两点(2P)]:");
    QTest::newRow("zoom with options") << QStringLiteral(
        "指定窗口的角点，输入比例因子 (nX)，或者 [全部(A)/范围(E)/上一个(P)/窗口(W)] <窗口>:");
    QTest::newRow("short") << QStringLiteral("命令:");
    QTest::newRow("latin") << QStringLiteral("Specify next point or [Close(C)/Undo(U)]:");
}

// The label draws in a font of its own style sheet (12 px), not the panel's (11 px): the width
// must come from the font the prompt is drawn in, and hold the whole text as the label lays it out.
void TestCommandForm::promptIsNeverCut() {
    QFETCH(QString, prompt);
    Form f;
    f.form.resize(1600, 100);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.UpdateCommandText(QString(), QString(), prompt);
    QApplication::processEvents();
    QCOMPARE(f.prompt->font().pixelSize(), 12);
    QVERIFY(f.prompt->font() != f.form.font());
    const int needed = f.prompt->fontMetrics().horizontalAdvance(prompt);
    QVERIFY2(f.prompt->contentsRect().width() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(f.prompt->contentsRect().width()).arg(needed)));
    QVERIFY(f.prompt->width() >= f.prompt->minimumSizeHint().width());
}

void TestCommandForm::promptClickFocusesTheLine() {
    QWidget window;
    auto *form = new CommandForm(&window);
    auto *line = form->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    auto *prompt = form->findChild<QLabel *>(QStringLiteral("label_command"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    line->setText(QStringLiteral("MOVE"));
    form->setFocus();
    QCOMPARE(window.focusWidget(), form);

    QTest::mouseClick(prompt, Qt::RightButton); // other buttons pass on
    QCOMPARE(window.focusWidget(), form);
    QTest::mouseClick(prompt, Qt::LeftButton);
    QCOMPARE(window.focusWidget(), line);
    QCOMPARE(line->text(), QStringLiteral("MOVE"));
}

void TestCommandForm::heightDrag_data() {
    QTest::addColumn<QList<int>>("rises"); // each move's height above the press point, in pixels
    QTest::addColumn<QList<int>>("emitted");

    // Each move adds a tenth of the whole distance from the press point.
    QTest::newRow("upwards grows") << QList<int>{20, 40, 60} << QList<int>{102, 106, 112};
    QTest::newRow("downwards from 100 emits nothing") << QList<int>{-20, -40, -60} << QList<int>{};
    QTest::newRow("growth stops below 300") << QList<int>{500, 500, 500, 500} << QList<int>{150, 200, 250};
    // The remembered height went on to 300; moving back to the press point shrinks from there.
    QTest::newRow("back past the press point")
        << QList<int>{500, 500, 500, 500, 0, -10} << QList<int>{150, 200, 250, 300, 299};
    QTest::newRow("up after down below 118") << QList<int>{-200, 100} << QList<int>{90};
    // A drag far down and back up must not ask for a panel too low to use or drag back.
    QTest::newRow("never below the input row") << QList<int>{-500, -500, 10, 20, 300} << QList<int>{};
    QTest::newRow("recovers above the input row") << QList<int>{-500, -300, 200, 200} << QList<int>{40, 60};
}

void TestCommandForm::heightDrag() {
    QFETCH(QList<int>, rises);
    QFETCH(QList<int>, emitted);

    Form f;
    f.form.setFixedHeight(100);
    const QPoint press(300, 2);
    QTest::mousePress(&f.form, Qt::LeftButton, Qt::NoModifier, press);
    const QPoint pressGlobal = f.form.mapToGlobal(press);
    for (int rise : rises)
        dragTo(&f.form, pressGlobal - QPoint(0, rise));
    QTest::mouseRelease(&f.form, Qt::LeftButton, Qt::NoModifier, press);

    QList<int> heights;
    for (const QList<QVariant> &call : f.heights)
        heights << call.at(0).toInt();
    QCOMPARE(heights, emitted);

    // A move after the release is no drag.
    dragTo(&f.form, pressGlobal - QPoint(0, 50));
    QCOMPARE(f.heights.size(), emitted.size());
}

void TestCommandForm::pressNearTopShowsResizeCursor() {
    Form f;
    QTest::mousePress(&f.form, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QCOMPARE(f.form.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseRelease(&f.form, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QTest::mousePress(&f.form, Qt::LeftButton, Qt::NoModifier, QPoint(300, 4));
    QCOMPARE(f.form.cursor().shape(), Qt::SizeVerCursor);
}

QTEST_MAIN(TestCommandForm)
#include "tst_commandform.moc"
