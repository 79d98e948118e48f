/*
 * Turns the raw groups of an entity into simple parts the view can draw. buildRawDisplay empties
 * the earlier result, gives records that lie out of the plan to planProjection, and otherwise
 * picks a reader by the entity's kind. The readers look single values up through Groups, or walk
 * the groups in order where codes repeat, and pass what they find to Builder. Builder drops parts
 * that cannot be drawn and holds the common limit, so the readers can pass on coordinates as the
 * file gives them. Block names and dimension text heights come from the caller's context.
 */
#include "dxfrawdisplay.h"

#include "dxfocsdisplay.h"
#include "dxfrawobject.h"

#include <QRegularExpression>
#include <QTransform>
#include <QtMath>
#include <cmath>

namespace cad {

namespace {

constexpr int kMaxDisplayParts = 100000; // caps what one hostile entity can make the view draw

double real(const std::string &s) {
    return RawObject::toReal(s);
}

long integer(const std::string &s) {
    return RawObject::toInteger(s);
}

// The groups of one record with lookups by code (first occurrence).
class Groups {
  public:
    explicit Groups(const RawGroups &g) : m_g(g) {}
    // nth counts from 0 and goes down only on a matching code. With nth 1 and the codes 10, 40,
    // 10, the first 10 lowers it to 0, the 40 leaves it alone, and the second 10 is returned.
    const std::string *find(int code, int nth = 0) const {
        for (const RawGroup &g : m_g)
            if (g.code == code && nth-- == 0)
                return &g.value;
        return nullptr;
    }
    double real(int code, double fallback = 0) const {
        const std::string *v = find(code);
        return v ? cad::real(*v) : fallback;
    }
    long integer(int code, long fallback = 0) const {
        const std::string *v = find(code);
        return v ? cad::integer(*v) : fallback;
    }
    // The Y code is the X code plus 10, so point(11) reads 11 and 21. They are looked up
    // separately: they need not be neighbours, and a missing one is 0.
    QPointF point(int code) const { return {real(code), real(code + 10)}; }
    bool has(int code) const { return find(code) != nullptr; }

