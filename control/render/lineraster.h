#pragma once

// Thin opaque lines written straight into the pixels of the image a painter paints on. QPainter's
// cosmetic stroker spends most of a redraw per pixel; for the common case (one pixel wide, solid,
// opaque, no antialiasing, a plain 32-bit image) this lights the same pixels, each within one pixel
// of where the stroker puts it, at a fraction of the cost. Anything else stays with the painter.

#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRgb>

namespace cad {

class LineRaster {
  public:
    // Ready when `painter` paints on a 32-bit image without antialiasing, at full opacity, with
    // source-over, no transform and no clip other than a rectangle. The painter's state is read once:
    // the caller keeps it so while it draws here, and draws nothing in between that is still pending.
    LineRaster() = default; // never ready
    explicit LineRaster(QPainter &painter);

    bool ready() const { return m_bits != nullptr; }
    // Whether lines of this pen can be drawn here: solid, at most one pixel wide, opaque.
    bool accepts(const QPen &pen) const;

    // Connected segments through the points (one point: a dot), in screen pixels.
    void polyline(const QPointF *points, int count, QRgb color);
    void dot(const QPointF &at, QRgb color);

  private:
    void segment(const QPointF &a, const QPointF &b, quint32 pixel);
    void plot(int x, int y, quint32 pixel) {
        if (x >= m_clip.left() && x <= m_clip.right() && y >= m_clip.top() && y <= m_clip.bottom())
            reinterpret_cast<quint32 *>(m_bits + y * m_stride)[x] = pixel;
    }

    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    QRect m_clip; // the pixels that may be written
};

} // namespace cad
