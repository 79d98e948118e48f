#pragma once

// The picture of an IMAGE entity kept as raw groups, painted under its frame (which the entity's display
// parts draw): the file its IMAGEDEF names, placed by the insertion point and the u/v pixel vectors
// (rotated, skewed or with non-square pixels), clipped by its rectangular or polygonal boundary when
// clipping is on (also inverted), shown only when its display flags say so, faded by its fade value,
// over the background unless transparency is on. Missing or unreadable files leave the frame alone.

#include "picturecache.h"
#include "renderer.h"

#include <QPainter>
#include <QTransform>

namespace cad {

struct RawGeom;

class ImagePainter {
  public:
    ImagePainter(QPainter &painter, const Document &doc, const RenderOptions &options);
    // Paints the picture of `image` (kind "IMAGE") with the entity-to-screen mapping `toScreen`.
    void paint(const RawGeom &image, const QTransform &toScreen);

  private:
    QPainter &m_painter;
    const Document &m_doc;
    const RenderOptions &m_options;
    QString m_folder;
    std::shared_ptr<PictureCache> m_cache; // the document's, fetched at the first picture
};

} // namespace cad
