/*
 * Runs the title bar's menus and shortcuts against a live drawing view and checks what reaches the
 * engine. One window with the bar and the view is built once and shared by all tests; the bar asks
 * a getter for the current drawing, so a test can simulate having none by clearing a pointer.
 * Recorders capture engine calls and message boxes, and a replaced handler answers requests for a
 * save path. Because commands may keep waiting for input, cleanup stops them and clears the
 * command line after each row.
 */
#include "axcallobserver.h"
#include "commandform.h"
#include "dialogseam.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "modaldriver.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// The title bar's menus on a real drawing view and the real engine: what each menu offers, what
// the engine receives when an entry is chosen (with and without an open drawing), and the letter
// shortcuts, which give way to the command line while a drawing has the keyboard focus.
class TestTitleBarMenus : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menusAsOffered();
    void entries_data();
    void entries();
    void buttonsOpenTheirMenusOnPress();
    void letterShortcutsGiveWayToTheCommandLine_data();
    void letterShortcutsGiveWayToTheCommandLine();

  private:
    // Null for an unknown name, so callers that cannot rely on the name check the result first.
    QToolButton *button(const QString &name) { return m_bar->findChild<QToolButton *>(name); }
    QStringList enginesCommands(const AxCallRecorder &recorder) const;
    void stopCommands();
    // The sign-in window's web view cannot paint without a display: hidden before it would.
    void hideSignInWindow() { m_bar->loginWidget()->hide(); }

    // Members are destroyed in reverse order: the window with its bar and view goes first, then
    // the directory, and the engine module last, after the view that uses it.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<QWidget> m_host;
    // The bar and the view are children of m_host, which deletes them; these are plain pointers
    // without ownership.
    VedUDUWindow *m_bar = nullptr;
    DrawWidget *m_view = nullptr;
    DrawWidget *m_current = nullptr; // what the bar's getter answers
    // Grows with every row, whether it saves or not, so each row gets a file name of its own and
    // an earlier file cannot satisfy the existence check.
    int m_saves = 0;
};

namespace {
// One menu as text: "caption\tshortcut" per entry, "-" per separator, ">title" opens a sub-menu
// whose entries follow indented, "<" closes it.
QStringList menuText(QMenu *menu, const QString &indent = QString()) {
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + QLatin1Char('-');
        } else if (action->menu()) {
            lines << indent + QLatin1Char('>') + action->menu()->title();
            // Recursion adds two spaces per level, which is why the chamfer entries appear
            // indented in the expected list.
            lines << menuText(action->menu(), indent + QLatin1String("  "));
            lines << indent + QLatin1Char('<');
        } else {
            // PortableText keeps the key names the same on every platform and in every language. A
            // sequence of keys is written with commas: "L, A" means L, then A.
            const QString keys = action->shortcut().toString(QKeySequence::PortableText);
            lines << indent + action->text() + (keys.isEmpty() ? QString() : QLatin1Char('\t') + keys);
        }
    }
    return lines;
}

// The entry at `path` ("倒角 > 圆角(F)" reaches into a sub-menu) of a menu.
QAction *entryAt(QMenu *menu, const QString &path) {
    // For "倒角 > 圆角(F)" the first pass finds "倒角" and descends into its menu, and the second
    // returns the entry there. An empty path splits into one empty part, which finds the user-name
    // entry, whose caption is empty.
    const QStringList parts = path.split(QLatin1String(" > "));
    for (int i = 0; menu && i < parts.size(); ++i) {
        QAction *found = nullptr;
        // Separators are skipped because their text is empty too and would match an empty part. If
        // captions repeat within a menu, the last one is taken.
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && action->text() == parts.at(i))
                found = action;
        if (!found || i == parts.size() - 1)
            return found;
        // An entry without a sub-menu gives null here, which ends the loop and makes the result
        // null.
        menu = found->menu();
    }
    return nullptr;
}
} // namespace

void TestTitleBarMenus::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    // Checked before any view is created, since the drawing view needs the engine.
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_dir = std::make_unique<TestProgramDir>();

    // The bar above one drawing view, in one window, as the main window holds them.
    m_host = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(m_host.get());
    // The lambda reads m_current on each call, so a test can open or close the drawing for the bar
    // by changing that pointer.
    m_bar = new VedUDUWindow(m_host.get(), [this] { return m_current; });
    m_view = new DrawWidget(FileParam(), m_host.get());
    column->addWidget(m_bar);
    column->addWidget(m_view);
    m_host->resize(1400, 800);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // Waits for the view as well as for the window, so that the tests do not send commands to a
    // view that is still starting.
    QVERIFY(ViewFixture::waitUntilReady(m_view));
}

