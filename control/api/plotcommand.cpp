/*
 * Runs the plot command as a loop between a dialog and picking in the drawing. start() prepares
 * the settings from the last plot and the current drawing, then showDialog() acts on the dialog's
 * result: plot, cancel, or ask for two corners. Picking ends in onCorners() or onEnter(), which
 * lead back to the dialog. m_settings carries the choices through these rounds, and area() turns
 * them into the world rectangle for both the preview and the plot.
 */
#include "plotcommand.h"

#include "commanddispatcher.h"
#include "dialogcommand.h"
#include "drawcontrol.h"
#include "drawingview.h"
#include "plotdialog.h"
#include "plotjob.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>

namespace {

// The last plot's settings, for the next one (GUI thread).
PlotSettings &remembered() {
    static PlotSettings settings = [] {
        PlotSettings s;
        s.printer = QPrinterInfo::defaultPrinterName();
        return s;
    }();
    return settings;
}

QRectF rectOf(const cad::Extents &e) {
    // Invalid extents become a null rectangle, which the preview and plot() treat as nothing to
    // print.
    return e.valid ? QRectF(QPointF(e.minX, e.minY), QPointF(e.maxX, e.maxY)) : QRectF();
}

class PlotCommand : public DialogCommand {
  public:
    explicit PlotCommand(DrawControl &control) : DialogCommand(QStringLiteral("Plot"), control) {}

    void start() override {
        m_settings = remembered();
        m_settings.window = QRectF(); // a window belongs to the drawing it was picked in
        if (m_settings.area == PlotSettings::Area::Window)
            m_settings.area = PlotSettings::Area::Extents;
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        if (!doc)
            return finish();
        const QString drawing = doc->filePath();
        const QFileInfo info(drawing);
        // The PDF goes beside the drawing, and only the last suffix is replaced: plan.v2.dwg gives
        // plan.v2.pdf. A drawing without a path gets a file in the home directory.
        m_settings.pdfFile = drawing.isEmpty() ? QDir::home().filePath(QStringLiteral("Drawing.pdf"))
                                               : info.absoluteDir().filePath(info.completeBaseName() + ".pdf");
        const QRectF extents = rectOf(doc->extents(layout(*doc)));
        // Extents 100 wide and 200 high give portrait; equal sides, or extents without area such
        // as a single horizontal line, give landscape.
        m_settings.landscape = extents.isEmpty() || extents.width() >= extents.height();
        m_settings.lineweights = doc->variable(QStringLiteral("LWDISPLAY")).toInt() != 0;
        // Released before the dialog, which blocks here until it closes; the preview takes the
        // lock itself whenever it draws.
        lock.unlock();
        showDialog();
    }

  protected:
    void onCorners(const QPointF &first, const QPointF &opposite) override {
        // The corners may come in any order: (10,5) and (2,8) become a rectangle at (2,5), 8 wide
        // and 3 high.
        m_settings.window = QRectF(first, opposite).normalized();
        m_settings.area = PlotSettings::Area::Window;
        backToDialog();
    }
    void onEnter() override { backToDialog(); }

  private:
    cad::ObjectId layout(const cad::Document &doc) const {
        // Falls back to model space when the view's layout isn't found in the document.
        const cad::ObjectId shown = control().view()->currentLayout();
        return doc.layout(shown) ? shown : doc.modelSpace();
    }

    // The world rectangle the settings print ("" when there is nothing to print).
    QRectF area(const cad::Document &doc, const PlotSettings &s) const {
        switch (s.area) {
        case PlotSettings::Area::Display:
            return rectOf(control().view()->view().visibleWorld());
        case PlotSettings::Area::Extents:
            return rectOf(doc.extents(layout(doc)));
        case PlotSettings::Area::Window:
            return s.window;
        }
        return QRectF();
    }

    void backToDialog() {
        askKeyword(QString());
        setPrompt(QString());
        later([this] { showDialog(); });
    }

    void showDialog() {
        DrawControl *control = &this->control();
        const PlotDialog::Preview preview = [this, control](const PlotSettings &s) {
            auto lock = control->drawingLock();
            const cad::Document *doc = control->document();
            const QRectF printed = doc ? area(*doc, s) : QRectF();
            // A null rectangle also stands for a missing document, so doc is dereferenced only
            // when it exists.
            return printed.isNull() ? QImage() : plotjob::previewPage(*doc, layout(*doc), printed, s);
        };
        auto *dialog = new PlotDialog(QPrinterInfo::availablePrinterNames(), preview, control);
        dialog->setSettings(m_settings);
        const int result =
            runDialog<PlotDialog>(dialog, [this](PlotDialog &d) { m_settings = d.settings(); });
        switch (result) {
        // Unlike the other results, this one returns without finishing the command or reading its
        // settings.
        case kGone:
            return;
        case PlotDialog::PickWindow:
            // The command keeps running here without finish(), waiting for the corners.
            return askCorners(QStringLiteral("指定第一个角点:"), QStringLiteral("指定对角点:"));
        case QDialog::Accepted:
            // Stored before plotting, so the choices are kept for the next plot even when this one
            // fails; cancelling leaves the earlier ones in place.
            remembered() = m_settings;
            plot();
            return finish();
        default:
            message(QStringLiteral("*取消*"));
            return finish();
        }
    }

    void plot() {
        cad::Status status;
        {
            // Held through plotjob::plot, which works directly on the document.
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            const QRectF printed = doc ? area(*doc, m_settings) : QRectF();
            if (printed.isNull()) {
                fail(QStringLiteral("没有可以打印的内容：图形为空。"));
                return;
            }
            status = plotjob::plot(*doc, layout(*doc), printed, m_settings);
        }
        if (!status)
            fail(QStringLiteral("打印失败：%1").arg(status.message));
        else if (m_settings.toPdf())
            message(QStringLiteral("已打印到 PDF 文件“%1”。").arg(m_settings.pdfFile));
        else
            message(QStringLiteral("已发送到打印机“%1”。").arg(m_settings.printer));
    }

    PlotSettings m_settings;
};

} // namespace

void registerPlotCommand(DrawControl &control) {
    // Each call makes a new command, so settings pass from one plot to the next only through
    // remembered().
    control.commands().registerCommand(QStringLiteral("Plot"), [&control](CommandContext &) {
        return std::make_unique<PlotCommand>(control);
    });
}
