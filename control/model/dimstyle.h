#pragma once

// A dimension style record: what the engine draws a dimension's picture with. "Standard" always
// exists. The members carry the DXF variables' names; what a file's record holds besides these
// stays in `keep` and is written back.

#include "rawgroups.h"

#include <QString>
#include <memory>

namespace cad {

struct DimStyle {
    enum Units { Scientific = 1, Decimal = 2, Engineering = 3, Architectural = 4, Fractional = 5 };

    QString name;
    double scale = 1;               // DIMSCALE: every size below is multiplied by it
    double arrowSize = 2.5;         // DIMASZ
    double extensionOffset = 0.625; // DIMEXO: gap between the object and its extension line
    double extensionExtend = 1.25;  // DIMEXE: extension lines run on past the dimension line
    double textHeight = 2.5;        // DIMTXT
    double textGap = 0.625;         // DIMGAP: space around the text
    double measureFactor = 1;       // DIMLFAC: lengths are measured times this
    int precision = 2;              // DIMDEC: decimal places of lengths
    int angularPrecision = 0;       // DIMADEC: decimal places of angles
    int units = Decimal;            // DIMLUNIT
    int textAbove = 1;              // DIMTAD: 0 centred in the dimension line, 1 above it
    bool textHorizontal = false;    // DIMTIH and DIMTOH: texts read horizontally, else along the line
    QString textStyle = QStringLiteral("Standard"); // DIMTXSTY
    int flags = 0;
    std::shared_ptr<const RecordKeep> keep; // what the file held besides the above; null when nothing

    // What a file's record means by the groups it leaves out (the DXF defaults, in inches).
    static DimStyle fileDefaults() {
        DimStyle s;
        s.arrowSize = 0.18;
        s.extensionOffset = 0.0625;
        s.extensionExtend = 0.18;
        s.textHeight = 0.18;
        s.textGap = 0.09;
        s.precision = 4;
        s.textAbove = 0;
        s.textHorizontal = true;
        return s;
    }

    bool operator==(const DimStyle &o) const {
        return name == o.name && scale == o.scale && arrowSize == o.arrowSize &&
               extensionOffset == o.extensionOffset && extensionExtend == o.extensionExtend &&
               textHeight == o.textHeight && textGap == o.textGap && measureFactor == o.measureFactor &&
               precision == o.precision && angularPrecision == o.angularPrecision && units == o.units &&
               textAbove == o.textAbove && textHorizontal == o.textHorizontal && textStyle == o.textStyle &&
               flags == o.flags && keep == o.keep;
    }
};

} // namespace cad
