#pragma once

// Splines as a drafting program makes them from picked points. Pure geometry.

#include "entity.h"

#include <QPointF>
#include <QVector>
#include <optional>

namespace cad {

// The most fit or control points a spline command takes (the fit solves a dense system).
constexpr int kMaxSplinePoints = 500;

// The cubic spline through `fitPoints` in order, parameterised by chord length: it leaves the first
// point along `startTangent` and reaches the last along `endTangent` when they are not (0, 0), and
// bends freely there otherwise; a closed one runs smoothly through its first point again (its
// tangents are not used). Repeated points count once. The result holds the fit points (and the
// given tangents) with the knots and control points every reader draws. Nothing for fewer than two
// distinct points (three for a closed one) or more than kMaxSplinePoints.
std::optional<SplineGeom> fitSpline(const QVector<QPointF> &fitPoints, const QPointF &startTangent,
                                    const QPointF &endTangent, bool closed);

// The spline of `degree` (lowered to what the points allow) on `controlPoints`: clamped to its
// first and last point, or closed (periodic: the first points repeated and uniform knots). Nothing
// for fewer than two distinct points (three for a closed one) or more than kMaxSplinePoints.
std::optional<SplineGeom> controlSpline(const QVector<QPointF> &controlPoints, int degree, bool closed);

} // namespace cad
