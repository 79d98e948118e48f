#pragma once

// A block definition. Its entities (including attribute definitions) live in the Document under the
// block's id, in draw order, like the entities of a layout. Names starting with "*" are anonymous
// (dimension pictures, hatches).

#include "rawgroups.h"

#include <QPointF>
#include <QString>
#include <memory>

namespace cad {

struct Block {
    QString name;
    QPointF basePoint;
    int flags = 0; // 1 anonymous, 2 has attribute definitions
    QString description;
    std::shared_ptr<const RecordKeep> keep; // what the file held besides the above; null when nothing

    bool operator==(const Block &o) const {
        return name == o.name && basePoint == o.basePoint && flags == o.flags &&
               description == o.description && keep == o.keep;
    }
};

} // namespace cad
