#pragma once

// A linetype: a repeating dash pattern in drawing units (> 0 dash, < 0 gap, 0 dot), scaled at display
// by LTSCALE and the entity's own scale. "ByLayer", "ByBlock" and "Continuous" always exist. The
// standard library below holds the names the properties panel writes; an entity or layer set to one
// of them gets it added to the drawing's table.

#include "rawgroups.h"

#include <QString>
#include <QVector>
#include <memory>

namespace cad {

struct Linetype {
    QString name;
    QString description;
    QVector<double> dashes;
    // A complex pattern as the file held it (its length 40, then 49 to 9: dashes with their shapes and
    // texts, 340 naming a shape file's style); written back while the dashes stay those read. Null
    // when plain.
    std::shared_ptr<const RawGroups> elements = nullptr;

    double patternLength() const;
    bool isContinuous() const { return dashes.isEmpty(); }
    bool operator==(const Linetype &o) const {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && description == o.description &&
               dashes == o.dashes && elements == o.elements;
    }
};

// The built-in definitions (Continuous, the ISO 02..15 set, BORDER, CENTER, DASHDOT, DASHED, DIVIDE, DOT,
// FENCELIN1, HIDDEN, HOT_WATER, PHANTOM); lookup is case-insensitive. Returns nullptr when unknown.
const Linetype *standardLinetype(const QString &name);
const QVector<Linetype> &standardLinetypes();
bool isByLayerOrByBlock(const QString &linetypeName);

} // namespace cad
