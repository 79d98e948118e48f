#include "axcallobserver.h"
#include "commandform.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "mainframe.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// Keys in the assembled main window, as a draftsman types them: letters in the drawing go to
// its command line, not to the title bar's letter shortcuts; "O, S" opens the drawing settings;
// Esc in the command line cancels; Ctrl+Z undoes.
class TestMainFrameKeys : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedCommandsRun_data();
    void typedCommandsRun();
    void lettersElsewhereRunTheMenus();
    void oThenSOpensTheDrawingSettings();
    void escInTheCommandLineCancels();
    void ctrlZUndoesOneStep();

  private:
    QStringList enginesCommands() const;
    QString runningCommand() const;
    QLineEdit *commandLine() const {
        return m_view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    }
    QString history() const {
        return m_view->commandForm()
            ->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_command"))
            ->toPlainText();
    }
    // Types `text` into the drawing, "\n" as Enter.
    void typeInDrawing(const QString &text);

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<MainFrame> m_window;
    std::unique_ptr<AxCallRecorder> m_recorder;
    DrawWidget *m_view = nullptr;
    QWidget *m_drawing = nullptr;
};

void TestMainFrameKeys::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

void TestMainFrameKeys::init() {
    m_dir = std::make_unique<TestProgramDir>();
    m_window = std::make_unique<MainFrame>();
    m_window->setRunEnd([](int) {});
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_view = m_window->CurrentDrawWidget();
    QVERIFY(m_view);
    QVERIFY(ViewFixture::waitUntilReady(m_view));
    m_drawing = ViewFixture::keyTarget(m_view);
    m_drawing->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_drawing);
    m_recorder = std::make_unique<AxCallRecorder>();
}

void TestMainFrameKeys::cleanup() {
    m_recorder.reset();
    m_window.reset();
    m_view = nullptr;
    m_dir.reset();
}

QStringList TestMainFrameKeys::enginesCommands() const {
    QStringList sent;
    for (const AxCall &call : m_recorder->calls())
        if (call.member == "SendStringToExecute(QString)")
            sent << call.args.value(0).toString();
    return sent;
}

QString TestMainFrameKeys::runningCommand() const {
    QString name;
    return ZoDivoZ(m_view->GetAxWidget()).IsRuningCommand(name) ? name : QString();
}

void TestMainFrameKeys::typeInDrawing(const QString &text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(m_drawing, Qt::Key_Return);
        else
            QTest::keyClicks(m_drawing, QString(c));
    }
}

void TestMainFrameKeys::typedCommandsRun_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("engine"); // what the engine is sent
    QTest::addColumn<QString>("running");    // "" when no command runs afterwards
    QTest::newRow("L I N E Enter starts the line") << "line\n" << QStringList{"line"} << "Vx_Line";
    QTest::newRow("C I R C L E Enter starts the circle") << "circle\n"
                                                         << QStringList{"circle"} << "Vx_Circle";
    QTest::newRow("O Enter starts the offset") << "o\n" << QStringList{"o"} << "Vx_Offset";
    QTest::newRow("Z Enter E Enter zooms to the extents") << "z\ne\n" << QStringList{"z", "e"} << "";
}

void TestMainFrameKeys::typedCommandsRun() {
    QFETCH(QString, typed);
    QFETCH(QStringList, engine);
    QFETCH(QString, running);
    typeInDrawing(typed);
    QCOMPARE(enginesCommands(), engine);
    QCOMPARE(runningCommand(), running);
    QVERIFY(commandLine()->text().isEmpty());
}

void TestMainFrameKeys::lettersElsewhereRunTheMenus() {
    // With the focus on the title bar the letter shortcuts act: L is the menu's line.
    m_window->titleBar()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_window->titleBar());
    QTest::keyClicks(m_window->titleBar(), QStringLiteral("l"));
    QCOMPARE(enginesCommands(), QStringList{"Vx_Line"});
    QCOMPARE(runningCommand(), QStringLiteral("Vx_Line"));
    // Ctrl shortcuts work from the drawing too: Ctrl+Y is the menu's redo.
    m_drawing->setFocus();
    m_recorder->clear();
    QTest::keyClick(m_drawing, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(enginesCommands(), QStringList{"Redo"});
}

void TestMainFrameKeys::oThenSOpensTheDrawingSettings() {
    QString shown;
    whenModalShown([&shown](QWidget *modal) {
        shown = modal->windowTitle();
        modal->close();
    });
    typeInDrawing(QStringLiteral("os"));
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(enginesCommands(), QStringList());
    QVERIFY(commandLine()->text().isEmpty());
    QVERIFY(runningCommand().isEmpty());

    // O followed by another letter is typed as it is.
    typeInDrawing(QStringLiteral("op"));
    QCOMPARE(commandLine()->text(), QStringLiteral("op"));
}

void TestMainFrameKeys::escInTheCommandLineCancels() {
    typeInDrawing(QStringLiteral("line\n"));
    QCOMPARE(runningCommand(), QStringLiteral("Vx_Line"));
    commandLine()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), commandLine());
    QTest::keyClick(commandLine(), Qt::Key_Escape);
    QVERIFY(runningCommand().isEmpty());
    QVERIFY(history().contains(QStringLiteral("*取消*")));
    // The focus stays in the command line, ready for the next command.
    QCOMPARE(QApplication::focusWidget(), commandLine());
}

void TestMainFrameKeys::ctrlZUndoesOneStep() {
    typeInDrawing(QStringLiteral("rec\n0,0\n10,10\n"));
    QVERIFY(runningCommand().isEmpty());
    m_recorder->clear();
    QTest::keyClick(m_drawing, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(enginesCommands(), QStringList{"UNDO"});
    QVERIFY2(history().contains(QStringLiteral("放弃")), qPrintable(history()));
    // The rectangle was the only step: a second Ctrl+Z finds nothing left to undo.
    QTest::keyClick(m_drawing, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(history().contains(QStringLiteral("没有可放弃的操作")), qPrintable(history()));
}

QTEST_MAIN(TestMainFrameKeys)
#include "tst_mainframekeys.moc"