  private:
    const RawGroups &m_g;
};

bool finitePoint(const QPointF &p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Collects the parts of one entity in its RawGeom. A part that cannot be drawn is dropped
// silently, so callers need not test coordinates first. The geometry and the context are held by
// reference and must outlive it.
class Builder {
  public:
    Builder(RawGeom &raw, const RawDisplayContext &context) : m_raw(raw), m_context(context) {}

    void line(const QPointF &a, const QPointF &b) {
        if (finitePoint(a) && finitePoint(b) && room())
            add(LineGeom{a, b});
    }
    // One vertex that is not finite drops the whole polyline, since leaving it out would join its
    // neighbours by an edge the file does not have.
    void polyline(const QVector<QPointF> &points, bool closed) {
        if (points.size() < 2 || !room())
            return;
        PolylineGeom pl;
        for (const QPointF &p : points) {
            if (!finitePoint(p))
                return;
            pl.vertices.append(PolylineVertex{p, 0});
        }
        pl.closed = closed;
        add(pl);
    }
    void solid(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d) {
        if (room() && finitePoint(a) && finitePoint(b) && finitePoint(c) && finitePoint(d))
            add(SolidGeom{{a, b, c, d}});
    }
    void spline(const SplineGeom &s) {
        if (!room() || (s.controlPoints.size() < 2 && s.fitPoints.size() < 2))
            return;
        for (const QVector<QPointF> *points : {&s.controlPoints, &s.fitPoints})
            for (const QPointF &p : *points)
                if (!finitePoint(p))
                    return;
        add(s);
    }
    void mtext(const MTextGeom &m) {
        if (room() && finitePoint(m.position) && m.height > 0 && !m.text.isEmpty())
            add(m);
    }
    void insert(const QString &block, const QPointF &at, double scaleX, double scaleY, double rotation) {
        if (block.isEmpty() || !finitePoint(at) || !room() || scaleX == 0 || scaleY == 0)
            return;
        InsertGeom g;
        g.block = block;
        g.position = at;
        g.scaleX = scaleX;
        g.scaleY = scaleY;
        g.rotation = rotation;
        add(g);
    }
    void ray(const QPointF &base, const QPointF &direction, bool bothWays) {
        if (finitePoint(base) && finitePoint(direction) && !direction.isNull() && room())
            m_raw.rays.append(RayLine{base, direction, bothWays});
    }
    const RawDisplayContext &context() const { return m_context; }

  private:
    template <typename G> void add(G geom) {
        Entity e;
        e.props = byBlockProps();
        e.geom = std::move(geom);
        m_raw.display.push_back(std::move(e));
    }
    // Parts and rays share one limit. What comes after it is left out, while the parts already
    // added stay.
    bool room() const { return int(m_raw.display.size()) + m_raw.rays.size() < kMaxDisplayParts; }
    RawGeom &m_raw;
    const RawDisplayContext &m_context;
};

// A face without a fourth corner repeats its third, so edge 2 has no length and is skipped, and
// edge 3 closes the triangle. Edge i runs from corner i to the next and is hidden by bit 1 << i: a
// 70 of 5 (1 + 4) leaves out edges 0 and 2.
void face3d(const Groups &g, Builder &b) {
    const QPointF p[4] = {g.point(10), g.point(11), g.point(12), g.has(13) ? g.point(13) : g.point(12)};
    const long hidden = g.integer(70, 0); // 1, 2, 4, 8: edge n is invisible
    for (int i = 0; i < 4; ++i) {
        if (!(hidden & (1 << i)) && p[i] != p[(i + 1) % 4])
            b.line(p[i], p[(i + 1) % 4]);
    }
}

// A spline in space as the plan sees it: its control and fit points without their Z.
void spline(const RawGroups &groups, Builder &b) {
    const Groups g(groups);
    SplineGeom s;
    s.degree = int(g.integer(71, 3));
    s.flags = int(g.integer(70, 0));
    for (size_t i = 0; i < groups.size(); ++i) {
        const int code = groups[i].code;
        if (code == 40) {
            s.knots.append(real(groups[i].value));
        } else if (code == 41) {
            s.weights.append(real(groups[i].value));
        } else if ((code == 10 || code == 11) && i + 1 < groups.size() && groups[i + 1].code == code + 10) {
            (code == 10 ? s.controlPoints : s.fitPoints)
                .append({real(groups[i].value), real(groups[i + 1].value)});
            // Steps over the Y just read. A 10 or 11 whose Y does not follow at once is dropped,
            // and a Z (30 or 31) matches no branch, which flattens the curve.
            ++i;
        }
    }
    // Weights belong to the control points one to one. When the counts differ they cannot be
    // matched up, so the curve is taken as unweighted.
    if (s.weights.size() != s.controlPoints.size())
        s.weights.clear();
    if (g.has(12))
        s.startTangent = g.point(12);
    if (g.has(13))
        s.endTangent = g.point(13);
    b.spline(s);
}

// The first record is the POLYLINE, the later ones its vertices; records of other types are passed
// over. A 3D polyline and a polyface are told by their flags, and what is left is read as an m by
// n mesh.
void polylineMesh(const std::vector<RawRecord> &records, Builder &b) {
    const Groups head(records.front().groups);
    const long flags = head.integer(70, 0);
    if ((flags & 8) && !(flags & (16 | 64))) { // a 3D polyline: its vertices as the plan sees them
        QVector<QPointF> points;
        for (size_t i = 1; i < records.size(); ++i) {
            const Groups v(records[i].groups);
            if (records[i].type == "VERTEX" && !(v.integer(70, 0) & 16)) // not a spline's frame
                points.append(v.point(10));
        }
        b.polyline(points, flags & 1);
        return;
    }
    QVector<QPointF> vertices;
    QVector<std::array<long, 4>> faces;
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].type != "VERTEX")
            continue;
        const Groups v(records[i].groups);
        // In a polyface, points and faces are both VERTEX records: 192 (128 + 64) marks a point,
        // 128 without 64 a face with its corners in 71 to 74. Faces must stay out of the vertices,
        // or the indexes after them would shift.
        const long vflags = v.integer(70, 0);
        if ((flags & 64) && (vflags & 128) && !(vflags & 64)) // a face record
            faces.append({v.integer(71, 0), v.integer(72, 0), v.integer(73, 0), v.integer(74, 0)});
        else
            vertices.append(v.point(10));
    }
    if (flags & 64) { // polyface: indices from 1, negative = invisible edge
        for (const auto &f : faces) {
            // A 0 ends the corner list: {1, 2, 3, 0} gives n = 3, and the modulo below then joins
            // the third corner to the first.
            int n = 0;
            while (n < 4 && f[size_t(n)] != 0)
                ++n;
            for (int k = 0; k < n; ++k) {
                const long a = f[size_t(k)], c = f[size_t((k + 1) % n)];
                if (a < 0)
                    continue;
                // Indexes from 1; a negative one marks the edge after it invisible (never negated: the
                // most negative long has no positive).
                const long ia = a - 1, ic = (c < 0 ? -(c + 1) : c - 1);
                // Both indexes are at least 0 here, as a is positive and c is not 0, so only the
                // upper end needs a test. For c = 3 and c = -3 alike, ic is 2.
                if (ia < vertices.size() && ic < vertices.size() && ia != ic)
                    b.line(vertices[int(ia)], vertices[int(ic)]);
            }
        }
        return;
    }
    // Polygon mesh: m rows of n vertices, closed in m (1) and in n (32).
    // Checked by division: m * n of two counts from the file may overflow to anything.
    const long m = head.integer(71, 0), n = head.integer(72, 0);
    // m is known to be at least 1 before it divides. With 10 vertices and m = 3 the quotient is 3:
    // n = 3 passes and leaves one vertex unused, n = 4 is refused.
    if (m < 1 || n < 1 || m > vertices.size() || n > vertices.size() / m)
        return;
    // Vertices are stored row by row: with n = 3, row 1 and column 2 are at 1 * 3 + 2 = 5. A row
    // runs along n and so is closed by flag 32; a column runs along m and is closed by flag 1.
    for (long r = 0; r < m; ++r) {
        QVector<QPointF> row;
        for (long c = 0; c < n; ++c)
            row.append(vertices[int(r * n + c)]);
        b.polyline(row, flags & 32);
    }
    for (long c = 0; c < n; ++c) {
        QVector<QPointF> column;
        for (long r = 0; r < m; ++r)
            column.append(vertices[int(r * n + c)]);
        b.polyline(column, flags & 1);
    }
}

