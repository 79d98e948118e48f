#pragma once

// The fields of the entity kinds the engine models that it reads but does not model itself: Z
// coordinates, thickness, an insert's Z scale, a polyline's linetype generation, a leader's hook line,
// a multi-line text's background, line spacing style and columns (the embedded object of R2018), a
// line's extrusion. The reader holds their codes (DxfGroupUse) and keeps them with the entity
// (EntityKeep::fields) where they differ from what the writer writes without them; the writer puts each
// back in its place. A hatch's associativity and seed points are kept by its reader (hatchFromRaw).

#include "dxfrawobject.h"
#include "dxftextcodec.h"

#include <initializer_list>
#include <string>

namespace cad {

// The codes of the kind's fields (empty for a kind without any).
std::initializer_list<int> fieldCodes(const std::string &kind);
// Codes the reader must hold for the kind beyond its fields: a multi-line text's embedded object.
std::initializer_list<int> embeddedObjectCodes(const std::string &kind);

// The fields of an entity read with these groups (its own groups only), texts decoded.
RawGroups entityFields(const RawObject &raw, const DxfTextCodec &codec);

} // namespace cad
