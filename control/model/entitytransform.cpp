#include "entitytransform.h"

#include "rawtransform.h"

#include <QtMath>
#include <cmath>
#include <type_traits>

namespace cad {

namespace {

constexpr double kFullTurnTolerance = 1e-9;

// cos and sin of an angle in degrees, exact for multiples of 90 degrees.
void cosSin(double degrees, double *c, double *s) {
    const double quarters = degrees / 90.0;
    const double whole = std::round(quarters);
    if (std::abs(quarters - whole) < 1e-12) {
        static const double table[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const int q = ((int(std::fmod(whole, 4.0)) % 4) + 4) % 4;
        *c = table[q][0];
        *s = table[q][1];
        return;
    }
    *c = std::cos(qDegreesToRadians(degrees));
    *s = std::sin(qDegreesToRadians(degrees));
}

// Direction of a vector in degrees, exact along the axes.
double degreesOf(const QPointF &v) {
    if (v.y() == 0)
        return v.x() >= 0 ? 0 : 180;
    if (v.x() == 0)
        return v.y() > 0 ? 90 : 270;
    return qRadiansToDegrees(std::atan2(v.y(), v.x()));
}

double normalizedRadians(double radians) {
    return qDegreesToRadians(normalizedDegrees(qRadiansToDegrees(radians)));
}

// Angular distance between two directions in degrees, 0..180.
double angularDistance(double a, double b) {
    const double d = normalizedDegrees(a - b);
    return std::min(d, 360 - d);
}

// The end angle of a sweep from `start` (both in [0, full)), keeping a full turn a full turn.
double endOfSweep(double start, double sweep, double full) {
    if (std::abs(sweep) >= full - kFullTurnTolerance)
        return start + (sweep > 0 ? full : -full);
    double end = std::fmod(start + sweep, full);
    if (end < 0)
        end += full;
    return end;
}

// Counter-clockwise sweep from a to b in degrees, in (0, 360].
double ccwSweep(double a, double b) {
    double s = std::fmod(b - a, 360.0);
    if (s <= kFullTurnTolerance)
        s += 360;
    return s;
}

// An arc kept counter-clockwise: the image of the arc from a0 to a1 (degrees).
void mapCcwArc(const Transform2D &t, double *a0, double *a1) {
    const double sweep = ccwSweep(*a0, *a1);
    const double start = t.mapAngle(t.isMirror() ? *a1 : *a0);
    *a0 = start;
    *a1 = endOfSweep(start, sweep, 360);
}

// The rotation of readable text along a mirrored baseline `direction`: of the two ways to read along
// that line, the one nearer the old rotation (left-to-right or bottom-to-top on a tie). `reversed`
// tells whether the text now reads against the mirrored baseline.
double readableRotation(double oldRotation, double direction, bool *reversed) {
    const double along = normalizedDegrees(direction);
    const double against = normalizedDegrees(direction + 180);
    const double dAlong = angularDistance(along, oldRotation),
                 dAgainst = angularDistance(against, oldRotation);
    bool useAgainst = dAgainst < dAlong;
    if (std::abs(dAlong - dAgainst) < 1e-9) {
        double c, s;
        cosSin(along, &c, &s);
        useAgainst = c < -1e-12 || (std::abs(c) <= 1e-12 && s < 0);
    }
    if (reversed)
        *reversed = useAgainst;
    return useAgainst ? against : along;
}

double mappedRotation(const Transform2D &t, double rotation, bool *reversed = nullptr) {
    if (reversed)
        *reversed = false;
    if (!t.isMirror())
        return t.mapAngle(rotation);
    return readableRotation(rotation, t.mapAngle(rotation), reversed);
}

void transformText(TextGeom &g, const Transform2D &t) {
    QPointF alignPoint = t.map(g.alignPoint());
    g.position = t.map(g.position);
    g.height *= t.scaleFactor();
    bool reversed = false;
    g.rotation = mappedRotation(t, g.rotation, &reversed);
    // Aligned and fitted texts run from position to alignPoint: reading the other way swaps them.
    if (reversed && (g.hAlign() == 3 || g.hAlign() == 5))
        std::swap(g.position, alignPoint);
    g.setAlignPoint(alignPoint);
}

// Absolute heights in the formatting codes ("\H2.5;") scale with the text; relative ones ("\H2x;") not.
QString scaledMTextCodes(const QString &text, double factor) {
    if (factor == 1 || !text.contains(QLatin1String("\\H")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        if (c != QLatin1Char('\\') || i + 1 >= text.size())
            continue;
        const QChar code = text[i + 1];
        if (code != QLatin1Char('H')) { // an escaped backslash or another code: copy the code letter
            out += code;
            ++i;
            continue;
        }
        // A height is a short number: a ';' far on ends no code (and a text of many open codes is
        // still read in one pass).
        const int found = text.midRef(i + 2, 64).indexOf(QLatin1Char(';'));
        const int end = found < 0 ? -1 : i + 2 + found;
        const QString value = end < 0 ? QString() : text.mid(i + 2, end - i - 2);
        bool ok = false;
        const double h = value.toDouble(&ok);
        out += code;
        ++i;
        if (ok) {
            out += QString::number(h * factor, 'g', 12);
            i = end - 1; // the ';' is copied next
        }
    }
    return out;
}

void transformPolylineVertices(PolylineVertices &vertices, const Transform2D &t, bool scaleWidths) {
    for (PolylineVertex &v : vertices) {
        v.point = t.map(v.point);
        if (t.isMirror())
            v.bulge = -v.bulge;
    }
    for (int i = 0; vertices.hasExtras() && i < vertices.size(); ++i) {
        VertexExtras extras = vertices.extras(i);
        transformSharedXData(extras.xdata, t);
        if (scaleWidths) {
            extras.startWidth *= t.scaleFactor();
            extras.endWidth *= t.scaleFactor();
        }
        vertices.setExtras(i, std::move(extras));
    }
}

void transformSpline(SplineGeom &g, const Transform2D &t) {
    for (QPointF &p : g.controlPoints)
        p = t.map(p);
    for (QPointF &p : g.fitPoints)
        p = t.map(p);
    g.startTangent = t.mapVector(g.startTangent);
    g.endTangent = t.mapVector(g.endTangent);
}

// A hatch edge keeps its place in the loop: it still runs from the image of its start to the image of
// its end, so a mirror turns its direction around. Angles are kept as the file stores them: those of a
// clockwise edge are complements (360 - angle), so a clockwise arc runs from -startAngle down to
// -endAngle, and endAngle - startAngle is the sweep either way.
void transformHatchEdge(HatchEdge &e, const Transform2D &t) {
    switch (e.type) {
    case HatchEdge::Line:
        e.start = t.map(e.start);
        e.end = t.map(e.end);
        break;
    case HatchEdge::Arc: {
        const double sweep = ccwSweep(e.startAngle, e.endAngle);
        const double from = t.mapAngle(e.counterClockwise ? e.startAngle : -e.startAngle);
        e.center = t.map(e.center);
        e.radius *= t.scaleFactor();
        e.counterClockwise = e.counterClockwise != t.isMirror();
        e.startAngle = e.counterClockwise ? from : normalizedDegrees(-from);
        e.endAngle = endOfSweep(e.startAngle, sweep, 360);
        break;
    }
    case HatchEdge::EllipseArc:
        // Parameters are measured in the ellipse's own frame, which turns with it. A mirror negates them
        // and turns the direction around; a clockwise edge stores them negated, so they stay as stored.
        e.center = t.map(e.center);
        e.majorAxis = t.mapVector(e.majorAxis);
        e.counterClockwise = e.counterClockwise != t.isMirror();
        break;
    case HatchEdge::Spline:
        transformSpline(e.spline, t);
        break;
    }
}

void transformInsert(InsertGeom &g, const Transform2D &t) {
    const double s = t.scaleFactor();
    g.position = t.map(g.position);
    if (!t.isMirror()) {
        g.rotation = t.mapAngle(g.rotation);
        g.scaleX *= s;
        g.scaleY *= s;
        g.columnSpacing *= s;
        g.rowSpacing *= s;
    } else {
        // The block's frame turns left-handed: R(rot) * diag(sx, sy) becomes R(r - rot) * diag(sx, -sy),
        // or the same turned half a turn, diag(-sx, sy); take the rotation nearer the old one.
        bool reversed = false;
        g.rotation = readableRotation(g.rotation, t.rotationDegrees() - g.rotation, &reversed);
        const double flipX = reversed ? -1 : 1;
        g.scaleX *= s * flipX;
        g.scaleY *= -s * flipX;
        g.columnSpacing *= s * flipX;
        g.rowSpacing *= -s * flipX;
    }
    for (Attribute &a : g.attributes) {
        transformText(a.geom.text, t);
        transformKeep(a.keep, EntityType::AttributeDefinition, t);
    }
}

void transformHatch(HatchGeom &g, const Transform2D &t) {
    for (HatchLoop &loop : g.loops) {
        transformPolylineVertices(loop.vertices, t, false);
        for (HatchEdge &e : loop.edges)
            transformHatchEdge(e, t);
    }
    for (HatchPatternLine &line : g.patternLines) {
        line.angle = t.mapAngle(line.angle);
        line.base = t.map(line.base);
        line.offset = t.mapVector(line.offset);
        for (double &d : line.dashes)
            d *= t.scaleFactor();
    }
    g.scale *= t.scaleFactor();
    g.angle = t.mapAngle(g.angle);
}

void transformDimension(DimensionGeom &g, const Transform2D &t) {
    for (QPointF *p : {&g.definition, &g.textMiddle, &g.point1, &g.point2, &g.point3, &g.point4})
        *p = t.map(*p);
    g.angle = t.mapAngle(g.angle);
    if (t.isMirror()) // relative to the dimension line, which turns the other way
        g.oblique = -g.oblique;
    if (g.textRotation != 0) // 0 = the style's default placement
        g.textRotation = mappedRotation(t, g.textRotation);
    g.leaderLength *= t.scaleFactor();
    g.block.clear();
}

} // namespace

double normalizedDegrees(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360;
    if (a >= 360 - kFullTurnTolerance || a < kFullTurnTolerance)
        a = 0;
    return a;
}

Transform2D Transform2D::invalid(const QString &why) {
    Transform2D t;
    t.m_error = why;
    return t;
}

Transform2D Transform2D::linear(double scale, double rotationDegrees, bool mirror,
                                const QPointF &fixedPoint) {
    Transform2D t;
    double c, s;
    cosSin(rotationDegrees, &c, &s);
    // scale * R(rotation) * (mirror ? diag(1, -1) : I)
    t.m_a = scale * c;
    t.m_b = scale * s;
    t.m_c = scale * (mirror ? s : -s);
    t.m_d = scale * (mirror ? -c : c);
    t.m_scale = scale;
    t.m_rotation = normalizedDegrees(rotationDegrees);
    t.m_mirror = mirror;
    const QPointF image = t.mapVector(fixedPoint);
    t.m_tx = fixedPoint.x() - image.x();
    t.m_ty = fixedPoint.y() - image.y();
    return t;
}

Transform2D Transform2D::translation(const QPointF &delta) {
    Transform2D t;
    t.m_tx = delta.x();
    t.m_ty = delta.y();
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        t.m_error = QStringLiteral("位移无效");
    return t;
}

Transform2D Transform2D::rotation(const QPointF &center, double degrees) {
    if (!std::isfinite(degrees))
        return invalid(QStringLiteral("旋转角度无效"));
    return linear(1, degrees, false, center);
}

Transform2D Transform2D::scaling(const QPointF &center, double factor) {
    if (!std::isfinite(factor) || !(factor > 0))
        return invalid(QStringLiteral("比例因子必须是大于零的数"));
    return linear(factor, 0, false, center);
}

Transform2D Transform2D::mirror(const QPointF &a, const QPointF &b) {
    const QPointF d = b - a;
    if (!(std::hypot(d.x(), d.y()) > 0))
        return invalid(QStringLiteral("镜像线的两点不能重合"));
    // Reflection about a line at angle phi through the origin is R(2 phi) * diag(1, -1).
    return linear(1, 2 * degreesOf(d), true, a);
}

Transform2D Transform2D::fromQTransform(const QTransform &m) {
    const double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22();
    const double det = a * d - b * c;
    const double size = std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
    const double eps = 1e-9 * size;
    const bool similarity = (std::abs(a - d) <= eps && std::abs(b + c) <= eps) || // rotation
                            (std::abs(a + d) <= eps && std::abs(b - c) <= eps);   // mirror
    if (m.isAffine() == false || !(std::abs(det) > 0) || !std::isfinite(det) || !similarity)
        return invalid(QStringLiteral("只支持等比例的变换"));
    Transform2D t;
    t.m_a = a;
    t.m_b = b;
    t.m_c = c;
    t.m_d = d;
    t.m_tx = m.dx();
    t.m_ty = m.dy();
    t.m_scale = std::sqrt(std::abs(det));
    t.m_mirror = det < 0;
    t.m_rotation = normalizedDegrees(degreesOf(QPointF(a, b)));
    return t;
}

Transform2D Transform2D::then(const Transform2D &n) const {
    if (!isValid())
        return *this;
    if (!n.isValid())
        return n;
    Transform2D t;
    t.m_a = n.m_a * m_a + n.m_c * m_b;
    t.m_b = n.m_b * m_a + n.m_d * m_b;
    t.m_c = n.m_a * m_c + n.m_c * m_d;
    t.m_d = n.m_b * m_c + n.m_d * m_d;
    t.m_tx = n.m_a * m_tx + n.m_c * m_ty + n.m_tx;
    t.m_ty = n.m_b * m_tx + n.m_d * m_ty + n.m_ty;
    t.m_scale = m_scale * n.m_scale;
    t.m_mirror = m_mirror != n.m_mirror;
    // R(r2) F R(r1) = R(r2 - r1) F: a mirror after turns the earlier rotation around.
    t.m_rotation = normalizedDegrees(n.m_mirror ? n.m_rotation - m_rotation : n.m_rotation + m_rotation);
    return t;
}

QPointF Transform2D::map(const QPointF &p) const {
    return {m_a * p.x() + m_c * p.y() + m_tx, m_b * p.x() + m_d * p.y() + m_ty};
}

QPointF Transform2D::mapVector(const QPointF &v) const {
    return {m_a * v.x() + m_c * v.y(), m_b * v.x() + m_d * v.y()};
}

double Transform2D::mapAngle(double degrees) const {
    return normalizedDegrees(m_mirror ? m_rotation - degrees : m_rotation + degrees);
}

QTransform Transform2D::toQTransform() const {
    return QTransform(m_a, m_b, m_c, m_d, m_tx, m_ty);
}

Status transformEntity(Entity &entity, const Transform2D &t) {
    if (!t.isValid())
        return t.validity();
    if (const auto *raw = entity.as<RawGeom>()) {
        const Status can = rawTransformability(*raw, t);
        if (!can)
            return can;
    }
    transformKeep(entity.keep, entity.type(), t);
    const double s = t.scaleFactor();
    visitGeom(
        [&](auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                g.start = t.map(g.start);
                g.end = t.map(g.end);
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                g.center = t.map(g.center);
                g.radius *= s;
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                g.center = t.map(g.center);
                g.radius *= s;
                mapCcwArc(t, &g.startAngle, &g.endAngle);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                // Parameters are measured in the ellipse's own frame, which turns with it; a mirror
                // makes that frame left-handed, which negates them.
                g.center = t.map(g.center);
                g.majorAxis = t.mapVector(g.majorAxis);
                if (t.isMirror()) {
                    const double full = 2 * M_PI;
                    double sweep = std::fmod(g.endParam - g.startParam, full);
                    if (sweep <= 1e-12)
                        sweep += full;
                    g.startParam = normalizedRadians(-g.endParam);
                    g.endParam = endOfSweep(g.startParam, sweep, full);
                }
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                transformPolylineVertices(g.vertices, t, true);
                g.constantWidth *= s;
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                g.position = t.map(g.position);
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                transformText(g, t);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                g.position = t.map(g.position);
                g.scaleSizes(s);
                // A move leaves the rotation as it was written; a turn keeps the side of zero a
                // file's negative angle was on.
                if (t.rotationDegrees() != 0 || t.isMirror()) {
                    double rotation = mappedRotation(t, g.rotation());
                    if (g.rotation() < 0 && rotation > 180)
                        rotation -= 360;
                    g.setRotation(rotation);
                }
                g.text = scaledMTextCodes(g.text, s);
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                transformSpline(g, t);
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                transformInsert(g, t);
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                transformText(g.text, t);
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                transformHatch(g, t);
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                transformDimension(g, t);
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                for (QPointF &p : g.vertices)
                    p = t.map(p);
                g.textHeight *= s;
                g.textWidth *= s;
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                for (QPointF &p : g.corners)
                    p = t.map(p);
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                transformRaw(g, t);
            } else {
                static_assert(std::is_same_v<G, void>, "every entity kind has a transform");
            }
        },
        entity.geom);
    return Status::success();
}

Entity transformed(const Entity &entity, const Transform2D &transform) {
    Entity copy = entity;
    transformEntity(copy, transform);
    return copy;
}

} // namespace cad
