#pragma once

// Hatch boundaries: the closed region around a picked point, found among the curves of a layout
// (lines, arcs, circles, ellipses, polylines, splines, cut where they cross), with the islands inside
// it; or the loops of closed objects the user selected. Islands are taken by the hatch's style:
// 0 normal (all of them, nested ones alternating), 1 outermost (the first level only), 2 ignore.

#include "entity.h"

#include <QString>
#include <QVector>

namespace cad {

class Document;

struct HatchBoundary {
    QVector<HatchLoop> loops; // the outer loop first; empty when none was found
    QString error;            // why there is none
    QVector<QPointF> outline; // the outer loop as points, to tell whether a later pick falls inside
};

// The smallest closed region of the visible curves of `owner` around `point`. Bounded work: the
// search looks at the curves near the point first and widens only while no region closes.
HatchBoundary boundaryAround(const Document &doc, ObjectId owner, const QPointF &point, int islandStyle);

// Loops of the selected closed objects (circles, closed polylines, whole ellipses, closed splines),
// nested by containment; `refused` counts the objects that are not closed.
HatchBoundary boundaryOfObjects(const Document &doc, const QVector<ObjectId> &ids, int islandStyle,
                                int *refused = nullptr);

// Whether a point lies inside a closed outline (crossing rule).
bool outlineContains(const QVector<QPointF> &outline, const QPointF &point);

} // namespace cad
