#pragma once

#include "entity.h"

#include <QPointF>
#include <QString>
#include <QVector>

// The shapes of the review markups (free-hand tracks, leaders to a note, notes beside a circle or
// a rectangle), shared by their rubber-band previews and their results. Pure logic.
namespace markupgeometry {

// `value` rounded to 1, 2, 2.5 or 5 times a power of ten (the nearest on a log scale), so that sizes
// taken from the view are plain numbers in the drawing. Non-positive values give 1.
double roundedSize(double value);

// The track with only the points it needs: no point of `track` lies farther than `tolerance` from
// the result, which keeps the first and last points (Douglas-Peucker, without recursion).
QVector<QPointF> simplifiedTrack(const QVector<QPointF> &track, double tolerance);

// A closed arrowhead with its tip at `tip`, pointing away from `toward`, `length` long and a third
// as wide: the triangle as a SOLID (its last corner repeated).
cad::SolidGeom arrowHead(const QPointF &tip, const QPointF &toward, double length);

// Typed text as multi-line text content: backslashes and braces stay what they are.
QString mtextContent(const QString &typed);

// "X=<x>\PY=<y>" with four decimals: a point's label in two lines of multi-line text.
QString coordinateLabel(const QPointF &point);

// A leader from `tip` to `elbow`, with a short landing on to the side of the note, the arrowhead at
// `tip`, and the note beside the landing's end (`size` is the note's height; the arrow and the
// landing are as long). An empty `content` gives no note.
struct Leader {
    cad::PolylineGeom path;
    cad::SolidGeom arrow;
    cad::MTextGeom note;
    bool hasNote = false;
};
Leader leader(const QPointF &tip, const QPointF &elbow, double size, const QString &content);

// A note of height `size` just outside a circle, above its upper right, or above a rectangle's top
// left corner.
cad::MTextGeom noteBesideCircle(const QPointF &center, double radius, double size, const QString &content);
cad::MTextGeom noteAboveRectangle(const QPointF &corner, const QPointF &opposite, double size,
                                  const QString &content);

} // namespace markupgeometry
