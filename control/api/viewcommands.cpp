/*
 * Offers a table of named view and output actions through the control's command dispatcher.
 * Registration gives the control a view history and registers one factory per table row; the
 * factory makes a command that runs the row's function as it starts and then finishes. Zoom rows
 * mark a step in the history before they move the view, and exports render the current layout to a
 * chosen file with the drawing locked. Registration has to come before a zoom row runs, because
 * those rows expect to find the history on the control.
 */
#include "viewcommands.h"

#include "commanddispatcher.h"
#include "dialoglook.h"
#include "drawcontrol.h"
#include "drawingexport.h"
#include "drawingview.h"
#include "viewhistory.h"

#include <QFileDialog>
#include <QPointer>
#include <functional>
#include <memory>

namespace {

const double kZoomOutFactor = 0.5;

// A command that does its work as it starts. The work may run a modal dialog, during which the
// command can be cancelled and destroyed: nothing of the command is touched after the work.
class ActionCommand : public Command {
  public:
    ActionCommand(const QString &name, std::function<void()> work) : Command(name), m_work(std::move(work)) {}
    // Tells a start() that is still on the call stack that the object is gone.
    ~ActionCommand() override { *m_alive = false; }
    void start() override {
        // The local copy keeps the flag readable after the command and its members are destroyed.
        const std::shared_ptr<bool> alive = m_alive;
        m_work();
        if (*alive)
            finish();
    }

  private:
    std::function<void()> m_work;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The step is marked before the zoom, because the history decides whether to keep the old view
// when the view reports its change. Two zooms 100 ms apart therefore stay two steps, although
// changes that close together otherwise merge.
void zoomStep(DrawControl &control, const std::function<void(cad::DrawingView &)> &zoom) {
    viewHistoryOf(control)->startStep();
    zoom(*control.view());
}

void zoomPrevious(DrawControl &control) {
    if (!viewHistoryOf(control)->back())
        control.reportMessage(QStringLiteral("没有上一个视图。"));
}

// Black and white: a dark background turns white, a light one black.
void toggleViewColor(DrawControl &control) {
    const QColor now = control.view()->modelBackground();
    // A lightness of exactly 0.5 counts as dark and turns white.
    control.SetViewColor(now.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
}

void toggleLineweights(DrawControl &control) {
    int shown = 0;
    control.GetSysVarLong(QStringLiteral("LWDISPLAY"), shown);
    // Any nonzero value counts as shown and becomes 0.
    control.SetSysVarLong(QStringLiteral("LWDISPLAY"), shown ? 0 : 1);
}

struct ExportKind {
    QString title;
    QString filter;
    QString suffix;
    cad::Status (*write)(const cad::Document &, cad::ObjectId, const cad::RenderOptions &, const QString &);
    bool onPaper; // white paper rather than the view's background
};

// The file is chosen in a save dialog; cancelling writes nothing. The outcome goes to the history.
void exportDrawing(DrawControl &control, const ExportKind &kind) {
    // exec() runs a nested event loop in which the control can be destroyed; the reference cannot
    // tell, the guarded pointer can.
    QPointer<DrawControl> guard(&control);
    // On the heap: the control (its parent) may go while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(&control, kind.title);
    dialog->setObjectName(QStringLiteral("exportFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(kind.filter);
    // A name typed without an extension gets this one: "plan" becomes "plan.pdf" for the PDF
    // export.
    dialog->setDefaultSuffix(kind.suffix);
    dialog->setWindowModality(Qt::ApplicationModal);
    applyEngineDialogLook(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Has to come before any further use of the control or the dialog, either of which may be gone
    // by now.
    if (!guard || !dialog)
        return;
    // The file names are read out before the dialog is deleted.
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (files.isEmpty()) {
        control.reportMessage(QStringLiteral("*取消*"));
        return;
    }
    const QString path = files.first();
    const cad::DrawingView &view = *control.view();
    // Declared outside the block so that the outcome is reported after the lock is released.
    cad::Status status;
    {
        const std::shared_ptr<ControlDrawing> drawing = control.drawing();
        // Held until the writer returns, so no other holder of this mutex changes the document
        // during the export.
        std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
        const cad::Document &doc = *drawing->document;
        const QColor background = kind.onPaper ? QColor(Qt::white) : view.currentBackground();
        cad::RenderOptions options = cad::RenderOptions::fromDocument(doc, background);
        // These follow the view's own switches, so the output matches the screen in lineweights
        // and monochrome.
        options.showLineweights = view.showLineweights();
        options.monochrome = view.monochrome();
        options.antialias = true;
        cad::ObjectId layout = view.currentLayout();
        // Falls back to model space when the document does not have the view's layout.
        if (!doc.layout(layout))
            layout = doc.modelSpace();
        status = kind.write(doc, layout, options, path);
    }
    control.reportMessage(status ? QStringLiteral("已输出到“%1”。").arg(path)
                                 : QStringLiteral("输出失败：%1").arg(status.message));
}

struct ViewCommand {
    const char *name;
    void (*run)(DrawControl &control);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the table.
const ViewCommand kCommands[] = {
    {"Re", [](DrawControl &c) { c.Regen(); }},
    {"ZoomE", [](DrawControl &c) { zoomStep(c, [](cad::DrawingView &v) { v.zoomExtents(); }); }},
    {"ZoomR", [](DrawControl &c) { zoomStep(c, [](cad::DrawingView &v) { v.zoomBy(kZoomOutFactor); }); }},
    {"ZoomP", zoomPrevious},
    {"_ViewColor", toggleViewColor},
    {"_ShowLineWeight", toggleLineweights},
    {"Vx_BlackAndwhiteDisplay", [](DrawControl &c) { c.view()->setMonochrome(true); }},
    {"Vx_ColorDisplay", [](DrawControl &c) { c.view()->setMonochrome(false); }},
    {"ExportPdf",
     [](DrawControl &c) {
         exportDrawing(c, {QStringLiteral("输出 PDF"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"),
                           DrawingExport::writePdf, true});
     }},
    {"_ExportJpg",
     [](DrawControl &c) {
         exportDrawing(c, {QStringLiteral("输出 JPG"), QStringLiteral("JPEG (*.jpg *.jpeg)"),
                           QStringLiteral("jpg"), DrawingExport::writeJpg, false});
     }},
};

} // namespace

ViewHistory *viewHistoryOf(DrawControl &control) {
    // Null until registerViewCommands() has run; the search is by type among direct children, so
    // the history must stay parented to the control itself.
    return control.findChild<ViewHistory *>(QString(), Qt::FindDirectChildrenOnly);
}

void registerViewCommands(DrawControl &control) {
    auto *history = new ViewHistory(control.view(), &control);
    // Steps recorded in the previous drawing are dropped once a file has been opened.
    QObject::connect(&control, &DrawControl::OpenFileComplete, history, &ViewHistory::clear);
    for (const ViewCommand &command : kCommands) {
        const QString name = QString::fromLatin1(command.name);
        auto run = command.run;
        DrawControl *target = &control;
        // Each factory holds a bare pointer to the control, so it must not run after the control
        // is destroyed.
        control.commands().registerCommand(name, [name, run, target](CommandContext &) {
            return std::make_unique<ActionCommand>(name, [run, target] { run(*target); });
        });
    }
}
