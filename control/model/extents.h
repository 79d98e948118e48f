#pragma once

// An axis-aligned bounding box in drawing units; empty until a point is added. Unlike QRectF, a box
// around a single point or a horizontal line is not "null".

#include <QPointF>
#include <QRectF>
#include <algorithm>

namespace cad {

struct Extents {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;

    void add(double x, double y) {
        if (!valid) {
            minX = maxX = x;
            minY = maxY = y;
            valid = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void add(const QPointF &p) { add(p.x(), p.y()); }
    void add(const Extents &e) {
        if (e.valid) {
            add(e.minX, e.minY);
            add(e.maxX, e.maxY);
        }
    }
    double width() const { return valid ? maxX - minX : 0; }
    double height() const { return valid ? maxY - minY : 0; }
    QPointF center() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
    bool contains(const Extents &e) const {
        return valid && e.valid && e.minX >= minX && e.maxX <= maxX && e.minY >= minY && e.maxY <= maxY;
    }
    bool intersects(const Extents &e) const {
        return valid && e.valid && e.minX <= maxX && e.maxX >= minX && e.minY <= maxY && e.maxY >= minY;
    }
    static Extents fromRect(const QRectF &r) {
        Extents e;
        const QRectF n = r.normalized();
        e.add(n.left(), n.top());
        e.add(n.right(), n.bottom());
        return e;
    }
    QRectF toRect() const { return valid ? QRectF(minX, minY, maxX - minX, maxY - minY) : QRectF(); }
};

} // namespace cad
