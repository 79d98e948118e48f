#pragma once

// An entity seen as one curve with a parameter, for the commands that cut, lengthen and join
// objects (trim, extend, break, join, fillet, chamfer). Pure geometry.
//
// The parameter runs from 0 to end(): a line, arc or circle has one unit, a polyline one unit per
// segment (segment i from i to i + 1; along an arc segment the unit goes evenly by angle), an ellipse
// and a spline one unit from their start to their end. Lines, arcs, polyline end segments and
// elliptical arcs go on past their ends naturally (a line straight on, an arc round its circle), so
// parameters below 0 or above end() on those are points of the path's extension.

#include "entity.h"

#include <QPointF>
#include <QVector>
#include <optional>

namespace cad {

// One straight or circular stretch; u runs from 0 at p0 to 1 at p1 (and on past either end).
struct PathSpan {
    bool isArc = false;
    QPointF p0, p1;
    QPointF center;
    double radius = 0;
    double a0 = 0, sweep = 0; // radians; a negative sweep runs clockwise

    static PathSpan line(const QPointF &a, const QPointF &b);
    static PathSpan arc(const QPointF &center, double radius, double a0, double sweep);
    QPointF at(double u) const;
    QPointF derivative(double u) const; // d at / d u
    double length() const;
};

class CurvePath {
  public:
    enum class Kind { Line, Arc, Circle, Ellipse, Polyline, Spline };

    // Nothing for other kinds and for paths without length (a zero-length line, a polyline of one
    // point, a spline without control points or with knots that do not fit them).
    static std::optional<CurvePath> of(const Entity &entity);

    Kind kind() const { return m_kind; }
    const Entity &entity() const { return m_entity; }
    // Circles, whole ellipses, closed polylines and closed splines: the parameter wraps at end().
    bool isClosed() const { return m_closed; }
    double end() const { return m_end; }
    // Lines, arcs, elliptical arcs and open polylines can run on past their ends.
    bool canExtend() const;

    QPointF pointAt(double t) const;
    QPointF derivativeAt(double t) const;
    QPointF startPoint() const { return pointAt(0); }
    QPointF endPoint() const { return pointAt(m_end); }
    // The parameter of the path's point nearest to `p` (within 0..end()).
    double nearestParam(const QPointF &p) const;
    // The length of the path between two parameters (from <= to, no wrap).
    double lengthBetween(double from, double to) const;

    // Where this path meets `other`, as parameters on this path within 0..end(), ascending, each once.
    // With `extendOther`, a line of the other runs on without end and an arc round its whole circle.
    QVector<double> crossings(const CurvePath &other, bool extendOther = false) const;
    // Where this path's continuation past its end (`atEnd`) or before its start meets `other`: the
    // nearest such parameter (> end() or < 0); nothing when it meets none or cannot run on.
    std::optional<double> extensionCrossing(const CurvePath &other, bool atEnd, bool extendOther = false) const;

    // The part from `from` to `to` (from < to) as an entity with this one's properties: a line stays
    // a line, an arc or a part of a circle is an arc, an elliptical part an ellipse, a polyline part an
    // open polyline, a spline part a spline. On a closed path `to` may pass end() and wrap round; on an
    // extendable one `from` < 0 and `to` > end() lengthen it. Nothing when the part has no length.
    std::optional<Entity> piece(double from, double to) const;

    // The straight and circular stretches of a line, arc, circle or polyline (one per segment).
    const QVector<PathSpan> &spans() const { return m_spans; }

  private:
    struct Stretch; // a stretch for intersecting: exact, or a chord of an ellipse or spline
    QVector<Stretch> stretches(bool extended) const;
    QVector<Stretch> extensionStretches(bool atEnd) const;
    // Spans-based kinds: the span and its u for a parameter.
    int spanIndex(double t) const;
    double refineCrossing(const CurvePath &other, double *t, double *s) const;
    double refineNearest(const QPointF &p, double t) const;
    std::optional<Entity> polylinePiece(double from, double to) const;
    std::optional<Entity> splinePiece(double from, double to) const;

    Entity m_entity;
    Kind m_kind = Kind::Line;
    bool m_closed = false;
    double m_end = 1;
    QVector<PathSpan> m_spans; // line, arc, circle, polyline
    // Ellipse: centre, axes and the parameter range.
    QPointF m_center, m_major, m_minor;
    double m_param0 = 0, m_paramSweep = 0;
    // Spline: its definition and the knot domain.
    SplineGeom m_spline;
    double m_knot0 = 0, m_knot1 = 1;
};

// Spline knot work (pure, exposed for tests): a spline split at knot value `u` inside its domain
// into the parts before and after; each part is clamped at the cut. False when it cannot be split.
bool splitSpline(const SplineGeom &spline, double u, SplineGeom *before, SplineGeom *after);
// Two clamped splines of one degree joined end to start (the first's end point is the second's
// start point) into one.
SplineGeom joinSplines(const SplineGeom &first, const SplineGeom &second);

// The bulge of an arc segment of `sweep` radians (negative: clockwise).
double bulgeOfSweep(double sweepRadians);

} // namespace cad
