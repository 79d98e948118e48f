#include "entity.h"

#include <cstring>

namespace cad {

namespace {

// Equal to the bit: a value read from a file is written back as it was (-0 stays -0).
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const QPointF &a, const QPointF &b) {
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

quint64 bitsOf(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

bool TextGeom::Look::operator==(const Look &o) const {
    return alignAtPosition == o.alignAtPosition && (alignAtPosition || sameBits(alignPoint, o.alignPoint)) &&
           sameBits(widthFactor, o.widthFactor) && sameBits(oblique, o.oblique) && hAlign == o.hAlign &&
           vAlign == o.vAlign && generation == o.generation && style == o.style;
}

const TextGeom::Look &TextGeom::defaultLook() {
    static const Look look;
    return look;
}

TextGeom::Look &TextGeom::changedLook() {
    if (!m_look)
        m_look = new Look;
    return *m_look; // detaches when shared
}

void TextGeom::setAlignPoint(const QPointF &point) {
    const Look &now = look();
    if (now.alignAtPosition ? sameBits(point, position) : sameBits(point, now.alignPoint))
        return;
    Look &l = changedLook();
    l.alignAtPosition = sameBits(point, position);
    l.alignPoint = l.alignAtPosition ? QPointF() : point;
}

void TextGeom::setWidthFactor(double factor) {
    if (!sameBits(factor, widthFactor()))
        changedLook().widthFactor = factor;
}

void TextGeom::setOblique(double degrees) {
    if (!sameBits(degrees, oblique()))
        changedLook().oblique = degrees;
}

void TextGeom::setAlignment(int horizontal, int vertical) {
    if (horizontal == hAlign() && vertical == vAlign())
        return;
    Look &l = changedLook();
    l.hAlign = horizontal;
    l.vAlign = vertical;
}

void TextGeom::setGeneration(int flags) {
    if (flags != generation())
        changedLook().generation = flags;
}

void TextGeom::setStyle(const QString &name) {
    if (name != style())
        changedLook().style = name;
}

void TextLookPool::share(TextGeom &text) {
    if (!text.m_look)
        return;
    const TextGeom::Look &look = *qAsConst(text.m_look);
    if (look == TextGeom::defaultLook()) {
        text.m_look = QSharedDataPointer<TextGeom::Look>();
        return;
    }
    quint64 h = quint64(qHash(look.style));
    for (quint64 v : {bitsOf(look.widthFactor), bitsOf(look.oblique), quint64(look.hAlign), quint64(look.vAlign),
                      quint64(look.generation), quint64(look.alignAtPosition),
                      look.alignAtPosition ? 0 : bitsOf(look.alignPoint.x()),
                      look.alignAtPosition ? 0 : bitsOf(look.alignPoint.y())})
        h = (h ^ v) * 0x100000001b3ull;
    QVector<QSharedDataPointer<TextGeom::Look>> &same = m_looks[h];
    for (const QSharedDataPointer<TextGeom::Look> &kept : qAsConst(same)) {
        if (*kept == look) {
            text.m_look = kept;
            return;
        }
    }
    if (m_count < kMost) {
        same.append(text.m_look);
        ++m_count;
    }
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
