#pragma once

#include "command.h"
#include "controldrawing.h"
#include "controlsettings.h"
#include "engineeventsignals.h"
#include "resbufobject.h"

#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class CommandDispatcher;
class ControlCommandLine;
class DocumentDisplay;
class DrawingFiles;
class HostEvents;
class HostVariables;
class InputOverlay;
class InputSession;
class PickFirstSet;
class PointerInput;
class SelectionReport;
struct InputState;
namespace cad {
class DrawingView;
} // namespace cad

// The CAD control: one drawing, its view, its system variables and options, its command line.
// Hosts reach it only through its meta-object (methods, properties, events by signature). The
// control itself is that protocol only: each call goes to the part that does its job (files,
// system variables, the command line and its input, the selection report, the view), and those
// parts know nothing of the control.
//
// Threads: OpenDwgFile, ZoomAll, the saves and IsModifyed may run on a pool worker while the
// GUI thread waits; events they raise are delivered on the GUI thread after the call has ended.
// Everything else runs on the GUI thread.
class DrawControl : public QWidget, public CommandContext {
    Q_OBJECT
    Q_CLASSINFO("Interface", "ZoDivoZ")
    Q_PROPERTY(QString Iniset READ Iniset WRITE SetIniset)
    Q_PROPERTY(bool ShowPropertyWindow READ ShowPropertyWindow WRITE SetShowPropertyWindow)
    Q_PROPERTY(bool ShowCommandWindow MEMBER m_showCommandWindow)
    Q_PROPERTY(bool ShowMenuBar MEMBER m_showMenuBar)
    Q_PROPERTY(bool ShowModelBar MEMBER m_showModelBar)
    Q_PROPERTY(bool ShowRulerWindow MEMBER m_showRulerWindow)
    Q_PROPERTY(bool ShowStatusBar MEMBER m_showStatusBar)
    Q_PROPERTY(bool ShowToolBars MEMBER m_showToolBars)
    Q_PROPERTY(QVariant ViewColor READ ViewColor WRITE SetViewColor)
    Q_PROPERTY(QVariant DrawColor READ DrawColor WRITE SetDrawColor)
    Q_PROPERTY(QString LayerName READ LayerName WRITE SetLayerName)
  public:
    explicit DrawControl(QWidget *parent = nullptr);
    ~DrawControl() override;

    // ---- commands
    // A command name starts a command; while one runs, text is its input. False for an unknown name.
    Q_INVOKABLE bool SendStringToExecute(const QString &command);
    // True while a command runs; `name` receives its name ("" when none runs).
    Q_INVOKABLE bool IsRuningCommand(QString &name);
    // True while the running command asks for a line of text (TEXT's content, an attribute
    // value, ...): a blank typed then is part of the text, and only Enter ends it.
    Q_INVOKABLE bool IsAskingText();
    Q_INVOKABLE void StopAllCommand();

    // ---- system variables (unknown names and values out of range fail)
    Q_INVOKABLE bool GetSysVarLong(const QString &name, int &value);
    Q_INVOKABLE bool SetSysVarLong(const QString &name, int value);
    Q_INVOKABLE bool GetSysVarString(const QString &name, QString &value);
    Q_INVOKABLE bool SetSysVarString(const QString &name, const QString &value);
    // Adds a layer of that name with default properties; its object id, 0 when the name is
    // taken or not a valid layer name.
    Q_INVOKABLE qlonglong AddLayer(const QString &name);

    // ---- files (safe on a pool worker)
    // Reads a drawing into a new document and shows it; on failure the drawing stays as it was.
    Q_INVOKABLE bool OpenDwgFile(const QString &path);
    Q_INVOKABLE void ZoomAll();
    // Writes the drawing (DXF content, also under a .dwg name). Refuses to overwrite a file whose
    // open failed; copies an existing file to "<file>.bak" before its first overwrite.
    Q_INVOKABLE bool SaveDwgFile(const QString &path);
    // A save as: writes the drawing to `path`, which becomes its own file (later saves there
    // clear the modified state); the file it had before is no longer its own.
    Q_INVOKABLE bool SaveDwgFileAs(const QString &path);
    // Writes a copy elsewhere (a cloud upload's): the drawing keeps its own file and its
    // modified state, also when it has no file yet. The copy is the user's alone (0600).
    Q_INVOKABLE bool SaveDwgCopy(const QString &path);
    // The same, the copy as private as the file `permissionsOf` (its permission bits, owner and
    // group: a recovery copy beside its drawing); 0600 when that file is not there.
    Q_INVOKABLE bool SaveDwgCopy(const QString &path, const QString &permissionsOf);
    // As SaveDwgCopy(path); `revision` receives the token of the drawing's state the copy holds.
    Q_INVOKABLE bool SaveDwgCopyRevision(const QString &path, QString &revision);
    Q_INVOKABLE bool IsModifyed();
    // The drawing counts as saved, without a file of its own changing: the copy of `revision` (a
    // cloud upload of SaveDwgCopyRevision) was stored for good. Only when the drawing is still at
    // that revision: false, and the drawing stays modified, when it changed since (an edit made
    // while the copy was uploaded is in no stored copy) or the token is none of its own.
    Q_INVOKABLE bool MarkSaved(const QString &revision);
    // The last open's or save's message: why it failed, or what an open could not keep ("" when clean).
    Q_INVOKABLE QString LastFileMessage();

