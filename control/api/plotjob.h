#pragma once

#include "document.h"
#include "plotsettings.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRectF>
#include <QTransform>

// A plot: where the chosen area of a layout lands on the paper, the page painted through the
// engine's painting routine (lineweights at their size on paper), and the job sent to a printer or
// written to a PDF file.
namespace plotjob {

// The paper of the settings with its orientation and the margins every plot keeps.
QPageLayout pageLayout(const PlotSettings &settings);

// World coordinates to millimetres on the printable area (origin its top-left corner, y down): the
// area (x/y from its left/top() = lowest y) fitted or at 1 : unitsPerMm, centred or at the lower
// left corner. A degenerate area (a line) still gets a finite scale.
QTransform worldToPaper(const QRectF &area, const QSizeF &printableMm, const PlotSettings &settings);

// Paints the plot on a device whose origin is the printable area's top-left corner and whose pixels
// are 1 / dotsPerMm of a millimetre (the painting routine paints in device pixels); lineweights
// have their size on paper at 96 dots an inch.
void paintPlot(QPainter &painter, const cad::Document &doc, cad::ObjectId layout, const QRectF &area,
               const PlotSettings &settings, const QSizeF &printableMm, double dotsPerMm);

// The whole page as a picture about `longSide` pixels long: white paper, the printable area framed.
QImage previewPage(const cad::Document &doc, cad::ObjectId layout, const QRectF &area,
                   const PlotSettings &settings, int longSide = 1000);

// Prints the page: to the printer named in the settings, or into the PDF file, which is replaced only
// once the new one is wholly on disk.
cad::Status plot(const cad::Document &doc, cad::ObjectId layout, const QRectF &area, const PlotSettings &settings);

} // namespace plotjob
