#pragma once

// Blocks as a user makes and places them: a block defined from a drawing's objects (the originals
// kept, turned into an insert of the new block, or erased), and an insert placed with its scale and
// rotation, its attributes filled from the block's attribute definitions, or placed exploded. Pure
// logic over cad::Document; the caller groups the changes into its undo step.

#include "document.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace blockrefs {

// The blocks a user inserts by name: every named block (anonymous "*" ones are the drawing's own
// pictures), sorted as a user reads them.
QStringList insertableBlocks(const cad::Document &doc);

// Why a name cannot name a new block ("" when it can).
QString blockNameProblem(const QString &name);

enum class Originals { Retain, Convert, Delete };

struct BlockDefinition {
    QString name;
    QPointF basePoint;
    QString description;
    QVector<cad::ObjectId> objects; // in the space the block is made in
    Originals originals = Originals::Convert;
};

// Defines the block (a block of that name that exists is redefined: its content replaced, its other
// inserts following it), then does with the originals as asked; a converted set becomes an insert at
// the base point in `space` with `insertProps`, whose id goes to `insertId`. Refused when no object
// is left to put in it, or when an object inserts the block itself.
cad::Status defineBlock(cad::Document &doc, cad::ObjectId space, const BlockDefinition &definition,
                        const cad::EntityProps &insertProps, cad::ObjectId *insertId = nullptr);

struct Placement {
    QPointF point;
    double scaleX = 1, scaleY = 1;
    double rotation = 0; // degrees
};

// An attribute definition of a block that an insert asks a value for.
struct AttributeQuestion {
    QString tag;
    QString prompt;       // the definition's prompt, its tag when it has none
    QString defaultValue; // the definition's text
};

// The questions an insert of the block asks, in the block's order: every attribute definition that
// is neither constant (shown from the block itself) nor preset (its default taken without asking).
QVector<AttributeQuestion> attributeQuestions(const cad::Document &doc, const QString &block);
// The same for a block not yet in the drawing, by its entities.
QVector<AttributeQuestion> attributeQuestions(const QVector<cad::Entity> &content);

// The insert of the block at the placement, carrying one attribute per definition that is not
// constant: placed as the insert places its definition, with the value answered for its question
// (`answers` in the order of attributeQuestions; a missing answer takes the default).
cad::InsertGeom placedInsert(const cad::Document &doc, const QString &block, const Placement &placement,
                             const QStringList &answers = QStringList());

// What an insert placed exploded leaves in the drawing: the block's entities placed (see
// explodeEntity) and its attribute definitions with them. Refused for a block scaled differently in
// X and Y.
cad::Status explodedInsert(const cad::Document &doc, const cad::Entity &insert, QVector<cad::Entity> *pieces);

} // namespace blockrefs
