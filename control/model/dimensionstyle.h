#pragma once

// The values of a dimension style the display uses for dimensions and leaders: from the drawing's
// DIMSTYLE record of that name (kept as read), overridden by the entity's own (its extended data
// "ACAD" holds a "DSTYLE" list of code and value pairs). What neither gives takes the metric default.

#include "rawgroups.h"

#include <QString>

namespace cad {

class Document;

struct DimensionStyle {
    double scale = 1;            // DIMSCALE (0 read as 1): every size below is multiplied by it
    double arrowSize = 2.5;      // DIMASZ
    double tickSize = 0;         // DIMTSZ: > 0 draws ticks instead of arrowheads
    double textHeight = 2.5;     // DIMTXT
    double extensionOffset = 0.625; // DIMEXO: gap between the measured point and its extension line
    double extensionBeyond = 1.25;  // DIMEXE: how far an extension line runs past the dimension line
    double textGap = 0.625;      // DIMGAP
    double lengthFactor = 1;     // DIMLFAC
    double rounding = 0;         // DIMRND
    int decimals = 2;            // DIMDEC
    int angleDecimals = 0;       // DIMADEC
    int zeros = 8;               // DIMZIN: 8 drops trailing zeros, 4 a leading zero
    QString suffix;              // DIMPOST ("<>" stands for the value)

    double arrow() const { return arrowSize * scale; }
    double tick() const { return tickSize * scale; }
    double text() const { return textHeight * scale; }
};

// The style `name` as the drawing holds it, with the overrides in `xdata` (the entity's extended data,
// may be null).
DimensionStyle dimensionStyle(const Document &doc, const QString &name, const RawGroups *xdata);

// A measured value as the style writes it: rounded, with its decimals and zeros, in its suffix.
QString formattedMeasurement(double value, const DimensionStyle &style, bool angle);

} // namespace cad
