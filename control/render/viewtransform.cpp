/*
 * Maps between world and pixels from three values: viewport size, world centre and scale. Zooming
 * and panning change only the centre and the scale, and both zooms go through setScale, which
 * keeps the scale in range. toScreen and toWorld are inverses and must agree with worldToScreen.
 */
#include "viewtransform.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {
constexpr double kMinScale = 1e-9;
constexpr double kMaxScale = 1e9;
} // namespace

// Zero, negative, infinite and NaN scales are ignored and the old scale stays.
void ViewTransform::setScale(double scale) {
    if (std::isfinite(scale) && scale > 0)
        m_scale = std::clamp(scale, kMinScale, kMaxScale);
}

QTransform ViewTransform::worldToScreen() const {
    // screen = (world - center) * scale, y flipped, then moved to the viewport centre.
    return QTransform(m_scale, 0, 0, -m_scale, m_viewport.width() / 2.0 - m_center.x() * m_scale,
                      m_viewport.height() / 2.0 + m_center.y() * m_scale);
}

// In an 800 by 600 viewport centred on the origin at scale 2, (10, 10) lands on (420, 280).
QPointF ViewTransform::toScreen(const QPointF &w) const {
    return {(w.x() - m_center.x()) * m_scale + m_viewport.width() / 2.0,
            m_viewport.height() / 2.0 - (w.y() - m_center.y()) * m_scale};
}

QPointF ViewTransform::toWorld(const QPointF &s) const {
    return {(s.x() - m_viewport.width() / 2.0) / m_scale + m_center.x(),
            (m_viewport.height() / 2.0 - s.y()) / m_scale + m_center.y()};
}

// Two opposite corners are enough because the view is never rotated.
Extents ViewTransform::visibleWorld() const {
    Extents e;
    e.add(toWorld(QPointF(0, 0)));
    e.add(toWorld(QPointF(m_viewport.width(), m_viewport.height())));
    return e;
}

void ViewTransform::zoomToExtents(const Extents &extents, double margin) {
    const double w = std::max(1, m_viewport.width()), h = std::max(1, m_viewport.height());
    if (!extents.valid) {
        m_center = QPointF(0, 0);
        setScale(std::min(w, h) / 100.0);
        return;
    }
    m_center = extents.center();
    const double usableW = w * (1 - 2 * margin), usableH = h * (1 - 2 * margin);
    const double ew = extents.width(), eh = extents.height();
    if (ew <= 0 && eh <= 0) {
        setScale(std::min(w, h) / 100.0);
        return;
    }
    // A side without length sets no limit, so a vertical line is fitted by its height alone.
    const double sx = ew > 0 ? usableW / ew : kMaxScale;
    const double sy = eh > 0 ? usableH / eh : kMaxScale;
    setScale(std::min(sx, sy));
}

void ViewTransform::zoomAbout(const QPointF &screenPoint, double factor) {
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const QPointF anchor = toWorld(screenPoint);
    setScale(m_scale * factor);
    // Keep `anchor` under `screenPoint`.
    const QPointF moved = toWorld(screenPoint);
    // The shift is measured after setScale, so it stays right when the scale was clamped.
    m_center += anchor - moved;
}

void ViewTransform::panByPixels(const QPointF &delta) {
    // Dragging 10 pixels right at scale 2 moves the centre 5 units left.
    m_center -= QPointF(delta.x() / m_scale, -delta.y() / m_scale);
}

} // namespace cad
