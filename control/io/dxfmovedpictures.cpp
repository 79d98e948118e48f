#include "dxfmovedpictures.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace cad {

namespace {

bool hasWorldPicture(const RawGeom &raw) {
    return raw.kind == QLatin1String("ARC_DIMENSION") || raw.kind == QLatin1String("LARGE_RADIAL_DIMENSION");
}

// The picture block a kept dimension names (group 2), "" when none.
QString pictureName(const RawGeom &raw) {
    if (!hasWorldPicture(raw) || !raw.records || raw.records->empty())
        return QString();
    for (const RawGroup &g : raw.records->front().groups)
        if (g.code == 2)
            return QString::fromStdString(g.value);
    return QString();
}

// The block a reference of any kind names: inserts, dimensions, the blocks kept kinds draw through.
void countReferences(const Entity &e, QHash<QString, int> &counts) {
    const QString name = referencedBlock(e);
    if (!name.isEmpty())
        ++counts[name.toCaseFolded()];
    if (const auto *raw = e.as<RawGeom>()) {
        for (const Entity &part : raw->display)
            if (const auto *insert = part.as<InsertGeom>())
                ++counts[insert->block.toCaseFolded()];
    }
}

// How the view's picture of the dimension stands from its block: false when it stands where the
// block puts it (or moved in a way the block cannot follow).
bool pictureMove(const RawGeom &raw, const QString &block, const Document &doc, Transform2D *out) {
    for (const Entity &part : raw.display) {
        const auto *insert = part.as<InsertGeom>();
        if (!insert || insert->block.compare(block, Qt::CaseInsensitive) != 0)
            continue;
        const Block *def = doc.block(doc.blockId(block));
        if (!def || insert->scaleX != 1 || insert->scaleY != 1)
            return false;
        const bool turned = normalizedDegrees(insert->rotation) != 0;
        if (!turned && std::abs(insert->position.x()) < 1e-12 && std::abs(insert->position.y()) < 1e-12)
            return false;
        // The view draws the block's point x at position + R (x - base); a reader draws the file's
        // picture where it stands, less the base point.
        const QPointF base = def->basePoint;
        *out = Transform2D::translation(-base)
                   .then(Transform2D::rotation({0, 0}, insert->rotation))
                   .then(Transform2D::translation(insert->position + base));
        return out->isValid();
    }
    return false;
}

QString freeAnonymousName(const Document &doc, QSet<QString> &taken) {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("*D%1").arg(n);
        if (!doc.blockId(name) && !taken.contains(name.toCaseFolded())) {
            taken.insert(name.toCaseFolded());
            return name;
        }
    }
}

} // namespace

MovedPictures planMovedPictures(const Document &doc) {
    MovedPictures plan;
    struct Moved {
        ObjectId entity;
        ObjectId block;
        Transform2D transform;
    };
    std::vector<Moved> moved;
    QHash<QString, int> references;
    for (ObjectId owner : doc.layouts() + doc.blocks()) {
        doc.forEachEntity(owner, [&](ObjectId id, const Entity &e) {
            countReferences(e, references);
            const auto *raw = e.as<RawGeom>();
            const QString block = raw ? pictureName(*raw) : QString();
            Transform2D t;
            if (!block.isEmpty() && pictureMove(*raw, block, doc, &t))
                moved.push_back(Moved{id, doc.blockId(block), t});
        });
    }
    QSet<QString> taken;
    for (const Moved &m : moved) {
        const QString name = doc.nameOf(m.block);
        // The view draws the block through the dimension's picture and nothing else: in place.
        if (references.value(name.toCaseFolded()) <= 1) {
            plan.blocks.push_back(MovedPicture{m.block, name, m.transform, false});
            continue;
        }
        const QString copy = freeAnonymousName(doc, taken);
        plan.blocks.push_back(MovedPicture{m.block, copy, m.transform, true});
        plan.renamed[m.entity] = copy;
    }
    return plan;
}

Entity withPicture(const Entity &entity, const QString &block) {
    Entity out = entity;
    auto *raw = out.as<RawGeom>();
    if (!raw || !raw->records || raw->records->empty())
        return out;
    auto records = std::make_shared<std::vector<RawRecord>>(*raw->records);
    for (RawGroup &g : records->front().groups) {
        if (g.code == 2) {
            g.value = block.toStdString();
            break;
        }
    }
    raw->records = std::move(records);
    return out;
}

} // namespace cad
