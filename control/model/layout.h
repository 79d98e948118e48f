#pragma once

// A layout: the model ("Model", always first) or a named paper layout. Each owns its entities in draw
// order in the Document under the layout's id.

#include <QString>

namespace cad {

struct Layout {
    QString name;
    int tabOrder = 0;
    bool isModel() const { return name == QLatin1String("Model"); }

    bool operator==(const Layout &o) const { return name == o.name && tabOrder == o.tabOrder; }
};

} // namespace cad
