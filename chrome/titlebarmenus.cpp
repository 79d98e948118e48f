// The title bar's menus: one table per menu, built once by the bar's constructor.
#include "veduduwindow.h"

#include "menushortcutgate.h"
#include "menustyle.h"
#include "qaxwidget.h"
#include "ui_veduduwindow.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>

#include <vector>

namespace {

using Slot = void (VedUDUWindow::*)();

// One row of a menu: an entry, a separator (no caption) or a sub-menu (`subMenu` set).
struct MenuRow {
    // Source text as written: QT_TR_NOOP leaves it unchanged, and addRows looks up the translation
    // when the menu is built.
    const char *caption;
    // An entry's key text is dereferenced without a null test, so an entry with no shortcut needs
    // an empty string, not a null pointer.
    const char *keys; // the shortcut as text ("Ctrl+N", "L, A": L followed by A); "" for none
    // May be null: addRows then adds the entry without connecting it.
    Slot slot;
    // When set, `keys` and `slot` are not read. It points at another table in this namespace,
    // which lives as long as the program.
    const std::vector<MenuRow> *subMenu;
};

// The null caption alone marks a separator; addRows tests it before it reads any other field.
const MenuRow kSeparator{nullptr, "", nullptr, nullptr};

// The shortcut in a caption is plain text and does not follow the second column: changing a key
// means changing both. The cloud entry uses the cloud button's own slot, so it passes the same
// sign-in gate.
const std::vector<MenuRow> kFileMenu{
    {QT_TR_NOOP("新建(Ctrl+N)"), "Ctrl+N", &VedUDUWindow::OnNewActionTrigger, nullptr},
    {QT_TR_NOOP("打开(Ctrl+O)"), "Ctrl+O", &VedUDUWindow::OnOpenActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("保存本地(Ctrl+S)"), "Ctrl+S", &VedUDUWindow::OnSaveActionTrigger, nullptr},
    {QT_TR_NOOP("保存云端(Alt+Shift+S)"), "Alt+Shift+S", &VedUDUWindow::on_saveOSS_clicked, nullptr},
    {QT_TR_NOOP("另存为(Ctrl+Shift+S)"), "Ctrl+Shift+S", &VedUDUWindow::OnSaveAsActionTrigger, nullptr},
    {QT_TR_NOOP("导出PDF"), "", &VedUDUWindow::expoortPDFActionTrigger, nullptr},
    {QT_TR_NOOP("导出JPG"), "", &VedUDUWindow::SaveAsJPGActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("打印(Ctrl+P)"), "Ctrl+P", &VedUDUWindow::OnPrintActionTrigger, nullptr},
};

// Undo is the odd one here: its slot sends command text, while the other four send codes.
const std::vector<MenuRow> kEditMenu{
    {QT_TR_NOOP("撤销(Ctrl+Z)"), "Ctrl+Z", &VedUDUWindow::OnUndoActionTrigger, nullptr},
    {QT_TR_NOOP("重做(Ctrl+Y)"), "Ctrl+Y", &VedUDUWindow::OnRedoActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("剪切(Ctrl+X)"), "Ctrl+X", &VedUDUWindow::OnCutActionTrigger, nullptr},
    {QT_TR_NOOP("复制(Ctrl+C)"), "Ctrl+C", &VedUDUWindow::OnCopyActionTrigger, nullptr},
    {QT_TR_NOOP("粘贴(Ctrl+V)"), "Ctrl+V", &VedUDUWindow::OnPasteActionTrigger, nullptr},
};

// A key text with commas is one sequence of separate presses. Qt takes at most four in a sequence;
// the longest in these tables has three.
const std::vector<MenuRow> kFormatMenu{
    {QT_TR_NOOP("图层(LA)"), "L, A", &VedUDUWindow::OnLayerActionTrigger, nullptr},
    {QT_TR_NOOP("颜色(COL)"), "C, O, L", &VedUDUWindow::OnColorActionTrigger, nullptr},
    {QT_TR_NOOP("线型(LW)"), "L, W", &VedUDUWindow::OnLinetypeActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("文字样式(ST)"), "S, T", &VedUDUWindow::OnTextStyleActionTrigger, nullptr},
    {QT_TR_NOOP("标注样式(D)"), "D", &VedUDUWindow::OnTaggingStyleActionTrigger, nullptr},
};

// Single letters would collide with commands typed into a drawing; the gate created at the end of
// initMenus holds them back there.
const std::vector<MenuRow> kDrawMenu{
    {QT_TR_NOOP("直线(L)"), "L", &VedUDUWindow::OnStraightLineActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("圆(C)"), "C", &VedUDUWindow::OnCirCularTrigger, nullptr},
    {QT_TR_NOOP("圆弧(A)"), "A", &VedUDUWindow::OnArcActionTrigger, nullptr},
    {QT_TR_NOOP("样条曲线(SPL)"), "S, P, L", &VedUDUWindow::OnSplineCurveActionTrigger, nullptr},
    {QT_TR_NOOP("椭圆(EL)"), "E, L", &VedUDUWindow::OnEllipseActionTrigger, nullptr},
    {QT_TR_NOOP("创建块(B)"), "B", &VedUDUWindow::OnCreateBlockTrigger, nullptr},
    {QT_TR_NOOP("块插入(I)"), "I", &VedUDUWindow::OnPieceActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("多段线(PL)"), "P, L", &VedUDUWindow::OnPolylineActionTrigger, nullptr},
    {QT_TR_NOOP("矩形(REC)"), "R, E, C", &VedUDUWindow::OnRectangleActionTrigger, nullptr},
    {QT_TR_NOOP("图案填充(H)"), "H", &VedUDUWindow::OnPatternFillActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("文字(DT)"), "D, T", &VedUDUWindow::OnTextActionTrigger, nullptr},
    {QT_TR_NOOP("多行文字(T)"), "T", &VedUDUWindow::OnMulTextActionTrigger, nullptr},
};

// Declared ahead of kModifyMenu, which takes its address for the sub-menu row.
const std::vector<MenuRow> kChamferMenu{
    {QT_TR_NOOP("倒角(CHA)"), "C, H, A", &VedUDUWindow::OnChamferingActionTrigger, nullptr},
    {QT_TR_NOOP("圆角(F)"), "F", &VedUDUWindow::OnFilletActionTrigger, nullptr},
};

// The one table with a sub-menu row: that row has no slot and an empty key text, because choosing
// it only opens kChamferMenu.
const std::vector<MenuRow> kModifyMenu{
    {QT_TR_NOOP("特性(PR)"), "P, R", &VedUDUWindow::OnFeaturesActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("删除(DEL)"), "D, E, L", &VedUDUWindow::OnDeleteActionTrigger, nullptr},
    {QT_TR_NOOP("复制(CO)"), "C, O", &VedUDUWindow::OnCopyGraphActionTrigger, nullptr},
    {QT_TR_NOOP("镜像(MI)"), "M, I", &VedUDUWindow::OnMirrorActionTrigger, nullptr},
    {QT_TR_NOOP("偏移(O)"), "O", &VedUDUWindow::OnDeviationActionTrigger, nullptr},
    {QT_TR_NOOP("阵列(AR)"), "A, R", &VedUDUWindow::OnArrayActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("移动(M)"), "M", &VedUDUWindow::OnMoveActionTrigger, nullptr},
    {QT_TR_NOOP("旋转(RO)"), "R, O", &VedUDUWindow::OnRotateActionTrigger, nullptr},
    {QT_TR_NOOP("缩放(SC)"), "S, C", &VedUDUWindow::OnZoomActionTrigger, nullptr},
    kSeparator,
    {QT_TR_NOOP("延伸(EX)"), "E, X", &VedUDUWindow::OnExtendActionTrigger, nullptr},
    {QT_TR_NOOP("倒角"), "", nullptr, &kChamferMenu},
    {QT_TR_NOOP("分解(X)"), "X", &VedUDUWindow::OnDecomposeActionTrigger, nullptr},
};

const std::vector<MenuRow> kDimensionMenu{
    {QT_TR_NOOP("线性(DLI)"), "D, L, I", &VedUDUWindow::OnLinerActionTrigger, nullptr},
    {QT_TR_NOOP("对齐(DAL)"), "D, A, L", &VedUDUWindow::OnAlignActionTrigger, nullptr},
    {QT_TR_NOOP("角度(DAN)"), "D, A, N", &VedUDUWindow::OnAngleActionTrigger, nullptr},
    {QT_TR_NOOP("半径(DRA)"), "D, R, A", &VedUDUWindow::OnRadiusActionTrigger, nullptr},
    {QT_TR_NOOP("直径(DDI)"), "D, D, I", &VedUDUWindow::OnDiameterActionTrigger, nullptr},
};

// The same slots as in kFileMenu but without key texts: if two actions of one window had Ctrl+S,
// Qt would find the shortcut ambiguous and trigger neither.
const std::vector<MenuRow> kSaveMenu{
    {QT_TR_NOOP("保存到本地"), "", &VedUDUWindow::OnSaveActionTrigger, nullptr},
    {QT_TR_NOOP("保存到云端"), "", &VedUDUWindow::on_saveOSS_clicked, nullptr},
};

// Opening from the cloud is offered here and not in kFileMenu; its slot checks the sign-in before
// it emits anything.
const std::vector<MenuRow> kOpenMenu{
    {QT_TR_NOOP("打开本地文件"), "", &VedUDUWindow::OnOpenActionTrigger, nullptr},
    {QT_TR_NOOP("打开云端文件"), "", &VedUDUWindow::on_openOSS_clicked, nullptr},
};

// The hidden review-mark menu: its entries run their codes directly, with no slot between.
struct ReviewMarkRow {
    const char *caption;
    // Handed to runCommand unchanged, so it must be a code the executor knows; the rows below use
    // 125 to 131.
    int code;
};
const ReviewMarkRow kReviewMarkMenu[] = {
    {QT_TR_NOOP("云线"), 125},          {QT_TR_NOOP("任意线"), 126},   {QT_TR_NOOP("引出标注"), 127},
    {QT_TR_NOOP("坐标标注"), 128},      {QT_TR_NOOP("圆形标注"), 129}, {QT_TR_NOOP("矩形标注"), 130},
    {QT_TR_NOOP("显示/隐藏标注"), 131},
};

// The first rule hides the arrow Qt draws on a button that has a menu. The font name is not ASCII,
// which is why setMenuStyle reads the text as UTF-8.
const char *const kMenuButtonStyle =
    "QToolButton::menu-indicator{image: none;}"
    "QToolButton{border:none;background:transparent;border-radius:2px;color:rgb(255, 255, 255);"
    "font-weight:bold;font-size:15px;font-family:\"微软雅黑\";}"
    "QToolButton:hover{border:none;background:#111111;border-radius:2px;color:rgb(255, 255, 255);"
    "font-weight:bold;font-size:15px;font-family:\"微软雅黑\";}"
    "QToolButton:selected{border:none;background:#111111;border-radius:2px;color:rgb(255, 255, 255);"
    "font-weight:bold;font-size:15px;font-family:\"微软雅黑\";}";

// A menu of the bar, opened at once by a press on its button.
QMenu *attachMenu(VedUDUWindow *bar, QToolButton *button) {
    // The bar is the parent and so deletes the menu: setMenu does not take ownership.
    auto *menu = new QMenu(bar);
    button->setMenu(menu);
    // With this policy a right click on the button is left to the parent widget.
    button->setContextMenuPolicy(Qt::NoContextMenu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// Appends the rows in table order and calls itself for a sub-menu. The recursion ends because no
// table leads back to itself; one that did would never finish.
void addRows(VedUDUWindow *bar, QMenu *menu, const std::vector<MenuRow> &rows) {
    for (const MenuRow &row : rows) {
        if (!row.caption) {
            menu->addSeparator();
            continue;
        }
        if (row.subMenu) {
            // Owned by the bar as well, since addMenu does not take ownership of the menu it is
            // given.
            auto *sub = new QMenu(VedUDUWindow::tr(row.caption), bar);
            addRows(bar, sub, *row.subMenu);
            menu->addMenu(sub);
            continue;
        }
        // Shortcut texts pass through the translation too, so a translation may name the keys.
        const QKeySequence keys =
            *row.keys ? QKeySequence(VedUDUWindow::tr(row.keys), QKeySequence::NativeText) : QKeySequence();
        QAction *action = menu->addAction(VedUDUWindow::tr(row.caption));
        // An empty sequence leaves the entry without a shortcut.
        action->setShortcut(keys);
        if (row.slot)
            QObject::connect(action, &QAction::triggered, bar, row.slot);
    }
}

} // namespace

// Either pointer may be null to leave that part alone; initMenus passes no button for the user,
// save and open menus.
void VedUDUWindow::setMenuStyle(QToolButton *button, QMenu *menu) {
    if (button)
        button->setStyleSheet(QString::fromUtf8(kMenuButtonStyle));
    if (menu)
        menu->setStyleSheet(MenuStyle::light());
}

// Needs the tool buttons in `ui`, so the form must be set up first, and it must run once only: a
// second run would build second menus and another shortcut gate. The keyboard connections come
// after all entries exist and have their own slots, because Qt calls the slots of a signal in the
// order they were connected.
void VedUDUWindow::initMenus() {
    // The user menu: the signed-in user's name (its text is set with the sign-in state) and
    // signing out.
    QMenu *userMenu = attachMenu(this, ui->toolButton_userState);
    userNameAction = new QAction(userMenu);
    connect(userNameAction, &QAction::triggered, this, [] {});
    userMenu->addAction(userNameAction);
    logoutAction = new QAction(tr("退出登录"), userMenu);
    connect(logoutAction, &QAction::triggered, this, &VedUDUWindow::OnLogoutActionTrigger);
    userMenu->addAction(logoutAction);
    // This menu is not in the keyboard list further down, so choosing an entry here does not by
    // itself return the focus to the drawing.
    setMenuStyle(nullptr, userMenu);

    // The save and open buttons keep their own looks; only their menus are styled.
    for (const auto &[button, rows] :
         {std::make_pair(ui->toolButton_save, &kSaveMenu), std::make_pair(ui->toolButton_open, &kOpenMenu)}) {
        QMenu *menu = attachMenu(this, button);
        addRows(this, menu, *rows);
        setMenuStyle(nullptr, menu);
    }

    // The pairs hold addresses because an initializer list copies its elements, and the tables
    // would be copied with them.
    for (const auto &[button, rows] :
         {std::make_pair(ui->toolButton_File, &kFileMenu), std::make_pair(ui->toolButton_Edit, &kEditMenu),
          std::make_pair(ui->toolButton_Format, &kFormatMenu),
          std::make_pair(ui->toolButton_drawing, &kDrawMenu),
          std::make_pair(ui->toolButton_Modify, &kModifyMenu),
          std::make_pair(ui->toolButton_Tagging, &kDimensionMenu)}) {
        QMenu *menu = attachMenu(this, button);
        addRows(this, menu, *rows);
        setMenuStyle(button, menu);
    }
    // The chamfer sub-menu has rounded corners of its own.
    for (QAction *action : ui->toolButton_Modify->menu()->actions())
        if (action->menu())
            action->menu()->setStyleSheet(MenuStyle::light(MenuStyle::Corners::Rounded));

    QMenu *reviewMenu = attachMenu(this, ui->toolButto_ReviewMark);
    QList<std::pair<QAction *, int>> reviewActions;
    for (const ReviewMarkRow &row : kReviewMarkMenu) {
        // The bar is the parent because adding an existing action to a menu does not make the menu
        // its owner.
        auto *action = new QAction(tr(row.caption), this);
        reviewMenu->addAction(action);
        reviewActions.append({action, row.code});
    }
    setMenuStyle(ui->toolButto_ReviewMark, reviewMenu);
    // The menu is built and connected all the same, so showing the button is enough to bring it
    // into use.
    ui->toolButto_ReviewMark->hide();
    // `code = code` makes a copy of its own for each lambda: before C++20 a structured binding
    // cannot be captured by its plain name.
    for (const auto &[action, code] : reviewActions)
        connect(action, &QAction::triggered, this, [this, code = code] { runCommand(code); });

    // The press on a menu's button took the keyboard for the bar: once an entry has done its
    // work (its own connection runs first), the drawing gets it back, so the points and options
    // typed next reach the command line, as after a ribbon button. Shortcuts go the same way.
    for (QToolButton *button : {ui->toolButton_save, ui->toolButton_open, ui->toolButton_File,
                                ui->toolButton_Edit, ui->toolButton_Format, ui->toolButton_drawing,
                                ui->toolButton_Modify, ui->toolButton_Tagging, ui->toolButto_ReviewMark})
        connectEntriesToDrawingKeyboard(button->menu());

    // Letters typed in a drawing or its command line are the command line's, not the menus'.
    new MenuShortcutGate(this, &VedUDUWindow::typesIntoCommandLine);
}

// Goes down into sub-menus, so the two entries under the chamfer row are covered while the row
// that opens them gets no connection. Call it on a filled menu: entries added afterwards are not
// connected.
void VedUDUWindow::connectEntriesToDrawingKeyboard(QMenu *menu) {
    for (QAction *action : menu->actions()) {
        if (action->menu())
            connectEntriesToDrawingKeyboard(action->menu());
        else if (!action->isSeparator())
            connect(action, &QAction::triggered, this, &VedUDUWindow::giveKeyboardToDrawing);
    }
}

void VedUDUWindow::giveKeyboardToDrawing() {
    // Only the keyboard the bar holds: a window the entry left open keeps its own.
    QWidget *focus = QApplication::focusWidget();
    // Three cases go on: no focus widget at all, the bar itself, or a widget inside the bar. A
    // field in a dialog that the entry opened is none of these, so typing there is not
    // interrupted.
    if (focus && focus != this && !isAncestorOf(focus))
        return;
    // The focus goes to the control inside the view; the executor that comes with it is not
    // needed.
    callControl([](QAxWidget *control, ExeCommand *) { control->setFocus(Qt::OtherFocusReason); });
}
