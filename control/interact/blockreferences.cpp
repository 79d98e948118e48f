/*
 * Turns objects of a document into named blocks, builds the inserts that place those blocks, and
 * takes an insert apart again. Attribute definitions link the parts: attributeQuestions() lists
 * what to ask, and placedInsert() walks the same definitions to fill in the answers, so both must
 * skip the same ones and keep the same order. Changes to the document happen only in
 * defineBlock(); the other functions read it and return values. Failures come back as a
 * cad::Status or, for names, as a message.
 */
#include "blockreferences.h"

#include "entityexplode.h"
#include "entitygeometry.h"
#include "entitytransform.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace blockrefs {

namespace {

// Compares magnitudes only, so a mirrored insert with scales -2 and 2 is uniform. The tolerance is
// relative, which makes it work alike for very small and very large scales.
bool isUniform(double scaleX, double scaleY) {
    return std::abs(std::abs(scaleX) - std::abs(scaleY)) <= 1e-9 * std::max(std::abs(scaleX), std::abs(scaleY));
}

// A copy that stays beside its original keeps none of the original's place in the file: its handle
// and the objects it owned there (extension dictionary, reactors) stay with the original.
cad::Entity asCopy(cad::Entity e) {
    // The entity is taken by value, so the original is untouched, and whatever else keep holds
    // goes along with the copy.
    if (e.keep.hasHandle() || !e.keep.appData().empty()) {
        cad::EntityKeep keep = e.keep.value();
        keep.handle.clear();
        keep.appData.clear();
        e.keep = std::move(keep);
    }
    return e;
}

// An unknown block gives an empty list. The order is that of the block's entities, on which the
// matching of answers to questions depends. The pointers come from the document, so use them
// before editing it.
QVector<const cad::Entity *> attributeDefinitions(const cad::Document &doc, const QString &block) {
    QVector<const cad::Entity *> out;
    const cad::ObjectId id = doc.blockId(block);
    if (!id)
        return out;
    for (cad::ObjectId inner : doc.entities(id)) {
        const cad::Entity *e = doc.entity(inner);
        if (e && e->type() == cad::EntityType::AttributeDefinition)
            out.append(e);
    }
    return out;
}

bool isConstant(const cad::AttributeGeom &a) {
    return a.flags & 2;
}
bool isPreset(const cad::AttributeGeom &a) {
    return a.flags & 8;
}

// The text of an attribute definition where the insert puts it. A uniform scale moves it as the
// block's other entities move; under a scale that differs in X and Y its height follows Y and its
// width factor the ratio, as desktop CAD draws it.
cad::TextGeom placedText(const cad::Entity &definition, const cad::InsertGeom &insert, const QPointF &base) {
    const QTransform toOwner = cad::insertTransform(insert, base);
    // If no valid Transform2D comes out of a uniform scale, the text is placed by the code for
    // unequal scales below.
    if (isUniform(insert.scaleX, insert.scaleY)) {
        const cad::Transform2D t = cad::Transform2D::fromQTransform(toOwner);
        if (t.isValid())
            return cad::transformed(definition, t).as<cad::AttributeGeom>()->text;
    }
    cad::TextGeom text = definition.as<cad::AttributeGeom>()->text;
    const double radians = text.rotation * M_PI / 180;
    // Subtracting the mapped origin removes the translation and leaves only the direction. With
    // scales 1 and 2 and an unrotated insert, text at 45 degrees comes out at about 63.4.
    const QPointF direction = toOwner.map(QPointF(std::cos(radians), std::sin(radians))) - toOwner.map(QPointF());
    // Mapped before position is overwritten, so that it is still read in the block's own
    // coordinates.
    const QPointF alignPoint = toOwner.map(text.alignPoint());
    text.position = toOwner.map(text.position);
    text.setAlignPoint(alignPoint);
    text.rotation = cad::normalizedDegrees(std::atan2(direction.y(), direction.x()) * 180 / M_PI);
    // With scales 3 and 2, a height of 5 becomes 10 and a width factor of 1 becomes 1.5.
    text.height *= std::abs(insert.scaleY);
    text.setWidthFactor(text.widthFactor() * std::abs(insert.scaleX / insert.scaleY));
    return text;
}

} // namespace

