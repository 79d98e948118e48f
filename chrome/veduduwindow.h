#pragma once

#include "logininterfacewidget.h"
#include "toolbasewidget.h"

#include <QPoint>

class QAction;
class QMenu;
class QToolButton;
class Ui_VedUDUWindow;

// The title and menu bar across the top of the frameless main window. It stands in for the
// missing frame: a left-button drag on the bar moves the window, a drag that starts in its top
// band (pixel rows 0 to 5) resizes it from the top edge or a top corner. The bar never changes
// any geometry itself; it reports the drag and the window applies it.
class VedUDUWindow : public ToolBaseWidget {
    Q_OBJECT
  public:
    VedUDUWindow(QWidget *parent, DrawWidgetGetter getter);
    // The bar of a window with one drawing: its menus run on this executor (not owned).
    VedUDUWindow(QWidget *parent, ExeCommand *command);
    ~VedUDUWindow() override;

    // The maximise button's icon: true for a maximised window, false for a normal one.
    void setMaximizeIcon(bool maximized);

    // Signed in: the user button (its menu headed by g_userInfo's user name); otherwise the
    // "登录/注册" button. The name is taken in both cases.
    void setLoginState(bool loggedIn);
    // The bar's own sign-in window, a top-level window that lives as long as the bar.
    LoginInterfaceWidget *loginWidget() { return &loginInterfaceWidget; }
    // What the owning window last reported of its drawing through DWGisModifedSlot.
    bool isModified() const { return m_modified; }

    // The PullPos code of a left press at `pos` on a bar `width` pixels wide: 0 (a move) below the
    // top band, else 1 or 3 within 10 pixels of the left or right end (the left end wins), else 2.
    static int pullPosForPress(const QPoint &pos, int width);

    // Reached from menu entries only (the form has no objects of these names, so they are no
    // slots, which would be matched to the form by name).
    void on_pushButton_open_clicked();
    void on_pushButton_Save_clicked();
    // Cloud save and open: without a sign-in an error, or in a package installation the offer
    // of the launcher's download page; otherwise Save2CloudSig or openCloudFileDialog.
    void on_saveOSS_clicked();
    void on_openOSS_clicked();

    // The menu-button look on `button` and the menu look on `menu`; either may be null.
    void setMenuStyle(QToolButton *button, QMenu *menu);

  signals:
    void MinimizeWindowSig();
    void MaximizeWindowSig();
    void CloseWindowSig();
    // point: the pointer's global position now minus its global position at the press.
    void moveMainWindowSig(QPoint point);
    // Every left press, before it is recorded, so the window can note where the drag starts.
    void tagMainwindowBeginPosSig();
    // mouseNow: the pointer's global position; delta: mouseNow minus the press; curPos: 1, 2 or 3.
    void resizeMainWindowSignal(QPoint mouseNow, QPoint delta, int curPos);
    void openSetFormSig();
    void newFileSig();
    void openFileSig();
    // After a local save or save-as through the bar succeeded.
    void updatetabname();
    // The cloud requests, sent only while the user record holds a sign-in cookie.
    void Save2CloudSig();
    void openCloudFileDialog();

  public slots:
    void on_toolButton_minimize_clicked();
    void on_toolButton_maximize_clicked();
    void on_toolButton_close_clicked();
    // Account: the sign-in window, and signing out (the saved sign-in is forgotten, then the
    // sign-in window is shown).
    void on_toolButton_login_register_clicked();
    void OnLogoutActionTrigger();
    // The owning window's drawing-modified notification.
    void DWGisModifedSlot(bool ismodifed);

    // The document buttons (titlebarbuttons.cpp). "打开" and "保存" open their menus on the
    // press; their menu entries reach the open, save and cloud actions.
    void on_pushButton_New_clicked();
    void on_toolButton_save_clicked();
    void on_pushButton_setting_clicked();
    void on_pushButton_print_clicked();
    void on_pushButton_help_clicked();

    // File menu.
    void OnNewActionTrigger();
    void OnOpenActionTrigger();
    void OnSaveActionTrigger();
    void OnSaveAsActionTrigger();
    void expoortPDFActionTrigger();
    void SaveAsJPGActionTrigger();
    void OnPrintActionTrigger();
    // Edit menu.
    void OnUndoActionTrigger();
    void OnRedoActionTrigger();
    void OnCutActionTrigger();
    void OnCopyActionTrigger();
    void OnPasteActionTrigger();
    // Format menu.
    void OnLayerActionTrigger();
    void OnColorActionTrigger();
    void OnLinetypeActionTrigger();
    void OnTextStyleActionTrigger();
    void OnTaggingStyleActionTrigger();
    // Draw menu.
    void OnStraightLineActionTrigger();
    void OnCirCularTrigger();
    void OnArcActionTrigger();
    void OnSplineCurveActionTrigger();
    void OnEllipseActionTrigger();
    void OnCreateBlockTrigger();
    void OnPieceActionTrigger();
    void OnPolylineActionTrigger();
    void OnRectangleActionTrigger();
    void OnPatternFillActionTrigger();
    void OnTextActionTrigger();
    void OnMulTextActionTrigger();
    // Modify menu.
    void OnFeaturesActionTrigger();
    void OnDeleteActionTrigger();
    void OnCopyGraphActionTrigger();
    void OnMirrorActionTrigger();
    void OnDeviationActionTrigger();
    void OnArrayActionTrigger();
    void OnMoveActionTrigger();
    void OnRotateActionTrigger();
    void OnZoomActionTrigger();
    void OnExtendActionTrigger();
    void OnChamferingActionTrigger();
    void OnFilletActionTrigger();
    void OnDecomposeActionTrigger();
    // Dimension menu.
    void OnLinerActionTrigger();
    void OnAlignActionTrigger();
    void OnAngleActionTrigger();
    void OnRadiusActionTrigger();
    void OnDiameterActionTrigger();
    // Reached by no menu entry; callable through the meta-object.
    void OnPrintStyleActionTrigger();
    void OnInsertBlockFromDWG();
    void OnTiltActionTrigger();
    void OnStretchingActionTrigger();
    void OnBreakActionTrigger();
    void OnRightAngleActionTrigger();
    void OnLeadWireActionTrigger();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    // What both constructors build.
    void setUpBar();
    // Builds every menu of the bar once; see titlebarmenus.cpp.
    void initMenus();
    // Runs a command code on the current drawing; nothing without one.
    void runCommand(int code);
    // Every entry of `menu` and its sub-menus hands the keyboard to the drawing once it has run.
    void connectEntriesToDrawingKeyboard(QMenu *menu);
    // The keyboard the bar holds goes to the current drawing (nothing without one).
    void giveKeyboardToDrawing();
    // A local save or save-as of the current drawing; asks for the tab's new name when it saved.
    void saveCurrentDrawing(bool saveAs);
    // True when keys on `focus` are typed into a drawing's command line: the drawing view or any
    // of its parts, the command line included.
    static bool typesIntoCommandLine(QWidget *focus);

    Ui_VedUDUWindow *ui;
    bool isPressed = false;
    QPoint pressPos;
    QPoint pressGlobalPos;
    int curPos = 0;
    bool m_modified = false;
    // The user menu's entries: the signed-in user's name, and signing out.
    QAction *userNameAction = nullptr;
    QAction *logoutAction = nullptr;
    // Built with the bar, so its page starts loading at once; no parent, it is a window of its own.
    LoginInterfaceWidget loginInterfaceWidget;
};
