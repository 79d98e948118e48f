/*
 * Resolves a dimension style by name into the values the picture needs, and writes measured values
 * as text with them. The settings are laid over each other, later ones winning: the defaults, the
 * raw DIMSTYLE record, the style the drawing models with its kept groups, then the dimension's own
 * overrides. Raw groups from these sources go through apply, which ignores codes it does not know.
 */
#include "dimensionstyle.h"

#include "document.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// The group codes of the values the display uses, as DIMSTYLE records and overrides give them.
struct StyleField {
    // One of the two member pointers is set and the other null; apply tests `real` to tell which.
    int code;
    double DimensionStyle::*real;
    int DimensionStyle::*integer;
};
const StyleField kStyleFields[] = {
    {40, &DimensionStyle::scale, nullptr},
    {41, &DimensionStyle::arrowSize, nullptr},
    {142, &DimensionStyle::tickSize, nullptr},
    {140, &DimensionStyle::textHeight, nullptr},
    {42, &DimensionStyle::extensionOffset, nullptr},
    {44, &DimensionStyle::extensionBeyond, nullptr},
    {147, &DimensionStyle::textGap, nullptr},
    {144, &DimensionStyle::lengthFactor, nullptr},
    {45, &DimensionStyle::rounding, nullptr},
    {271, nullptr, &DimensionStyle::decimals},
    {179, nullptr, &DimensionStyle::angleDecimals},
    {78, nullptr, &DimensionStyle::zeros},
};

void apply(DimensionStyle &style, int code, const std::string &value) {
    if (code == 3) {
        style.suffix = QString::fromUtf8(value.data(), int(value.size()));
        return;
    }
    for (const StyleField &f : kStyleFields) {
        if (f.code != code)
            continue;
        if (f.real) {
            // A negative or huge value leaves the earlier setting in place, except for code 144:
            // there -2 becomes 2, and a magnitude of 1e12 or more becomes 1.
            const double v = finiteGroupReal(value);
            if (v >= 0 && v < 1e12) // sizes and factors; a negative DIMLFAC (paper space) counts as it is
                style.*f.real = v;
            else if (code == 144)
                style.*f.real = std::abs(v) < 1e12 ? std::abs(v) : 1;
        } else {
            const double v = finiteGroupReal(value);
            if (v >= 0 && v <= 16)
                style.*f.integer = int(v);
        }
        return;
    }
}

// The "ACAD" application's "DSTYLE" list: {1070 code, value} pairs between "{" and "}".
void applyOverrides(DimensionStyle &style, const RawGroups &xdata) {
    bool acad = false, list = false;
    int pending = -1;
    for (const RawGroup &g : xdata) {
        if (g.code == 1001) {
            acad = g.value == "ACAD";
            list = false;
            continue;
        }
        if (!acad)
            continue;
        if (g.code == 1000 && !list && g.value == "DSTYLE") {
            list = true;
            continue;
        }
        if (!list)
            continue;
        if (g.code == 1002) {
            if (g.value == "}")
                list = false;
            continue;
        }
        // A 1070 group is a code when none is pending and a value otherwise, so 1070 271 followed
        // by 1070 3 sets three decimals. Codes apply does not know still use up their value, which
        // keeps the pairs in step.
        if (pending < 0 && g.code == 1070) {
            pending = int(finiteGroupReal(g.value));
            continue;
        }
        if (pending >= 0) {
            apply(style, pending, g.value);
            pending = -1;
        }
    }
}

} // namespace

DimensionStyle dimensionStyle(const Document &doc, const QString &name, const RawGroups *xdata) {
    DimensionStyle style;
    if (const DrawingKeep *keep = doc.drawingKeep()) {
        const auto table = keep->tables.find("DIMSTYLE");
        if (table != keep->tables.end()) {
            for (const RawRecord &record : table->second) {
                const auto named = std::find_if(record.groups.cbegin(), record.groups.cend(),
                                                [](const RawGroup &g) { return g.code == 2; });
                if (named == record.groups.cend() ||
                    QString::fromUtf8(named->value.data(), int(named->value.size()))
                            .compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                for (const RawGroup &g : record.groups)
                    if (g.code != 2)
                        apply(style, g.code, g.value);
                break;
            }
        }
    }
    // A style the drawing models (read from the file or made in the style dialog): its settings,
    // then what its record held besides them.
    if (const ObjectId id = doc.dimStyleId(name)) {
        // Overwrites what the raw record gave for these fields. Tick size, rounding, zeros and
        // suffix are not copied here, so they keep the earlier value unless the kept groups below
        // set them.
        const DimStyle &modelled = *doc.dimStyle(id);
        style.scale = modelled.scale;
        style.arrowSize = modelled.arrowSize;
        style.textHeight = modelled.textHeight;
        style.extensionOffset = modelled.extensionOffset;
        style.extensionBeyond = modelled.extensionExtend;
        style.textGap = modelled.textGap;
        style.lengthFactor = std::abs(modelled.measureFactor);
        style.decimals = modelled.precision;
        style.angleDecimals = modelled.angularPrecision;
        if (modelled.keep)
            for (const RawGroup &g : modelled.keep->groups)
                apply(style, g.code, g.value);
    }
    if (xdata)
        applyOverrides(style, *xdata);
    if (!(style.scale > 0))
        style.scale = 1; // 0: scaled to the layout by the viewport, which is not known here
    // Checked after all layers, since an override can also set 0, which would make every length
    // read as zero.
    if (!(style.lengthFactor > 0))
        style.lengthFactor = 1;
    return style;
}

QString formattedMeasurement(double value, const DimensionStyle &style, bool angle) {
    // Rounds to the nearest multiple: with a rounding of 0.25, 3.3 becomes 3.25. Angles are left
    // as they are.
    if (style.rounding > 0 && !angle)
        value = std::round(value / style.rounding) * style.rounding;
    QString text = QString::number(value, 'f', angle ? style.angleDecimals : style.decimals);
    // The test for a point protects whole numbers: 12.500 becomes 12.5 and 12.000 becomes 12, but
    // 100 keeps its zeros.
    if ((style.zeros & 8) && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Comes after the trimming, so a 0.00 already cut to 0 keeps its digit, while 0.5 becomes .5
    // and -0.5 becomes -.5.
    if ((style.zeros & 4) && (text.startsWith(QLatin1String("0.")) || text.startsWith(QLatin1String("-0."))))
        text.remove(text.indexOf(QLatin1Char('0')), 1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    if (angle)
        text += QStringLiteral("%%d");
    // A suffix holding "<>" is a template around the value, otherwise it is appended: "<> mm" and
    // " mm" both turn 12.5 into "12.5 mm". For angles the degree code is already part of the
    // value.
    if (!style.suffix.isEmpty())
        text = style.suffix.contains(QLatin1String("<>")) ? QString(style.suffix).replace(QLatin1String("<>"), text)
                                                          : text + style.suffix;
    return text;
}

} // namespace cad
