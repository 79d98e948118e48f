#pragma once

// What the view draws for entity kinds the engine keeps as raw groups: 3DFACE edges, polyface and
// polygon mesh edges, 3D polylines and whatever lies in a plane that is not the plan's as the plan
// sees them (dxfocsdisplay.h), MESH face edges, TRACE, XLINE and RAY, IMAGE and WIPEOUT frames (a wipeout filled
// with the background), OLE2FRAME frames, MLINE centre lines, MULTILEADER lines, arrowheads, text or
// block, ACAD_TABLE and ARC_DIMENSION / LARGE_RADIAL_DIMENSION through their blocks, TOLERANCE frames
// and texts, a crossed box for a SHAPE (shape files cannot be read), paper-space VIEWPORT frames (not
// the sheet's own viewport 1). Other kinds (REGION, 3DSOLID, proxies, ...) draw nothing.

#include "entity.h"

#include <functional>

namespace cad {

struct RawDisplayContext {
    std::function<QString(const std::string &handle)> blockNameOfRecord; // "" when unknown
    std::function<double(const QString &dimStyle)> dimTextHeight;        // DIMTXT, > 0
};

// Fills raw.display, raw.rays and raw.wipeout from raw.records (texts already decoded).
void buildRawDisplay(RawGeom &raw, const RawDisplayContext &context);

} // namespace cad
