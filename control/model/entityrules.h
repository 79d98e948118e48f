#pragma once

// The rules a layer or an entity value must meet before the Document takes it. The checks also bring
// names to the spelling of the table record they refer to, and may add a standard linetype.

#include "document.h"

namespace cad {

Status checkLayerValue(Document &doc, Layer &layer);
// keepCycle: an insert may close a cycle of blocks (one the drawing already holds).
Status checkEntityValue(Document &doc, ObjectId owner, Entity &entity, bool keepCycle = false);
// Renames the layer in the entity (and its attributes); true when anything changed.
bool renameLayerIn(Entity &entity, const QString &from, const QString &to);
bool usesLayer(const Entity &entity, const QString &layer);

} // namespace cad
