/*
 * Converts the raw groups of an entity into the drawing's own properties and geometry. Where a
 * code has one meaning in the object, the readers look it up directly; where the meaning depends
 * on position, as in hatches and embedded MTEXT columns, a Cursor walks the groups in file order.
 * Values the geometry has no place for can be kept as fields beside it. Entities whose extrusion
 * points down are read in their own plane first; mirrorToWorld and mirrorFieldsToWorld then turn
 * the geometry and the kept fields into world coordinates. A multi-line text handles its mirroring
 * while it is read.
 */
#include "dxfrawentities.h"

#include "dxfreader.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

QPointF point(const RawObject &raw, int xCode, QPointF fallback = QPointF()) {
    return {raw.real(xCode, fallback.x()), raw.real(xCode + 10, fallback.y())};
}

// The longest form a character takes in a file ("\M+nXXXX", an old double-byte escape).
constexpr size_t kMaxCharacterBytes = 8;

QString decoded(const RawObject &raw, int code, const DxfTextCodec &codec) {
    const std::string *v = raw.find(code);
    return v ? codec.decode(*v) : QString();
}

// Walks the groups of an object in order, for the parts whose meaning depends on position.
class Cursor {
public:
    // Holds the object by reference, so the object must outlive the cursor.
    Cursor(const RawObject &raw, size_t start) : m_raw(raw), m_i(start) {}
    bool atEnd() const { return m_i >= m_raw.size(); }
    int code() const { return atEnd() ? -1 : m_raw.at(m_i).code; }
    // Takes the next group when it has this code.
    bool take(int code, const std::string **value = nullptr) {
        if (atEnd() || m_raw.at(m_i).code != code)
            return false;
        if (value)
            *value = &m_raw.at(m_i).value;
        ++m_i;
        return true;
    }
    // Reads only the very next group. If that has another code, the fallback is returned and the
    // cursor stays, which is how optional groups may be absent. Since each read moves the cursor,
    // calls must follow the file's order, so callers read X and Y into variables one after the
    // other.
    double real(int code, double fallback = 0) {
        const std::string *v = nullptr;
        return take(code, &v) ? RawObject::toReal(*v, fallback) : fallback;
    }
    long integer(int code, long fallback = 0) {
        const std::string *v = nullptr;
        return take(code, &v) ? RawObject::toInteger(*v, fallback) : fallback;
    }
    // Skips groups until one with this code (which stays next); false when there is none.
    bool seek(int code) {
        while (!atEnd() && m_raw.at(m_i).code != code)
            ++m_i;
        return !atEnd();
    }
    void skip() { ++m_i; }
    size_t position() const { return m_i; }

private:
    const RawObject &m_raw;
    size_t m_i;
};

int indexOfSubclass(const RawObject &raw, const char *name) {
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw.at(i).code == 100 && raw.at(i).value == name)
            return int(i);
    }
    return -1;
}

void countRepair(ReadReport &report, const QString &what) {
    report.repaired[what] += 1;
}

// The comparison is strict, so of two equally near values the earlier in the list wins. With 25
// and 30 in the list, 27 becomes 25.
int nearestLineweight(long value) {
    const QVector<int> &values = Lineweight::standardValues();
    int best = values.first();
    for (int v : values) {
        if (std::abs(v - value) < std::abs(best - value))
            best = v;
    }
    return best;
}

