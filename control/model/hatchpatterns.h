#pragma once

// The predefined hatch patterns the engine offers, written from their published line geometry: each
// family of parallel lines by its angle, a base point, the offset from one line to the next (along
// the line, then across it) and its dashes, in inches. Metric drawings take them 25.4 times larger,
// in millimetres, as metric pattern files do.

#include "entity.h"

#include <QString>
#include <QVector>

namespace cad {

struct HatchPattern {
    QString name;
    QString description;
    bool solid = false;
    QVector<HatchPatternLine> lines; // offsets in the line's own axes (along, across), inches
};

// What the user chooses for a new hatch.
struct HatchOptions {
    QString pattern = QStringLiteral("ANSI31");
    double scale = 1;
    double angle = 0;    // degrees
    int islandStyle = 0; // 0 normal, 1 outermost, 2 ignore
};

const QVector<HatchPattern> &predefinedHatchPatterns();
// The pattern of that name (any case); null for a name the engine does not know.
const HatchPattern *findHatchPattern(const QString &name);

// The lines as a HATCH stores them, in drawing units: scaled, turned by `angle` degrees, offsets as
// drawing vectors.
QVector<HatchPatternLine> hatchPatternLines(const HatchPattern &pattern, double scale, double angle, bool metric);

// A hatch of a predefined pattern over the loops; `style` 0 normal, 1 outermost, 2 ignore islands.
HatchGeom makeHatch(const HatchPattern &pattern, double scale, double angle, bool metric, int style,
                    const QVector<HatchLoop> &loops);

} // namespace cad