QStringList insertableBlocks(const cad::Document &doc) {
    QStringList names;
    for (cad::ObjectId id : doc.blocks()) {
        const QString name = doc.nameOf(id);
        // Names beginning with * belong to layouts and anonymous blocks, which are not offered for
        // inserting.
        if (!name.startsWith(QLatin1Char('*')))
            names << name;
    }
    QCollator collator;
    // Digits compare as numbers, so B2 comes before B10.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

// An empty result means the name can be used. The tests run from the most specific message to the
// general one.
QString blockNameProblem(const QString &name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入块名。");
    if (name.startsWith(QLatin1Char('*')))
        return QStringLiteral("块名不能以“*”开头。");
    if (!cad::isValidBlockName(name))
        return QStringLiteral("块名“%1”无效：不能含有 < > / \\ \" : ; ? * | = ` 等字符，首尾不能有空格。").arg(name);
    return QString();
}

// The name and the selection are checked before the document is changed, so a refusal for either
// leaves it as it was. The content is then added to the block before the originals are erased.
cad::Status defineBlock(cad::Document &doc, cad::ObjectId space, const BlockDefinition &definition,
                        const cad::EntityProps &insertProps, cad::ObjectId *insertId) {
    if (const QString problem = blockNameProblem(definition.name); !problem.isEmpty())
        return cad::Status::failure(problem);
    QVector<cad::ObjectId> originals;
    QVector<cad::Entity> content;
    for (cad::ObjectId id : definition.objects) {
        const cad::Entity *e = doc.entity(id);
        // Passes over ids that no longer exist, objects outside the given space and repeats; an id
        // listed twice enters the block once.
        if (!e || doc.ownerOf(id) != space || originals.contains(id))
            continue;
        originals.append(id);
        // When the originals stay, the block gets copies without their handles; otherwise the
        // entity goes in with its keep data unchanged.
        content.append(definition.originals == Originals::Retain ? asCopy(*e) : *e);
    }
    if (content.isEmpty())
        return cad::Status::failure(QStringLiteral("未选择对象，块“%1”未定义。").arg(definition.name));

    cad::ObjectId block = doc.blockId(definition.name);
    // Redefining empties the block but keeps its record and id, so inserts that name it now refer
    // to the new content.
    if (block) {
        for (cad::ObjectId inner : doc.entities(block))
            if (const cad::Status s = doc.eraseEntity(inner); !s)
                return s;
        cad::Block value = *doc.block(block);
        value.basePoint = definition.basePoint;
        value.description = definition.description;
        if (const cad::Status s = doc.setBlock(block, value); !s)
            return s;
    } else {
        cad::Block value;
        value.name = definition.name;
        value.basePoint = definition.basePoint;
        value.description = definition.description;
        if (const cad::Status s = doc.addBlock(value, &block); !s)
            return s;
    }
    for (const cad::Entity &e : qAsConst(content))
        if (const cad::Status s = doc.addEntity(block, e); !s)
            return s;
    if (definition.originals != Originals::Retain)
        for (cad::ObjectId id : qAsConst(originals))
            if (const cad::Status s = doc.eraseEntity(id); !s)
                return s;
    // Only this branch writes insertId; with the other choices it is left as the caller set it.
    if (definition.originals == Originals::Convert) {
        cad::Entity insert;
        insert.props = insertProps;
        insert.geom = placedInsert(doc, doc.nameOf(block), Placement{definition.basePoint});
        return doc.addEntity(space, insert, insertId);
    }
    return cad::Status::success();
}

QVector<AttributeQuestion> attributeQuestions(const cad::Document &doc, const QString &block) {
    QVector<cad::Entity> definitions;
    for (const cad::Entity *e : attributeDefinitions(doc, block))
        definitions.append(*e);
    return attributeQuestions(definitions);
}

QVector<AttributeQuestion> attributeQuestions(const QVector<cad::Entity> &content) {
    QVector<AttributeQuestion> out;
    for (const cad::Entity &e : content) {
        const cad::AttributeGeom *a = e.as<cad::AttributeGeom>();
        // Constant and preset definitions are not asked, so question i belongs to answer i in
        // placedInsert(). A definition without a prompt is asked by its tag.
        if (!a || e.type() != cad::EntityType::AttributeDefinition || isConstant(*a) || isPreset(*a))
            continue;
        out.append({a->tag, a->prompt.isEmpty() ? a->tag : a->prompt, a->text.text});
    }
    return out;
}

cad::InsertGeom placedInsert(const cad::Document &doc, const QString &block, const Placement &placement,
                             const QStringList &answers) {
    cad::InsertGeom insert;
    insert.block = block;
    insert.position = placement.point;
    insert.scaleX = placement.scaleX;
    insert.scaleY = placement.scaleY;
    insert.rotation = placement.rotation;
    // Position, scales and rotation must be set before this, because placedText() reads them from
    // the insert. A block not in the document gives an insert without attributes.
    const cad::Block *record = doc.block(doc.blockId(block));
    if (!record)
        return insert;
    // Counts only the definitions that were asked. With a constant, a preset and then two ordinary
    // ones, the answers x and y go to the third and fourth. An ordinary one beyond the end of the
    // answers keeps its default text.
    int asked = 0;
    for (const cad::Entity *e : attributeDefinitions(doc, block)) {
        const cad::AttributeGeom &definition = *e->as<cad::AttributeGeom>();
        if (isConstant(definition))
            continue;
        cad::Attribute attribute;
        attribute.props = e->props;
        attribute.geom.tag = definition.tag;
        // Clears the preset bit and leaves the others: flags 9 become 1.
        attribute.geom.flags = definition.flags & ~8;
        attribute.geom.text = placedText(*e, insert, record->basePoint);
        if (!isPreset(definition)) {
            if (asked < answers.size())
                attribute.geom.text.text = answers[asked];
            ++asked;
        }
        insert.attributes.append(attribute);
    }
    return insert;
}

cad::Status explodedInsert(const cad::Document &doc, const cad::Entity &insert, QVector<cad::Entity> *pieces) {
    const cad::InsertGeom *g = insert.as<cad::InsertGeom>();
    if (!g)
        return cad::Status::failure(QStringLiteral("不是块参照"));
    // Works on a copy without attributes, so their values do not survive; the block's attribute
    // definitions are added to the pieces below. g still points at the caller's insert.
    cad::Entity bare = insert;
    bare.as<cad::InsertGeom>()->attributes.clear();
    // Collected locally, so pieces is untouched when the explode fails.
    QVector<cad::Entity> out;
    if (const cad::Status s = cad::explodeEntity(bare, doc, &out); !s)
        return s;
    const cad::Block *record = doc.block(doc.blockId(g->block));
    const cad::Transform2D t = cad::Transform2D::fromQTransform(cad::insertTransform(*g, record->basePoint));
    for (const cad::Entity *definition : attributeDefinitions(doc, g->block)) {
        cad::Entity piece = cad::transformed(*definition, t);
        piece.props = cad::propsInInsert(*definition->props, *insert.props);
        out.append(piece);
    }
    *pieces = out;
    return cad::Status::success();
}

} // namespace blockrefs