// Reads a spline edge of a hatch boundary. The flags are put together as a SPLINE entity has them:
// 8 planar, 4 rational, 2 periodic, so a rational curve that is not periodic gets 12.
bool readSpline(Cursor &c, SplineGeom *s) {
    s->degree = int(c.integer(94, 3));
    const bool rational = c.integer(73, 0) != 0;
    const bool periodic = c.integer(74, 0) != 0;
    s->flags = 8 | (rational ? 4 : 0) | (periodic ? 2 : 0);
    const long knots = c.integer(95, 0);
    const long controls = c.integer(96, 0);
    if (knots < 0 || controls < 0 || knots > 100000 || controls > 100000)
        return false;
    for (long k = 0; k < knots; ++k) {
        // Without this test a short list would be filled up with zeros, because a read that finds
        // another code returns its fallback without moving.
        if (c.code() != 40)
            return false;
        s->knots.append(c.real(40));
    }
    for (long k = 0; k < controls; ++k) {
        if (c.code() != 10)
            return false;
        const double x = c.real(10), y = c.real(20);
        s->controlPoints.append({x, y});
        // A rational curve gets weight 1 where a point has none, and a weight that is present is
        // taken even when the curve is not marked rational.
        if (rational || c.code() == 42)
            s->weights.append(c.real(42, 1));
    }
    if (c.code() == 97) {
        const long fits = c.integer(97, 0);
        for (long k = 0; k < fits && c.code() == 11; ++k) {
            const double x = c.real(11), y = c.real(21);
            s->fitPoints.append({x, y});
        }
        // The start and end tangents are not used, but must be stepped over so that the cursor
        // stands at what follows the edge.
        c.take(12), c.take(22), c.take(13), c.take(23);
    }
    if (!s->weights.isEmpty() && s->weights.size() != s->controlPoints.size())
        s->weights.clear();
    return true;
}

// `sources` receives the loop's associated boundary objects (97 and its 330s).
bool readBoundary(Cursor &c, HatchLoop *loop, RawGroups *sources) {
    // Reads one loop, with the cursor at its 92. The two forms use the same codes differently: 72
    // says whether a polyline has bulges but gives the type of an edge, and 73 closes a polyline
    // but gives the direction of an arc.
    loop->flags = int(c.integer(92, 1));
    if (loop->isPolyline()) {
        const bool hasBulge = c.integer(72, 0) != 0;
        loop->closed = c.integer(73, 1) != 0;
        const long count = c.integer(93, 0);
        if (count < 0)
            return false;
        for (long k = 0; k < count; ++k) {
            if (c.code() != 10)
                return false;
            PolylineVertex v;
            const double x = c.real(10), y = c.real(20);
            v.point = {x, y};
            if (hasBulge || c.code() == 42)
                v.bulge = c.real(42, 0);
            loop->vertices.append(v);
        }
    } else {
        const long count = c.integer(93, 0);
        if (count < 0)
            return false;
        for (long k = 0; k < count; ++k) {
            HatchEdge e;
            e.type = int(c.integer(72, 0));
            switch (e.type) {
            case HatchEdge::Line: {
                const double x1 = c.real(10), y1 = c.real(20), x2 = c.real(11), y2 = c.real(21);
                e.start = {x1, y1};
                e.end = {x2, y2};
                break;
            }
            case HatchEdge::Arc: {
                const double x = c.real(10), y = c.real(20);
                e.center = {x, y};
                e.radius = c.real(40);
                e.startAngle = c.real(50);
                e.endAngle = c.real(51);
                e.counterClockwise = c.integer(73, 1) != 0;
                break;
            }
            case HatchEdge::EllipseArc: {
                const double x = c.real(10), y = c.real(20), mx = c.real(11), my = c.real(21);
                e.center = {x, y};
                e.majorAxis = {mx, my};
                e.ratio = c.real(40, 1);
                e.startAngle = c.real(50);
                e.endAngle = c.real(51);
                e.counterClockwise = c.integer(73, 1) != 0;
                break;
            }
            case HatchEdge::Spline:
                if (!readSpline(c, &e.spline))
                    return false;
                break;
            default:
                // How many groups an unknown edge type takes cannot be told, so nothing after it
                // could be read reliably and the whole hatch fails.
                return false;
            }
            loop->edges.append(e);
        }
    }
    // Associated boundary objects: kept with the hatch, not modelled (it keeps its own boundary).
    const long count = c.integer(97, 0);
    sources->push_back(RawGroup{97, "0"});
    long taken = 0;
    for (const std::string *h = nullptr; taken < count && c.take(330, &h); ++taken)
        sources->push_back(RawGroup{330, *h});
    // Replaces the placeholder count with the number of handles really taken. The list grows over
    // all loops, so the 97 is found from its end: if it was put at index 5 and two handles
    // followed, the size is 8 and 8 - 2 - 1 = 5.
    sources->at(sources->size() - size_t(taken) - 1).value = std::to_string(taken);
    return true;
}

} // namespace

