#pragma once

// The curve of a spline given by its fit points only: a cubic that passes through every fit point,
// parametrised by the lengths of the chords between them, leaving along the file's start and end
// tangents when it gives them (else without bending at its ends); a closed spline runs on smoothly
// through its first point.

#include "entity.h"

#include <QVector>

namespace cad {

// Points along the curve, within `tolerance` of it (a tolerance of 0 or less: a thousandth of its
// length); the fit points themselves among them.
QVector<QPointF> fitSplinePoints(const SplineGeom &spline, double tolerance);

} // namespace cad
