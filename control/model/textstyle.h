#pragma once

// A text style record; "Standard" always exists. Fonts are kept as named in the file; the display
// draws every text with one scalable font that has CJK glyphs.

#include "rawgroups.h"

#include <QString>
#include <memory>

namespace cad {

struct TextStyle {
    QString name;
    QString font = QStringLiteral("txt");
    QString bigFont;
    double fixedHeight = 0; // 0 = texts give their own height
    double widthFactor = 1;
    double oblique = 0;     // degrees
    int generation = 0;     // 2 backwards, 4 upside down
    int flags = 0;
    std::shared_ptr<const RecordKeep> keep; // what the file held besides the above; null when nothing

    bool operator==(const TextStyle &o) const {
        return name == o.name && font == o.font && bigFont == o.bigFont && fixedHeight == o.fixedHeight &&
               widthFactor == o.widthFactor && oblique == o.oblique && generation == o.generation &&
               flags == o.flags && keep == o.keep;
    }
};

} // namespace cad