// Sorts the extrusion direction into three cases: (0, 0, 1) or none at all is Normal, (0, 0, -1)
// is Mirrored, and a tilted one such as (0, 0.6, 0.8) is Other. A missing Z counts as 1.
Extrusion extrusionOf(const RawObject &raw) {
    if (!raw.has(230) && !raw.has(210) && !raw.has(220))
        return Extrusion::Normal;
    const double x = raw.real(210, 0), y = raw.real(220, 0), z = raw.real(230, 1);
    if (std::abs(x) < 1e-9 && std::abs(y) < 1e-9)
        return z < 0 ? Extrusion::Mirrored : Extrusion::Normal;
    return Extrusion::Other;
}

EntityProps propsFromRaw(const RawObject &raw, const DxfTextCodec &codec, ReadReport &report) {
    EntityProps p;
    const std::string *layer = raw.find(8);
    if (layer && !layer->empty())
        p.layer = codec.decode(*layer);
    // A true colour wins over the index, which is kept along with it. The number holds red, green
    // and blue in one byte each: 16711680 is 0xFF0000, so red is 255 and the others are 0.
    if (raw.has(420)) {
        const long rgb = raw.integer(420, 0);
        p.color = CadColor::fromRgb(qRgb(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff)),
                                    int(raw.integer(62, 0)));
    } else if (raw.has(62)) {
        const long index = raw.integer(62, 256);
        p.color = CadColor::fromIndex(int(index));
        if (!p.color.isValid() || index < 0 || index > 256) {
            p.color = CadColor::byLayer();
            countRepair(report, QStringLiteral("无效的颜色"));
        }
    }
    const std::string *linetype = raw.find(6);
    if (linetype && !linetype->empty())
        p.linetype = codec.decode(*linetype);
    if (raw.has(370)) {
        const long lw = raw.integer(370, Lineweight::ByLayer);
        if (Lineweight::isValid(int(lw))) {
            p.lineweight = int(lw);
        } else {
            // Negative values are special settings, not widths, so an unknown one falls back to
            // the layer's instead of the nearest width.
            p.lineweight = lw < 0 ? Lineweight::ByLayer : nearestLineweight(lw);
            countRepair(report, QStringLiteral("无效的线宽"));
        }
    }
    if (raw.has(48)) {
        const double scale = raw.real(48, 1);
        if (scale > 0 && std::isfinite(scale))
            p.linetypeScale = scale;
        else
            countRepair(report, QStringLiteral("无效的线型比例"));
    }
    p.invisible = raw.integer(60, 0) != 0;
    return p;
}

// Each 10 starts a vertex, and the 20, 40, 41 and 42 after it belong to that vertex until the next
// 10. The codes 10 = 1, 20 = 2, 42 = 1, 10 = 5, 20 = 2 give (1, 2) with bulge 1 and (5, 2) with
// bulge 0. Such values before the first 10 are ignored.
bool lwpolylineFromRaw(const RawObject &raw, PolylineGeom *out) {
    out->lightweight = true;
    out->closed = raw.integer(70, 0) & 1;
    out->constantWidth = raw.real(43, 0);
    out->elevation = raw.real(38, 0);
    int points = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        points += raw.at(i).code == 10;
    out->vertices.reserve(points); // one allocation, and no spare capacity kept with the drawing
    for (size_t i = 0; i < raw.size(); ++i) {
        const RawGroup &g = raw.at(i);
        switch (g.code) {
        case 10:
            out->vertices.append(PolylineVertex{{RawObject::toReal(g.value), 0}, 0});
            break;
        case 20:
            if (!out->vertices.isEmpty())
                out->vertices.last().point.setY(RawObject::toReal(g.value));
            break;
        case 40:
            if (!out->vertices.isEmpty()) {
                const int last = out->vertices.size() - 1;
                // Both widths are set together, so the end width is passed back unchanged.
                out->vertices.setWidths(last, RawObject::toReal(g.value), out->vertices.endWidth(last));
            }
            break;
        case 41:
            if (!out->vertices.isEmpty()) {
                const int last = out->vertices.size() - 1;
                out->vertices.setWidths(last, out->vertices.startWidth(last), RawObject::toReal(g.value));
            }
            break;
        case 42:
            if (!out->vertices.isEmpty())
                out->vertices.last().bulge = RawObject::toReal(g.value);
            break;
        default:
            break;
        }
    }
    return !out->vertices.isEmpty();
}