void mesh(const RawGroups &groups, Builder &b) {
    // 92 vertex count and its 10 points, then 93 face list size and that many 90 values.
    QVector<QPointF> vertices;
    size_t i = 0;
    while (i < groups.size() && groups[i].code != 92)
        ++i;
    if (i == groups.size())
        return;
    // The count is only an upper limit. The loop ends where the 10s end, so a count larger than
    // the data reads just what is there.
    const long count = integer(groups[i++].value);
    for (long k = 0; k < count && i + 1 < groups.size() && groups[i].code == 10; ++k) {
        vertices.append({real(groups[i].value), real(groups[i + 1].value)});
        i += 2;
        if (i < groups.size() && groups[i].code == 30)
            ++i;
    }
    while (i < groups.size() && groups[i].code != 93)
        ++i;
    if (i >= groups.size())
        return;
    const long size = integer(groups[i++].value);
    QVector<long> list;
    for (long k = 0; k < size && i < groups.size() && groups[i].code == 90; ++k, ++i)
        list.append(integer(groups[i].value));
    // Each face is a corner count followed by that many vertex indexes, from 0: the list 3, 0, 1,
    // 2, 4, 0, 2, 3, 4 is a triangle and a quadrilateral. A count that does not fit ends the
    // reading, because the start of the next face is then unknown.
    for (int k = 0; k < list.size();) {
        const long n = list[k++];
        // Compared with what is left (k + n of a count from the file may overflow).
        if (n < 2 || n > list.size() - k)
            break;
        for (long j = 0; j < n; ++j) {
            const long a = list[int(k + j)], c = list[int(k + (j + 1) % n)];
            if (a >= 0 && c >= 0 && a < vertices.size() && c < vertices.size())
                b.line(vertices[int(a)], vertices[int(c)]);
        }
        k += int(n);
    }
}

