#include "controlvariables.h"

namespace {
struct ControlVariableSpec {
    const char *name;
    int defaultValue;
    int min, max;
};

// Drawing aids start as a new drawing view shows them: snap to endpoint, midpoint, centre and
// intersection (39), object tracking on; grid, ortho, polar tracking and lineweights off. Dynamic
// input starts off: the view flips it on once when it is created.
const ControlVariableSpec kVariables[] = {
    {"GRIDMODE", 0, 0, 1},           {"ORTHOMODE", 0, 0, 1}, {"OSMODE", 39, 0, 16383},
    {"Vx_SetPoloarTracee", 0, 0, 1}, {"DYNTRACE", 1, 0, 1},  {"DYNINPUT", 0, 0, 3},
};

const ControlVariableSpec *find(const QString &name) {
    for (const auto &spec : kVariables) {
        if (name.compare(QLatin1String(spec.name), Qt::CaseInsensitive) == 0)
            return &spec;
    }
    return nullptr;
}
} // namespace

ControlVariables::ControlVariables() {
    for (const auto &spec : kVariables)
        m_values.insert(QString::fromLatin1(spec.name).toUpper(), spec.defaultValue);
}

bool ControlVariables::isControlVariable(const QString &name) {
    return find(name) != nullptr;
}

QStringList ControlVariables::names() {
    QStringList list;
    for (const auto &spec : kVariables)
        list.append(QString::fromLatin1(spec.name));
    return list;
}

bool ControlVariables::get(const QString &name, int *value) const {
    if (!find(name))
        return false;
    *value = m_values.value(name.toUpper());
    return true;
}

bool ControlVariables::set(const QString &name, int value) {
    const ControlVariableSpec *spec = find(name);
    if (!spec || value < spec->min || value > spec->max)
        return false;
    m_values.insert(name.toUpper(), value);
    return true;
}
