#pragma once

// An object walked along by length, for the commands that place points along it (divide, measure).
// Lines, arcs and polylines are walked exactly; ellipses and splines by a fine table of lengths, with
// every point still on the curve itself. Pure geometry.

#include "entity.h"

#include <QPointF>
#include <QVector>
#include <functional>
#include <optional>

namespace cad {

class CurveWalk {
  public:
    // A line, arc, circle, ellipse (or elliptical arc), polyline or spline; nothing for other kinds
    // and for objects without length.
    static std::optional<CurveWalk> of(const Entity &entity);

    double length() const { return m_length; }
    // Circles, whole ellipses, closed polylines and closed splines: the walk ends where it began.
    bool isClosed() const { return m_closed; }
    QPointF start() const { return pointAt(0); }
    QPointF end() const { return pointAt(m_length); }
    // The point `distance` along the object (clamped to 0..length), and the direction of travel there.
    QPointF pointAt(double distance) const;
    double directionAt(double distance) const; // degrees

  private:
    // A stretch of the walk: straight, circular (signed sweep) or a tabled curve.
    struct Piece {
        enum Kind { Straight, Circular, Tabled } kind = Straight;
        double from = 0, length = 0; // where it begins along the walk, and how long it is
        QPointF p0, p1;              // straight
        QPointF center;              // circular
        double radius = 0, a0 = 0, sweep = 0; // radians
        QVector<double> params, lengths;      // tabled: the curve parameter at each tabled length
    };
    void addStraight(const QPointF &p0, const QPointF &p1);
    void addCircular(const QPointF &center, double radius, double a0, double sweep);
    void addTabled(double t0, double t1, int samples);
    const Piece &pieceAt(double distance, double *along) const;
    double tabledParam(const Piece &piece, double along) const;

    QVector<Piece> m_pieces;
    double m_length = 0;
    bool m_closed = false;
    std::function<QPointF(double)> m_curve; // tabled pieces: the point at a parameter
};

} // namespace cad
