#pragma once

// The engine's clipboard: what cut and copy took, shared by every control of the process, so objects
// go from one drawing to another. It holds entity values with the table records they name (layers,
// linetypes, text styles, blocks with their entities) and the base point they are placed by.

#include "block.h"
#include "entity.h"
#include "layer.h"
#include "linetype.h"
#include "status.h"
#include "textstyle.h"

#include <QPointF>
#include <QVector>

namespace cad {
class Document;
}

struct ClipboardBlock {
    cad::Block block;
    QVector<cad::Entity> entities;
};

struct ClipboardContent {
    QVector<cad::Entity> entities;
    QPointF basePoint; // the lower left corner of the objects' extents
    QVector<cad::Layer> layers;
    QVector<cad::Linetype> linetypes;
    QVector<cad::TextStyle> textStyles;
    QVector<ClipboardBlock> blocks; // a block comes after the blocks it inserts

    bool isEmpty() const { return entities.isEmpty(); }
};

namespace engineclipboard {

// The entities `ids` of `doc` with everything they name.
ClipboardContent capture(const cad::Document &doc, const QVector<cad::ObjectId> &ids);
// Adds to `doc` the records `content` names that it lacks; records of the same name the drawing
// has already win, as in a desktop CAD. An anonymous block whose name the drawing uses for another
// one comes in under a new name, and `content`'s references follow it. The caller groups the
// changes into its undo step.
cad::Status addMissingRecords(cad::Document &doc, ClipboardContent &content);

// The process-wide clipboard (GUI thread).
void store(const ClipboardContent &content);
ClipboardContent stored();

} // namespace engineclipboard
