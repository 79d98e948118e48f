#pragma once

#include "fileparam.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CommandForm;
class ExeCommand;
class QAxWidget;
class QKeyEvent;
class QToolButton;
class Ui_DrawWidget;

// The view of one open drawing: the CAD control, the command line under it and a status strip
// with the layout buttons on the left and the drawing-aid toggles on the right. It keeps the
// drawing's record and the command executor through which panels and menus reach this drawing.
//
// Opening and saving run the control's call on a pool worker while the busy ring turns; a local
// save writes exactly the drawing file the view is bound to (see drawingpath.h).
class DrawWidget : public QWidget {
    Q_OBJECT
  public:
    DrawWidget(const FileParam &fileParam, QWidget *parent = nullptr);
    ~DrawWidget() override;

    QAxWidget *GetAxWidget() const;
    ExeCommand *GetExeCommand() const { return _exeCommand; }
    FileParam GetFileParam() const { return _fileParam; }
    // Changed by the control's modification event, cleared by a successful local save.
    bool isModified() const { return _modified; }
    // The layout last chosen with a layout button, as the control names it ("" before any).
    QString currentLayout() const { return _currentLayout; }
    CommandForm *commandForm() const { return _commandForm; }

    // The control's modification event (connected explicitly: its name differs from the event's).
    void on_axWidget_ObjModified(qlonglong id, bool stat);

    // True while an open or a save (local or to the cloud) of this view is under way, its
    // questions and messages included.
    bool isBusy() const { return _operations > 0; }
    // The view's tab was closed: the view, its control and its drawing are freed, at once or, while
    // an open or a save of its own is under way, as soon as that has ended. Nothing may use the
    // view after this call.
    void releaseWhenIdle();

  signals:
    void resetAttributeSig();
    void updateLayerSig();
    void getObjParamsSig(bool isIndex, int indexValue, int R, int G, int B, QString layer, QString lineType,
                         QString lineWidth);

  public slots:
    // Opens the file in the control and zooms to its extents. A file the control cannot read is
    // reported and leaves the view unbound, so no save can overwrite it. False on failure.
    bool openFileByPath(QString path);
    // Saves to the bound drawing file, or asks for a path when there is none. True when saved.
    bool saveFile2Local();
    // Always asks for a path, then saves there. True when saved.
    bool saveFileSaveAs();
    // Uploads a copy of the drawing as `filenamme` (".dwg" is appended to it when missing) and
    // files it under label `tagid`: a new record, or with isCover the drawing's own cloud
    // record (by its id), else the record of that name. Tells the user the outcome; true only
    // when the upload and the record both succeeded, and only then does the drawing become a
    // cloud drawing. It counts as saved only when it is still what the uploaded copy holds. A
    // second cloud save while one is under way is refused with a message.
    bool saveFile2OSS(QString &filenamme, int tagid, bool isCover = true);

    void GetAllLayoutNameSlot();
    void SetButtomButtonStyle(QToolButton *toolBtn, bool isOn);
    void AddPageSwitchSlot(const QString &layoutName, const QString &displayName, bool isCurrent);

    void SendCommandToCadSlot(QString qscommand);
    void SendCommandStepToCadSlot(QString qscommand);
    void CommandHeightChangedSlot(int h);

    void on_toolButton_grid_clicked();
    void on_toolButton_orthompde_clicked();
    void on_toolButton_autosnap_clicked();
    void on_toolButton_ObjectTracking_clicked();
    void on_toolButton_PolarAxis_clicked();
    void on_toolButton_lineWidth_clicked();
    void on_toolButton_DYN_clicked();
    void on_toolButton_autosnapSet_clicked();

    void on_axWidget_InitComplete();
    void on_axWidget_CustomEvent(QString qscommand);
    void on_axWidget_VxKeyDown(int lVk, int &pRet);
    void on_axWidget_VxKeyText(QString text);
    void on_axWidget_OpenFileComplete();
    void on_axWidget_CommandEnded(QString sCmdName);

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void arrangeForm();
    // The running command asks for a line of text (a blank typed is part of it).
    bool controlAsksText() const;
    // True when `typed` completes "O, S" (the drawing settings) and was taken for it.
    bool completesDrawingSettingsKeys(const QString &typed);
    void applyDisplaySettings();
    void switchLayout(QToolButton *button);
    bool saveAs(const QString &caption);
    // `asNewFile`: the path becomes the control's own drawing file, as it becomes the record's.
    bool saveTo(const QString &path, bool asNewFile);
    // Runs a slow control call on a worker with the busy ring; false when one already runs.
    bool runControlTask(const std::function<int()> &task, int *result);

    // Held by every open and save for its whole length: the view outlives it, and a release asked
    // for meanwhile happens when the last one ends.
    class Operation {
      public:
        explicit Operation(DrawWidget &view);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

      private:
        DrawWidget &m_view;
    };

    Ui_DrawWidget *ui;
    FileParam _fileParam;
    ExeCommand *_exeCommand = nullptr;
    CommandForm *_commandForm = nullptr;
    QList<QToolButton *> _layoutButtons;
    QString _currentLayout;
    bool _modified = false;
    bool _gridOn = false;
    bool _orthoOn = false;
    bool _objectSnapOn = true;
    bool _objectTrackingOn = true;
    bool _polarOn = false;
    bool _lineWeightOn = false;
    bool _dynamicInputOn = true;
    bool _taskRunning = false;
    int _operations = 0;
    bool _releaseRequested = false;
    bool _cloudSaveRunning = false;
    // Whether the space bar just reported types a blank (a text prompt) rather than sending the
    // line; taken by the characters the key reports next.
    std::optional<bool> _spaceTypesBlank;
};
