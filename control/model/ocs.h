#pragma once

// Entities drawn in a plane (circles, arcs, polylines, texts, inserts, hatches, ...) give their points in
// the object coordinate system of that plane: its X and Y axes follow from the plane's normal, the
// entity's extrusion, by the format's arbitrary axis algorithm. One whose plane is not the plan's
// (normal other than 0,0,+-1) is kept as read; the view draws what the plan shows of it, its projection
// onto the world's XY plane, and a move, turn, scale or mirror in the plan acts on it in space.

#include <QPointF>
#include <cmath>

namespace cad {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    Vec3 normalized() const {
        const double l = length();
        return l > 0 ? *this * (1 / l) : *this;
    }
    QPointF plan() const { return {x, y}; } // seen from above: the world's XY
};

// True for a normal along the world's Z axis, either way (the plan, or the plan seen from below).
inline bool isPlanNormal(const Vec3 &n) {
    return std::abs(n.x) < 1e-9 && std::abs(n.y) < 1e-9 && n.z != 0;
}

struct Ocs {
    Vec3 ax, ay, n;

    // The axes of the plane with this normal (normalized; a null normal is the world's Z axis).
    static Ocs of(const Vec3 &normal) {
        Ocs o;
        o.n = normal.length() > 0 ? normal.normalized() : Vec3{0, 0, 1};
        const double limit = 1.0 / 64;
        o.ax = (std::abs(o.n.x) < limit && std::abs(o.n.y) < limit ? Vec3{0, 1, 0}.cross(o.n)
                                                                     : Vec3{0, 0, 1}.cross(o.n))
                   .normalized();
        o.ay = o.n.cross(o.ax).normalized();
        return o;
    }
    Vec3 toWorld(const Vec3 &p) const { return ax * p.x + ay * p.y + n * p.z; }
    Vec3 fromWorld(const Vec3 &p) const { return {p.dot(ax), p.dot(ay), p.dot(n)}; }
    // A direction in the plane at `degrees` from its X axis, in the world.
    Vec3 direction(double degrees) const {
        const double a = degrees * M_PI / 180;
        return ax * std::cos(a) + ay * std::sin(a);
    }
};

} // namespace cad
