#pragma once

// Entity parts read from raw groups (what dxflib leaves out or reads incompletely): the common
// properties, lightweight polylines with widths, hatches, dimensions, attributes and attribute
// definitions, multi-line texts. A parser returns false when the groups do not describe a sound entity.

#include "dxfrawobject.h"
#include "dxftextcodec.h"
#include "entity.h"

namespace cad {

struct ReadReport;

// Extrusion of an object: the drawing plane's normal (210/220/230).
enum class Extrusion { Normal, Mirrored, Other };
Extrusion extrusionOf(const RawObject &raw);

// Layer, colour (62 and 420), linetype, lineweight, linetype scale, visibility; values out of range are
// repaired (and counted).
EntityProps propsFromRaw(const RawObject &raw, const DxfTextCodec &codec, ReadReport &report);
bool lwpolylineFromRaw(const RawObject &raw, PolylineGeom *out);
// `fields`, when given, receives what the hatch holds that the model does not: its elevation (30), its
// associativity (71) with each loop's boundary objects (97 and their 330s, one 97 per loop, when any
// loop names one), the pixel size (47), the seed points (98 and their 10/20) and the gradient.
bool hatchFromRaw(const RawObject &raw, const DxfTextCodec &codec, HatchGeom *out, RawGroups *fields = nullptr);
bool dimensionFromRaw(const RawObject &raw, const DxfTextCodec &codec, DimensionGeom *out);
// ATTRIB and ATTDEF (which keeps its prompt).
bool attributeFromRaw(const RawObject &raw, const DxfTextCodec &codec, AttributeGeom *out);
bool textFromRaw(const RawObject &raw, const DxfTextCodec &codec, TextGeom *out);
// The most characters a multi-line text keeps: a longer one (megabytes of paragraphs in one text) would
// take minutes and gigabytes to lay out and draw. It is cut there, and `cut` says so.
constexpr int kMaxMTextCharacters = 1 << 18;
bool mtextFromRaw(const RawObject &raw, const DxfTextCodec &codec, MTextGeom *out, bool *cut = nullptr);

// Mirrors geometry drawn on a plane seen from below (extrusion 0,0,-1) into the world plane, with the
// kept fields that lie in that plane (the Z of its points, an insert's Z scale, a hatch's seed points).
void mirrorToWorld(Entity &entity);
void mirrorFieldsToWorld(EntityKeepRef &keep, EntityType type);

} // namespace cad
