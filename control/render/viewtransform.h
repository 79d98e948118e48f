#pragma once

// The world-to-screen mapping of a view: the world point at the centre of the viewport and the scale
// in pixels per drawing unit. Screen y grows downwards, world y upwards. Pure logic; no widget.

#include "extents.h"

#include <QPointF>
#include <QSize>
#include <QTransform>

namespace cad {

class ViewTransform {
  public:
    ViewTransform() = default;
    ViewTransform(const QSize &viewport, const QPointF &center, double scale)
        : m_viewport(viewport), m_center(center), m_scale(scale) {}

    QSize viewport() const { return m_viewport; }
    QPointF center() const { return m_center; }
    double scale() const { return m_scale; } // pixels per unit
    void setViewport(const QSize &size) { m_viewport = size; }
    void setCenter(const QPointF &center) { m_center = center; }
    void setScale(double scale);

    QTransform worldToScreen() const;
    QPointF toScreen(const QPointF &world) const;
    QPointF toWorld(const QPointF &screen) const;
    // The world rectangle the viewport shows.
    Extents visibleWorld() const;

    // Fits the extents into the viewport with a margin (a fraction of the viewport on each side).
    // Empty extents show the area around the origin; a single point is centred at a default scale.
    void zoomToExtents(const Extents &extents, double margin = 0.03);
    // Zooms by `factor` (> 1 zooms in) keeping the world point under `screenPoint` in place.
    void zoomAbout(const QPointF &screenPoint, double factor);
    // Moves the picture by a pixel delta (the world follows the mouse).
    void panByPixels(const QPointF &delta);

    bool operator==(const ViewTransform &o) const {
        return m_viewport == o.m_viewport && m_center == o.m_center && m_scale == o.m_scale;
    }
    bool operator!=(const ViewTransform &o) const { return !(*this == o); }

  private:
    QSize m_viewport{800, 600};
    QPointF m_center;
    double m_scale = 1;
};

} // namespace cad
