#include "axcallobserver.h"
#include "commandform.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "mainframe.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// Keys in the assembled main window, as a draftsman types them: letters in the drawing go to
// its command line, not to the title bar's letter shortcuts; "O, S" opens the drawing settings;
// Esc in the command line cancels; Ctrl+Z undoes; after a title-bar menu entry the keys reach the
// drawing; a point typed at typing speed while the rubber band follows the mouse arrives whole.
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
    void keysAfterAMenuEntryReachTheDrawing_data();
    void keysAfterAMenuEntryReachTheDrawing();
    void lineFromTheDrawMenuTakesTypedPoints();
    void pointTypedAtTypingSpeedArrivesWhole_data();
    void pointTypedAtTypingSpeedArrivesWhole();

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
    // Types `text` as the keyboard does: key events to the window, which hands them to whatever
    // widget has the focus (shortcuts first); "\n" is Return. `gapMs` of running event loop
    // between keys, the mouse moving over the drawing meanwhile when `moveMouse`.
    void typeIntoWindow(const QString &text, int gapMs = 0, bool moveMouse = false);
    // Chooses a title-bar menu entry as a user does: a press on the menu's button, then a click
    // on each caption of `path` (a sub-menu's first) as its menu shows.
    void chooseMenuEntry(const char *button, const QStringList &path);
    // The current drawing's lines, read by ezdxf from a copy: "x1,y1 x2,y2" each.
    QStringList savedLines(DrawWidget *view);
    QString prompt(DrawWidget *view) const {
        return view->commandForm()->findChild<QLabel *>(QStringLiteral("label_command"))->text();
    }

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

void TestMainFrameKeys::typeIntoWindow(const QString &text, int gapMs, bool moveMouse) {
    QWindow *window = m_window->windowHandle();
    int step = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::keyClick(window, c.toLatin1());
        if (moveMouse) {
            // A few pixels about the drawing's centre: the rubber band follows.
            const QPoint centre = m_drawing->rect().center() + QPoint(3 * (step % 3), 2 * (step % 2));
            QTest::mouseMove(window, m_drawing->mapTo(m_window.get(), centre));
            ++step;
        }
        if (gapMs > 0)
            QTest::qWait(gapMs);
    }
}

void TestMainFrameKeys::chooseMenuEntry(const char *button, const QStringList &path) {
    auto *menuButton = m_window->titleBar()->findChild<QToolButton *>(QString::fromLatin1(button));
    QVERIFY(menuButton && menuButton->menu());
    // The press opens the menu and stays in it until an entry is chosen: the clicks come from
    // the event loop, one caption per menu as it shows, and give up after five seconds.
    int next = 0;
    int ticks = 0;
    QTimer clicker;
    clicker.setInterval(10);
    connect(&clicker, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (++ticks > 500) {
            if (menu)
                menu->close();
            return;
        }
        if (!menu || next >= path.size())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == path.at(next)) {
                ++next;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                return;
            }
        }
    });
    clicker.start();
    QTest::mouseClick(menuButton, Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(next, path.size());
}

QStringList TestMainFrameKeys::savedLines(DrawWidget *view) {
    const QString path = m_dir->filePath(QStringLiteral("typed.dxf"));
    QFile::remove(path);
    if (!ZoDivoZ(view->GetAxWidget()).SaveDwgCopy(path))
        return {QStringLiteral("not saved")};
    bool ok = false;
    QString error;
    const QString out =
        runPython(QStringLiteral("import sys, ezdxf\n"
                                 "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('LINE'):\n"
                                 "    print('%g,%g %g,%g' % (e.dxf.start.x, e.dxf.start.y,"
                                 " e.dxf.end.x, e.dxf.end.y))\n"),
                  {path}, &ok, &error);
    return ok ? out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{error};
}

