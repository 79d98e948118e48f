/*
 * Puts a chosen area of a layout on one page, for a printer, a PDF file or a preview picture. plot
 * and previewPage both take the page from pageLayout and paint through paintPlot, which places the
 * area with worldToPaper, so a preview lands the drawing where the plot does. plot reaches it by
 * way of paintPages, which opens and closes the painter and turns a refused device or a lack of
 * memory into a failed status. A PDF is built in memory first and goes to disk only when its page
 * is complete.
 */
#include "plotjob.h"

#include "checkedfilewriter.h"
#include "renderer.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <new>

namespace plotjob {

namespace {

constexpr double kMarginMm = 5;
// The painting routine sizes lineweights for 96 dpi: paper is painted at that resolution (as vectors,
// so nothing is lost by it).
constexpr int kResolution = 96;

// The area with both sides long enough to scale by.
QRectF usable(const QRectF &area) {
    QRectF r = area.normalized();
    const double side = std::max({r.width(), r.height(), 1e-9});
    const double least = std::max(side * 1e-3, 1e-9);
    if (r.width() < least)
        r.adjust(-least / 2, 0, least / 2, 0);
    if (r.height() < least)
        r.adjust(0, -least / 2, 0, least / 2);
    return r;
}

cad::Status paintPages(QPagedPaintDevice &device, int resolution, const cad::Document &doc, cad::ObjectId layout,
                       const QRectF &area, const PlotSettings &settings, const QString &target) {
    QPainter painter;
    if (!painter.begin(&device))
        return cad::Status::failure(QStringLiteral("无法开始打印到“%1”").arg(target));
    // The page less its margins, with the orientation applied: upright A4 (210 x 297 mm) with 5 mm
    // margins leaves 200 x 287 mm.
    const QSizeF printable = device.pageLayout().paintRect(QPageLayout::Millimeter).size();
    try {
        paintPlot(painter, doc, layout, area, settings, printable, resolution / 25.4);
    } catch (const std::bad_alloc &) {
        painter.end();
        return cad::Status::failure(
            QStringLiteral("内存不足，无法打印到“%1”：打印所需的内存超过了本机可用的内存。").arg(target));
    }
    // Ending the painter finishes the page, so its answer counts as much as the painting before
    // it.
    if (!painter.end())
        return cad::Status::failure(QStringLiteral("打印到“%1”未能完成").arg(target));
    return cad::Status::success();
}

} // namespace

QPageLayout pageLayout(const PlotSettings &settings) {
    return QPageLayout(QPageSize(settings.paper),
                       settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QTransform worldToPaper(const QRectF &areaGiven, const QSizeF &printableMm, const PlotSettings &settings) {
    const QRectF area = usable(areaGiven);
    const double w = printableMm.width(), h = printableMm.height();
    // The smaller ratio lets both sides fit: an area of 400 x 200 units on 200 x 287 mm gives
    // min(0.5, 1.435) = 0.5 mm a unit. The negated test also sends a zero, negative or NaN
    // unitsPerMm to fitting instead of dividing by it.
    const double scale = settings.fit || !(settings.unitsPerMm > 0)
                             ? std::min(w / area.width(), h / area.height())
                             : 1 / settings.unitsPerMm;
    // At a fixed scale the area may be larger than the paper. Centred offsets are then negative
    // and the middle of the area stays on the page.
    const double offX = settings.center ? (w - area.width() * scale) / 2 : 0;
    const double offY = settings.center ? (h - area.height() * scale) / 2 : 0; // from the bottom
    // World y grows upwards and paper y downwards, hence the negative y scale. With the 400 x 200
    // area at 0.5, starting at (0, 0) and centred on 200 x 287 mm, offY is 93.5: y = 0 lands at
    // 193.5 mm and y = 200 at 93.5 mm.
    return QTransform(scale, 0, 0, -scale, offX - area.left() * scale, h - offY + area.top() * scale);
}

void paintPlot(QPainter &painter, const cad::Document &doc, cad::ObjectId layout, const QRectF &area,
               const PlotSettings &settings, const QSizeF &printableMm, double dotsPerMm) {
    const QTransform toPaper = worldToPaper(area, printableMm, settings);
    const QSize viewport(int(std::ceil(printableMm.width() * dotsPerMm)),
                         int(std::ceil(printableMm.height() * dotsPerMm)));
    // The middle is taken from the rounded-up viewport, not from printableMm. Otherwise the
    // rounding would shift the drawing by part of a pixel: 200 mm at 96 dpi is 755.9 dots, but the
    // viewport is 756 wide.
    const QPointF middleMm(viewport.width() / 2.0 / dotsPerMm, viewport.height() / 2.0 / dotsPerMm);
    // The view is given by the world point at its middle and its pixels per world unit, so the
    // paper mapping is inverted for the first and its x scale multiplied by the dots per
    // millimetre for the second.
    const cad::ViewTransform view(viewport, toPaper.inverted().map(middleMm), toPaper.m11() * dotsPerMm);
    cad::RenderOptions options = cad::RenderOptions::fromDocument(doc, QColor(Qt::white));
    options.fillBackground = false; // the paper is white
    options.monochrome = settings.monochrome;
    options.showLineweights = settings.lineweights;
    options.antialias = true;
    painter.save();
    // At a fixed scale, or where the area has other proportions than the paper, the drawing can
    // reach beyond the printable area; the clip cuts it there. The save and restore around it give
    // the caller's painter back unclipped.
    painter.setClipRect(QRect(QPoint(0, 0), viewport));
    cad::renderDrawing(painter, doc, layout, view, options);
    painter.restore();
}

QImage previewPage(const cad::Document &doc, cad::ObjectId layout, const QRectF &area, const PlotSettings &settings,
                   int longSide) {
    const QPageLayout page = pageLayout(settings);
    const QSizeF paper = page.fullRect(QPageLayout::Millimeter).size();
    const QRectF printable = page.paintRect(QPageLayout::Millimeter);
    // The longer side of the paper sets the scale: 1000 pixels for A4 is 1000 / 297, about 3.37
    // dots a millimetre.
    const double dotsPerMm = longSide / std::max(paper.width(), paper.height());
    // The painting routine paints in device pixels from the device's corner: the printable area is a
    // picture of its own, laid on the paper.
    QImage plotted(QSize(int(std::ceil(printable.width() * dotsPerMm)), int(std::ceil(printable.height() * dotsPerMm))),
                   QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clear ones let the white paper show wherever nothing is
    // plotted.
    plotted.fill(Qt::transparent);
    try {
        // This painter lives only inside the try block, so it has let go of the picture before the
        // picture is drawn onto the page below.
        QPainter painter(&plotted);
        paintPlot(painter, doc, layout, area, settings, printable.size(), dotsPerMm);
    } catch (const std::bad_alloc &) {
        return QImage(); // no preview: the plot itself says why, when it runs out as well
    }
    QImage image(QSize(int(paper.width() * dotsPerMm), int(paper.height() * dotsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(printable.topLeft() * dotsPerMm, plotted);
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    painter.drawRect(QRectF(printable.topLeft() * dotsPerMm, printable.size() * dotsPerMm));
    painter.end();
    return image;
}

cad::Status plot(const cad::Document &doc, cad::ObjectId layout, const QRectF &area, const PlotSettings &settings) {
    if (settings.toPdf()) {
        // The writer's block ends before the buffer is read, so the data is complete by then. A
        // failure inside the block returns before the target file is touched.
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(kResolution);
            pdf.setCreator(QStringLiteral("TarnwickCAD"));
            if (!pdf.setPageLayout(pageLayout(settings)))
                return cad::Status::failure(QStringLiteral("PDF 不支持所选的图纸"));
            if (const cad::Status s = paintPages(pdf, kResolution, doc, layout, area, settings, settings.pdfFile); !s)
                return s;
        }
        const tw::WriteResult written = tw::writeFileChecked(settings.pdfFile, file.data());
        if (!written)
            return cad::Status::failure(written.error);
        return cad::Status::success();
    }
    // An unknown name is turned down before a QPrinter is made, so it gets a message of its own,
    // apart from a known printer that is not valid.
    if (!QPrinterInfo::availablePrinterNames().contains(settings.printer))
        return cad::Status::failure(QStringLiteral("找不到打印机“%1”").arg(settings.printer));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(settings.printer);
    if (!printer.isValid())
        return cad::Status::failure(QStringLiteral("打印机“%1”不可用").arg(settings.printer));
    printer.setDocName(QStringLiteral("TarnwickCAD"));
    printer.setResolution(kResolution);
    if (!printer.setPageLayout(pageLayout(settings)))
        return cad::Status::failure(QStringLiteral("打印机“%1”不支持所选的图纸").arg(settings.printer));
    // setResolution is only a request and the printer may settle on a near value. Painting with
    // the resolution it reports keeps the scale on paper right.
    if (const cad::Status s = paintPages(printer, printer.resolution(), doc, layout, area, settings, settings.printer); !s)
        return s;
    if (printer.printerState() == QPrinter::Error)
        return cad::Status::failure(QStringLiteral("打印机“%1”报告错误，打印未完成").arg(settings.printer));
    return cad::Status::success();
}

} // namespace plotjob