bool hatchFromRaw(const RawObject &raw, const DxfTextCodec &codec, HatchGeom *out, RawGroups *fields) {
    const int sub = indexOfSubclass(raw, "AcDbHatch");
    // Starting at the hatch's own marker keeps the common groups before it from being read as
    // hatch data. Without the marker the whole object is walked.
    Cursor c(raw, sub < 0 ? 0 : size_t(sub));
    RawGroups kept, sources;
    // Header part up to the number of loops.
    const std::string *elevation = nullptr, *associative = nullptr;
    // These groups may come in any order. Each branch has to move the cursor, or the loop would
    // not end; of several values for one code the last counts, except for the elevation.
    while (!c.atEnd() && c.code() != 91) {
        const std::string *v = nullptr;
        if (c.code() == 2 && c.take(2, &v))
            out->pattern = codec.decode(*v);
        else if (c.code() == 70)
            out->solid = c.integer(70, 0) != 0;
        else if (c.code() == 30 && !elevation)
            c.take(30, &elevation); // the Z of the elevation point (10/20/30) that starts the subclass
        else if (c.code() == 71)
            c.take(71, &associative);
        else
            c.skip();
    }
    if (elevation && RawObject::toReal(*elevation) != 0)
        kept.push_back(RawGroup{30, *elevation});
    if (associative && RawObject::toInteger(*associative) != 0)
        kept.push_back(RawGroup{71, *associative});
    const long loops = c.integer(91, 0);
    if (loops < 0)
        return false;
    for (long k = 0; k < loops; ++k) {
        if (c.code() != 92)
            return false;
        HatchLoop loop;
        if (!readBoundary(c, &loop, &sources))
            return false;
        out->loops.append(loop);
    }
    // With at least one source object, the lists of all loops are kept, including those with a
    // count of 0, so that the n-th 97 still belongs to the n-th loop.
    if (std::any_of(sources.begin(), sources.end(), [](const RawGroup &g) { return g.code == 330; }))
        kept.insert(kept.end(), sources.begin(), sources.end());
    out->style = int(c.integer(75, 0));
    out->patternType = int(c.integer(76, 1));
    if (!out->solid) {
        out->angle = c.real(52, 0);
        out->scale = c.real(41, 1);
        // Not used, but taken so that the number of pattern lines is the next group.
        c.take(77);
        const long lines = c.integer(78, 0);
        for (long k = 0; k < lines && c.code() == 53; ++k) {
            HatchPatternLine line;
            line.angle = c.real(53);
            const double bx = c.real(43), by = c.real(44), ox = c.real(45), oy = c.real(46);
            line.base = {bx, by};
            line.offset = {ox, oy};
            const long dashes = c.integer(79, 0);
            for (long d = 0; d < dashes && c.code() == 49; ++d)
                line.dashes.append(c.real(49));
            out->patternLines.append(line);
        }
    }
    // Written as a negation so that a scale that is not a number is replaced too.
    if (!(out->scale > 0))
        out->scale = 1;
    if (!fields)
        return true;
    // Pixel size, seed points and the gradient, up to the extended data.
    while (!c.atEnd() && c.code() < 1000) {
        const int code = c.code();
        const RawGroup &g = raw.at(c.position());
        if (code == 98) {
            const long seeds = c.integer(98, 0);
            RawGroups points;
            const std::string *x = nullptr, *y = nullptr;
            for (long k = 0; k < seeds && c.take(10, &x) && c.take(20, &y); ++k) {
                points.push_back(RawGroup{10, *x});
                points.push_back(RawGroup{20, *y});
            }
            // The count is written anew from the complete pairs: if 98 announces 3 points and only
            // two have both coordinates, a 98 of 2 is kept. Without any pair, no 98 is kept
            // either.
            if (!points.empty()) {
                kept.push_back(RawGroup{98, std::to_string(points.size() / 2)});
                kept.insert(kept.end(), points.begin(), points.end());
            }
            // The cursor already stands behind the seed points; skipping here would lose the group
            // that follows them.
            continue;
        }
        // Texts in another encoding are kept as UTF-8, while all other values keep the form they
        // have in the object.
        if (code == 47 || (code >= 450 && code <= 470) || code == 63 || code == 421 || code == 431)
            kept.push_back(isTextGroupCode(code) && !codec.isUtf8() ? RawGroup{code, keptUtf8(codec.decode(g.value))}
                                                                     : g);
        c.skip();
    }
    *fields = std::move(kept);
    return true;
}

