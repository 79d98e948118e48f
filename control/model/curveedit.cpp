/*
 * Cuts, lengthens and joins curves. Trimming, extending and breaking choose parameters on a
 * CurvePath and leave the geometry to its piece(), so their work is finding the right start and
 * end; on a closed path a stretch may run past the end of the range and come round again. Joining
 * works on entities in two passes: items lying on one line, circle or ellipse are merged first,
 * then what remains is strung end to end as chains of points and bulges. Both passes carry source
 * indexes along, and the lowest index decides whose properties a result takes.
 */
#include "curveedit.h"

#include "curves.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// Compared with path parameters below, not with drawing distances, so the length it stands for
// depends on the path.
constexpr double kEps = 1e-9;
constexpr double kTwoPi = 2 * M_PI;

double lengthOf(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

// Brings a value into one period. fmod keeps the sign of its first argument, so negatives need the
// period added: wrap(-90, 360) gives 270.
double wrap(double value, double period) {
    value = std::fmod(value, period);
    return value < 0 ? value + period : value;
}

} // namespace

// ---------------------------------------------------------------- trim, extend, break

Status trimPath(const CurvePath &path, const QVector<double> &cuts, double pick, QVector<Entity> *kept,
                Entity *removed) {
    // Cleared before the checks, so a refused trim leaves `kept` empty instead of holding an
    // earlier result.
    kept->clear();
    const double end = path.end();
    std::optional<double> below, above;
    for (double c : cuts) {
        // Finds the nearest cut on each side of the pick. A cut within kEps of the pick counts on
        // neither side, since it does not tell which stretch was meant.
        if (c < pick - kEps && (!below || c > *below))
            below = c;
        if (c > pick + kEps && (!above || c < *above))
            above = c;
    }
    if (!path.isClosed()) {
        if (!below && !above)
            return Status::failure(QStringLiteral("对象未与边相交。"));
        // With the range 0..1, cuts at 0.2 and 0.7 and the pick at 0.5, this keeps 0..0.2 and
        // 0.7..1. A cut lying on an end of the path yields no piece there, and with a cut on one
        // side only, the stretch goes as far as the path's end.
        if (below) {
            if (auto piece = path.piece(0, *below))
                kept->append(*piece);
        }
        if (above) {
            if (auto piece = path.piece(*above, end))
                kept->append(*piece);
        }
        if (removed) {
            if (auto piece = path.piece(below.value_or(0), above.value_or(end)))
                *removed = *piece;
        }
        return Status::success();
    }
    // One cut on a ring bounds no stretch: going round from it leads back to the same point.
    if (cuts.size() < 2)
        return Status::failure(QStringLiteral("闭合对象必须与剪切边至少相交两次。"));
    // Round the path: the cut before the pick may be the last one, the one after it the first.
    const double from = below ? *below : *std::max_element(cuts.begin(), cuts.end()) - end;
    // Taking the period off or adding it keeps from < pick < to. With end 1, cuts 0.1 and 0.6 and
    // the pick at 0.8, from is 0.6 and to is 0.1 + 1 = 1.1; the kept piece then runs 1.1..1.6,
    // which piece() wraps to 0.1..0.6.
    const double to = above ? *above : *std::min_element(cuts.begin(), cuts.end()) + end;
    if (auto piece = path.piece(to, from + end))
        kept->append(*piece);
    if (removed) {
        if (auto piece = path.piece(from, to))
            *removed = *piece;
    }
    return Status::success();
}

Status extendPath(const CurvePath &path, const QVector<CurvePath> &boundaries, bool extendBoundaries,
                  const QPointF &pick, Entity *extended, Entity *added) {
    if (!path.canExtend())
        return Status::failure(QStringLiteral("无法延伸此对象。"));
    // A pick equally far from both ends extends the end point.
    const bool atEnd = lengthOf(pick - path.endPoint()) <= lengthOf(pick - path.startPoint());
    std::optional<double> best;
    for (const CurvePath &boundary : boundaries) {
        const std::optional<double> t = path.extensionCrossing(boundary, atEnd, extendBoundaries);
        // Nearness is measured in parameters from the end being moved. The crossings lie past that
        // end: above path.end() when extending the end, below 0 when extending the start.
        if (t && (!best || std::abs(*t - (atEnd ? path.end() : 0)) < std::abs(*best - (atEnd ? path.end() : 0))))
            best = t;
    }
    if (!best)
        return Status::failure(QStringLiteral("对象未与边相交。"));
    // One bound lies outside the path's own range here. piece() accepts that for paths that can
    // extend, and the result is the old path with the new stretch in one entity.
    const std::optional<Entity> result = atEnd ? path.piece(0, *best) : path.piece(*best, path.end());
    if (!result)
        return Status::failure(QStringLiteral("无法延伸此对象。"));
    *extended = *result;
    if (added) {
        if (auto piece = atEnd ? path.piece(path.end(), *best) : path.piece(*best, 0))
            *added = *piece;
    }
    return Status::success();
}

