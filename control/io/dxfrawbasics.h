#pragma once

// The simple entity kinds (point, line, arc, circle, ellipse, insert) read from their raw groups by
// the rules dxflib reads them with, so that drawings read exactly as they did when dxflib converted
// these numbers itself: the last value of a code counts, a missing value takes its default, a decimal
// comma reads as a point, an unreadable number is 0 and one beyond range the largest double. An empty
// value counts as missing (dxflib read an uninitialised number for it, a different one each time).

#include "dxfrawobject.h"
#include "dxftextcodec.h"
#include "entity.h"

#include <string>

namespace cad {

// A number as dxflib's reader converts it.
double dxflibReal(const std::string &value);

bool pointFromRaw(const RawObject &raw, PointGeom *out);
bool lineFromRaw(const RawObject &raw, LineGeom *out);
bool arcFromRaw(const RawObject &raw, ArcGeom *out);
bool circleFromRaw(const RawObject &raw, CircleGeom *out);
bool ellipseFromRaw(const RawObject &raw, EllipseGeom *out);
// An ellipse whose axis ratio exceeds 1 (its "major" axis is the shorter one) described the other way
// round: the same curve with the longer axis as its major axis. False when nothing needed changing.
bool swapEllipseAxes(EllipseGeom *e);
// False for an insert without a block name (dxflib never reported one).
bool insertFromRaw(const RawObject &raw, const DxfTextCodec &codec, InsertGeom *out);

} // namespace cad