void TestTitleBarMenus::init() {
    m_current = m_view;
    g_lastCommand.clear();
}

// Runs after each row, failed ones included. The save handler installed by entries() captures that
// function's locals by reference, so it must be removed before anything else can ask for a path.
void TestTitleBarMenus::cleanup() {
    stopCommands();
    DialogSeam::setSaveFileHandler({});
}

// Stops the engine's commands and empties the text left on the command line; either would
// otherwise carry over into the next row on the shared view.
void TestTitleBarMenus::stopCommands() {
    ZoDivoZ(m_view->GetAxWidget()).StopAllCommand();
    m_view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"))->clear();
}

// Picks the SendStringToExecute calls out of all recorded ones and returns their first argument in
// call order. Other calls the engine received are ignored, so an empty result does not mean that
// it was left alone.
QStringList TestTitleBarMenus::enginesCommands(const AxCallRecorder &recorder) const {
    QStringList sent;
    for (const AxCall &call : recorder.calls())
        if (call.member == "SendStringToExecute(QString)")
            sent << call.args.value(0).toString();
    return sent;
}

void TestTitleBarMenus::menusAsOffered() {
    // Each list is compared with menuText() as a whole, so order, separators and shortcuts count
    // as well as captions. The letters in brackets are caption text; the part after the tab is the
    // shortcut really set on the action.
    const QList<std::pair<const char *, QStringList>> menus{
        {"toolButton_File",
         {"新建(Ctrl+N)\tCtrl+N", "打开(Ctrl+O)\tCtrl+O", "-", "保存本地(Ctrl+S)\tCtrl+S",
          "保存云端(Alt+Shift+S)\tAlt+Shift+S", "另存为(Ctrl+Shift+S)\tCtrl+Shift+S", "导出PDF", "导出JPG",
          "-", "打印(Ctrl+P)\tCtrl+P"}},
        {"toolButton_Edit",
         {"撤销(Ctrl+Z)\tCtrl+Z", "重做(Ctrl+Y)\tCtrl+Y", "-", "剪切(Ctrl+X)\tCtrl+X", "复制(Ctrl+C)\tCtrl+C",
          "粘贴(Ctrl+V)\tCtrl+V"}},
        {"toolButton_Format",
         {"图层(LA)\tL, A", "颜色(COL)\tC, O, L", "线型(LW)\tL, W", "-", "文字样式(ST)\tS, T",
          "标注样式(D)\tD"}},
        {"toolButton_drawing",
         {"直线(L)\tL", "-", "圆(C)\tC", "圆弧(A)\tA", "样条曲线(SPL)\tS, P, L", "椭圆(EL)\tE, L",
          "创建块(B)\tB", "块插入(I)\tI", "-", "多段线(PL)\tP, L", "矩形(REC)\tR, E, C", "图案填充(H)\tH",
          "-", "文字(DT)\tD, T", "多行文字(T)\tT"}},
        {"toolButton_Modify",
         {"特性(PR)\tP, R", "-", "删除(DEL)\tD, E, L", "复制(CO)\tC, O", "镜像(MI)\tM, I", "偏移(O)\tO",
          "阵列(AR)\tA, R", "-", "移动(M)\tM", "旋转(RO)\tR, O", "缩放(SC)\tS, C", "-", "延伸(EX)\tE, X",
          ">倒角", "  倒角(CHA)\tC, H, A", "  圆角(F)\tF", "<", "分解(X)\tX"}},
        {"toolButton_Tagging",
         {"线性(DLI)\tD, L, I", "对齐(DAL)\tD, A, L", "角度(DAN)\tD, A, N", "半径(DRA)\tD, R, A",
          "直径(DDI)\tD, D, I"}},
        {"toolButto_ReviewMark",
         {"云线", "任意线", "引出标注", "坐标标注", "圆形标注", "矩形标注", "显示/隐藏标注"}},
        {"toolButton_userState", {"", "退出登录"}},
        {"toolButton_save", {"保存到本地", "保存到云端"}},
        {"toolButton_open", {"打开本地文件", "打开云端文件"}},
    };
    const QString menuStyle = QStringLiteral("QMenu{background-color:#CCCCCC;color:#000000;}"
                                             "QMenu::item{background-color:#CCCCCC;color:#000000;}"
                                             "QMenu::item:selected{background-color:#2D8DFA;color:#FFFFFF;}"
                                             "QMenu::item:hover{background-color:#2D8DFA;color:#FFFFFF;}");
    for (const auto &[name, entries] : menus) {
        QToolButton *menuButton = button(QLatin1String(name));
        QVERIFY2(menuButton && menuButton->menu(), name);
        QCOMPARE(menuText(menuButton->menu()), entries);
        QCOMPARE(menuButton->menu()->parent(), m_bar);
        QCOMPARE(menuButton->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(menuButton->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(menuButton->menu()->styleSheet(), menuStyle);
        // The account, save and open buttons keep their own looks.
        const bool ownLook = QByteArray(name) == "toolButton_userState" ||
                             QByteArray(name) == "toolButton_save" || QByteArray(name) == "toolButton_open";
        // Compares two booleans, so it checks both directions: the six drawing menus and the
        // review-mark menu must begin with the common style, and the three buttons with their own
        // look must not.
        QCOMPARE(menuButton->styleSheet().startsWith(
                     QLatin1String("QToolButton::menu-indicator{image: none;}"
                                   "QToolButton{border:none;background:transparent")),
                 !ownLook);
    }
    // The review-mark menu cannot be opened; the chamfer sub-menu has rounded corners of its own.
    QVERIFY(button(QStringLiteral("toolButto_ReviewMark"))->isHidden());
    QMenu *chamfer =
        entryAt(button(QStringLiteral("toolButton_Modify"))->menu(), QStringLiteral("倒角"))->menu();
    QCOMPARE(chamfer->parent(), m_bar);
    QVERIFY(chamfer->styleSheet().contains(QLatin1String("border-radius:8px")));
    QVERIFY(!chamfer->styleSheet().contains(QLatin1String("QMenu::item{")));
}

void TestTitleBarMenus::entries_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("engine"); // what SendStringToExecute receives
    QTest::addColumn<QByteArray>("signal");  // what the bar asks of the main window
    QTest::addColumn<bool>("saves");

    // The row is named after the entry and expects exactly one string at the engine, no signal and
    // no save.
    const auto command = [](const char *menu, const char *entry, const char *sent) {
        QTest::newRow(entry) << QString::fromLatin1(menu) << QString::fromUtf8(entry) << QStringList{sent}
                             << QByteArray() << false;
    };
    // Takes a separate row name because the user-name entry has an empty caption, which would
    // leave its row without a name.
    const auto nothing = [](const char *row, const char *menu, const char *entry) {
        QTest::newRow(row) << QString::fromLatin1(menu) << QString::fromUtf8(entry) << QStringList()
                           << QByteArray() << false;
    };
    QTest::newRow("新建(Ctrl+N)") << "toolButton_File"
                                  << "新建(Ctrl+N)" << QStringList() << QByteArray("newFileSig") << false;
    QTest::newRow("打开(Ctrl+O)") << "toolButton_File"
                                  << "打开(Ctrl+O)" << QStringList() << QByteArray("openFileSig") << false;
    // A save is not sent as a command string, so the engine column is empty; entries() looks for
    // the SaveDwgFile call and the written file instead.
    QTest::newRow("保存本地(Ctrl+S)")
        << "toolButton_File"
        << "保存本地(Ctrl+S)" << QStringList() << QByteArray("updatetabname") << true;
    QTest::newRow("另存为(Ctrl+Shift+S)")
        << "toolButton_File"
        << "另存为(Ctrl+Shift+S)" << QStringList() << QByteArray("updatetabname") << true;
    command("toolButton_File", "导出PDF", "ExportPdf");
    command("toolButton_File", "导出JPG", "_ExportJpg");
    command("toolButton_File", "打印(Ctrl+P)", "Plot");

    // The executor refuses "U"; the entry reaches the engine's undo by its long name.
    command("toolButton_Edit", "撤销(Ctrl+Z)", "UNDO");
    command("toolButton_Edit", "重做(Ctrl+Y)", "Redo");
    command("toolButton_Edit", "剪切(Ctrl+X)", "Vx_CutClip");
    command("toolButton_Edit", "复制(Ctrl+C)", "Vx_CopyClip");
    command("toolButton_Edit", "粘贴(Ctrl+V)", "Vx_PasteClip");

    command("toolButton_Format", "图层(LA)", "VxLayerManager");
    command("toolButton_Format", "颜色(COL)", "Vx_Color");
    command("toolButton_Format", "线型(LW)", "Vx_LWeight"); // the lineweight command
    command("toolButton_Format", "文字样式(ST)", "Vx_Style");
    command("toolButton_Format", "标注样式(D)", "Vx_Dimstyle");

    command("toolButton_drawing", "直线(L)", "Vx_Line");
    command("toolButton_drawing", "圆(C)", "Vx_Circle");
    command("toolButton_drawing", "圆弧(A)", "Vx_Arc");
    command("toolButton_drawing", "样条曲线(SPL)", "_DrawSpline");
    command("toolButton_drawing", "椭圆(EL)", "_DrawEllipse");
    command("toolButton_drawing", "创建块(B)", "Vx_Block");
    command("toolButton_drawing", "块插入(I)", "Vx_Insert");
    command("toolButton_drawing", "多段线(PL)", "Vx_Pline");
    command("toolButton_drawing", "矩形(REC)", "Vx_Rectang");
    command("toolButton_drawing", "图案填充(H)", "Vx_Hatch");
    command("toolButton_drawing", "文字(DT)", "_DrawText");
    command("toolButton_drawing", "多行文字(T)", "VxPE_DrawMText");

    command("toolButton_Modify", "特性(PR)", "Vx_Properties");
    command("toolButton_Modify", "删除(DEL)", "_Erase");
    command("toolButton_Modify", "复制(CO)", "_Copy");
    command("toolButton_Modify", "镜像(MI)", "_Mirror");
    command("toolButton_Modify", "偏移(O)", "Vx_Offset");
    command("toolButton_Modify", "阵列(AR)", "Vx_Array");
    command("toolButton_Modify", "移动(M)", "_Move");
    command("toolButton_Modify", "旋转(RO)", "_Rotation");
    command("toolButton_Modify", "缩放(SC)", "_Scale");
    command("toolButton_Modify", "延伸(EX)", "Vx_Extend");
    command("toolButton_Modify", "倒角 > 倒角(CHA)", "Vx_Chamfer");
    command("toolButton_Modify", "倒角 > 圆角(F)", "Vx_Fillet");
    command("toolButton_Modify", "分解(X)", "Vx_Explode");

    command("toolButton_Tagging", "线性(DLI)", "_DrawRotatedDimension");
    command("toolButton_Tagging", "对齐(DAL)", "_DrawAlignedDimension");
    command("toolButton_Tagging", "角度(DAN)", "_Draw2LineAngularDimension");
    command("toolButton_Tagging", "半径(DRA)", "_DrawRadialDimension");
    command("toolButton_Tagging", "直径(DDI)", "_DrawDiametricDimension");

    // The button of this menu is hidden, but its actions exist and can still be triggered, so
    // their commands are checked like the others.
    command("toolButto_ReviewMark", "云线", "_Revcloud");
    command("toolButto_ReviewMark", "任意线", "ET_Pencil");
    command("toolButto_ReviewMark", "引出标注", "ET_Arrow");
    command("toolButto_ReviewMark", "坐标标注", "ET_CoorDinate");
    command("toolButto_ReviewMark", "圆形标注", "ET_CircleMark");
    command("toolButto_ReviewMark", "矩形标注", "ET_MatrixMark");
    command("toolButto_ReviewMark", "显示/隐藏标注", "OpenOrCloseLayer");

    nothing("user name", "toolButton_userState", "");
    // Sign-out shows the bar's sign-in window (tst_mainframesignin follows it under Xvfb).
    nothing("退出登录", "toolButton_userState", "退出登录");
    QTest::newRow("保存到本地") << "toolButton_save"
                                << "保存到本地" << QStringList() << QByteArray("updatetabname") << true;
    QTest::newRow("打开本地文件") << "toolButton_open"
                                  << "打开本地文件" << QStringList() << QByteArray("openFileSig") << false;
}

// Triggers the same entry twice: first with no current drawing, then with the shared view. The
// order matters little to the engine, since the first pass must not reach it at all.
void TestTitleBarMenus::entries() {
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QStringList, engine);
    QFETCH(QByteArray, signal);
    QFETCH(bool, saves);
    QAction *action = entryAt(button(menu)->menu(), entry);
    QVERIFY(action);
    // Builds the string form that SIGNAL() would give, for example "2newFileSig()". Rows that
    // expect no signal watch updatetabname, so a false report of a save would be noticed.
    const QByteArray signature = "2" + (signal.isEmpty() ? QByteArray("updatetabname") : signal) + "()";
    // A save asks for a path (a new drawing has none; save-as always asks) and writes there.
    const QString target = m_dir->filePath(QStringLiteral("saved%1.dwg").arg(++m_saves));
    QStringList asked;
    // Takes the place of the file dialog: it notes the caption and answers with this row's path.
    // The first pass must leave the list of captions empty.
    DialogSeam::setSaveFileHandler([&](const QString &caption, const QString &, const QString &) {
        asked << caption;
        return target;
    });

    // No drawing open: nothing reaches any engine, nothing is asked or shown, and only the
    // requests for a new or opened drawing go out.
    {
        m_current = nullptr;
        QSignalSpy spy(m_bar, signature.constData());
        DialogSeam::MessageRecorder messages;
        // The recorders and the spy live in this block only, so nothing from the first pass is
        // counted in the second.
        AxCallRecorder recorder;
        action->trigger();
        hideSignInWindow();
        QCOMPARE(recorder.calls().size(), 0);
        QCOMPARE(messages.messages.size(), 0);
        QCOMPARE(asked, QStringList());
        // New and open ask for something that needs no drawing, so they signal once. A save row
        // names a signal too, but has nothing to save and must stay at 0.
        QCOMPARE(spy.count(), !signal.isEmpty() && !saves ? 1 : 0);
    }

    m_current = m_view;
    QSignalSpy spy(m_bar, signature.constData());
    DialogSeam::MessageRecorder messages;
    AxCallRecorder recorder;
    // Armed before the trigger, because a modal dialog runs its own event loop inside trigger()
    // and would hold the test there until something closed it.
    whenModalShown([](QWidget *modal) { modal->close(); }, 1000); // the engine's own dialogs
    action->trigger();
    hideSignInWindow();
    QCOMPARE(enginesCommands(recorder), engine);
    QCOMPARE(spy.count(), signal.isEmpty() ? 0 : 1);
    QStringList written;
    // Matched by prefix, so the check does not depend on the parameter list in the recorded
    // signature.
    for (const AxCall &call : recorder.calls())
        if (call.member.startsWith("SaveDwgFile"))
            written << call.args.value(0).toString();
    QCOMPARE(written.size(), saves ? 1 : 0);
    if (saves)
        QVERIFY(QFileInfo::exists(written.first()));
    else
        QCOMPARE(messages.messages.size(), 0);
}

