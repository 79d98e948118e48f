#pragma once

// The one guard for every walk into blocks. Extents, outlines, selection, painting, explode and the
// open report all ask it before they expand an entity that names a block (an insert, a dimension's
// picture): one depth limit across nested blocks, no block entered twice on one way in (a cycle
// through any kind of reference), and an expansion budget per top-level reference. A reference it
// refuses is shown as its frame, never expanded; the file keeps it unchanged.

#include "entity.h"
#include "extents.h"

#include <QString>
#include <QVarLengthArray>
#include <QVector>

namespace cad {

class Document;

constexpr int kMaxInsertDepth = 16;
// Entities one top-level reference may expand into (copies x nested content).
constexpr double kMaxInsertExpansion = 500000;

// What a block holds once expanded, whatever inserts it (the document caches it per block).
struct BlockSummary {
    Extents extents;     // in the block's coordinates (attribute definitions left out)
    double load = 0;     // entities drawn when expanded in full; a reference back into a cycle counts 1
    int height = 0;      // levels of nested block references beneath it (0: it names no block)
    bool cyclic = false; // some reference inside leads back to a block on its own way in
};

// The block an entity draws through (an insert's block, a dimension's picture); empty when none.
QString referencedBlock(const Entity &entity);
// How many copies of the block it draws: columns x rows for an insert, 1 otherwise.
double referenceCopies(const Entity &entity);

enum class Expansion { Expand, NoBlock, Cycle, TooDeep, TooLarge };

// The way into nested blocks from one top-level entity: the blocks entered and the entities spent.
// Start a fresh one for each top-level entity; the budget is per top-level reference.
class BlockPath {
  public:
    // Whether `reference` may be expanded here. On Expand the block is entered (and *block set):
    // call leave() once its content is walked.
    Expansion enter(const Entity &reference, const Document &doc, ObjectId *block = nullptr);
    void leave();
    int depth() const { return int(m_blocks.size()); }

  private:
    QVarLengthArray<ObjectId, kMaxInsertDepth> m_blocks;
    double m_spent = 0;
};

// The closed outline of a reference's extents around all its copies, in its owner's coordinates:
// what stands for a reference that is not expanded. Empty when its block shows nothing.
QVector<QPointF> referenceFrame(const Entity &reference, const Document &doc);

// The top-level references of a drawing that cannot be shown in full, by reason.
struct SimplifiedReferences {
    int cycles = 0, tooDeep = 0, tooLarge = 0;
    int total() const { return cycles + tooDeep + tooLarge; }
};
SimplifiedReferences simplifiedReferences(const Document &doc);

} // namespace cad
