#pragma once

// Sampling of curves into points, shared by extents, picking and the display. `tolerance` is the
// largest allowed distance between the curve and its chords, in the units of the curve.

#include "entity.h"

#include <QPointF>
#include <QVector>

namespace cad {

// A sweep brought into (0, full] as the curves are drawn: 0 and whole turns are a full turn; a sweep
// up to `slack` beyond a full turn stays as it is. Safe for any finite value.
double normalizedSweep(double sweep, double full, double slack = 0);
// Number of chords for an arc of `sweep` radians on radius r (at least 1, at most 4096).
int arcSegments(double radius, double sweepRadians, double tolerance);
// Appends the points center + u·cos t + v·sin t for t from t0 over `sweep` radians (signed) in
// `segments` equal steps, both ends included: any arc of a circle or an ellipse, in any affine frame.
// `out` grows by doubling, so appending arc after arc takes time linear in the points.
void appendConicArc(QVector<QPointF> &out, const QPointF &center, const QPointF &u, const QPointF &v,
                    double t0, double sweep, int segments);
// Appends the points of an arc (degrees, counter-clockwise from a0 to a1), both ends included.
void appendArc(QVector<QPointF> &out, const QPointF &center, double radius, double a0, double a1,
               double tolerance);
// Appends the points after p0 up to and including p1 along a polyline segment with a bulge.
void appendBulgeSegment(QVector<QPointF> &out, const QPointF &p0, const QPointF &p1, double bulge,
                        double tolerance);
// Points of an ellipse (or elliptical arc) from startParam to endParam.
void appendEllipse(QVector<QPointF> &out, const EllipseGeom &e, double tolerance);
// Points of a whole polyline with its arcs; closed polylines repeat the first point at the end.
QVector<QPointF> polylinePoints(const PolylineGeom &pl, double tolerance);
QVector<QPointF> polylinePoints(const PolylineVertices &vertices, bool closed, double tolerance);
// The highest spline degree evaluated as a curve; a higher one is drawn as its control polygon.
constexpr int kMaxSplineDegree = 25;
// Points of a spline by its control points and knots (or through its fit points when it has no
// control points to draw).
QVector<QPointF> splinePoints(const SplineGeom &s, double tolerance);
// The point of a spline with control points and matching knots at knot value u.
QPointF splinePointAt(const SplineGeom &s, double u);
// Points of a hatch boundary loop, in order along its edges. A clockwise edge keeps its angles as
// the file stores them: mirrored (360 - angle), so it runs clockwise from the mirrored start.
QVector<QPointF> hatchLoopPoints(const HatchLoop &loop, double tolerance);
// Center, radius and angles of the arc a bulge segment describes; false for a straight segment.
bool bulgeArc(const QPointF &p0, const QPointF &p1, double bulge, QPointF *center, double *radius,
              double *startAngle, double *endAngle);

} // namespace cad
