#include "blockexpansion.h"

#include "document.h"
#include "entitygeometry.h"

#include <QTransform>
#include <algorithm>

namespace cad {

QString referencedBlock(const Entity &entity) {
    if (const auto *insert = entity.as<InsertGeom>())
        return insert->block;
    if (const auto *dimension = entity.as<DimensionGeom>())
        return dimension->block;
    return QString();
}

double referenceCopies(const Entity &entity) {
    if (const auto *insert = entity.as<InsertGeom>())
        return double(std::max(1, insert->columns)) * double(std::max(1, insert->rows));
    return 1;
}

Expansion BlockPath::enter(const Entity &reference, const Document &doc, ObjectId *block) {
    const QString name = referencedBlock(reference);
    const ObjectId id = name.isEmpty() ? kNoObject : doc.blockId(name);
    if (id == kNoObject)
        return Expansion::NoBlock;
    if (std::find(m_blocks.cbegin(), m_blocks.cend(), id) != m_blocks.cend())
        return Expansion::Cycle;
    if (m_blocks.size() >= kMaxInsertDepth)
        return Expansion::TooDeep;
    // The summary's load bounds what lies beneath; the spent count also bounds ways through cycles,
    // whose load cannot be known in advance.
    // Every copy costs at least one, so that the copies of an empty block are counted too.
    const double copies = referenceCopies(reference);
    const double direct = copies * std::max(1, doc.entityCount(id));
    if (m_spent + direct > kMaxInsertExpansion || copies * doc.blockSummary(id).load > kMaxInsertExpansion)
        return Expansion::TooLarge;
    m_spent += direct;
    m_blocks.append(id);
    if (block)
        *block = id;
    return Expansion::Expand;
}

void BlockPath::leave() {
    if (!m_blocks.isEmpty())
        m_blocks.removeLast();
}

QVector<QPointF> referenceFrame(const Entity &reference, const Document &doc) {
    const ObjectId id = doc.blockId(referencedBlock(reference));
    const Block *block = doc.block(id);
    if (!block)
        return {};
    const Extents inner = doc.blockExtents(id);
    if (!inner.valid)
        return {};
    const QVector<QPointF> corners{{inner.minX, inner.minY},
                                   {inner.maxX, inner.minY},
                                   {inner.maxX, inner.maxY},
                                   {inner.minX, inner.maxY}};
    const auto *insert = reference.as<InsertGeom>();
    if (!insert) // a dimension's picture is drawn in its owner's coordinates
        return corners + QVector<QPointF>{corners.first()};
    // Scaled in the insert's own axes, spread over the array's cells, then rotated into place.
    QTransform local;
    if (insert->shear != 0)
        local.shear(insert->shear, 0);
    local.scale(insert->scaleX, insert->scaleY);
    local.translate(-block->basePoint.x(), -block->basePoint.y());
    Extents cells;
    const QPointF last((std::max(1, insert->columns) - 1) * insert->columnSpacing,
                       (std::max(1, insert->rows) - 1) * insert->rowSpacing);
    for (const QPointF &p : corners) {
        cells.add(local.map(p));
        cells.add(local.map(p) + last);
    }
    QTransform place;
    place.translate(insert->position.x(), insert->position.y());
    place.rotate(insert->rotation);
    return {place.map(QPointF(cells.minX, cells.minY)), place.map(QPointF(cells.maxX, cells.minY)),
            place.map(QPointF(cells.maxX, cells.maxY)), place.map(QPointF(cells.minX, cells.maxY)),
            place.map(QPointF(cells.minX, cells.minY))};
}

SimplifiedReferences simplifiedReferences(const Document &doc) {
    SimplifiedReferences out;
    for (ObjectId layout : doc.layouts()) {
        doc.forEachEntity(layout, [&](ObjectId, const Entity &e) {
            const ObjectId id = doc.blockId(referencedBlock(e));
            if (id == kNoObject || doc.entityCount(id) == 0)
                return;
            // The same decisions a walk from this entity makes, from the block's summary.
            const BlockSummary summary = doc.blockSummary(id);
            if (referenceCopies(e) * summary.load > kMaxInsertExpansion)
                ++out.tooLarge;
            else if (summary.cyclic)
                ++out.cycles;
            else if (summary.height >= kMaxInsertDepth)
                ++out.tooDeep;
        });
    }
    return out;
}

} // namespace cad
