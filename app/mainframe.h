#pragma once

#include "drawwidgetgetter.h"
#include "fileparam.h"
#include "layerproperty.h"
#include "tabclosedebounce.h"

#include <QMainWindow>
#include <QPoint>

#include <functional>

class AttributeToolBar;
class DrawingToolsBar;
class DrawWidget;
class FillWidget;
class LayerListDialog;
class LayerToolBar;
class ModifyToolBar;
class NotesToolBar;
class openFromCloudDialog;
class Save2CloudDialog;
class PieceToolBar;
class QGridLayout;
class QMenu;
class SettingDialog;
class Ui_MainFrame;
class VedUDUWindow;

// The program's one main window: frameless, with its own title bar, edge grips and one tab per
// open drawing. It is the only place where the title bar, the dialogs and the drawing views are
// wired together; each of them gets a getter of the current tab's view and keeps no view itself.
//
// Closing a tab frees its view with the view's control and drawing, once an open or save of the
// view's own that is under way has ended; nothing acts on such a view again.
//
// Split by role: construction and layout here, tabs in mainframetabs.cpp, closing and saving in
// mainframeclosing.cpp, moving and resizing in mainframegeometry.cpp, the context menu in
// mainframemenu.cpp, files from outside (drops, hand-overs) in mainframeoutside.cpp, the ribbon
// row, the layer list popup and the relays between them and the views in mainframeribbon.cpp,
// following the sign-in window in mainframesignin.cpp, the cloud dialogs and drawings in
// mainframecloud.cpp.
class MainFrame : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainFrame(QWidget *parent = nullptr);
    ~MainFrame() override;

    // Adds a tab with a new view for the record and makes it current. A new drawing (source 0)
    // is named "Drawing<n>", n counting every tab ever added; an opened one by its file name
    // without ".dwg". The caller opens the file in the returned view.
    DrawWidget *AddDrawTab(FileParam fileParam);
    // The current tab's view; null when no tab is open.
    DrawWidget *CurrentDrawWidget() const;
    // Removes the tab at index without any question, and frees its view.
    void RemoveTab(int index);
    // A drawing handed over by a later start of the program: its whole path in the local 8-bit
    // code page. Opens it in a new tab, restoring a minimised window first; empty does nothing.
    void openHandedOverPath(const QByteArray &localPath);
    // Runs the settings dialog modally.
    void OpenSettings();
    // Opens the layer list popup under the layer panel's list button; nothing without a drawing.
    void PlaceLayerList();
    // A report of the selection's properties: shown on the properties and layer panels.
    void OnObjParams(bool isIndex, int indexValue, int R, int G, int B, QString layer, QString lineType,
                     QString lineWidth);

    VedUDUWindow *titleBar() const { return _titleBar; }
    SettingDialog *settingDialog() const { return _settingDialog; }
    Save2CloudDialog *save2CloudDialog() const { return _save2CloudDialog; }
    openFromCloudDialog *openCloudDialog() const { return _openFromCloudDialog; }
    QMenu *windowMenu() const { return _windowMenu; }
    // What ends the run once the window has closed itself (by default the application's event
    // loop ends with the given exit code).
    void setRunEnd(std::function<void(int exitCode)> end);
    // A close request from a later start of the program that is about to install an update: the
    // window comes to the front and closes its own way, asking about each unsaved drawing. False,
    // with nothing closed, while a dialog of the window is open; false when the user kept a
    // drawing (cancelled a question, or its save failed).
    bool closeForUpdate();
    // The program is told to end (SIGTERM) and nobody can be asked: every unsaved drawing is kept
    // in a recovery copy (recoverycopy.h), its own file untouched, and the run ends. While a
    // drawing is opened or saved on a worker, that ends first.
    void endForTermination();
    // The window has asked the run to end (closed, or told to end). Asked before the event loop
    // runs (during the start-up's open), the loop is not to be run at all.
    bool runEndAsked() const { return _runEndAsked; }

  public slots:
    void openLocalFileSlot();
    // A drawing chosen in the open-from-cloud dialog: downloaded to `localpath` (inside the
    // cloudFile folder), opened in a new tab, and the local copy removed.
    void openOSSFileSlot(FileParam fparam, QString localpath);
    // The title bar's cloud requests; without a signed-in user the sign-in window is offered.
    void ShowSave2CloudSlot();
    void openCloudFileDialogSlot();
    void OnCreateNewFileSlot();
    void MinimizeWindowSlot();
    void MaximizeWindowSlot();
    // Closes every drawing, asking about unsaved changes, then the window.
    void CloseWindowSlot();
    void moveMainWindowSlot(QPoint point);
    void mainWindowBeginPosSlot();
    void resizeMainWindow(QPoint mouseNow, QPoint delta, int curPos);
    // One layer published by the layer panel becomes one row of the layer list popup.
    void updateLayerListSlot(LayerProperty layerProperty);
    void onSaveAllActionSlot();
    void onCloseAllActionSlot();
    void onCloseCurrentFile();
    // A tab's close button: acts on the clicked tab's drawing, current or not.
    void onTabCloseRequested(int index);
    void renameCurTabText(QString newname);
    void renameCurTabText(QString previousname, QString Newname);
    void SaveCurrentAsk();
    void OpenFileLocation();
    // The sign-in bridge's report (a sign-in, a restored sign-in, or the sign-in window closed):
    // the title bar shows the bridge's sign-in state and the window comes back.
    void UpdateLoginState();

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Every close of the window (its own close button, the window manager, the session's end)
    // asks about unsaved drawings first and is refused unless every drawing was handled.
    void closeEvent(QCloseEvent *event) override;
    // Files dropped on the window (mainframeoutside.cpp).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    enum class CloseFlow { Current, TabButton, All };
    enum class TabOutcome { Closed, Kept };

    void OnCurrentTabChanged();
    void UpdateTabName();
    // A drawing saved to a file: its tab shows the file's name.
    void nameTabAfterSave(DrawWidget *view);
    void CreateContextMenus();
    // Closes the tab of `view` (at `index`) by the rules of `flow`; Kept when the user cancelled
    // or the drawing could not be saved.
    TabOutcome closeDrawingTab(int index, CloseFlow flow);
    // Every tab from the last to the first; false when one of them was kept.
    bool closeAllDrawings();
    DrawWidget *drawWidgetAt(int index) const;
    // Takes the view's tab away and frees the view (DrawWidget::releaseWhenIdle).
    void removeDrawTab(DrawWidget *view);
    // A local file from outside the window: a new tab with the file's record, then the open.
    void openOutsideFile(const QString &path);
    // The ribbon (mainframeribbon.cpp): the panels, their places in the row, the layer list popup
    // with its connections, a new view's relays and the refresh after a change of tab.
    void createRibbonPanels(QWidget *parent, const DrawWidgetGetter &getter);
    void fillRibbonRow();
    void createLayerList();
    // Maximise and restore from the screen's available geometry (mainframegeometry.cpp).
    void fillScreen();
    void restoreNormalGeometry();
    void connectViewToRibbon(DrawWidget *view);
    void refreshRibbonPanels();
    // Cuts the relays and deletes the popup and the properties panel before the window goes.
    void releaseRibbon();
    // Follows the sign-in window (mainframesignin.cpp): hidden while it is shown, back afterwards.
    void connectSignIn();
    // The cloud dialogs and their connections (mainframecloud.cpp).
    void createCloudDialogs(const DrawWidgetGetter &getter);
    // False, after offering the sign-in window, when nobody is signed in.
    bool signedInOrOffer();
    void endRun(int exitCode);

    Ui_MainFrame *ui;
    int _isNormal = 0;
    // The geometry to restore to, kept while the window fills the screen.
    QRect _normalGeometry;
    VedUDUWindow *_titleBar = nullptr;
    DrawingToolsBar *_drawingToolsBar = nullptr;
    ModifyToolBar *_modifyToolBar = nullptr;
    AttributeToolBar *_attributeToolBar = nullptr;
    LayerToolBar *_layerToolBar = nullptr;
    PieceToolBar *_pieceToolBar = nullptr;
    NotesToolBar *_notesToolBar = nullptr;
    FillWidget *_fillWidget = nullptr;
    LayerListDialog *_layerListDialog = nullptr;
    // The ribbon row under the title bar, where the tool panels go.
    QGridLayout *_ribbonRow = nullptr;
    SettingDialog *_settingDialog = nullptr;
    Save2CloudDialog *_save2CloudDialog = nullptr;
    openFromCloudDialog *_openFromCloudDialog = nullptr;
    QPoint _dragStartPos;
    int _drawingCounter = 0;
    QMenu *_windowMenu = nullptr;
    TabCloseDebounce _tabCloseDebounce;
    std::function<void(int)> _runEnd;
    bool _runEndAsked = false;
    bool _terminationWaits = false;
};