// Groups 11 and 12 are the vectors of one pixel across and up, and 13 is the size in pixels, so
// pixels times a vector give a distance in the drawing.
void imageFrame(const RawGroups &groups, Builder &b) {
    const Groups g(groups);
    const QPointF insert = g.point(10), u = g.point(11), v = g.point(12);
    const QPointF size = g.point(13);
    QVector<QPointF> boundary;
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i].code == 14 && groups[i + 1].code == 24)
            boundary.append({real(groups[i].value), real(groups[i + 1].value)});
    if (boundary.size() == 2) { // a rectangle by two corners
        const QPointF a = boundary[0], c = boundary[1];
        boundary = {a, {c.x(), a.y()}, c, {a.x(), c.y()}};
    }
    QVector<QPointF> frame;
    if (boundary.size() >= 3) {
        // Boundary points are in pixels from the image's top-left corner.
        const QPointF origin = insert + u * 0.5 - v * 0.5;
        // The half pixel in origin cancels the one in the boundary: in an image h pixels high, the
        // point (-0.5, -0.5) comes to insert + v * h, its top left corner. The boundary's y grows
        // downwards while v points up, hence the subtraction.
        for (const QPointF &p : boundary)
            frame.append(origin + u * p.x() + v * (size.y() - p.y()));
    } else {
        frame = {insert, insert + u * size.x(), insert + u * size.x() + v * size.y(), insert + v * size.y()};
    }
    b.polyline(frame, true);
}

MTextGeom mtextAt(const QPointF &at, double height, const QString &text, double rotation, int attachment) {
    MTextGeom m;
    m.position = at;
    m.height = height;
    m.text = text;
    m.setRotation(rotation);
    m.setAttachment(attachment);
    return m;
}

// The result is in degrees, from -180 to 180: (0, 2) gives 90. A null direction counts as lying
// along x.
double degreesOf(const QPointF &direction) {
    return direction.isNull() ? 0 : qRadiansToDegrees(std::atan2(direction.y(), direction.x()));
}

void multileader(const RawGroups &groups, Builder &b) {
    const Groups g(groups);
    double arrowSize = g.real(42, 4);
    QString blockName;
    QPointF blockAt, blockScale(1, 1);
    double blockRotation = 0;
    bool hasText = false, hasBlock = false;
    MTextGeom text;
    text.height = 2.5;
    text.setAttachment(1);
    // Leaders: each LEADER{ has its last point, dogleg and LEADER_LINE{ vertex lists.
    struct Leader {
        QPointF last, dogleg;
        double doglegLength = 0;
        QVector<QVector<QPointF>> lines;
    };
    QVector<Leader> leaders;
    // A code's meaning depends on the depth: 10 is a vertex inside a leader line but the end point
    // inside a leader, and 304 opens a line inside a leader but holds the text in the context. So
    // the state is tested along with the code, and each closing group returns to the enclosing
    // state.
    enum { Context, InLeader, InLine, Outside } state = Outside;
    for (size_t i = 0; i < groups.size(); ++i) {
        const RawGroup &r = groups[i];
        const bool pair = i + 1 < groups.size() && groups[i + 1].code == r.code + 10;
        const QPointF p = pair ? QPointF(real(r.value), real(groups[i + 1].value)) : QPointF();
        if (r.code == 300 && r.value == "CONTEXT_DATA{") {
            state = Context;
        } else if (r.code == 301) {
            state = Outside;
        } else if (r.code == 302 && r.value == "LEADER{" && state == Context) {
            state = InLeader;
            leaders.append(Leader());
        } else if (r.code == 303 && state == InLeader) {
            state = Context;
        } else if (r.code == 304 && r.value == "LEADER_LINE{" && state == InLeader) {
            state = InLine;
            leaders.last().lines.append(QVector<QPointF>());
        } else if (r.code == 305 && state == InLine) {
            state = InLeader;
        } else if (state == InLine && r.code == 10 && pair) {
            leaders.last().lines.last().append(p);
        } else if (state == InLeader) {
            if (r.code == 10 && pair)
                leaders.last().last = p;
            else if (r.code == 11 && pair)
                leaders.last().dogleg = p;
            else if (r.code == 40)
                leaders.last().doglegLength = real(r.value);
        } else if (state == Context) {
            // A negative text width becomes 0, and so would one that is not a number, because
            // std::max returns its first argument when the comparison is false. The block's
            // rotation (46) is in radians and is converted to degrees.
            if (r.code == 140)
                arrowSize = real(r.value);
            else if (r.code == 41)
                text.height = real(r.value);
            else if (r.code == 290)
                hasText = integer(r.value) != 0;
            else if (r.code == 296)
                hasBlock = integer(r.value) != 0;
            else if (r.code == 304)
                text.text = QString::fromStdString(r.value);
            else if (r.code == 12 && pair)
                text.position = p;
            else if (r.code == 13 && pair)
                text.setRotation(degreesOf(p));
            else if (r.code == 43)
                text.width = std::max(0.0, real(r.value));
            else if (r.code == 341)
                blockName = b.context().blockNameOfRecord(r.value);
            else if (r.code == 15 && pair)
                blockAt = p;
            else if (r.code == 16 && pair)
                blockScale = p;
            else if (r.code == 46)
                blockRotation = qRadiansToDegrees(real(r.value));
        }
        // The second half of a pair is used up with the first, whichever branch ran, so that it is
        // not read as a group of its own.
        if (pair)
            ++i;
    }
    for (const Leader &leader : leaders) {
        for (const QVector<QPointF> &vertices : leader.lines) {
            // The point where the line meets its leader is added as the last one. A line without
            // vertices is left with a single point and draws nothing.
            QVector<QPointF> path = vertices;
            path.append(leader.last);
            b.polyline(path, false);
            // The arrowhead at the first point, pointing away from the next.
            if (path.size() >= 2 && arrowSize > 0) {
                const QPointF tip = path[0], next = path[1];
                QPointF d = tip - next;
                const double len = std::hypot(d.x(), d.y());
                if (len > 0) {
                    d /= len;
                    const QPointF n(-d.y(), d.x());
                    const QPointF back = tip - d * arrowSize;
                    // The corners go in the order of a SOLID, whose outline runs 1, 2, 4, 3, so
                    // naming the tip twice leaves a triangle. With the tip at (0, 0), next at (-6,
                    // 0) and size 6, the base corners are (-6, 1) and (-6, -1).
                    b.solid(tip, back + n * arrowSize / 6, tip, back - n * arrowSize / 6);
                }
            }
        }
        if (leader.doglegLength > 0 && !leader.dogleg.isNull())
            b.line(leader.last, leader.last + leader.dogleg * leader.doglegLength);
    }
    if (hasText && !text.text.isEmpty() && text.height > 0)
        b.mtext(text);
    if (hasBlock && !blockName.isEmpty())
        b.insert(blockName, blockAt, blockScale.x(), blockScale.y(), blockRotation);
}

