#pragma once

// The painting routine spread over the cores: the view is cut into horizontal bands, each painted on a
// pool thread by its own painter and EntityPainter over the same const Document, then copied into its
// rows of the one image. Every band paints the entities that may reach it on an image the size of the
// whole view, so lines are clipped and stepped exactly as in one pass: the result equals renderDrawing's,
// pixel for pixel.

#include "renderer.h"

#include <memory>

namespace cad {

// Paints the owner's entities (and the background) into `image`, whose size is the view's viewport.
// Images that do not fit the banded path (another size, a device pixel ratio, a format that is not
// 32-bit) are painted in one pass. The document must not change meanwhile. `bandCount` 0 picks the
// number from the cores.
void renderDrawingInBands(QImage &image, const Document &doc, ObjectId owner, const ViewTransform &view,
                          const RenderOptions &options, int bandCount = 0);

// The same painting spread over several calls, for a view that shows a first picture at once and swaps
// the whole one in when it is done: each paintSome() paints the next entities of the draw order into
// every band (on the pool's threads, waiting for them) and returns, so that the caller's thread can
// take its events in between. Painting in parts gives the same pixels as one pass. The document is
// only read inside paintSome(); it must not change between the calls: after any change (the
// document's revision moved) paintSome() paints nothing more and reports the render stale, and the
// caller starts a new one.
class BandedRender {
  public:
    // Takes `image` (the view's size); the first paintSome() (or total()) lists the owner's entities
    // and fills it with the background (when the options say so).
    BandedRender(QImage image, const Document &doc, ObjectId owner, const ViewTransform &view,
                 const RenderOptions &options, int bandCount = 0);
    ~BandedRender();
    BandedRender(const BandedRender &) = delete;
    BandedRender &operator=(const BandedRender &) = delete;

    // Paints the next `count` entities of the draw order (at least one); false when nothing was
    // painted because the document changed since the render began.
    bool paintSome(int count);
    bool done() const;
    bool stale() const; // the document changed since the render began
    bool listed() const; // the entities are listed (by paintSome or total())
    int total();     // entities to go through
    int remaining(); // of them, not yet painted
    const ViewTransform &view() const;
    const RenderOptions &options() const;
    // The picture; whole once done().
    const QImage &image() const;
    QImage takeImage();

  private:
    void list();
    struct State;
    std::unique_ptr<State> m_state;
};

// Fills the document's lazily computed extents and block summaries that painting a top-level entity
// reads, so that painters on several threads only ever read the document.
void prepareConcurrentPainting(const Document &doc, ObjectId id, const Entity &entity);

} // namespace cad
