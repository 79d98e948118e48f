#pragma once

#include "document.h"

#include <QPointF>
#include <QVector>

// Object snap and the other drafting aids a point goes through. Pure logic over a document.
namespace objectsnap {

// The OSMODE bits this engine snaps to.
enum Mode {
    Endpoint = 1,
    Midpoint = 2,
    Center = 4,
    Node = 8,
    Quadrant = 16,
    Intersection = 32,
};

struct Candidate {
    QPointF point;
    Mode mode = Endpoint;
};

// The snap points of one entity for the modes in `osmode` (no intersections).
QVector<Candidate> snapPointsOf(const cad::Entity &entity, int osmode);
// Where two entities cross (lines, arcs, circles and polyline segments).
QVector<QPointF> intersections(const cad::Entity &a, const cad::Entity &b);

// The snap point nearest the cursor inside the aperture (a square of half side `aperture`), over
// the visible entities of `owner`; false when none is in reach or osmode is 0.
bool findSnap(const cad::Document &doc, cad::ObjectId owner, const QPointF &cursor, double aperture,
              int osmode, Candidate *found);

// The point moved onto the nearest grid node.
QPointF toGrid(const QPointF &point, double spacing);
// The point constrained to the horizontal or vertical through `base`, whichever is nearer.
QPointF toOrtho(const QPointF &base, const QPointF &point);
// The point turned onto the nearest multiple of `stepDegrees` about `base` when within
// `captureDegrees` of it; else unchanged.
QPointF toPolar(const QPointF &base, const QPointF &point, double stepDegrees, double captureDegrees);

} // namespace objectsnap
