#pragma once

// Looking at rendered images: which pixels a render drew, where world boxes land on screen, and one
// entity rendered alone.

#include "document.h"
#include "viewtransform.h"

#include <QColor>
#include <QImage>
#include <QRect>

// The background renders are made on unless a test asks for another.
inline const QColor kProbeBackground(33, 40, 48);

// The smallest rectangle holding every pixel that differs from the background (null when none).
QRect drawnExtent(const QImage &image, const QColor &background = kProbeBackground);
// How many pixels of `area` differ from the background.
int drawnPixels(const QImage &image, const QRect &area, const QColor &background = kProbeBackground);
// The screen rectangle (pixels) of a world rectangle or box.
QRect toPixels(const cad::ViewTransform &view, const QRectF &world);
QRect toPixels(const cad::ViewTransform &view, const cad::Extents &world);
// A square world box around a point.
cad::Extents around(const QPointF &centre, double half);
// One entity alone, the view showing `window` (world) in an 800 x 800 image that starts as `canvas`
// (the background when invalid), so that what paints in the background colour shows.
QImage renderAlone(const cad::Document &doc, cad::ObjectId id, const cad::Extents &window,
                   cad::ViewTransform *view, const QColor &canvas = QColor());
// The first entity on a layer of model space (kNoObject when none).
cad::ObjectId entityOnLayer(const cad::Document &doc, const QString &layer);
