#pragma once

// Explode: a polyline into its lines and arcs, an insert into the entities of its block.

#include "entity.h"
#include "status.h"

#include <QVector>

namespace cad {

class Document;

// Sets `pieces` to what the entity breaks into; `doc` supplies the block of an insert.
// - A polyline gives a line or an arc per segment (zero-length segments give nothing), with the
//   polyline's properties; widths are dropped.
// - An insert gives its block's entities placed as the insert places them (every cell of an array),
//   nested inserts as inserts (one level only), and its visible attributes as texts. Attribute
//   definitions of the block are not copied (the attributes stand for them). Entities on layer "0"
//   take the insert's layer, ByBlock colour, linetype and lineweight take the insert's.
// Refused, leaving `pieces` untouched: other kinds, an insert whose block is missing, and an insert
// scaled differently in X and Y (its circles and texts would have to become other kinds), and an
// insert whose copies would exceed the expansion budget (blockexpansion.h).
Status explodeEntity(const Entity &entity, const Document &doc, QVector<Entity> *pieces);

// The properties an entity of a block takes when its insert is exploded.
EntityProps propsInInsert(const EntityProps &own, const EntityProps &insert);

} // namespace cad