// The low three bits of 70 are the kind, the rest are flags: 164 gives kind 4 and flags 160. An
// unknown kind makes the result false, but only after the geometry has been filled in.
bool dimensionFromRaw(const RawObject &raw, const DxfTextCodec &codec, DimensionGeom *out) {
    const long type = raw.integer(70, 0);
    out->kind = int(type & 7);
    out->flags = int(type & ~7);
    out->block = decoded(raw, 2, codec);
    const QString style = decoded(raw, 3, codec);
    if (!style.isEmpty())
        out->style = style;
    out->definition = point(raw, 10);
    out->textMiddle = point(raw, 11);
    // Tells a text placed at (0, 0) from one without a given position.
    out->hasTextMiddle = raw.has(11);
    out->point1 = point(raw, 13);
    out->point2 = point(raw, 14);
    out->point3 = point(raw, 15);
    out->point4 = point(raw, 16);
    out->angle = raw.real(50, 0);
    out->oblique = raw.real(52, 0);
    if (std::fmod(std::abs(out->oblique), 180.0) == 90) // at right angles, as without it
        out->oblique = 0;
    out->leaderLength = raw.real(40, 0);
    out->textRotation = raw.real(53, 0);
    out->attachment = int(raw.integer(71, 5));
    out->text = decoded(raw, 1, codec);
    return out->kind <= DimensionGeom::Ordinate;
}

bool textFromRaw(const RawObject &raw, const DxfTextCodec &codec, TextGeom *out) {
    out->position = point(raw, 10);
    out->height = raw.real(40, 0);
    out->text = decoded(raw, 1, codec);
    out->rotation = raw.real(50, 0);
    out->setWidthFactor(raw.real(41, 1));
    out->setOblique(raw.real(51, 0));
    const QString style = decoded(raw, 7, codec);
    if (!style.isEmpty())
        out->setStyle(style);
    out->setGeneration(int(raw.integer(71, 0)));
    // The vertical alignment is 73 in a TEXT but 74 in attributes, where 73 is the field length.
    out->setAlignment(int(raw.integer(72, 0)), int(raw.integer(raw.type() == "TEXT" ? 73 : 74, 0)));
    if (raw.has(11))
        out->setAlignPoint(point(raw, 11));
    return true;
}