Status breakPath(const CurvePath &path, double first, double second, QVector<Entity> *kept, Entity *removed) {
    kept->clear();
    const double end = path.end();
    if (path.isClosed()) {
        // The distance from `first` to `second` in the path's direction, so swapping the two picks
        // removes the other part. With end 1, first 0.8 and second 0.1 the gap is 0.3: 0.8..1.1
        // goes and 1.1..1.8 stays.
        const double gap = wrap(second - first, end);
        // Rounding can put two equal picks just below a whole period instead of at 0, so both ends
        // of the range are tested.
        if (gap < kEps || end - gap < kEps)
            return Status::failure(QStringLiteral("无法在一点打断闭合的对象。"));
        if (auto piece = path.piece(first + gap, first + end))
            kept->append(*piece);
        if (removed) {
            if (auto piece = path.piece(first, first + gap))
                *removed = *piece;
        }
        return Status::success();
    }
    // On an open path the order of the picks does not matter, and picks beyond the ends are moved
    // onto them. Breaking from end to end succeeds with `kept` empty.
    const double a = std::clamp(std::min(first, second), 0.0, end);
    const double b = std::clamp(std::max(first, second), 0.0, end);
    if (b - a < kEps) {
        // One point: two pieces meeting there.
        if (a < kEps || a > end - kEps)
            return Status::failure(QStringLiteral("打断点在对象的端点上，对象未打断。"));
        // Nothing is taken out when splitting at one point, so `removed` is not written in this
        // case.
        for (auto piece : {path.piece(0, a), path.piece(a, end)}) {
            if (piece)
                kept->append(*piece);
        }
        return Status::success();
    }
    if (a > kEps) {
        if (auto piece = path.piece(0, a))
            kept->append(*piece);
    }
    if (b < end - kEps) {
        if (auto piece = path.piece(b, end))
            kept->append(*piece);
    }
    if (removed) {
        if (auto piece = path.piece(a, b))
            *removed = *piece;
    }
    return Status::success();
}

// ---------------------------------------------------------------- join

