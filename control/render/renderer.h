#pragma once

// The one painting routine of the engine: the screen cache of the view, off-screen images (export,
// benchmark, tests) and previews all paint through renderDrawing / renderEntities / renderEntityValues.
// Colours: ByLayer/ByBlock resolved through layers and inserts, index colours from the 256-colour index
// table, index 7 (and any colour too close to the background) contrasting with the background.
// Linetype dashes scale with LTSCALE and the entity's scale; lineweights show when LWDISPLAY is on.
// Entities on frozen or off layers are not drawn. Inserts are expanded (nested, depth-guarded).
// Points show in the figure and size of PDMODE/PDSIZE; multi-line texts wrap to their width; leaders
// draw their arrowhead; hatch pattern lines draw their dashes.
// Memory running out while painting throws std::bad_alloc to the caller (from any thread of a banded
// render); a fill or wide stroke is never left to run out inside the painter, which cannot report it.

#include "document.h"
#include "viewtransform.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QVector>

namespace cad {

struct RenderOptions {
    QColor background = QColor(33, 40, 48);
    bool fillBackground = true;
    bool showLineweights = false; // LWDISPLAY
    double ltscale = 1;           // LTSCALE
    bool monochrome = false;      // every colour shown in the contrast colour of the background
    QColor overrideColor;         // when valid, everything in this colour (highlight, preview)
    double overrideWidth = 0;     // > 0: pen width in pixels for everything (highlight)
    bool antialias = false;

    // Options taken from the drawing's variables (LTSCALE, LWDISPLAY) on the given background.
    static RenderOptions fromDocument(const Document &doc, const QColor &background);
};

// The colour an entity colour is shown in (after ByLayer/ByBlock were resolved to `color`).
QColor displayColor(const CadColor &color, const QColor &background);
// Black or white, whichever contrasts with the background (the colour of index 7).
QColor contrastColor(const QColor &background);

// Paints the owner's (a layout's or a block's) entities in draw order.
void renderDrawing(QPainter &painter, const Document &doc, ObjectId owner, const ViewTransform &view,
                   const RenderOptions &options);
// Paints the given entities of the document (e.g. the selection highlight), without the background.
void renderEntities(QPainter &painter, const Document &doc, const QVector<ObjectId> &ids,
                    const ViewTransform &view, const RenderOptions &options);
// Paints entity values that are not in the document (previews, rubber bands), without the background.
void renderEntityValues(QPainter &painter, const Document &doc, const QVector<Entity> &entities,
                        const ViewTransform &view, const RenderOptions &options);

// An image of the owner's entities zoomed to their extents; `usedView` receives the transform.
QImage renderImage(const Document &doc, ObjectId owner, const QSize &size, const RenderOptions &options,
                   ViewTransform *usedView = nullptr);

} // namespace cad