bool attributeFromRaw(const RawObject &raw, const DxfTextCodec &codec, AttributeGeom *out) {
    textFromRaw(raw, codec, &out->text);
    // From R2018 on, a 71 after the attribute's own marker is its kind (single or multi-line), not the
    // text's generation: only the text part's 71 counts.
    const int own = std::max(indexOfSubclass(raw, "AcDbAttribute"), indexOfSubclass(raw, "AcDbAttributeDefinition"));
    // A marker that is absent has index -1, so the maximum above is the one that is present. The
    // last 71 before it counts, and without one the generation is 0; with no marker at all, the
    // value textFromRaw read stays.
    if (own >= 0) {
        long generation = 0;
        for (int i = 0; i < own; ++i)
            if (raw.at(size_t(i)).code == 71)
                generation = RawObject::toInteger(raw.at(size_t(i)).value);
        out->text.setGeneration(int(generation));
    }
    out->tag = decoded(raw, 2, codec);
    out->flags = int(raw.integer(70, 0));
    if (raw.type() == "ATTDEF")
        out->prompt = decoded(raw, 3, codec);
    return !out->tag.isEmpty();
}

namespace {

// An MTEXT's own groups end where its embedded object (column settings, "101") begins: that part
// repeats codes (10, 11, 40, 44, ...) with other meanings.
RawObject mtextMainPart(const RawObject &raw, size_t *embedded) {
    RawObject main;
    main.reset(raw.type());
    *embedded = raw.size();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw.at(i).code == 101) {
            *embedded = i;
            break;
        }
        main.append(raw.at(i).code, raw.at(i).value);
    }
    return main;
}

// Columns from the embedded object: 71 type, 44 column width, 45 gutter.
void readMTextColumns(const RawObject &raw, size_t from, MTextColumns *out) {
    // Starts just behind the 101 and stops at the extended data, whose codes begin at 1000.
    Cursor c(raw, from + 1);
    while (!c.atEnd() && c.code() < 1000) {
        switch (c.code()) {
        case 71:
            out->type = int(std::clamp(c.integer(71, 0), 0L, 2L));
            break;
        case 44:
            out->width = c.real(44, 0);
            break;
        case 45:
            out->gutter = c.real(45, 0);
            break;
        default:
            c.skip();
            break;
        }
    }
    // Columns need a positive, finite width. Otherwise all three values are reset together, so
    // that no type is left without a usable width.
    if (!(out->width > 0) || !std::isfinite(out->width) || !std::isfinite(out->gutter)) {
        out->type = 0;
        out->width = out->gutter = 0;
    }
}

} // namespace

bool mtextFromRaw(const RawObject &whole, const DxfTextCodec &codec, MTextGeom *out, bool *cut) {
    size_t embedded = 0;
    const bool hasEmbedded = whole.has(101);
    // The groups are copied only when there is an embedded object to cut off; other texts are read
    // in place.
    const RawObject main = hasEmbedded ? mtextMainPart(whole, &embedded) : RawObject();
    const RawObject &raw = hasEmbedded ? main : whole;
    out->position = point(raw, 10);
    out->height = raw.real(40, 0);
    out->width = raw.real(41, 0);
    out->setDrawingDirection(int(raw.integer(72, 1)));
    out->setLineSpacing(raw.real(44, 1));
    const QString style = decoded(raw, 7, codec);
    if (!style.isEmpty())
        out->setStyle(style);
    // Seen from below, the characters are mirrored across the baseline. The insertion point and the
    // direction (11) are world coordinates; a rotation (50) lies in the text's plane, mirrored in x.
    out->setMirrored(extrusionOf(whole) == Extrusion::Mirrored);
    // The direction vector is looked at first, so a rotation given beside it is ignored.
    if (raw.has(11)) {
        out->setDirection(point(raw, 11));
    } else if (raw.has(50)) {
        const double rotation = raw.real(50, 0); // degrees, as dxflib and ezdxf read it
        // Mirroring in x turns the direction at angle r into the one at 180 - r: 30 degrees
        // becomes 150. The mirrored flag must therefore be set before this.
        out->setRotation(out->mirrored() ? 180 - rotation : rotation);
        out->setAngleGiven(true);
    } else {
        out->setRotation(0); // along the world's x axis
    }
    if (hasEmbedded) {
        MTextColumns columns;
        readMTextColumns(whole, embedded, &columns);
        const double height = raw.real(46, 0);
        columns.height = std::isfinite(height) && height > 0 ? height : 0;
        out->setColumns(columns);
    }
    // The text comes in chunks (3) before its last part (1); decode all bytes together so that
    // no multi-byte character is split. A text too long to keep is gathered only as far as it is kept:
    // no character takes more than kMaxCharacterBytes, so a character cut in two lies beyond the cut.
    std::string bytes;
    // One character more than is kept has to fit, so that the length test after decoding can still
    // tell a text that is too long from one that just fits.
    const size_t enough = size_t(kMaxMTextCharacters + 1) * kMaxCharacterBytes;
    for (size_t i = 0; i < raw.size() && bytes.size() < enough; ++i) {
        if (raw.at(i).code == 3)
            bytes += raw.at(i).value;
    }
    if (bytes.size() < enough)
        bytes += raw.text(1);
    const bool tooLong = bytes.size() > enough;
    if (tooLong)
        bytes.resize(enough);
    out->text = codec.decode(bytes);
    if (cut)
        *cut = tooLong || out->text.size() > kMaxMTextCharacters;
    if (out->text.size() > kMaxMTextCharacters) {
        int keep = kMaxMTextCharacters;
        if (out->text.at(keep - 1).isHighSurrogate()) // never half a character
            --keep;
        // Backslashes pair up from the left, so an odd number at the end leaves one that begins a
        // code: of three the last is dropped, while two are a complete escaped backslash and stay.
        int backslashes = 0;
        while (backslashes < keep && out->text.at(keep - 1 - backslashes) == QLatin1Char('\\'))
            ++backslashes;
        if (backslashes % 2) // the start of a code whose rest was cut off
            --keep;
        out->text.truncate(keep);
    }
    const int attachment = int(raw.integer(71, 1));
    out->setAttachment(attachment < 1 || attachment > 9 ? 1 : attachment);
    return true;
}

