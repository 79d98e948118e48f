#pragma once

#include "layerproperty.h"
#include "listenthread.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

class AttributeToolBar;
class BottomPull;
class CommandForm;
class ExeCommand;
class FillWidget;
class LayerListDialog;
class LayerToolBar;
class LeftPull;
class QAxWidget;
class QMenu;
class QToolButton;
class RightPull;
class SettingDialog;
class Ui_MainWindow;
class VedUDUWindow;
namespace ZoDivoZLib {
class IVxDrawLayerTableRecord;
}

// A frameless main window for exactly one drawing: it hosts the CAD control itself, with the
// title bar above (its menus run on this window's executor), the properties and layer panels,
// the command line under the control, a status row of layout buttons and drawing-aid toggles,
// and the edge grips. Paths that the companion client sends through the listener open here.
//
// Nothing in the program builds this window today; it is complete and tested on its own.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QAxWidget *axWidget() const { return m_axWidget; }
    ExeCommand *exeCommand() const { return m_exeCommand; }
    VedUDUWindow *titleBar() const { return m_titleBar; }
    CommandForm *commandForm() const { return m_commandForm; }
    AttributeToolBar *attributeToolBar() const { return m_attributeToolBar; }
    LayerToolBar *layerToolBar() const { return m_layerToolBar; }
    LayerListDialog *layerListDialog() const { return m_layerListDialog; }
    ListenThread &listener() { return m_listener; }
    bool isModified() const { return m_isModified; }
    bool isNormalState() const { return m_normalState == 1; }
    QString currentLayoutName() const { return m_currentLayoutName; }
    QString drawingPath() const { return m_path; }
    QList<QToolButton *> layoutButtons() const { return m_layoutButtons; }

    // Width and height a resize may give the window: never below 512 x 384.
    static int ClampWidth(int width);
    static int ClampHeight(int height);

    void SetButtomButtonStyle(QToolButton *button, bool isOn);
    void AddPageSwitchButton(QString name, bool isCurrent);
    void ShowLayoutButtons();
    void InitSnapMenu();
    QString GetCurrentLayerName();
    bool SetCurrentLayerName(QString name);
    void ForEachLayerRecord(std::function<bool(ZoDivoZLib::IVxDrawLayerTableRecord *)> visit);
    void RunCommandAndRefreshLayers(int code);
    // Writes the control's interface description to "com_function.html" in the working folder;
    // false when the file could not be written whole.
    bool SaveControlDocumentation();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Command codes that no button of the form runs (plain members, so the form's by-name
    // connection does not look for objects that are not there).
    void on_openDwg_clicked();
    void on_drawLine_clicked();
    void on_windowsZoom_clicked();
    void on_MeasurementDis_clicked();
    void on_importCAD_clicked();
    void on_exportCAD_clicked();
    void on_saveCAD_clicked();
    void on_saveDwg_clicked();
    void on_gridMode_clicked();
    // The control's modification event under its older name; does nothing.
    void on_axWidget_ObjModified(qlonglong id, bool stat);
    // The snap button's right-click entry; only logs.
    void on_Action_autosnapSetting();

  signals:
    void resizeMainWindowSignal(QPoint mouseNow, QPoint step, int curPos);
    void GetCommandMsgSig(QString qsCommand1, QString qscommand2, QString qscommand3);
    void isModifiedSig(bool isModify);
    void sendOpenFielSig(QString msg);

  public slots:
    void openFileByPath(QString path);
    void MinimizeWindowSlot();
    void MaximizeWindowSlot();
    void CloseWindowSlot();
    void moveMainWindowSlot(QPoint point);
    void mainWindowBeginPosSlot();
    void on_axWidget_InitComplete();
    void resizeMainWindow(QPoint mouseNow, QPoint delta, int curPos);
    void ClearPageSwitchSlot();
    void GetAllLayoutNameSlot();
    void on_axWidget_CustomEvent(QString qscommand);
    void SendCommandToCadSlot(QString qscommand);
    void SendCommandStepToCadSlot(QString qscommand);
    void CommandHeightChangedSlot(int h);
    void on_toolButton_grid_clicked();
    void on_toolButton_orthompde_clicked();
    void on_toolButton_autosnap_clicked();
    void on_axWidget_ObjectModifyed(qlonglong lId, bool isErase);
    void getSelectEntityPro();
    void on_axWidget_OpenFileComplete();
    void on_axWidget_CommandEnded(QString sCmdName);
    void on_toolButton_ObjectTracking_clicked();
    void on_toolButton_PolarAxis_clicked();
    void updateLayerListSlot(LayerProperty layerProperty);
    void on_toolButton_lineWidth_clicked();
    void on_toolButton_DYN_clicked();
    void on_axWidget_VxKeyDown(int lVk, int &pRet);
    void on_toolButton_autosnapSet_clicked();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void buildWindow();
    void connectParts();
    void switchLayout(QToolButton *button);
    // Asks whether to keep unsaved changes; false when the user chose to stay.
    bool mayCloseDrawing();
    void openOnePath(const QString &path);

    QString m_currentLayoutName;
    // The drawing file shown, once one opened; a save question saves back to it.
    QString m_path;
    Ui_MainWindow *ui;
    ExeCommand *m_exeCommand = nullptr;
    QAxWidget *m_axWidget = nullptr;
    int m_normalState = 1;
    QRect m_normalGeometry;
    // Paths waiting to open while one is being opened (its save question may be showing).
    QStringList m_pendingPaths;
    bool m_openingPaths = false;
    VedUDUWindow *m_titleBar = nullptr;
    // The ribbon row: only the properties and layer panels are built, the others stay empty.
    QWidget *m_drawingPanel = nullptr;
    QWidget *m_modifyPanel = nullptr;
    AttributeToolBar *m_attributeToolBar = nullptr;
    LayerToolBar *m_layerToolBar = nullptr;
    QWidget *m_blockPanel = nullptr;
    QWidget *m_notesPanel = nullptr;
    FillWidget *m_fillWidget = nullptr;
    CommandForm *m_commandForm = nullptr;
    LayerListDialog *m_layerListDialog = nullptr;
    std::unique_ptr<SettingDialog> m_settingDialog;
    QPoint m_dragStart;
    QList<QToolButton *> m_layoutButtons;
    bool m_isModified = false;
    bool m_gridOn = false;
    bool m_orthoOn = false;
    bool m_snapOn = true;
    bool m_trackingOn = true;
    bool m_polarOn = false;
    bool m_lineWeightOn = false;
    bool m_dynInputOn = false;
    QMenu *m_snapMenu = nullptr;
    ListenThread m_listener;
};