void tolerance(const Groups &g, Builder &b) {
    // Lines separated by "^J", frames by "%%v"; symbols in the GDT font are shown as their letters.
    QString value = QString::fromStdString(g.find(1) ? *g.find(1) : std::string());
    const double h =
        b.context().dimTextHeight(QString::fromStdString(g.find(3) ? *g.find(3) : std::string()));
    const QPointF at = g.point(10);
    const double rotation = degreesOf(g.has(11) ? g.point(11) : QPointF(1, 0));
    // QTransform applies the later call first: a point is turned about the origin, then moved to
    // the insertion point. The cells below can therefore be laid out unrotated from (0, 0).
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(rotation);
    // Removes font switches and closing braces: {\Fgdt;j}%%v0.05 becomes j%%v0.05.
    value.remove(QRegularExpression(QStringLiteral("\\{\\\\F[^;]*;|\\}")));
    const QStringList lines = value.split(QStringLiteral("^J"));
    const double rowHeight = 2 * h;
    for (int row = 0; row < lines.size(); ++row) {
        double x = 0;
        const double top = -row * rowHeight, bottom = top - rowHeight;
        const QStringList cells = lines[row].split(QStringLiteral("%%v"), Qt::SkipEmptyParts);
        for (const QString &cell : cells) {
            // The width is estimated from the number of characters and is at least the row height.
            // With h = 2.5, one letter gives 4.5 and is widened to 5, while the four characters of
            // 0.05 give 10.5.
            const double w = std::max(rowHeight, h * 0.8 * cell.size() + h);
            b.polyline({t.map(QPointF(x, top)), t.map(QPointF(x + w, top)), t.map(QPointF(x + w, bottom)),
                        t.map(QPointF(x, bottom))},
                       true);
            b.mtext(mtextAt(t.map(QPointF(x + w / 2, (top + bottom) / 2)), h, cell, rotation, 5));
            x += w;
        }
    }
}

} // namespace

