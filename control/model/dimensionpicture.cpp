/*
 * Turns a dimension's definition points and resolved style into loose entities: lines, arcs,
 * filled arrowheads and a text. dimensionPicture picks a drawing function by kind; that function
 * works out the geometry, measures the points and hands the pieces to one Picture, which gathers
 * them until take() moves them out. Nothing is kept between calls. The results of text(), arrow()
 * and tick() are used as they come, while the plain fields for gaps and overruns are multiplied by
 * the scale here.
 */
#include "dimensionpicture.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace cad {

namespace {

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

double lengthOf(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

// Coincident points, or a length that is NaN or infinite, give the fallback, so callers get a
// usable direction even from degenerate geometry.
QPointF unitOf(const QPointF &v, const QPointF &fallback = QPointF(1, 0)) {
    const double l = lengthOf(v);
    return l > 0 && std::isfinite(l) ? v / l : fallback;
}

QPointF direction(double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {std::cos(a), std::sin(a)};
}

double degreesOf(const QPointF &v) {
    return qRadiansToDegrees(std::atan2(v.y(), v.x()));
}

double inTurn(double degrees) {
    const double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360 : a;
}

// An angle along which text reads left to right or bottom to top.
double readable(double degrees) {
    // Angles above 90 up to 270 are turned by half a turn: 135 becomes -45 and 270 becomes 90. The
    // tolerance keeps a vertical line that rounding put slightly past 90 from flipping its text.
    const double a = inTurn(degrees);
    return a > 90 + 1e-9 && a <= 270 + 1e-9 ? a - 180 : a;
}

// The parts of a picture, each with ByBlock properties.
class Picture {
  public:
    explicit Picture(const DimensionStyle &style) : m_style(style) {}

    void line(const QPointF &a, const QPointF &b) {
        if (a != b)
            add(LineGeom{a, b});
    }
    // An extension line from a measured point towards the dimension line at `to`: it leaves a gap at
    // the point and runs a little past the line.
    void extension(const QPointF &from, const QPointF &to) {
        const QPointF v = to - from;
        const double l = lengthOf(v);
        if (!(l > 1e-12))
            return;
        const QPointF e = v / l;
        // Capping the gap at the full length keeps the start from passing `to`. With a gap of 1,
        // an overrun of 2 and scale 1, a point 10 away gets a line from 1 to 12.
        line(from + e * std::min(m_style.extensionOffset * m_style.scale, l), to + e * m_style.extensionBeyond * m_style.scale);
    }
    void arrow(const QPointF &tip, const QPointF &back) {
        if (m_style.tick() > 0) {
            const QPointF d = back, n(-back.y(), back.x());
            // Needs `back` as a unit vector. With a tick of 2 and `back` (1, 0) the stroke runs
            // from (-1, -1) to (1, 1) around the tip; the opposite end, with `back` (-1, 0), gets
            // the same slant.
            const QPointF stroke = (d + n) * (m_style.tick() / 2);
            line(tip - stroke, tip + stroke);
        } else if (m_style.arrow() > 0) {
            add(arrowHead(tip, back, m_style.arrow()));
        }
    }
    void arc(const QPointF &center, double radius, double a0, double a1) {
        ArcGeom g;
        g.center = center;
        g.radius = radius;
        g.startAngle = a0;
        g.endAngle = a1;
        if (radius > 0)
            add(g);
    }
    void text(const QPointF &at, double rotation, const QString &content) {
        if (content.isEmpty() || !(m_style.text() > 0))
            return;
        MTextGeom g;
        g.position = at;
        g.height = m_style.text();
        g.setRotation(rotation);
        g.setAttachment(5); // the text point is the middle of the text
        g.text = content;
        add(g);
    }
    std::vector<Entity> take() { return std::move(m_parts); }

  private:
    template <typename G> void add(G geom) {
        Entity e;
        e.props = byBlockProps();
        e.geom = std::move(geom);
        m_parts.push_back(std::move(e));
    }

    const DimensionStyle &m_style;
    std::vector<Entity> m_parts;
};

// The dimension's own text, "<>" standing for the measured value; empty for none, " " to hide it.
QString shownText(const DimensionGeom &g, const QString &measured) {
    if (g.text.isEmpty())
        return measured;
    if (g.text == QLatin1String(" "))
        return QString();
    return QString(g.text).replace(QLatin1String("<>"), measured);
}

// Where the text goes: its own point, or (when the file gave none) `fallback`.
QPointF textPoint(const DimensionGeom &g, const QPointF &fallback) {
    return g.hasTextMiddle ? g.textMiddle : fallback;
}

// A stored rotation of 0 counts as none, and the text then follows the line; another value is used
// without making it readable.
double textAngle(const DimensionGeom &g, double along) {
    return g.textRotation != 0 ? g.textRotation : readable(along);
}

void linear(const DimensionGeom &g, const DimensionStyle &s, Picture &p) {
    const QPointF dir = g.kind == DimensionGeom::Linear ? direction(g.angle) : unitOf(g.point2 - g.point1);
    const QPointF &at = g.definition; // on the dimension line
    // Projects both measured points on the dimension line. Points (0, 0) and (10, 5) with angle 0
    // and definition (10, 8) give the ends (0, 8) and (10, 8) and measure 10; as an aligned
    // dimension they measure about 11.18.
    const QPointF d1 = at + dir * dot(g.point1 - at, dir), d2 = at + dir * dot(g.point2 - at, dir);
    p.extension(g.point1, d1);
    p.extension(g.point2, d2);
    p.line(d1, d2);
    if (d1 != d2) {
        p.arrow(d1, unitOf(d2 - d1));
        p.arrow(d2, unitOf(d1 - d2));
    }
    const double measured = std::abs(dot(g.point2 - g.point1, dir)) * s.lengthFactor;
    const QPointF normal(-dir.y(), dir.x());
    // The sign puts the text on the side of the dimension line that faces away from point1. Half
    // the text height is added to the gap because the text point is the text's middle.
    const double side = dot(at - g.point1, normal) >= 0 ? 1 : -1;
    const QPointF fallback = (d1 + d2) / 2 + normal * side * (s.textGap * s.scale + s.text() / 2);
    p.text(textPoint(g, fallback), textAngle(g, degreesOf(dir)), shownText(g, formattedMeasurement(measured, s, false)));
}

void radial(const DimensionGeom &g, const DimensionStyle &s, Picture &p) {
    const bool diameter = g.kind == DimensionGeom::Diameter;
    const QPointF &onCurve = g.point3;
    const QPointF &other = g.definition; // the centre, or the opposite point of a diameter
    const QPointF centre = diameter ? (onCurve + other) / 2 : other;
    const double radius = lengthOf(onCurve - centre);
    // Without a text point the text falls on the centre, which cannot count as outside, so no
    // extra line is drawn to it.
    const QPointF at = textPoint(g, centre);
    const bool outside = lengthOf(at - centre) > radius;
    if (diameter) {
        p.line(onCurve, other);
        p.arrow(onCurve, unitOf(other - onCurve));
        p.arrow(other, unitOf(onCurve - other));
    } else {
        p.line(centre, onCurve);
        p.arrow(onCurve, unitOf(centre - onCurve));
    }
    if (outside)
        p.line(onCurve, at);
    const double measured = (diameter ? 2 * radius : radius) * s.lengthFactor;
    // The prefix joins the value before shownText runs, so "<>" in the user's text is replaced by
    // the prefixed value.
    const QString prefix = diameter ? QStringLiteral("%%c") : QStringLiteral("R");
    p.text(at, textAngle(g, degreesOf(onCurve - other)), shownText(g, prefix + formattedMeasurement(measured, s, false)));
}

bool crossing(const QPointF &a, const QPointF &da, const QPointF &b, const QPointF &db, QPointF *at) {
    // For unit directions this is the sine of the angle between the lines, so near zero means
    // parallel. Lines from (0, 0) along (1, 0) and from (5, 5) along (0, 1) give c = 1 and cross
    // at (5, 0).
    const double c = da.x() * db.y() - da.y() * db.x();
    if (std::abs(c) < 1e-12)
        return false;
    const QPointF w = b - a;
    *at = a + da * ((w.x() * db.y() - w.y() * db.x()) / c);
    return std::isfinite(at->x()) && std::isfinite(at->y());
}

void angular(const DimensionGeom &g, const DimensionStyle &s, Picture &p) {
    QPointF vertex, location;
    QVector<QPointF> rays, points; // directions from the vertex, and the measured points beside them
    if (g.kind == DimensionGeom::Angular3P) {
        vertex = g.point3;
        location = g.definition;
        points = {g.point1, g.point2};
        rays = {unitOf(g.point1 - vertex), unitOf(g.point2 - vertex)};
    } else {
        const QPointF u1 = unitOf(g.point2 - g.point1), u2 = unitOf(g.point3 - g.definition);
        // Parallel lines have no vertex, so the picture stays empty, text included.
        if (!crossing(g.point1, u1, g.definition, u2, &vertex))
            return;
        location = g.point4;
        points = {g.point1, g.point2, g.definition, g.point3};
        rays = {u1, u2, -u1, -u2};
    }
    // The sector between two neighbouring rays that holds the arc's point.
    const double at = inTurn(degreesOf(location - vertex));
    std::vector<double> angles;
    for (const QPointF &r : rays)
        angles.push_back(inTurn(degreesOf(r)));
    std::sort(angles.begin(), angles.end());
    // Starts with the sector that wraps past 0; the loop replaces it when the arc's point lies
    // between two sorted neighbours. Rays at 10 and 80 with the point at 45 give 10 to 80; with
    // the point at 200 they give 80 to 370, which measures 290.
    double start = angles.back(), end = angles.front() + 360;
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        if (at >= angles[i] && at <= angles[i + 1]) {
            start = angles[i];
            end = angles[i + 1];
        }
    }
    const double radius = lengthOf(location - vertex);
    p.arc(vertex, radius, start, end);
    const QPointF a = vertex + direction(start) * radius, b = vertex + direction(end) * radius;
    p.arrow(a, direction(start + 90));
    p.arrow(b, direction(end - 90));
    for (const double edge : {start, end}) { // extension lines from measured points inside the arc
        const QPointF u = direction(edge);
        // Becomes the largest distance from the vertex among the measured points on this ray, -1
        // for none. Points at 2 and 6 with radius 10 give an extension from 6; one at 12 gives
        // none, as it already lies beyond the arc.
        double nearest = -1;
        for (const QPointF &q : points) {
            const double along = dot(q - vertex, u);
            if (along > 0 && lengthOf(q - vertex - u * along) <= 1e-6 * std::max(1.0, along))
                nearest = std::max(nearest, along);
        }
        if (nearest >= 0 && nearest < radius)
            p.extension(vertex + u * nearest, vertex + u * radius);
    }
    const double middle = (start + end) / 2;
    const QPointF fallback = vertex + direction(middle) * (radius + s.textGap * s.scale + s.text() / 2);
    p.text(textPoint(g, fallback), textAngle(g, middle - 90),
           shownText(g, formattedMeasurement(end - start, s, true)));
}

void ordinate(const DimensionGeom &g, const DimensionStyle &s, Picture &p) {
    const QPointF &feature = g.point1, &end = g.point2, &origin = g.definition;
    p.extension(feature, end);
    // This bit selects the x distance from the origin; without it the y distance is measured.
    const bool xDatum = g.flags & 64;
    const double measured = std::abs(xDatum ? feature.x() - origin.x() : feature.y() - origin.y()) * s.lengthFactor;
    const QPointF along = unitOf(end - feature);
    p.text(textPoint(g, end + along * (s.textGap * s.scale + s.text())), textAngle(g, degreesOf(along)),
           shownText(g, formattedMeasurement(measured, s, false)));
}

} // namespace

SolidGeom arrowHead(const QPointF &tip, const QPointF &back, double size) {
    const QPointF along = unitOf(back) * size;
    const QPointF across(-along.y() / 6, along.x() / 6);
    SolidGeom g;
    // Repeating the last corner makes the four-cornered solid a triangle. Tip (0, 0), `back` (1,
    // 0) and size 6 give (0, 0), (6, 1) and (6, -1).
    g.corners = {tip, tip + along + across, tip + along - across, tip + along - across};
    return g;
}

std::vector<Entity> dimensionPicture(const DimensionGeom &g, const DimensionStyle &style) {
    Picture p(style);
    switch (g.kind) {
    case DimensionGeom::Linear:
    case DimensionGeom::Aligned:
        linear(g, style, p);
        break;
    case DimensionGeom::Diameter:
    case DimensionGeom::Radius:
        radial(g, style, p);
        break;
    case DimensionGeom::Angular:
    case DimensionGeom::Angular3P:
        angular(g, style, p);
        break;
    case DimensionGeom::Ordinate:
        ordinate(g, style, p);
        break;
    default:
        break;
    }
    return p.take();
}

} // namespace cad
