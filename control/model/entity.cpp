/*
 * Implements the copy-on-write side of single- and multi-line texts, the pooling of their shared
 * parts, and the type names of entities. A setter first compares the new value with the current
 * one and asks for an own copy of the shared part only when they differ, so a text left at its
 * defaults allocates nothing. The pools later merge equal parts by hash and then by full
 * comparison, which is why equality and hash must cover the same fields.
 */
#include "entity.h"

#include <cstring>
#include <initializer_list>

namespace cad {

namespace {

// Equal to the bit: a value read from a file is written back as it was (-0 stays -0).
bool sameBits(double a, double b) {
    // NaN also equals itself here, so a part holding one can still be found again in the pool.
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

bool sameColumns(const MTextColumns &a, const MTextColumns &b) {
    return a.type == b.type && sameBits(a.width, b.width) && sameBits(a.gutter, b.gutter) &&
           sameBits(a.height, b.height);
}

// A hash of a shared part's fields, `h` the hash of its style.
quint64 mixed(std::initializer_list<quint64> values, quint64 h) {
    for (quint64 v : values)
        h = (h ^ v) * 0x100000001b3ull;
    return h;
}

} // namespace

bool TextGeom::Look::operator==(const Look &o) const {
    // The align point counts only when it is set apart from the position; the hash puts 0 in its
    // place in the other case, so that equal parts hash alike.
    return alignAtPosition == o.alignAtPosition && (alignAtPosition || sameBits(alignPoint, o.alignPoint)) &&
           sameBits(widthFactor, o.widthFactor) && sameBits(oblique, o.oblique) && hAlign == o.hAlign &&
           vAlign == o.vAlign && generation == o.generation && style == o.style;
}

const TextGeom::Look &TextGeom::defaultLook() {
    static const Look look;
    return look;
}

TextGeom::Look &TextGeom::changedLook() {
    // A null pointer means defaults, so a first change starts from a fresh default part. Call this
    // only when something really changes: it allocates or copies.
    if (!m_look)
        m_look = new Look;
    return *m_look; // detaches when shared
}

void TextGeom::setAlignPoint(const QPointF &point) {
    const Look &now = look();
    // The comparison is with the effective point: a text at (5, 5) that follows its position
    // ignores (5, 5), while (9, 5) sets the point apart.
    if (now.alignAtPosition ? sameBits(point, position) : sameBits(point, now.alignPoint))
        return;
    Look &l = changedLook();
    l.alignAtPosition = sameBits(point, position);
    // The unused point is cleared, so that parts which follow the position do not differ by a
    // leftover value.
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

quint64 TextGeom::Look::hash() const {
    return mixed({bitsOf(widthFactor), bitsOf(oblique), quint64(hAlign), quint64(vAlign), quint64(generation),
                  quint64(alignAtPosition), alignAtPosition ? 0 : bitsOf(alignPoint.x()),
                  alignAtPosition ? 0 : bitsOf(alignPoint.y())},
                 quint64(qHash(style)));
}

bool MTextGeom::Look::operator==(const Look &o) const {
    return sameBits(rotation, o.rotation) && sameBits(direction, o.direction) && angleGiven == o.angleGiven &&
           attachment == o.attachment &&
           drawingDirection == o.drawingDirection && sameBits(lineSpacing, o.lineSpacing) &&
           style == o.style && mirrored == o.mirrored && sameColumns(columns, o.columns);
}

quint64 MTextGeom::Look::hash() const {
    // The two flags take a bit each, mirrored 1 and angleGiven 2, so both together give 3. A field
    // added to the comparison may be left out here at the price of more collisions, but one left
    // out of the comparison must not be hashed.
    return mixed({bitsOf(rotation), bitsOf(direction.x()), bitsOf(direction.y()), quint64(attachment),
                  quint64(drawingDirection), bitsOf(lineSpacing), quint64(mirrored) | quint64(angleGiven) << 1,
                  quint64(columns.type),
                  bitsOf(columns.width), bitsOf(columns.gutter), bitsOf(columns.height)},
                 quint64(qHash(style)));
}

const MTextGeom::Look &MTextGeom::defaultLook() {
    static const Look look;
    return look;
}

MTextGeom::Look &MTextGeom::changedLook() {
    if (!m_look)
        m_look = new Look;
    return *m_look; // detaches when shared
}

// The stored direction is left alone; it then no longer agrees with the rotation, which tells that
// the angle was edited.
void MTextGeom::setRotation(double degrees) {
    if (!sameBits(degrees, rotation()))
        changedLook().rotation = degrees;
}

void MTextGeom::setDirection(const QPointF &direction) {
    const double angle = mtextRotation(direction);
    // Both are compared because the rotation may have been changed since: after direction (0, 1)
    // and a rotation set to 45, giving (0, 1) again must bring back 90. A null direction gives 0.
    if (sameBits(direction, this->direction()) && sameBits(angle, rotation()))
        return;
    Look &l = changedLook();
    l.direction = direction;
    l.rotation = angle;
}

void MTextGeom::setAngleGiven(bool given) {
    if (given != angleGiven())
        changedLook().angleGiven = given;
}

void MTextGeom::setAttachment(int attachment) {
    if (attachment != this->attachment())
        changedLook().attachment = attachment;
}

void MTextGeom::setDrawingDirection(int direction) {
    if (direction != drawingDirection())
        changedLook().drawingDirection = direction;
}

void MTextGeom::setLineSpacing(double factor) {
    if (!sameBits(factor, lineSpacing()))
        changedLook().lineSpacing = factor;
}

void MTextGeom::scaleSizes(double factor) {
    height *= factor;
    width *= factor;
    // The columns lie in the shared part, so they are scaled in a copy and stored through the
    // setter, which leaves other texts untouched. Line spacing is a factor and stays.
    MTextColumns scaled = columns();
    scaled.width *= factor;
    scaled.gutter *= factor;
    scaled.height *= factor;
    setColumns(scaled);
}

void MTextGeom::setStyle(const QString &name) {
    if (name != style())
        changedLook().style = name;
}

void MTextGeom::setMirrored(bool mirrored) {
    if (mirrored != this->mirrored())
        changedLook().mirrored = mirrored;
}

void MTextGeom::setColumns(const MTextColumns &columns) {
    if (!sameColumns(columns, this->columns()))
        changedLook().columns = columns;
}

template <typename Look> void LookPool<Look>::share(QSharedDataPointer<Look> &look, const Look &defaults) {
    if (!look)
        return;
    // Read through a const reference: plain access to a shared part would detach it and make the
    // very copy this is meant to save.
    const Look &value = *qAsConst(look);
    if (value == defaults) {
        look = QSharedDataPointer<Look>();
        return;
    }
    QVector<QSharedDataPointer<Look>> &same = m_looks[value.hash()];
    // Different parts may fall under one hash, so each candidate is compared in full.
    for (const QSharedDataPointer<Look> &kept : qAsConst(same)) {
        if (*kept == value) {
            look = kept;
            return;
        }
    }
    // Past the limit a new part simply stays with its text, while parts already kept go on being
    // matched. The pool's own reference makes a later setter detach, so a kept part never changes
    // under its hash.
    if (m_count < kMost) {
        same.append(look);
        ++m_count;
    }
}

void TextLookPool::share(TextGeom &text) {
    m_texts.share(text.m_look, TextGeom::defaultLook());
}

void TextLookPool::share(MTextGeom &text) {
    m_mtexts.share(text.m_look, MTextGeom::defaultLook());
}

QString entityTypeName(const Entity &entity) {
    // Indexed by the variant's index, so the order must follow EntityType: 9 gives INSERT. Raw, at
    // 15, lies past the end and has to return before the lookup.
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