namespace {

// An entity on its way through the join with the indexes it stands for. A merged item has more
// than one source, which is how the second pass knows it must be reported even if it joins nothing
// further.
struct Item {
    Entity entity;
    QVector<int> sources; // ascending
};

bool pointsMeet(const QPointF &a, const QPointF &b, double tolerance) {
    return lengthOf(a - b) <= tolerance;
}

// The cross product is the area spanned by the line and the point, so dividing by the length gives
// the height. The points a and b must differ; the caller tests that before calling.
double distanceToLine(const QPointF &p, const QPointF &a, const QPointF &b) {
    const QPointF d = b - a;
    const double length = lengthOf(d);
    return std::abs((p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x()) / length;
}

// Intervals [start, start + length] on a period, merged; the complement of the widest gap between
// them, as (start, length); a length of `period` when they cover it all.
std::pair<double, double> coveredSpan(QVector<std::pair<double, double>> intervals, double period,
                                      double tolerance) {
    for (auto &interval : intervals)
        interval.first = wrap(interval.first, period);
    // Sorting needs the starts within one period, which the loop above sees to. The list must not
    // be empty.
    std::sort(intervals.begin(), intervals.end());
    // Walk twice round so intervals that wrap past the period merge with those at its start.
    double widestGap = -1, gapEnd = 0;
    double reach = intervals.first().first + intervals.first().second;
    for (int i = 1; i <= intervals.size(); ++i) {
        const double start = i < intervals.size() ? intervals[i].first : intervals.first().first + period;
        const double length = i < intervals.size() ? intervals[i].second : 0;
        if (start - reach > widestGap) {
            widestGap = start - reach;
            gapEnd = start;
        }
        reach = std::max(reach, start + length);
    }
    // Gaps no wider than the tolerance count as closed, so arcs whose ends nearly meet all the way
    // round give a full turn.
    if (widestGap <= tolerance)
        return {0, period};
    return {wrap(gapEnd, period), period - widestGap};
}

// Projects both ends of each line onto the direction of the first and spans the extremes, which
// closes gaps and swallows overlaps. Lines (0,0)-(4,0) and (10,0)-(6,0) give lo = 0 and hi = 10,
// so one line (0,0)-(10,0) in the first line's direction. The first line must have a length.
std::optional<Item> joinLines(const QVector<Item> &lines) {
    const LineGeom &base = *lines.first().entity.as<LineGeom>();
    const QPointF direction = (base.end - base.start) / lengthOf(base.end - base.start);
    double lo = 0, hi = 0;
    bool first = true;
    Item out;
    for (const Item &item : lines) {
        const LineGeom &l = *item.entity.as<LineGeom>();
        for (const QPointF &p : {l.start, l.end}) {
            const double along = QPointF::dotProduct(p - base.start, direction);
            lo = first ? along : std::min(lo, along);
            hi = first ? along : std::max(hi, along);
            first = false;
        }
        out.sources += item.sources;
    }
    out.entity = lines.first().entity;
    out.entity.geom = LineGeom{base.start + direction * lo, base.start + direction * hi};
    std::sort(out.sources.begin(), out.sources.end());
    return out;
}

std::optional<Item> joinArcs(const QVector<Item> &arcs, double tolerance) {
    const ArcGeom &base = *arcs.first().entity.as<ArcGeom>();
    QVector<std::pair<double, double>> intervals;
    Item out;
    for (const Item &item : arcs) {
        const ArcGeom &a = *item.entity.as<ArcGeom>();
        intervals.append({a.startAngle, normalizedSweep(a.endAngle - a.startAngle, 360)});
        out.sources += item.sources;
    }
    // The tolerance is a distance while the intervals are in degrees, so it is divided by the
    // radius. On a radius of 10, a tolerance of 0.01 is 0.001 radians, about 0.057 degrees.
    const auto span = coveredSpan(intervals, 360, qRadiansToDegrees(tolerance / base.radius));
    out.entity = arcs.first().entity;
    // A full turn has no ends to store, so the arc becomes a circle. chainOf() does not accept
    // circles, which keeps it out of the polyline pass.
    if (span.second >= 360)
        out.entity.geom = CircleGeom{base.center, base.radius};
    else
        out.entity.geom = ArcGeom{base.center, base.radius, span.first, wrap(span.first + span.second, 360)};
    std::sort(out.sources.begin(), out.sources.end());
    return out;
}

std::optional<Item> joinEllipseArcs(const QVector<Item> &arcs, double tolerance) {
    const EllipseGeom &base = *arcs.first().entity.as<EllipseGeom>();
    QVector<std::pair<double, double>> intervals;
    Item out;
    for (const Item &item : arcs) {
        const EllipseGeom &e = *item.entity.as<EllipseGeom>();
        intervals.append({e.startParam, normalizedSweep(e.endParam - e.startParam, kTwoPi, 1e-9)});
        out.sources += item.sources;
    }
    // The same scheme as for arcs, but in radians of the ellipse parameter, with the major axis
    // length turning the distance into a parameter step.
    const auto span = coveredSpan(intervals, kTwoPi, tolerance / lengthOf(base.majorAxis));
    EllipseGeom geom = base;
    geom.startParam = span.second >= kTwoPi ? 0 : span.first;
    geom.endParam = span.second >= kTwoPi ? kTwoPi : wrap(span.first + span.second, kTwoPi);
    out.entity = arcs.first().entity;
    out.entity.geom = geom;
    std::sort(out.sources.begin(), out.sources.end());
    return out;
}

// A path as polyline vertices (points and the bulges of the segments after them).
struct Chain {
    // There is one point more than there are bulges; bulges[i] belongs to the segment from
    // points[i] to points[i + 1].
    QVector<QPointF> points;
    QVector<double> bulges; // one per segment
    QVector<int> sources;

    QPointF front() const { return points.first(); }
    QPointF back() const { return points.last(); }
    Chain reversed() const {
        Chain out;
        out.sources = sources;
        for (int i = points.size() - 1; i >= 0; --i)
            out.points.append(points[i]);
        // Walked backwards, an arc turns the other way, so its bulge changes sign as well as
        // place.
        for (int i = bulges.size() - 1; i >= 0; --i)
            out.bulges.append(-bulges[i]);
        return out;
    }
    // The first point of `next` is dropped in favour of this chain's last one. The two may differ
    // by up to the tolerance, and this chain's point wins.
    void append(const Chain &next) {
        points += next.points.mid(1);
        bulges += next.bulges;
        sources += next.sources;
    }
};

// Turns an item into a chain, or gives nothing for kinds that cannot be a polyline segment and for
// polylines without free ends.
std::optional<Chain> chainOf(const Item &item) {
    Chain c;
    c.sources = item.sources;
    if (const auto *l = item.entity.as<LineGeom>()) {
        c.points = {l->start, l->end};
        c.bulges = {0};
    } else if (const auto *a = item.entity.as<ArcGeom>()) {
        const double sweep = qDegreesToRadians(normalizedSweep(a->endAngle - a->startAngle, 360));
        const double a0 = qDegreesToRadians(a->startAngle);
        c.points = {a->center + QPointF(std::cos(a0), std::sin(a0)) * a->radius,
                    a->center + QPointF(std::cos(a0 + sweep), std::sin(a0 + sweep)) * a->radius};
        // A half circle has a sweep of pi, so its bulge is tan(pi / 4) = 1.
        c.bulges = {bulgeOfSweep(sweep)};
    } else if (const auto *pl = item.entity.as<PolylineGeom>()) {
        if (pl->closed || pl->vertices.size() < 2)
            return std::nullopt;
        for (int i = 0; i < pl->vertices.size(); ++i) {
            c.points.append(pl->vertices[i].point);
            // The last vertex of an open polyline has no segment after it, so its bulge is left
            // out.
            if (i + 1 < pl->vertices.size())
                c.bulges.append(pl->vertices[i].bulge);
        }
    } else {
        return std::nullopt;
    }
    return c;
}

} // namespace

QVector<JoinResult> joinEntities(const QVector<Entity> &entities, double tolerance) {
    QVector<Item> items;
    for (int i = 0; i < entities.size(); ++i)
        items.append({entities[i], {i}});

    // Lines on one line, arcs of one circle, elliptical arcs of one ellipse: one each.
    QVector<bool> used(items.size(), false);
    QVector<Item> merged;
    for (int i = 0; i < items.size(); ++i) {
        if (used[i])
            continue;
        const Entity &e = items[i].entity;
        QVector<Item> group{items[i]};
        QVector<int> members{i};
        // Candidates are compared with the item at i, not with one another, so the tolerance does
        // not add up along a row of nearly collinear lines.
        for (int j = i + 1; j < items.size(); ++j) {
            if (used[j])
                continue;
            const Entity &other = items[j].entity;
            bool same = false;
            // A line whose ends coincide has no direction to measure against, so it cannot start a
            // group.
            if (const auto *l = e.as<LineGeom>(); l && other.as<LineGeom>() && l->start != l->end) {
                const LineGeom &m = *other.as<LineGeom>();
                same = distanceToLine(m.start, l->start, l->end) <= tolerance &&
                       distanceToLine(m.end, l->start, l->end) <= tolerance;
            } else if (const auto *a = e.as<ArcGeom>(); a && other.as<ArcGeom>()) {
                const ArcGeom &b = *other.as<ArcGeom>();
                same = pointsMeet(a->center, b.center, tolerance) && std::abs(a->radius - b.radius) <= tolerance;
            } else if (const auto *x = e.as<EllipseGeom>(); x && other.as<EllipseGeom>()) {
                const EllipseGeom &y = *other.as<EllipseGeom>();
                same = pointsMeet(x->center, y.center, tolerance) &&
                       pointsMeet(x->majorAxis, y.majorAxis, tolerance) &&
                       std::abs(x->ratio - y.ratio) <= 1e-9;
            }
            if (same) {
                group.append(items[j]);
                members.append(j);
            }
        }
        if (group.size() < 2)
            continue;
        std::optional<Item> joined;
        if (e.as<LineGeom>())
            joined = joinLines(group);
        else if (e.as<ArcGeom>())
            joined = joinArcs(group, tolerance);
        else
            joined = joinEllipseArcs(group, tolerance);
        if (!joined)
            continue;
        for (int m : qAsConst(members))
            used[m] = true;
        merged.append(*joined);
    }
    QVector<Item> pool;
    for (int i = 0; i < items.size(); ++i) {
        if (!used[i])
            pool.append(items[i]);
    }
    pool += merged;
    // Merged items were added at the back. Sorting by the lowest source lets each chain grow from
    // the earliest entity still free.
    std::sort(pool.begin(), pool.end(), [](const Item &a, const Item &b) { return a.sources.first() < b.sources.first(); });

    // End to end into polylines, each chain grown from its first item at both ends.
    QVector<JoinResult> out;
    QVector<bool> taken(pool.size(), false);
    for (int i = 0; i < pool.size(); ++i) {
        if (taken[i])
            continue;
        taken[i] = true;
        std::optional<Chain> chain = chainOf(pool[i]);
        if (!chain) {
            // An item that cannot be chained is reported only if the first pass merged it. A lone
            // entity that joined nothing stays out of the result.
            if (pool[i].sources.size() > 1)
                out.append({pool[i].entity, pool[i].sources});
            continue;
        }
        int pieces = 1;
        bool grew = true;
        while (grew) {
            grew = false;
            // The scan stops at the first match and starts again from 0, because the chain has a
            // new end and items passed over before may now fit.
            for (int j = 0; j < pool.size() && !grew; ++j) {
                // A chain whose ends already meet is a ring and takes nothing more.
                if (taken[j] || pointsMeet(chain->front(), chain->back(), tolerance))
                    continue;
                const std::optional<Chain> next = chainOf(pool[j]);
                if (!next)
                    continue;
                // There are four ways to meet: at either end of the chain, with the item as drawn
                // or reversed. Growing at the front puts the new piece first and appends the chain
                // to it, so points stay in walking order while sources may lose theirs.
                if (pointsMeet(chain->back(), next->front(), tolerance)) {
                    chain->append(*next);
                } else if (pointsMeet(chain->back(), next->back(), tolerance)) {
                    chain->append(next->reversed());
                } else if (pointsMeet(chain->front(), next->back(), tolerance)) {
                    Chain joined = *next;
                    joined.append(*chain);
                    *chain = joined;
                } else if (pointsMeet(chain->front(), next->front(), tolerance)) {
                    Chain joined = next->reversed();
                    joined.append(*chain);
                    *chain = joined;
                } else {
                    continue;
                }
                taken[j] = true;
                ++pieces;
                grew = true;
            }
        }
        if (pieces < 2) {
            if (pool[i].sources.size() > 1)
                out.append({pool[i].entity, pool[i].sources});
            continue;
        }
        PolylineGeom geom;
        // Sources may be out of order after growth at the front, hence the search for the lowest
        // index.
        const Entity &first = entities[*std::min_element(chain->sources.begin(), chain->sources.end())];
        if (const auto *pl = first.as<PolylineGeom>()) {
            geom.lightweight = pl->lightweight;
            geom.elevation = pl->elevation;
            geom.constantWidth = pl->constantWidth;
        }
        // In a closed polyline the last segment runs back to the first vertex, so the repeated end
        // point is dropped. Three lines of a triangle give 4 points and 3 bulges, and become 3
        // vertices that use all 3 bulges. Two points are too few to close.
        geom.closed = chain->points.size() > 2 && pointsMeet(chain->front(), chain->back(), tolerance);
        const int count = geom.closed ? chain->points.size() - 1 : chain->points.size();
        for (int k = 0; k < count; ++k) {
            PolylineVertex v;
            v.point = chain->points[k];
            v.bulge = k < chain->bulges.size() ? chain->bulges[k] : 0;
            geom.vertices.append(v);
        }
        JoinResult result;
        result.joined.props = first.props;
        result.joined.geom = geom;
        result.sources = chain->sources;
        std::sort(result.sources.begin(), result.sources.end());
        out.append(result);
    }
    return out;
}

Status closedCurve(const Entity &arc, Entity *closed) {
    *closed = arc;
    // The whole entity was copied first, so replacing the geometry keeps its properties. On
    // refusal `closed` holds that unchanged copy.
    if (const auto *a = arc.as<ArcGeom>()) {
        closed->geom = CircleGeom{a->center, a->radius};
        return Status::success();
    }
    if (const auto *e = arc.as<EllipseGeom>()) {
        EllipseGeom whole = *e;
        whole.startParam = 0;
        whole.endParam = kTwoPi;
        closed->geom = whole;
        return Status::success();
    }
    return Status::failure(QStringLiteral("只能闭合圆弧或椭圆弧。"));
}

} // namespace cad
