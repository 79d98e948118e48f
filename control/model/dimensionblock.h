#pragma once

// What a dimension measures and the picture other programs draw it by: the lines, arrowheads and
// text of its anonymous "*D" block, made from its definition points and its dimension style. The
// points follow the DXF meaning of each kind:
//   linear/aligned  point1, point2 the extension line origins; definition a point on the dimension
//                   line; angle the dimension line's direction; oblique the extension lines' angle
//                   to it (0: at right angles)
//   angular         point1 -> point2 the first line, point3 -> definition the second, each pointing
//                   away from their crossing into the measured angle (counter-clockwise from the
//                   first to the second); point4 on the dimension arc
//   radius          definition the centre, point3 on the curve
//   diameter        point3 on the curve, definition the point across from it
// The measurement is what ezdxf computes from the same points.
// (A dimension read without a block is drawn by dimensionpicture.h instead; this picture is the one
// written into the file, so other programs show what the engine made.)

#include "dimstyle.h"
#include "document.h"
#include "entity.h"
#include "status.h"

#include <vector>

namespace cad {

// The length, or the angle in degrees, the dimension measures (before the style's factor).
double dimensionMeasurement(const DimensionGeom &dim);
// A length as the style writes it (its units, precision and measuring factor), or an angle.
QString formatDimensionLength(double value, const DimStyle &style);
QString formatDimensionAngle(double degrees, const DimStyle &style);
// The text the picture shows: the measured value with its prefix ("R", "%%c", "%%d" after angles),
// or the user's text with "<>" standing for it; "" for a text the user hid (" ").
QString dimensionText(const DimensionGeom &dim, const DimStyle &style);

struct DimensionBlockPicture {
    std::vector<Entity> entities; // in world coordinates, ByBlock properties, layer "0"
    QPointF textMiddle;           // where the text's middle lies (DXF group 11)
};
// The picture of a dimension of the kinds the engine makes (linear, aligned, angular, radius,
// diameter); empty for the others. `textStyle` may be null (then "Standard", width factor 1).
DimensionBlockPicture dimensionBlockPicture(const DimensionGeom &dim, const DimStyle &style,
                                            const TextStyle *textStyle);
// The picture with the drawing's own styles (the dimension's, else "Standard").
DimensionBlockPicture dimensionBlockPicture(const DimensionGeom &dim, const Document &doc);

// Adds the dimension to `owner` with its picture in a new anonymous block (group the calls in one undo
// step around it). The geometry's text position and block are filled in.
Status addDimension(Document &doc, ObjectId owner, Entity dimension, ObjectId *id = nullptr);
// Gives a dimension new geometry and a picture to match: its block is refilled when no other
// dimension shows it, else a new one is made.
Status updateDimension(Document &doc, ObjectId id, const DimensionGeom &geom);
// True for the kinds dimensionPicture draws.
bool canDrawDimension(const DimensionGeom &dim);

} // namespace cad
