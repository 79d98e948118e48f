#pragma once

// A layer record. Rules the Document enforces: "0" always exists and keeps its name; names are unique
// (case-insensitive) and valid; the current layer cannot be frozen; the colour is an index 1..255 or a
// true colour (never ByLayer/ByBlock); the lineweight is Default or a standard value; the linetype exists.

#include "cadcolor.h"
#include "lineweight.h"
#include "rawgroups.h"

#include <QString>
#include <memory>

namespace cad {

struct Layer {
    QString name;
    bool on = true;
    bool frozen = false;
    bool locked = false;
    bool plot = true;
    CadColor color = CadColor::fromIndex(7);
    QString linetype = QStringLiteral("Continuous");
    int lineweight = Lineweight::Default;
    std::shared_ptr<const RecordKeep> keep; // what the file held besides the above; null when nothing

    bool operator==(const Layer &o) const {
        return name == o.name && on == o.on && frozen == o.frozen && locked == o.locked && plot == o.plot &&
               color == o.color && linetype == o.linetype && lineweight == o.lineweight && keep == o.keep;
    }
    bool operator!=(const Layer &o) const { return !(*this == o); }
};

// Names the drawing format accepts for table records: not empty, none of <>/\":;?*|=` and no
// leading/trailing blanks. Block names may start with "*" (anonymous blocks).
bool isValidTableName(const QString &name);
bool isValidBlockName(const QString &name);
// Layer names may start with "*" as well: other programs keep system layers so (*ADSK_SYSTEM_LIGHTS).
bool isValidLayerName(const QString &name);

} // namespace cad
