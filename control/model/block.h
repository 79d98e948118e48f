#pragma once

// A block definition. Its entities (including attribute definitions) live in the Document under the
// block's id, in draw order, like the entities of a layout. Names starting with "*" are anonymous
// (dimension pictures, hatches).

#include <QPointF>
#include <QString>

namespace cad {

struct Block {
    QString name;
    QPointF basePoint;
    int flags = 0; // 1 anonymous, 2 has attribute definitions
    QString description;

    bool operator==(const Block &o) const {
        return name == o.name && basePoint == o.basePoint && flags == o.flags && description == o.description;
    }
};

} // namespace cad