void TestTitleBarMenus::buttonsOpenTheirMenusOnPress() {
    // A press opens the menu at once; the button's own click does not fire.
    const QString shot = qEnvironmentVariable("TW_SCREENSHOT");
    // The review-mark button is left out, being hidden.
    for (const char *name : {"toolButton_File", "toolButton_Edit", "toolButton_Format", "toolButton_drawing",
                             "toolButton_Modify", "toolButton_Tagging", "toolButton_userState",
                             "toolButton_save", "toolButton_open"}) {
        QToolButton *menuButton = button(QLatin1String(name));
        QSignalSpy clicked(menuButton, &QToolButton::clicked);
        QWidget *shown = nullptr;
        // Queued before the press, because an InstantPopup button runs the menu's event loop
        // inside the press. The timer fires in that loop, notes the open popup and closes it,
        // which lets mousePress() return. Without it the test would hang at the press.
        QTimer::singleShot(0, this, [&] {
            shown = QApplication::activePopupWidget();
            if (!shot.isEmpty() && QByteArray(name) == "toolButton_Modify" && shown) {
                // Opens the chamfer sub-menu too, and takes a picture of the screen.
                auto *menu = static_cast<QMenu *>(shown);
                QAction *chamfer = entryAt(menu, QStringLiteral("倒角"));
                menu->setActiveAction(chamfer);
                chamfer->menu()->popup(menu->mapToGlobal(menu->actionGeometry(chamfer).topRight()));
                // Gives the event loop time to paint both menus before the screen is grabbed.
                QTest::qWait(200);
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
                chamfer->menu()->close();
            }
            if (shown)
                shown->close();
        });
        QTest::mousePress(menuButton, Qt::LeftButton);
        QTest::mouseRelease(menuButton, Qt::LeftButton);
        QVERIFY2(shown, name);
        QCOMPARE(shown, menuButton->menu());
        // The press was used up by the menu, so slots connected to clicked() do not run on a mouse
        // press.
        QCOMPARE(clicked.count(), 0);
    }
}

