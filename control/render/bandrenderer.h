#pragma once

// The painting routine spread over the cores: the view is cut into horizontal bands, each painted on a
// pool thread by its own painter and EntityPainter over the same const Document, then copied into its
// rows of the one image. Every band paints the entities that may reach it on an image the size of the
// whole view, so lines are clipped and stepped exactly as in one pass: the result equals renderDrawing's,
// pixel for pixel. Memory running out on any thread is thrown (std::bad_alloc) on the caller's, once every
// thread has let go of the render.

#include "renderer.h"

#include <QRect>
#include <QVector>
#include <memory>
#include <vector>

namespace cad {

// Paints the owner's entities (and the background) into `image`, whose size is the view's viewport.
// Images that do not fit the banded path (another size, a device pixel ratio, a format that is not
// 32-bit) are painted in one pass. The document must not change meanwhile. `bandCount` 0 picks the
// number from the cores.
void renderDrawingInBands(QImage &image, const Document &doc, ObjectId owner, const ViewTransform &view,
                          const RenderOptions &options, int bandCount = 0);

// The same painting spread over several calls, for a view that shows a first picture at once and swaps
// the whole one in when it is done: each paintSome() sorts the next part of the draw order into the
// bands (the order is read a range at a time, never listed whole in one call) and paints the bands
// on the pool's threads, waiting for them, and returns, so that the caller's thread can take its
// events in between. With a time limit a band stops where the time is up and goes on at the next
// call, so a slow or busy core does not hold the caller. Painting in parts gives the same pixels as
// one pass. The document is only read inside paintSome(); it must not change between the calls: after
// any change (the document's revision moved) paintSome() paints nothing more and reports the render
// stale, and the caller starts a new one. Only entity ids are kept from one call to the next.
class BandedRender {
  public:
    // Takes `image` (the view's size); the first paintSome() (or total()) sets the bands up and fills
    // the image (or the clip) with the background (when the options say so).
    BandedRender(QImage image, const Document &doc, ObjectId owner, const ViewTransform &view,
                 const RenderOptions &options, int bandCount = 0);
    ~BandedRender();
    BandedRender(const BandedRender &) = delete;
    BandedRender &operator=(const BandedRender &) = delete;

    // Before the first paintSome(): go through these entities (the owner's, in draw order, e.g. those
    // the spatial grid finds in the view) instead of the owner's whole draw order. Whatever the list
    // leaves out must paint nothing in the view (or in the clip).
    void setEntities(QVector<ObjectId> ids);
    // Before the first paintSome(): paint only inside these rectangles of the image (e.g. the strips a
    // pan uncovered): the rest of the image keeps what it holds, and only entities whose box meets one
    // (give or take a pen) are painted. Inside them, the pixels are those of a whole render, but for
    // glyphs that reach further than their text's box says.
    void setClip(const QVector<QRect> &pixels);
    // The world box a clip of the view shows, widened by what a pen adds beyond an entity's box.
    static Extents clipWindow(const ViewTransform &view, const QRect &pixels);

    // Sorts the next `count` positions of the draw order into the bands (none when they still hold
    // enough) and paints what the bands hold. With `timeLimitMs` > 0, sorting stops after half that
    // time (a range at least) and the bands stop painting when it is up (a few entities each at
    // least), keeping the rest for the next call. False when nothing was painted because the
    // document changed since the render began.
    bool paintSome(int count, double timeLimitMs = 0);
    bool done() const;
    bool stale() const; // the document changed since the render began
    int total();     // positions of the draw order (or of the given list) to go through
    int remaining(); // of them, not yet sorted into the bands
    int queued() const; // sorted into the bands but not yet painted
    const ViewTransform &view() const;
    const RenderOptions &options() const;
    // The picture; whole once done().
    const QImage &image() const;
    QImage takeImage();

  private:
    void setUp();
    struct State;
    std::unique_ptr<State> m_state;
};

// For each of `windows` (world boxes), the owner's entities that may paint in it, in draw order: those
// whose box meets it, and those without a box or reaching without end. One pass over the boxes, on
// every core, serves several clips of a view (the strips a pan uncovered), each render then given its
// own list, instead of each render going through every entity.
std::vector<QVector<ObjectId>> entitiesMeeting(const Document &doc, ObjectId owner,
                                               const std::vector<Extents> &windows);

// Fills the document's lazily computed extents and block summaries that painting a top-level entity
// reads, so that painters on several threads only ever read the document.
void prepareConcurrentPainting(const Document &doc, ObjectId id, const Entity &entity);

} // namespace cad