namespace {

void mirrorX(QPointF &p) {
    p.setX(-p.x());
}

// std::fmod keeps the sign, so negative angles need a turn added: -90 becomes 270, and 360 becomes
// 0.
double degreesInTurn(double degrees) {
    const double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360 : a;
}

// A hatch's boundary and pattern lines in the world plane. Each edge keeps its direction along the
// loop: a mirrored arc turns the other way, and an elliptical arc's parameters run backwards.
void mirrorHatch(HatchGeom &g) {
    for (HatchLoop &loop : g.loops) {
        for (PolylineVertex &v : loop.vertices) {
            mirrorX(v.point);
            // The sign of a bulge says which way the arc turns, and mirroring reverses that.
            v.bulge = -v.bulge;
        }
        for (HatchEdge &e : loop.edges) {
            mirrorX(e.start);
            mirrorX(e.end);
            mirrorX(e.center);
            mirrorX(e.majorAxis);
            // A clockwise edge stores the angles of its mirror image (360 - angle): for a circle's
            // arc the mirrored span is 180 degrees on, for an ellipse's the same parameters.
            if (e.type == HatchEdge::Arc) {
                // Must be found before the start changes. Brought into one turn separately, the
                // ends of a full circle from 0 to 360 would both become 180 and the arc would
                // vanish; this way it runs from 180 to 540.
                const bool full = std::abs(e.endAngle - e.startAngle) >= 360;
                e.startAngle = degreesInTurn(e.startAngle + 180);
                e.endAngle = full ? e.startAngle + 360 : degreesInTurn(e.endAngle + 180);
            }
            if (e.type == HatchEdge::Arc || e.type == HatchEdge::EllipseArc)
                e.counterClockwise = !e.counterClockwise;
            for (QPointF &p : e.spline.controlPoints)
                mirrorX(p);
            for (QPointF &p : e.spline.fitPoints)
                mirrorX(p);
        }
    }
    for (HatchPatternLine &line : g.patternLines) {
        // This is 180 - angle with a turn added to keep the result from going negative: 45 gives
        // 495, which is 135.
        line.angle = std::fmod(540 - line.angle, 360.0);
        mirrorX(line.base);
        mirrorX(line.offset);
    }
}

// A text seen from below: its points mirrored, read the other way and upside down.
void mirrorText(TextGeom &g) {
    QPointF alignPoint = g.alignPoint();
    mirrorX(alignPoint);
    mirrorX(g.position);
    g.setAlignPoint(alignPoint);
    // The baseline at angle r runs at 180 - r after mirroring, but letters turned to that angle
    // would stand on the wrong side of it. Toggling bit 4 (upside down) corrects this, and a text
    // that was already upside down loses the bit.
    g.rotation = 180 - g.rotation;
    g.setGeneration(g.generation() ^ 4);
}

} // namespace

