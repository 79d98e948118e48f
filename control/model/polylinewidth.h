#pragma once

// The area a polyline with widths covers: each segment from its start width to its end width (a
// vertex without widths takes the polyline's constant width), straight or along its arc, joined to
// the segments beside it with mitred corners; a closed polyline joins its last segment to its first.

#include "entity.h"

#include <QPolygonF>
#include <QVector>

namespace cad {

struct WidePolyline {
    // One polygon per segment with width, each counter-clockwise, so that filled together with the
    // winding rule they cover their union.
    QVector<QPolygonF> areas;
    // The runs of segments too thin to be areas, as lines along their middle.
    QVector<QVector<QPointF>> lines;
};

// Whether any segment of the polyline has a width.
bool hasWidth(const PolylineGeom &pl);
// The areas of the segments at least `minWidth` wide at either end and the lines of the others; arcs
// sampled within `tolerance`.
WidePolyline widePolyline(const PolylineGeom &pl, double minWidth, double tolerance);

} // namespace cad