void TestTitleBarMenus::letterShortcutsGiveWayToTheCommandLine_data() {
    QTest::addColumn<bool>("drawingOpen");
    QTest::addColumn<bool>("focusOnDrawing"); // else the title bar has it, as in a new main window
    QTest::addColumn<bool>("lineRuns");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("engine");
    QTest::addColumn<QString>("commandLine"); // what the drawing's command line holds afterwards
    QTest::newRow("idle, bar: L runs the line")
        << true << false << false << "l" << QStringList{"Vx_Line"} << "";
    // S alone is no entry's shortcut but begins "S, C", so it waits for the next key. C then
    // completes the scale sequence and must not start the circle, which has C alone.
    QTest::newRow("idle, bar: S, C runs the scale")
        << true << false << false << "sc" << QStringList{"_Scale"} << "";
    QTest::newRow("idle, drawing: L, I, N, E are typed")
        << true << true << false << "line" << QStringList() << "line";
    QTest::newRow("idle, drawing: C, I, R, C, L, E are typed")
        << true << true << false << "circle" << QStringList() << "circle";
    // O and F are the shortcuts for offset and fillet; with the focus on the drawing both letters
    // must end up as text.
    QTest::newRow("idle, drawing: O, F are typed, no offset")
        << true << true << false << "of" << QStringList() << "of";
    // A waiting command alone does not hold shortcuts back; the keyboard focus decides.
    QTest::newRow("line waits, bar: C starts the circle")
        << true << false << true << "c" << QStringList{"Vx_Circle"} << "";
    QTest::newRow("line waits, drawing: letters are typed")
        << true << true << true << "rec" << QStringList() << "rec";
    QTest::newRow("no drawing: letters do nothing") << false << false << false << "l" << QStringList() << "";
}