// A press on a menu's button gives the title bar the keyboard; once the chosen entry has run, the
// drawing has it again, so what is typed next is the command's input, as after a ribbon button.
void TestMainFrameKeys::keysAfterAMenuEntryReachTheDrawing_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("modal"); // the entry shows a modal dialog, closed at once
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prompt"); // how the current drawing's prompt begins afterwards
    QTest::newRow("绘图 > 直线") << QByteArray("toolButton_drawing") << QStringList{"直线(L)"} << false
                                 << "0,0\n"
                                 << "指定下一点或 [放弃(U)]:";
    QTest::newRow("修改 > 倒角 > 倒角: the distances typed are taken")
        << QByteArray("toolButton_Modify") << QStringList{"倒角", "倒角(CHA)"} << false << "d\n5\n"
        << "指定第二个倒角距离";
    QTest::newRow("标注 > 线性") << QByteArray("toolButton_Tagging") << QStringList{"线性(DLI)"} << false
                                 << "0,0\n"
                                 << "指定第二条尺寸界线原点:";
    QTest::newRow("编辑 > 重做, then a typed command")
        << QByteArray("toolButton_Edit") << QStringList{"重做(Ctrl+Y)"} << false << "line\n"
        << "指定第一个点:";
    QTest::newRow("格式 > 图层, its dialog closed, then a typed command")
        << QByteArray("toolButton_Format") << QStringList{"图层(LA)"} << true << "line\n"
        << "指定第一个点:";
    QTest::newRow("文件 > 新建, typed into the new drawing")
        << QByteArray("toolButton_File") << QStringList{"新建(Ctrl+N)"} << false << "line\n"
        << "指定第一个点:";
}

void TestMainFrameKeys::keysAfterAMenuEntryReachTheDrawing() {
    QFETCH(QByteArray, button);
    QFETCH(QStringList, path);
    QFETCH(bool, modal);
    QFETCH(QString, typed);
    QFETCH(QString, prompt);
    if (modal)
        whenModalShown([](QWidget *dialog) { dialog->close(); });
    chooseMenuEntry(button.constData(), path);
    DrawWidget *current = m_window->CurrentDrawWidget();
    QVERIFY(current);
    // The window's focus widget takes its keys (also while a closed dialog hands the activation
    // back).
    QTRY_COMPARE(m_window->focusWidget(), ViewFixture::keyTarget(current));
    typeIntoWindow(typed);
    QVERIFY2(this->prompt(current).startsWith(prompt), qPrintable(this->prompt(current)));
    ZoDivoZ(current->GetAxWidget()).StopAllCommand();
}

// The fault users met: "0,0" typed after 绘图 > 直线 went nowhere.
void TestMainFrameKeys::lineFromTheDrawMenuTakesTypedPoints() {
    chooseMenuEntry("toolButton_drawing", {QStringLiteral("直线(L)")});
    typeIntoWindow(QStringLiteral("0,0\n10,10\n\n"));
    QVERIFY(runningCommand().isEmpty());
    QCOMPARE(savedLines(m_view), QStringList{"0,0 10,10"});
}

// Typed at a draftsman's pace while LINE waits for its next point, the mouse resting in the
// drawing and nudged between keys so the rubber band follows it: every character reaches the
// command line and the point is drawn to.
void TestMainFrameKeys::pointTypedAtTypingSpeedArrivesWhole_data() {
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("line");
    QTest::newRow("negative, 60 ms a key") << "-20,-30" << 60 << "10,10 -20,-30";
    QTest::newRow("negative, 150 ms a key") << "-20,-30" << 150 << "10,10 -20,-30";
    QTest::newRow("relative negative") << "@-20,-30" << 100 << "10,10 -10,-20";
    QTest::newRow("negative polar") << "-20<0" << 100 << "10,10 -20,0";
    QTest::newRow("positive") << "30,40" << 100 << "10,10 30,40";
}

void TestMainFrameKeys::pointTypedAtTypingSpeedArrivesWhole() {
    QFETCH(QString, point);
    QFETCH(int, gapMs);
    QFETCH(QString, line);
    typeIntoWindow(QStringLiteral("LINE\n10,10\n"), gapMs, true);
    QCOMPARE(prompt(m_view), QStringLiteral("指定下一点或 [放弃(U)]:"));
    typeIntoWindow(point, gapMs, true);
    QCOMPARE(commandLine()->text(), point);
    typeIntoWindow(QStringLiteral("\n\n"), gapMs, true);
    QVERIFY(runningCommand().isEmpty());
    QCOMPARE(savedLines(m_view), QStringList{line});
}

QTEST_MAIN(TestMainFrameKeys)
#include "tst_mainframekeys.moc"
