#pragma once

// The drawing variables the engine keeps in a document and writes to the file header: one table of
// names, types, defaults and allowed values.

#include <QString>
#include <QVariant>
#include <QVector>

namespace cad {

struct DrawingVariable {
    const char *name;
    QVariant::Type type; // Int, Double or String
    QVariant defaultValue;
    double min, max;     // for numbers
};

const QVector<DrawingVariable> &drawingVariables();
const DrawingVariable *findDrawingVariable(const QString &name); // case-insensitive, "$" prefix allowed
// The value converted to the variable's type, or an invalid QVariant when it does not fit.
QVariant checkedVariableValue(const DrawingVariable &var, const QVariant &value);

} // namespace cad
