/*
 * Computes sizes, simplified tracks, arrowheads, leaders and note placements for markups, as plain
 * geometry that the caller adds to the drawing. The functions share no state and depend only on
 * their arguments. A leader combines a path, an arrowhead and an optional note, all scaled by one
 * size, and the circle and rectangle notes use the same note builder and the same gap of a quarter
 * of that size.
 */
#include "markupgeometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace markupgeometry {

namespace {

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b) {
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    // A zero-length segment, as when a track ends where it began, is measured as the point a.
    double t = lengthSquared > 0 ? QPointF::dotProduct(p - a, ab) / lengthSquared : 0;
    // Keeps the nearest point within the segment, so points beyond an end are measured to that
    // end.
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

cad::MTextGeom note(const QPointF &at, int attachment, double size, const QString &content) {
    cad::MTextGeom g;
    g.position = at;
    g.setAttachment(attachment);
    g.height = size;
    g.text = content;
    return g;
}

} // namespace

// Nearest of 1, 2, 2.5, 5 or 10 times a power of ten, compared by ratio: 3 gives 2.5 and 80 gives
// 100. Zero, negative or non-finite input gives 1.
double roundedSize(double value) {
    if (!(value > 0) || !std::isfinite(value))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    double best = decade;
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (std::abs(std::log(step * decade / value)) < std::abs(std::log(best / value)))
            best = step * decade;
    }
    return best;
}

// Douglas-Peucker with a stack of index ranges in place of recursion. The farthest point beyond
// the tolerance is kept and splits its range; otherwise all points between the ends are dropped.
// With tolerance 0.5, (0,0), (5,1), (10,0) keeps its middle point, but (5,0.3) there would go.
QVector<QPointF> simplifiedTrack(const QVector<QPointF> &track, double tolerance) {
    if (track.size() < 3)
        return track;
    QVector<bool> keep(track.size(), false);
    keep.first() = keep.last() = true;
    QVector<std::pair<int, int>> pending{{0, track.size() - 1}};
    while (!pending.isEmpty()) {
        const auto [first, last] = pending.takeLast();
        int farthest = -1;
        double distance = tolerance;
        for (int i = first + 1; i < last; ++i) {
            const double d = distanceToSegment(track[i], track[first], track[last]);
            if (d > distance) {
                distance = d;
                farthest = i;
            }
        }
        if (farthest < 0)
            continue;
        keep[farthest] = true;
        pending.append({first, farthest});
        pending.append({farthest, last});
    }
    // Ranges are not handled in track order, so the result is gathered by index.
    QVector<QPointF> kept;
    for (int i = 0; i < track.size(); ++i) {
        if (keep[i])
            kept.append(track[i]);
    }
    return kept;
}

cad::SolidGeom arrowHead(const QPointF &tip, const QPointF &toward, double length) {
    QPointF along = toward - tip;
    const double span = std::hypot(along.x(), along.y());
    // With no direction to follow, the arrow lies along +x.
    along = span > 0 ? along / span * length : QPointF(length, 0);
    const QPointF across(-along.y() / 6, along.x() / 6);
    cad::SolidGeom g;
    // The third corner is repeated to make a triangle. For length 6 along +x from the origin:
    // (0,0), (6,1), (6,-1).
    g.corners = {tip, tip + along + across, tip + along - across, tip + along - across};
    return g;
}

QString mtextContent(const QString &typed) {
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        // Backslash and braces are MTEXT control characters; escaped, they show as typed.
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString coordinateLabel(const QPointF &point) {
    // \P is the MTEXT line break, so this label must not go through mtextContent, which would
    // escape it.
    return QStringLiteral("X=%1\\PY=%2").arg(point.x(), 0, 'f', 4).arg(point.y(), 0, 'f', 4);
}

Leader leader(const QPointF &tip, const QPointF &elbow, double size, const QString &content) {
    // The landing and the note go to the side the leader leans to (right when it stands upright).
    const double side = elbow.x() >= tip.x() ? 1 : -1;
    const QPointF landingEnd = elbow + QPointF(side * size, 0);
    Leader out;
    for (const QPointF &p : {tip, elbow, landingEnd})
        out.path.vertices.append(cad::PolylineVertex{p, 0});
    out.arrow = arrowHead(tip, elbow, size);
    out.hasNote = !content.isEmpty();
    // The note is attached by its middle on the side facing the landing. Tip (0,0), elbow (10,5)
    // and size 2 end the landing at (12,5) and put the note at (12.5,5).
    if (out.hasNote)
        out.note = note(landingEnd + QPointF(side * size / 4, 0), side > 0 ? 4 : 6, size, content);
    return out;
}

cad::MTextGeom noteBesideCircle(const QPointF &center, double radius, double size, const QString &content) {
    const double diagonal = std::sqrt(0.5);
    // Up and right at 45 degrees, just outside the circle; the note grows away from it from its
    // bottom left corner.
    const QPointF at = center + QPointF(diagonal, diagonal) * (radius + size / 4);
    return note(at, 7, size, content);
}

cad::MTextGeom noteAboveRectangle(const QPointF &corner, const QPointF &opposite, double size,
                                  const QString &content) {
    // The corners may come in any order; y grows upwards, so the top is the larger y.
    const QPointF topLeft(std::min(corner.x(), opposite.x()), std::max(corner.y(), opposite.y()));
    return note(topLeft + QPointF(0, size / 4), 7, size, content);
}

} // namespace markupgeometry
