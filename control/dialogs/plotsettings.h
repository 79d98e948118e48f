#pragma once

#include <QPageSize>
#include <QRectF>
#include <QString>

// What a plot is asked to be: where it goes, on what paper, which part of the drawing at what scale,
// and how it looks.
struct PlotSettings {
    enum class Area { Display, Extents, Window };

    QString printer;   // a printer's name; empty for a PDF file
    QString pdfFile;   // for a PDF file
    QPageSize::PageSizeId paper = QPageSize::A4;
    bool landscape = true;
    Area area = Area::Extents;
    QRectF window;     // world coordinates, for Area::Window
    bool fit = true;   // the area as large as the paper takes it; otherwise 1 : unitsPerMm
    double unitsPerMm = 1; // drawing units on one millimetre of paper ("1:100" on a drawing in mm: 100)
    bool center = true;    // the area in the middle of the paper; otherwise at its lower left corner
    bool monochrome = false;
    bool lineweights = false;
    bool toPdf() const { return printer.isEmpty(); }
};
