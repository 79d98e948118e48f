#include "lineraster.h"

#include <QImage>
#include <QPaintEngine>
#include <cmath>

namespace cad {

namespace {

bool isPlain32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

LineRaster::LineRaster(QPainter &painter) {
    QPaintDevice *device = painter.device();
    if (!painter.isActive() || !device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return;
    auto *image = static_cast<QImage *>(device);
    if (!isPlain32Bit(image->format()) || image->devicePixelRatioF() != 1 ||
        painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.deviceTransform().isIdentity() || !painter.combinedTransform().isIdentity())
        return;
    QRect clip = image->rect();
    if (painter.hasClipping()) {
        const QRegion region = painter.clipRegion();
        if (region.rectCount() > 1)
            return;
        clip &= region.boundingRect();
    }
    m_clip = clip;
    m_stride = image->bytesPerLine();
    // The painter writes into this same memory (it took it when it began): no detaching copy here.
    m_bits = const_cast<uchar *>(image->constBits());
}

bool LineRaster::accepts(const QPen &pen) const {
    return m_bits && pen.style() == Qt::SolidLine && pen.isSolid() && pen.widthF() <= 1 &&
           (pen.isCosmetic() || pen.widthF() == 0) && pen.color().alpha() == 255;
}

void LineRaster::dot(const QPointF &at, QRgb color) {
    if (!m_bits || m_clip.isEmpty() || !std::isfinite(at.x()) || !std::isfinite(at.y()))
        return;
    if (at.x() < m_clip.left() || at.y() < m_clip.top() || at.x() >= m_clip.right() + 1 ||
        at.y() >= m_clip.bottom() + 1)
        return;
    plot(int(std::floor(at.x())), int(std::floor(at.y())), color | 0xff000000u);
}

void LineRaster::polyline(const QPointF *points, int count, QRgb color) {
    if (!m_bits || count <= 0 || m_clip.isEmpty())
        return;
    const quint32 pixel = color | 0xff000000u;
    if (count == 1) {
        dot(points[0], pixel);
        return;
    }
    for (int i = 1; i < count; ++i)
        segment(points[i - 1], points[i], pixel);
}

// The pixel a point falls in is floor(x), floor(y). Along the longer axis every pixel whose centre
// lies within the segment (lengthened by half a pixel at both ends, the stroker's square cap) is lit,
// at the position of the line across that centre.
void LineRaster::segment(const QPointF &a, const QPointF &b, quint32 pixel) {
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    const double left = m_clip.left(), right = m_clip.right() + 1.0;
    const double top = m_clip.top(), bottom = m_clip.bottom() + 1.0;
    if (std::max(ax, bx) < left - 1 || std::min(ax, bx) > right + 1 || std::max(ay, by) < top - 1 ||
        std::min(ay, by) > bottom + 1)
        return;
    const double dx = bx - ax, dy = by - ay;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    if (!xMajor) { // walk rows: the same as columns with the axes swapped
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const double slope = bx > ax ? (by - ay) / (bx - ax) : 0;
    const double lo = xMajor ? left : top, hi = xMajor ? right : bottom;
    // The first and last pixel along the walk, kept within the clip (so the loop is bounded).
    const double from = std::max(std::floor(ax), lo), to = std::min(std::floor(bx), hi - 1);
    if (from > to)
        return;
    const double lowAcross = xMajor ? top : left, highAcross = xMajor ? bottom : right;
    const int first = int(from), last = int(to);
    double across = ay + (first + 0.5 - ax) * slope;
    // One step per pixel: `across` stays within the clip's non-negative range where it is plotted,
    // so truncation is the floor.
    if (xMajor) {
        for (int i = first; i <= last; ++i, across += slope)
            if (across >= lowAcross && across < highAcross)
                reinterpret_cast<quint32 *>(m_bits + qsizetype(across) * m_stride)[i] = pixel;
    } else {
        for (int i = first; i <= last; ++i, across += slope)
            if (across >= lowAcross && across < highAcross)
                reinterpret_cast<quint32 *>(m_bits + qsizetype(i) * m_stride)[int(across)] = pixel;
    }
}

} // namespace cad