// Clearing comes first, so that a repeated call does not pile up parts and an entity without
// records shows nothing. A kind without a branch leaves both lists empty.
void buildRawDisplay(RawGeom &raw, const RawDisplayContext &context) {
    raw.display.clear();
    raw.rays.clear();
    if (!raw.records || raw.records->empty())
        return;
    const std::vector<RawRecord> &records = *raw.records;
    const RawGroups &groups = records.front().groups;
    const Groups g(groups);
    const std::string kind = raw.kind.toStdString();
    // This test must come before the branches by kind, since they take X and Y as plan
    // coordinates. The projection replaces the whole list and is given the same limit.
    if (isOutOfPlan(records.front())) {
        raw.display = planProjection(records, kMaxDisplayParts);
        return;
    }
    Builder b(raw, context);
    if (kind == "3DFACE") {
        face3d(g, b);
    } else if (kind == "TRACE") {
        b.solid(g.point(10), g.point(11), g.point(12), g.has(13) ? g.point(13) : g.point(12));
    } else if (kind == "POLYLINE") {
        polylineMesh(records, b);
    } else if (kind == "SPLINE") {
        spline(groups, b);
    } else if (kind == "MESH") {
        mesh(groups, b);
    } else if (kind == "XLINE" || kind == "RAY") {
        b.ray(g.point(10), g.point(11), kind == "XLINE");
    } else if (kind == "IMAGE" || kind == "WIPEOUT") {
        imageFrame(groups, b);
        raw.wipeout = kind == "WIPEOUT";
    } else if (kind == "OLE2FRAME") {
        const QPointF a = g.point(10), c = g.point(11);
        b.polyline({a, {c.x(), a.y()}, c, {a.x(), c.y()}}, true);
    } else if (kind == "MLINE") {
        QVector<QPointF> points;
        for (size_t i = 0; i + 1 < groups.size(); ++i)
            if (groups[i].code == 11 && groups[i + 1].code == 21)
                points.append({real(groups[i].value), real(groups[i + 1].value)});
        b.polyline(points, g.integer(71, 0) & 2);
    } else if (kind == "MULTILEADER") {
        multileader(groups, b);
    } else if (kind == "ACAD_TABLE") {
        // The block record's handle (343) is resolved only when the name is missing or empty. If
        // that gives no name either, insert draws nothing.
        const QPointF direction = g.has(11) ? g.point(11) : QPointF(1, 0);
        QString block = g.find(2) ? QString::fromStdString(*g.find(2)) : QString();
        if (block.isEmpty() && g.find(343))
            block = context.blockNameOfRecord(*g.find(343));
        b.insert(block, g.point(10), 1, 1, degreesOf(direction));
    } else if (kind == "ARC_DIMENSION" || kind == "LARGE_RADIAL_DIMENSION") {
        // The picture block holds world coordinates.
        if (g.find(2))
            b.insert(QString::fromStdString(*g.find(2)), QPointF(), 1, 1, 0);
    } else if (kind == "TOLERANCE") {
        tolerance(g, b);
    } else if (kind == "SHAPE") {
        // Shape files (.shx) are compiled fonts the engine cannot read: a crossed box of the shape's size
        // and turn says where it stands.
        const double size = g.real(40, 1), width = size * (g.has(41) ? g.real(41) : 1);
        if (size > 0 && width > 0) {
            QTransform t;
            t.translate(g.real(10), g.real(20));
            t.rotate(g.real(50));
            const QPointF p0 = t.map(QPointF(0, 0)), p1 = t.map(QPointF(width, 0)),
                          p2 = t.map(QPointF(width, size)), p3 = t.map(QPointF(0, size));
            b.polyline({p0, p1, p2, p3}, true);
            b.line(p0, p2);
            b.line(p1, p3);
        }
    } else if (kind == "VIEWPORT" && g.integer(69, 0) != 1 && !(g.integer(90, 0) & 0x10000)) {
        // Its frame; the model seen through it is painted by the view. Viewport 1 is the sheet itself; a
        // viewport clipped by an entity of the sheet shows that entity as its edge.
        const QPointF c = g.point(10), half(std::abs(g.real(40)) / 2, std::abs(g.real(41)) / 2);
        if (half.x() > 0 && half.y() > 0)
            b.polyline({c - half,
                        {c.x() + half.x(), c.y() - half.y()},
                        c + half,
                        {c.x() - half.x(), c.y() + half.y()}},
                       true);
    }
}

} // namespace cad