void TestTitleBarMenus::letterShortcutsGiveWayToTheCommandLine() {
    QFETCH(bool, drawingOpen);
    QFETCH(bool, focusOnDrawing);
    QFETCH(bool, lineRuns);
    QFETCH(QString, typed);
    QFETCH(QStringList, engine);
    QFETCH(QString, commandLine);
    // Shortcuts and keyboard focus work only in the active window, so the test waits until the
    // host has become active.
    QApplication::setActiveWindow(m_host.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    auto *line = m_view->commandForm()->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    ZoDivoZ(m_view->GetAxWidget()).StopAllCommand();
    line->clear();
    QWidget *focus = focusOnDrawing ? ViewFixture::keyTarget(m_view) : static_cast<QWidget *>(m_bar);
    focus->setFocus();
    // Focus may arrive through the event loop, so this polls until the expected widget has it.
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    if (lineRuns) {
        QVERIFY(m_view->GetExeCommand()->ExecuteCommandById(47));
        // Confirms that the started command is really waiting for input before any letter is
        // typed.
        QString running;
        QVERIFY(ZoDivoZ(m_view->GetAxWidget()).IsRuningCommand(running));
    }

    m_current = drawingOpen ? m_view : nullptr;

    // Created after the line was started, so the string that started it is not counted among the
    // commands caused by typing.
    AxCallRecorder recorder;
    QTest::keyClicks(focus, typed);
    QCOMPARE(enginesCommands(recorder), engine);
    if (!drawingOpen)
        QCOMPARE(recorder.calls().size(), 0);
    QCOMPARE(line->text(), commandLine);
    // In the bar row the circle has taken over, in the drawing row the line must have survived the
    // typed letters; either way a command is still waiting.
    if (lineRuns) {
        QString running;
        QVERIFY2(ZoDivoZ(m_view->GetAxWidget()).IsRuningCommand(running), "no command waits for input");
    }

    // Ctrl shortcuts are never held back.
    if (drawingOpen) {
        // Drops what the letters caused, so the comparison sees only the Ctrl+Y command, whichever
        // widget has the focus.
        recorder.clear();
        QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(enginesCommands(recorder), QStringList{"Redo"});
    }
    ZoDivoZ(m_view->GetAxWidget()).StopAllCommand();
}

QTEST_MAIN(TestTitleBarMenus)
#include "tst_titlebarmenus.moc"
