#include "entity.h"

namespace cad {

QString entityTypeName(const Entity &entity) {
    static const char *const names[] = {"LINE",  "CIRCLE", "ARC",    "ELLIPSE", "POLYLINE",  "POINT",  "TEXT",
                                        "MTEXT", "SPLINE", "INSERT", "ATTDEF",  "HATCH", "DIMENSION", "LEADER",
                                        "SOLID"};
    if (const auto *raw = entity.as<RawGeom>())
        return raw->kind;
    if (const auto *pl = entity.as<PolylineGeom>())
        return pl->lightweight ? QStringLiteral("LWPOLYLINE") : QStringLiteral("POLYLINE");
    return QString::fromLatin1(names[entity.geom.index()]);
}

} // namespace cad
