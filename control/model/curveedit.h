#pragma once

// Cutting, lengthening and joining curves: the geometry behind trim, extend, break and join. Pure
// logic over CurvePath; every result keeps the source entity's properties.

#include "curvepath.h"
#include "status.h"

#include <QVector>

namespace cad {

// Trim: the stretch of `path` around the parameter `pick` between the nearest cuts on either side
// goes; `kept` receives what stays (none: the whole object goes), `removed` what goes. Refused when
// no cut lies on either side of the pick (a closed path needs two cuts).
Status trimPath(const CurvePath &path, const QVector<double> &cuts, double pick, QVector<Entity> *kept,
                Entity *removed = nullptr);

// Extend: the end nearer `pick` (its end, or its start) moved out to the nearest crossing of the
// path's continuation with one of `boundaries` (with `extendBoundaries`, lines of the boundaries run
// on without end and arcs round their circles). Refused for paths that cannot run on, and when the
// continuation meets no boundary. `added` receives the stretch added.
Status extendPath(const CurvePath &path, const QVector<CurvePath> &boundaries, bool extendBoundaries,
                  const QPointF &pick, Entity *extended, Entity *added = nullptr);

// Break between the parameters `first` and `second`: on an open path the part between them goes
// (equal ones split it in two there); on a closed one the part from `first` on, in the path's
// direction (counter-clockwise on circles and ellipses), to `second`. Refused for a closed path
// broken at one point and when nothing would go.
Status breakPath(const CurvePath &path, double first, double second, QVector<Entity> *kept,
                 Entity *removed = nullptr);

// Join: collinear lines into one line (gaps closed), arcs of one circle into one arc (or a circle when
// they close it), elliptical arcs of one ellipse likewise, and lines, arcs and open polylines that meet
// end to end into polylines. `entities[0]` is the source: results take its properties. `groups`
// receives, for each result, the indexes of the entities it replaces (a result stands in for the first
// of them); entities that join nothing are in no group. Ends meet within `tolerance`.
struct JoinResult {
    Entity joined;
    QVector<int> sources;
};
QVector<JoinResult> joinEntities(const QVector<Entity> &entities, double tolerance);

// An arc or elliptical arc closed into its whole circle or ellipse; refused for other kinds.
Status closedCurve(const Entity &arc, Entity *closed);

} // namespace cad
