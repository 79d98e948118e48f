/*
 * Keeps the one table of drawing variables and checks values against it. A caller finds a row by
 * name, then passes that row with a candidate value to be converted to the row's type and held to
 * its range. Nothing here stores a document's current values.
 */
#include "drawingvariables.h"

#include <cmath>

namespace cad {

const QVector<DrawingVariable> &drawingVariables() {
    // Built on the first call and never changed afterwards, so the row pointers handed out by the
    // lookup stay valid. Text rows carry 0, 0 as bounds, which are not read.
    static const QVector<DrawingVariable> table = {
        {"LTSCALE", QVariant::Double, 1.0, 1e-9, 1e9},
        {"LWDISPLAY", QVariant::Int, 0, 0, 1},
        {"CLAYER", QVariant::String, QStringLiteral("0"), 0, 0},
        {"CECOLOR", QVariant::Int, 256, 0, 256},
        {"CELTYPE", QVariant::String, QStringLiteral("ByLayer"), 0, 0},
        {"CELWEIGHT", QVariant::Int, -1, -3, 211},
        {"TEXTSIZE", QVariant::Double, 2.5, 1e-9, 1e9},
        {"TEXTSTYLE", QVariant::String, QStringLiteral("Standard"), 0, 0},
        {"DIMSTYLE", QVariant::String, QStringLiteral("Standard"), 0, 0},
        {"PDMODE", QVariant::Int, 0, 0, 100},
        {"PDSIZE", QVariant::Double, 0.0, -1e9, 1e9},
        {"INSUNITS", QVariant::Int, 4, 0, 24},
        {"MEASUREMENT", QVariant::Int, 1, 0, 1},
        {"DWGCODEPAGE", QVariant::String, QStringLiteral("ANSI_936"), 0, 0},
        {"ACADVER", QVariant::String, QStringLiteral("AC1015"), 0, 0},
    };
    return table;
}

const DrawingVariable *findDrawingVariable(const QString &name) {
    const QString key = (name.startsWith(QLatin1Char('$')) ? name.mid(1) : name).toUpper();
    for (const DrawingVariable &v : drawingVariables()) {
        if (key == QLatin1String(v.name))
            return &v;
    }
    return nullptr;
}

QVariant checkedVariableValue(const DrawingVariable &var, const QVariant &value) {
    bool ok = false;
    switch (var.type) {
    case QVariant::Int: {
        // Read as a double first, so that 2.5 is refused instead of rounded; NaN fails the floor
        // comparison.
        const double d = value.toDouble(&ok);
        if (!ok || d != std::floor(d) || d < var.min || d > var.max)
            return {};
        return int(d);
    }
    case QVariant::Double: {
        const double d = value.toDouble(&ok);
        // NaN compares false with both bounds, so the range test alone would let it through.
        if (!ok || !std::isfinite(d) || d < var.min || d > var.max)
            return {};
        return d;
    }
    default:
        if (!value.canConvert<QString>())
            return {};
        return value.toString();
    }
}

} // namespace cad