    // ---- display
    // Re-renders the drawing; true when there was a view to render.
    Q_INVOKABLE bool Regen();
    Q_INVOKABLE void UpdateDisplay();
    Q_INVOKABLE void MakeCurrentOcx();
    // Crosshair length in percent of the view (0 shows the system cross cursor); pick box in pixels.
    Q_INVOKABLE void SetCursorCrossLong(int size);
    Q_INVOKABLE void SetCursorPickRect(int size);
    Q_INVOKABLE bool SetCurrentLayout(const QString &name);
    Q_INVOKABLE QObject *GetAllLayoutName();
    // The parameters of the last custom event, as a result buffer.
    Q_INVOKABLE QObject *CustomEventParam();
    Q_INVOKABLE void SetShowPropertyWindow(bool show);

    // ---- named functions ("Vx_SetCmdString", "Vx_ShowWeight", "Vx_SetLayoutViewColor", ...)
    Q_INVOKABLE bool Call(const QString &function, const QString &text);
    Q_INVOKABLE bool Cal(const QString &function);
    Q_INVOKABLE bool CallLongParam1(const QString &function, int value);
    Q_INVOKABLE bool CallDoubleParam1(const QString &function, double value);

    // ---- properties
    QString Iniset() const { return m_settings.text(); }
    void SetIniset(const QString &settings) { applySettings(settings); }
    bool ShowPropertyWindow() const { return m_showPropertyWindow; }
    QVariant ViewColor() const;
    void SetViewColor(const QVariant &color);
    QVariant DrawColor() const { return m_drawColor; }
    void SetDrawColor(const QVariant &color);
    QString LayerName() const;
    void SetLayerName(const QString &name);

    // ---- for the engine itself (commands, object model, named functions)
    bool applySettings(const QString &settings, bool quiet = false);
    const ControlSettings &settings() const { return m_settings; }
    std::shared_ptr<ControlDrawing> drawing() const { return m_drawing; }
    cad::DrawingView *view() const { return m_view; }
    CommandDispatcher &commands() { return *m_commands; }
    // Raises CustomEvent(name); CustomEventParam then hands out `params`.
    void raiseCustomEvent(const QString &name, const QList<ResbufObject::Item> &params);
    // The text typed so far for the running command ("Vx_SetCmdString"): kept and shown beside the
    // cursor, never answered with an event (the host echoes it back on every report).
    void setLiveInput(const QString &text);
    void setLayoutBackground(const QColor &color);
    void setShowLineweights(bool on);
    // Reports the properties of the selection ("UserEvent_PropertyDatas"); called whenever it changes.
    void selectionChanged();
    // A line for the command-line history (a command's outcome), shown to the host at once.
    void reportMessage(const QString &line);
    // The history lines added since `mark` (at most the kept ones), oldest first; `mark` moves on.
    // Start from a mark of 0.
    QStringList historySince(quint64 *mark) const;
    // The failures commands reported (CommandContext::failure) since the last call.
    QStringList takeFailures();
    // Runs `work` for the running command as input would (a step it put off until the input that
    // asked for it had ended): then ends the command if it finished and reports the command line.
    void resumeCommand(const std::function<void()> &work);

    // ---- CommandContext: what the running command reaches
    std::unique_lock<QRecursiveMutex> drawingLock() override;
    cad::Document *document() override;
    quint64 drawingGeneration() const override;
    cad::ObjectId currentSpace() const override;
    QVector<cad::ObjectId> pickFirst() const override;
    void setPickFirst(const QVector<cad::ObjectId> &ids) override;
    int systemVariable(const QString &name, int fallback) const override;
    double pixelSize() const override;
    int apertureRadius() const override;
    QPointF cursorWorld() const override;
    QPointF lastPoint() const override;
    void setLastPoint(const QPointF &point) override;
    DrawnCurve lastDrawnCurve() const override;
    void setLastDrawnCurve(cad::ObjectId id, const QPointF &end) override;
    void message(const QString &line) override;
    void failure(const QString &line) override;
    void zoomWindow(const QRectF &world) override;
    void zoomExtents() override;
    bool zoomPrevious() override;
    void zoomBy(double factor) override;
    void panBy(const QPointF &worldDelta) override;

  signals:
    // Raised by the parts through HostEvents; VxKeyText follows typedKeyText.
    TW_ENGINE_EVENT_SIGNALS

  private:
    // The parts; each uses only parts made before it in the constructor.
    std::shared_ptr<ControlDrawing> m_drawing;
    HostEvents *m_events = nullptr;
    cad::DrawingView *m_view = nullptr;
    ControlSettings m_settings;
    std::unique_ptr<DocumentDisplay> m_display;
    std::unique_ptr<DrawingFiles> m_files;
    std::unique_ptr<HostVariables> m_variables;
    std::unique_ptr<ControlCommandLine> m_commandLine;
    std::unique_ptr<SelectionReport> m_selectionReport;
    std::unique_ptr<PickFirstSet> m_pickFirst;
    std::unique_ptr<InputState> m_input;
    std::unique_ptr<InputSession> m_session;
    std::unique_ptr<PointerInput> m_pointer;
    std::unique_ptr<InputOverlay> m_overlay;
    // Last, so a running command goes first, while every part it may reach is still there.
    std::unique_ptr<CommandDispatcher> m_commands;

    bool m_showPropertyWindow = false;
    bool m_showCommandWindow = false;
    bool m_showMenuBar = false;
    bool m_showModelBar = false;
    bool m_showRulerWindow = false;
    bool m_showStatusBar = false;
    bool m_showToolBars = false;
    QColor m_drawColor{14, 14, 14};
};