// The counterpart of mirrorToWorld for the values kept beside the geometry. With the extrusion
// pointing down, the object's x and z axes are both reversed, so those coordinates change sign and
// y stays. The changes are made on a copy that replaces the kept value at the end.
void mirrorFieldsToWorld(EntityKeepRef &keep, EntityType type) {
    if (type == EntityType::MText || type == EntityType::Raw)
        return; // its points are world points already
    EntityKeep changed = keep.value();
    // A zero keeps its text, so that no -0 is written. 17 significant digits are enough to read
    // back exactly the same double.
    const auto negated = [](const std::string &v) {
        const double x = RawObject::toReal(v);
        return x == 0 ? v : QByteArray::number(-x, 'g', 17).toStdString();
    };
    // A missing Z scale means 1, which has to become -1 in writing; this remembers whether there
    // was one to negate.
    bool scaleZ = false;
    for (size_t i = 0; i < changed.fields.size(); ++i) {
        RawGroup &g = changed.fields[i];
        // In a hatch's fields a 10 is the X of a seed point, put there by hatchFromRaw. Its 20 is
        // left alone, as y does not change.
        const bool seedX = type == EntityType::Hatch && g.code == 10;
        if ((g.code >= 30 && g.code <= 37) || seedX)
            g.value = negated(g.value);
        if (type == EntityType::Insert && g.code == 43) {
            g.value = negated(g.value);
            scaleZ = true;
        }
    }
    // The block's Z axis points down in the world.
    if (type == EntityType::Insert && !scaleZ)
        changed.fields.push_back(RawGroup{43, "-1.0"});
    keep = std::move(changed);
}

// For entities read in a plane whose extrusion is (0, 0, -1): a point (x, y) there is (-x, y) in
// the world. Kinds without a branch keep their geometry, such as lines and points, which DXF
// stores in world coordinates. Calling it twice would undo most of its work, so it belongs once
// after reading.
void mirrorToWorld(Entity &entity) {
    auto mirror = [](QPointF &p) { p.setX(-p.x()); };
    visitGeom(
        [&](auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, CircleGeom>) {
                mirror(g.center);
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                mirror(g.center);
                // The angle a becomes 180 - a, which reverses the order, so the ends change places
                // to keep the arc counterclockwise: 0 to 90 becomes 90 to 180.
                const double a0 = g.startAngle, a1 = g.endAngle;
                g.startAngle = 180 - a1;
                g.endAngle = 180 - a0;
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                for (PolylineVertex &v : g.vertices) {
                    mirror(v.point);
                    v.bulge = -v.bulge;
                }
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                mirror(g.position);
                // Mirroring a turned block equals turning the mirrored block the other way. So a
                // rotation of 30 with scale 1 becomes -30 with scale -1, and the block's contents
                // stay untouched.
                g.rotation = -g.rotation;
                g.scaleX = -g.scaleX;
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                mirrorText(g);
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                mirrorText(g.text);
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                for (QPointF &p : g.corners)
                    mirror(p);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                // Centre and major axis are world coordinates already; only the parameter runs the
                // other way round. It changes sign and the ends change places: 0 to 1.5 becomes
                // -1.5 to 0.
                const double t0 = g.startParam, t1 = g.endParam;
                g.startParam = -t1;
                g.endParam = -t0;
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                mirrorHatch(g);
            }
            // A multi-line text reads its mirroring with its groups (mtextFromRaw): its points are
            // world points already.
        },
        entity.geom);
}

} // namespace cad
