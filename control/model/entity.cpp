#include "entity.h"

namespace cad {

void PolylineVertex::setWidths(double start, double end) {
    if (!m_extras && start == 0 && end == 0)
        return;
    Extras &e = extras();
    e.startWidth = start;
    e.endWidth = end;
    dropPlainExtras();
}

const std::shared_ptr<const RawGroups> &PolylineVertex::xdata() const {
    static const std::shared_ptr<const RawGroups> none;
    return m_extras ? m_extras->xdata : none;
}

void PolylineVertex::setXData(std::shared_ptr<const RawGroups> xdata) {
    if (!m_extras && !xdata)
        return;
    extras().xdata = std::move(xdata);
    dropPlainExtras();
}

PolylineVertex::Extras &PolylineVertex::extras() {
    if (!m_extras)
        m_extras = new Extras;
    return *m_extras; // detaches when shared
}

void PolylineVertex::dropPlainExtras() {
    const Extras &e = *qAsConst(m_extras);
    if (e.startWidth == 0 && e.endWidth == 0 && !e.xdata)
        m_extras = QSharedDataPointer<Extras>();
}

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
