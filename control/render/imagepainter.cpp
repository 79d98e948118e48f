/*
 * Draws the raster picture of an IMAGE entity. The raw groups are gathered into one ImageGroups
 * value, from which paint builds a single pixel-to-screen transform that serves the visibility
 * tests, the decoding size, the clip and the drawing. Tests that need no file come first, so a
 * hidden or degenerate image never reaches the disk. PictureCache then turns the definition handle
 * into a file name, a path and a decoded picture, and an empty result at any step ends the paint.
 */
#include "imagepainter.h"

#include "document.h"

#include <QFileInfo>
#include <QPainterPath>

#include <cmath>

namespace cad {

namespace {

// Display flags (70) of an image.
constexpr long kShowImage = 1, kShowUnaligned = 2, kTransparent = 8;

// What an IMAGE's groups say about its picture.
struct ImageGroups {
    QPointF insert, u, v, size;
    std::string definition;
    long flags = kShowImage | kShowUnaligned;
    bool clipping = false, inverted = false;
    double fade = 0;
    QPolygonF boundary; // in pixels, (0, 0) the centre of the top-left pixel
};

ImageGroups imageGroups(const RawGroups &groups) {
    ImageGroups g;
    for (size_t i = 0; i < groups.size(); ++i) {
        const RawGroup &r = groups[i];
        // A point's y follows right after its x with a code 10 higher, such as 11 then 21. An x
        // without its y reads as (0, 0), except that a boundary point is dropped.
        const bool pair = i + 1 < groups.size() && groups[i + 1].code == r.code + 10;
        const QPointF p =
            pair ? QPointF(finiteGroupReal(r.value), finiteGroupReal(groups[i + 1].value)) : QPointF();
        switch (r.code) {
        case 10:
            g.insert = p;
            break;
        case 11:
            g.u = p;
            break;
        case 12:
            g.v = p;
            break;
        case 13:
            g.size = p;
            break;
        case 14:
            if (pair)
                g.boundary.append(p);
            break;
        case 70:
            g.flags = long(finiteGroupReal(r.value));
            break;
        case 280:
            g.clipping = finiteGroupReal(r.value) != 0;
            break;
        case 283:
            g.fade = finiteGroupReal(r.value);
            break;
        case 290:
            g.inverted = finiteGroupReal(r.value) != 0;
            break;
        case 340:
            if (g.definition.empty())
                g.definition = r.value;
            break;
        default:
            break;
        }
        if (pair && (r.code == 10 || r.code == 11 || r.code == 12 || r.code == 13 || r.code == 14))
            ++i;
    }
    return g;
}

} // namespace

ImagePainter::ImagePainter(QPainter &painter, const Document &doc, const RenderOptions &options)
    : m_painter(painter), m_doc(doc), m_options(options) {}

void ImagePainter::paint(const RawGeom &raw, const QTransform &toScreen) {
    if (m_options.overrideColor.isValid() || !raw.records || raw.records->empty())
        return; // highlights and previews show the frame only
    const ImageGroups g = imageGroups(raw.records->front().groups);
    const double width = g.size.x(), height = g.size.y();
    if (!(g.flags & kShowImage) || !(width >= 1 && height >= 1) || g.definition.empty())
        return;
    // Picture pixels (x right, y down, (0, 0) the top-left corner) to the screen.
    const QTransform toWorld(g.u.x(), g.u.y(), -g.v.x(), -g.v.y(), g.insert.x() + g.v.x() * height,
                             g.insert.y() + g.v.y() * height);
    // The left factor applies first. With insert (10, 20), u (0.5, 0), v (0, 0.5) and height 100,
    // pixel (0, 0) lands at world (10, 70) and (0, 100) at the insertion point.
    const QTransform pixels = toWorld * toScreen;
    if (!pixels.isInvertible())
        return;
    // Quarter turns count as aligned too: at 90 degrees m11 and m22 vanish instead of m12 and m21.
    const bool aligned = (std::abs(pixels.m12()) < 1e-9 && std::abs(pixels.m21()) < 1e-9) ||
                         (std::abs(pixels.m11()) < 1e-9 && std::abs(pixels.m22()) < 1e-9);
    if (!aligned && !(g.flags & kShowUnaligned))
        return;
    // Screen length of one pixel step times the pixel count: 4000 pixels at 0.25 each cover 1000,
    // so a quarter-size decode is enough.
    const QSizeF covered(std::hypot(pixels.m11(), pixels.m12()) * width,
                         std::hypot(pixels.m21(), pixels.m22()) * height);
    if (!std::isfinite(covered.width()) || !std::isfinite(covered.height()))
        return;

    // A drawing without a file path leaves the folder empty, and resolve then finds absolute paths
    // only.
    if (!m_cache) {
        m_cache = PictureCache::of(m_doc);
        const QString file = m_doc.filePath();
        if (!file.isEmpty())
            m_folder = QFileInfo(file).absolutePath();
    }
    const QString name = m_cache->fileOfDefinition(m_doc.drawingKeep(), g.definition);
    const QString path = name.isEmpty() ? QString() : m_cache->resolve(name, m_folder);
    if (path.isEmpty())
        return;
    const QImage picture = m_cache->picture(path, covered, nullptr);
    if (picture.isNull())
        return;

    // The part shown: the whole picture, or its clip boundary (two points: a rectangle by corners).
    const QRectF whole(0, 0, width, height);
    QPainterPath shown;
    shown.addRect(whole);
    if (g.clipping && g.boundary.size() >= 2) {
        // Boundary points count from pixel centres, the transform from corners: (-0.5, -0.5) to
        // (99.5, 49.5) becomes (0, 0) to (100, 50).
        QPolygonF boundary = g.boundary.translated(0.5, 0.5);
        if (boundary.size() == 2)
            boundary = QPolygonF(QRectF(boundary[0], boundary[1]).normalized());
        QPainterPath clip;
        clip.addPolygon(boundary);
        clip.closeSubpath();
        shown = g.inverted ? shown.subtracted(clip) : shown.intersected(clip);
    }
    const QPainterPath onScreen = pixels.map(shown);

    // The clip and fill use screen coordinates, so they come before setTransform, and the painter
    // must arrive without a transform of its own. Opacity is set after the fill, so only the
    // picture fades, not the background.
    m_painter.save();
    m_painter.setClipPath(onScreen, Qt::IntersectClip);
    if (!(g.flags & kTransparent))
        m_painter.fillPath(onScreen, m_options.background);
    m_painter.setOpacity(std::clamp(1 - g.fade / 100, 0.0, 1.0));
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Decoded pixels are first stretched to the entity's pixel size: a width of 4000 decoded at
    // 1000 is scaled by 4.
    m_painter.setTransform(QTransform::fromScale(width / picture.width(), height / picture.height()) *
                           pixels);
    m_painter.drawImage(QPointF(0, 0), picture);
    m_painter.restore();
}

} // namespace cad
