/*
 * Turns one drawing entity into DXF groups and passes them to a DxfMemoryWriter. write() sets the
 * state for an entity (kept data, kept handle, the part handles still to hand out) and picks a
 * branch by geometry type; header() then writes the common groups, and a routine for the kind
 * writes its subclass groups. What was read but is not modelled comes back through field(), which
 * marks a kept value as used, and writeFields(), which writes what is still unmarked, so field()
 * has to come first. Extended data closes the entity's own groups, before the first vertex or
 * attribute record if it has such parts. The state belongs to one entity at a time, so calls of
 * write() must not overlap.
 */
#include "dxfentitywriter.h"

#include "dxfrawobject.h"
#include "dxftextcodec.h"

#include <QList>
#include <QtMath>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace cad {

namespace {

constexpr int kMTextChunk = 250; // bytes per group of a long multi-line text

} // namespace

// Writes kept groups from index `from` on, in their order. A reference to an object that is no
// longer in the drawing is left out, so a caller that writes a count beforehand must filter the
// list itself, as hatch() does. Texts are converted from their kept form; other values go out as
// the characters that were read.
void DxfEntityWriter::writeGroups(const DxfMemoryWriter &w, const DxfHandles &handles,
                                  const RawGroups &groups, size_t from) {
    for (size_t i = from; i < groups.size(); ++i) {
        const RawGroup &g = groups[i];
        // Codes 5 and 105 give an object's own handle instead of pointing to another object, so
        // the test for dangling references does not apply to them.
        if (isHandleGroupCode(g.code) && g.code != 5 && g.code != 105 && handles.isDangling(g.value))
            continue;
        if (isTextGroupCode(g.code))
            w.dxfText(g.code, fromKeptUtf8(g.value));
        else
            w.dxfString(g.code, g.value);
    }
}

// Writes the extended data once: m_keep is cleared, so a second call does nothing. Kinds with
// parts call this before their first part, and the call at the end of write() then adds nothing.
void DxfEntityWriter::endOwnGroups() {
    if (m_keep)
        writeGroups(m_w, m_handles, m_keep->xdata());
    m_keep = nullptr;
}

// Makes `keep` the source of field() and writeFields() and clears the marks, one per field. Only a
// pointer to its list is held, so `keep` must outlive the writing that follows. An empty list
// leaves m_fields null, which the other methods take as "nothing kept".
void DxfEntityWriter::useFields(const EntityKeepRef &keep) {
    m_fields = keep.fields().empty() ? nullptr : &keep.fields();
    m_fieldWritten.assign(m_fields ? m_fields->size() : 0, 0);
}

// Gives the first kept value of the code, or null, and marks it as written. A caller that gets a
// value must therefore write it: writeFields() will pass over it.
const std::string *DxfEntityWriter::field(int code) {
    if (!m_fields)
        return nullptr;
    for (size_t i = 0; i < m_fields->size(); ++i) {
        if ((*m_fields)[i].code == 101)
            break; // the embedded object's groups are its own
        if ((*m_fields)[i].code == code) {
            m_fieldWritten[i] = 1;
            return &(*m_fields)[i].value;
        }
    }
    return nullptr;
}

// X, Y and Z go under code, code + 10 and code + 20: point(11, ...) writes 11 and 21 and looks for
// a kept 31. A kept Z is written as the text that was read, so its digits do not change; without
// one the Z is 0.
void DxfEntityWriter::point(int code, double x, double y) {
    m_w.dxfReal(code, x);
    m_w.dxfReal(code + 10, y);
    if (const std::string *z = field(code + 20))
        m_w.dxfString(code + 20, *z);
    else
        m_w.dxfReal(code + 20, 0);
}

// Writes the kept fields that field() has not handed out, up to the embedded object, and marks
// them.
void DxfEntityWriter::writeFields() {
    if (!m_fields)
        return;
    RawGroups rest;
    for (size_t i = 0; i < m_fields->size(); ++i) {
        const RawGroup &g = (*m_fields)[i];
        if (g.code == 101)
            break;
        // Codes 30 to 37 are the Zs that point() writes. One still unmarked here belongs to a
        // point that was not written, such as the 31 of a text that no longer has an alignment
        // point, and it is dropped with that point.
        if (m_fieldWritten[i] || (g.code >= 30 && g.code <= 37))
            continue;
        m_fieldWritten[i] = 1;
        rest.push_back(g);
    }
    writeGroups(m_w, m_handles, rest);
}

// Writes the kept groups from 101 to the end of the list, with the points brought up to date. It
// has to follow all of the text's own groups, because whatever comes after 101 is read as part of
// the embedded object.
void DxfEntityWriter::embeddedObject(const MTextGeom &m, const QPointF &direction) {
    if (!m_fields)
        return;
    size_t i = 0;
    while (i < m_fields->size() && (*m_fields)[i].code != 101)
        ++i;
    if (i == m_fields->size())
        return;
    // The direction (10) and the insertion point (11) repeat the text's own, as they stand now.
    RawGroups groups(m_fields->begin() + long(i), m_fields->end());
    // Starts at 1 because the first group is the 101 marker itself. The groups are a copy, so the
    // kept data stays as read.
    for (size_t k = 1; k < groups.size(); ++k) {
        RawGroup &g = groups[k];
        double now = 0;
        if (g.code == 10 || g.code == 20)
            now = g.code == 10 ? direction.x() : direction.y();
        else if (g.code == 11 || g.code == 21)
            now = g.code == 11 ? m.position.x() : m.position.y();
        else
            continue;
        // The value is replaced only when the number differs: "1.0" stays as it is while the
        // number is 1, and becomes "0.5" when it is now 0.5. to_chars gives the shortest text that
        // reads back as the same double, at most 24 characters, so the buffer suffices.
        if (RawObject::toReal(g.value) != now) {
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, now);
            g.value.assign(buffer, r.ptr);
        }
    }
    writeGroups(m_w, m_handles, groups);
}

// Starts a record with its handle, owner and common properties, and returns the handle so that
// vertices, attributes and the end mark can name it as their owner. The first call after write()
// has set the state is for the entity itself; later calls are for its parts.
unsigned long DxfEntityWriter::header(const char *type, const EntityProps &p, unsigned long owner,
                                      bool paperSpace, const Attribute *attribute) {
    // The entity's own header takes its kept handle; vertices, attributes and end marks the file's in
    // their order, or fresh ones. An attribute with an extension dictionary (its fields) had its own
    // handle set aside for it by the file's writer (when its reference keeps its handle).
    const bool own = m_keep && m_keptHandle;
    unsigned long attributeHandle = 0;
    // m_won still tells that the reference kept its handle; m_keptHandle cannot, as the
    // reference's own header has already set it to 0.
    if (attribute && m_won && !attribute->keep.appData().empty()) {
        const unsigned long h = DxfHandles::parse(attribute->keep.handle());
        if (h && m_handles.isUsed(h))
            attributeHandle = h;
    }
    // The order of choice: an attribute's reserved handle, then for other parts the next one from
    // part(), then the entity's kept handle, and last a fresh one.
    const unsigned long handle = attributeHandle ? attributeHandle : !m_main ? part() : own ? m_keptHandle : take();
    m_main = false;
    m_keptHandle = 0;
    m_w.dxfString(0, type);
    m_w.dxfHandle(5, handle);
    // Application data goes out only under the handle it was kept with; a record that gets a fresh
    // handle is written without it.
    if (own)
        writeGroups(m_w, m_handles, m_keep->appData());
    else if (attributeHandle)
        writeGroups(m_w, m_handles, attribute->keep.appData());
    m_w.dxfHandle(330, owner);
    m_w.subClass("AcDbEntity");
    if (paperSpace)
        m_w.dxfInt(67, 1);
    m_w.dxfText(8, p.layer);
    // Values that readers assume anyway are left out, here and below: linetype and lineweight by
    // layer, colour by layer, linetype scale 1 and visible.
    if (!p.linetype.isEmpty() && p.linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) != 0)
        m_w.dxfText(6, p.linetype);
    // A true colour is written twice: as an index (62) for readers that know only the palette, and
    // as 24 bits of red, green and blue (420). The mask removes what lies above them, so
    // 0xff102030 gives 0x102030.
    if (p.color.isTrueColor()) {
        m_w.dxfInt(62, p.color.index());
        m_w.dxfInt(420, int(p.color.rgb() & 0xffffff));
    } else if (!p.color.isByLayer()) {
        m_w.dxfInt(62, p.color.index());
    }
    if (p.lineweight != Lineweight::ByLayer)
        m_w.dxfInt(370, p.lineweight);
    if (p.linetypeScale != 1)
        m_w.dxfReal(48, p.linetypeScale);
    if (p.invisible)
        m_w.dxfInt(60, 1);
    return handle;
}

// The groups that TEXT, ATTDEF and ATTRIB share. The vertical alignment is not among them: it
// stands in the second subclass, under 73 for a text and 74 for the other two, so each caller
// writes it after its marker.
void DxfEntityWriter::text(const TextGeom &t, bool withValue) {
    point(10, t.position.x(), t.position.y());
    m_w.dxfReal(40, t.height);
    if (withValue)
        m_w.dxfText(1, t.text);
    if (t.rotation != 0)
        m_w.dxfReal(50, t.rotation);
    if (t.widthFactor() != 1)
        m_w.dxfReal(41, t.widthFactor());
    if (t.oblique() != 0)
        m_w.dxfReal(51, t.oblique());
    m_w.dxfText(7, t.style());
    if (t.generation() != 0)
        m_w.dxfInt(71, t.generation());
    if (t.hAlign() != 0)
        m_w.dxfInt(72, t.hAlign());
    // Either alignment calls for the second point. With horizontal 0 and vertical 2, group 72 is
    // left out but 11/21/31 are still written.
    if (t.hAlign() != 0 || t.vAlign() != 0) {
        const QPointF align = t.alignPoint();
        point(11, align.x(), align.y());
    }
}

// Writes the text's own groups, then the remaining kept fields, then the embedded object with the
// same direction as the text.
void DxfEntityWriter::mtext(const MTextGeom &m) {
    m_w.subClass("AcDbMText");
    point(10, m.position.x(), m.position.y());
    m_w.dxfReal(40, m.height);
    m_w.dxfReal(41, m.width);
    m_w.dxfInt(71, m.attachment());
    m_w.dxfInt(72, m.drawingDirection());
    // The text in chunks of at most 250 bytes, never splitting a character or an escape.
    QString text = m.text;
    // A real line end would break the group's value in two, so it becomes the paragraph code:
    // "a\r\nb" is written as "a\Pb".
    text.replace(QLatin1Char('\n'), QLatin1String("\\P")).remove(QLatin1Char('\r'));
    QByteArray chunk;
    QList<QByteArray> chunks;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded in one call, as its halves are not characters on their own;
        // the index then moves past the second half.
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = m_w.codec().encode(text.mid(i, width));
        i += width - 1;
        // Sizes count encoded bytes, not characters. With 249 bytes in the chunk, a character of 2
        // bytes would make 251, so the chunk is closed at 249 and the character starts the next
        // one.
        if (chunk.size() + bytes.size() > kMTextChunk) {
            chunks.append(chunk);
            chunk.clear();
        }
        chunk += bytes;
    }
    // The last chunk is added even when empty, so chunks.last() exists for an empty text too,
    // which then gives a single empty group 1.
    chunks.append(chunk);
    // All chunks but the last go under 3 and the last under 1: 600 single-byte characters give 250
    // and 250 under 3, then 100 under 1.
    for (int i = 0; i + 1 < chunks.size(); ++i)
        m_w.dxfBytes(3, chunks[i]);
    m_w.dxfBytes(1, chunks.last());
    m_w.dxfText(7, m.style());
    if (m.mirrored()) // seen from below; the insertion point and direction stay world coordinates
        m_w.point(210, 0, 0, -1);
    QPointF direction = m.direction();
    const double a = qDegreesToRadians(m.rotation());
    // The rotation decides. A stored direction is used only while it still gives that rotation,
    // which preserves its length and digits; otherwise a unit vector is made from the angle, for
    // instance about (0, 1) for 90 degrees.
    if (direction.isNull() || mtextRotation(direction) != m.rotation())
        direction = QPointF(std::cos(a), std::sin(a));
    // Seen from below the angle runs the other way, so 30 degrees is written as 150. The choice
    // concerns only the text's own groups: the embedded object gets the vector in either case.
    if (m.angleGiven() && m.direction().isNull()) // as the file gave it: an angle in its plane
        m_w.dxfReal(50, m.mirrored() ? 180 - m.rotation() : m.rotation());
    else
        m_w.point(11, direction.x(), direction.y());
    // Asking field() here also marks 73, so writeFields() below does not write the spacing style a
    // second time.
    const std::string *spacingStyle = field(73);
    m_w.dxfString(73, spacingStyle ? *spacingStyle : std::string("1"));
    m_w.dxfReal(44, m.lineSpacing());
    writeFields();
    embeddedObject(m, direction);
}

// Closes the vertices of a polyline or the attributes of an insert, with that entity's handle as
// `owner`. It takes its handle from part(), so it must come after them for the kept handles to
// fall to the same records as before.
void DxfEntityWriter::seqend(const EntityProps &props, unsigned long owner, bool paperSpace) {
    m_w.dxfString(0, "SEQEND");
    m_w.dxfHandle(5, part());
    m_w.dxfHandle(330, owner);
    m_w.subClass("AcDbEntity");
    if (paperSpace)
        m_w.dxfInt(67, 1);
    m_w.dxfText(8, props.layer);
}

// Writes either one LWPOLYLINE record that holds its vertices, or a POLYLINE record followed by a
// VERTEX record for each vertex and a SEQEND.
void DxfEntityWriter::polyline(const PolylineGeom &p, const EntityProps &props, unsigned long owner,
                               bool paperSpace) {
    if (p.lightweight) {
        header("LWPOLYLINE", props, owner, paperSpace);
        m_w.subClass("AcDbPolyline");
        m_w.dxfInt(90, p.vertices.size());
        const std::string *flags = field(70); // linetype generation, ...
        // The closed bit comes from the geometry, since the kept flags have it removed. A file's
        // 129 is kept as 128; it is written as 129 while the polyline is closed and as 128 once it
        // has been opened.
        m_w.dxfInt(70, (p.closed ? 1 : 0) | int(flags ? RawObject::toInteger(*flags) : 0));
        if (p.constantWidth != 0)
            m_w.dxfReal(43, p.constantWidth);
        if (p.elevation != 0)
            m_w.dxfReal(38, p.elevation);
        // The kept fields go before the first vertex, because from there on the groups describe
        // vertices. The extended data of this form is left to write().
        writeFields();
        for (int i = 0; i < p.vertices.size(); ++i) {
            const PolylineVertex &v = p.vertices[i];
            const VertexExtras &extras = p.vertices.extras(i);
            m_w.dxfReal(10, v.point.x());
            m_w.dxfReal(20, v.point.y());
            if (extras.startWidth != 0 || extras.endWidth != 0) {
                m_w.dxfReal(40, extras.startWidth);
                m_w.dxfReal(41, extras.endWidth);
            }
            if (v.bulge != 0)
                m_w.dxfReal(42, v.bulge);
        }
        return;
    }
    const unsigned long handle = header("POLYLINE", props, owner, paperSpace);
    m_w.subClass("AcDb2dPolyline");
    // Tells readers that vertex records follow, up to the SEQEND.
    m_w.dxfInt(66, 1);
    // Only the Z of this point has a meaning: it is the elevation, taken from the geometry and not
    // from a kept field, hence the writer's own point().
    m_w.point(10, 0, 0, p.elevation);
    const std::string *flags = field(70); // linetype generation
    m_w.dxfInt(70, (p.closed ? 1 : 0) | int(flags ? RawObject::toInteger(*flags) : 0));
    if (p.constantWidth != 0) {
        m_w.dxfReal(40, p.constantWidth);
        m_w.dxfReal(41, p.constantWidth);
    }
    writeFields();
    // The next group 0 ends the polyline's record, so its extended data has to be written before
    // the first VERTEX.
    endOwnGroups();
    for (int i = 0; i < p.vertices.size(); ++i) {
        const PolylineVertex &v = p.vertices[i];
        const VertexExtras &extras = p.vertices.extras(i);
        m_w.dxfString(0, "VERTEX");
        m_w.dxfHandle(5, part());
        m_w.dxfHandle(330, handle);
        m_w.subClass("AcDbEntity");
        if (paperSpace)
            m_w.dxfInt(67, 1);
        m_w.dxfText(8, props.layer);
        m_w.subClass("AcDbVertex");
        m_w.subClass("AcDb2dVertex");
        m_w.point(10, v.point.x(), v.point.y(), p.elevation);
        if (extras.startWidth != 0 || extras.endWidth != 0) {
            m_w.dxfReal(40, extras.startWidth);
            m_w.dxfReal(41, extras.endWidth);
        }
        if (v.bulge != 0)
            m_w.dxfReal(42, v.bulge);
        m_w.dxfInt(70, 0);
        // Extended data comes last in a record, so nothing of the vertex may follow it.
        if (extras.xdata)
            writeGroups(m_w, m_handles, *extras.xdata);
    }
    seqend(props, handle, paperSpace);
}

// Writes the block reference and, if it has attributes, one ATTRIB record for each and a SEQEND.
void DxfEntityWriter::insert(const InsertGeom &g, const EntityProps &props, unsigned long owner,
                             bool paperSpace) {
    const unsigned long handle = header("INSERT", props, owner, paperSpace);
    m_w.subClass("AcDbBlockReference");
    // Promises attribute records closed by a SEQEND. Without attributes neither this group nor the
    // SEQEND is written, so the two tests of g.attributes must agree.
    if (!g.attributes.isEmpty())
        m_w.dxfInt(66, 1);
    m_w.dxfText(2, g.block);
    point(10, g.position.x(), g.position.y());
    const std::string *scaleZ = field(43);
    // The three scales are written together or not at all. A kept Z scale of 2 with X and Y at 1
    // gives 1, 1, 2; an X scale of 2 with nothing kept gives 43 as 1.
    if (g.scaleX != 1 || g.scaleY != 1 || scaleZ) {
        m_w.dxfReal(41, g.scaleX);
        m_w.dxfReal(42, g.scaleY);
        if (scaleZ)
            m_w.dxfString(43, *scaleZ);
        else
            m_w.dxfReal(43, 1);
    }
    if (g.rotation != 0)
        m_w.dxfReal(50, g.rotation);
    // The grid is written as a whole once either count exceeds 1; a single insert needs none of
    // it, as readers assume one column and one row.
    if (g.columns > 1 || g.rows > 1) {
        m_w.dxfInt(70, g.columns);
        m_w.dxfInt(71, g.rows);
        m_w.dxfReal(44, g.columnSpacing);
        m_w.dxfReal(45, g.rowSpacing);
    }
    writeFields();
    // After this m_keep is null, so the headers of the attributes cannot pick up the reference's
    // own data.
    endOwnGroups();
    if (g.attributes.isEmpty())
        return;
    for (const Attribute &a : g.attributes) {
        // Switches to the attribute's own kept fields before anything of it is written, so that
        // point() finds its Zs and not those of the reference.
        useFields(a.keep);
        header("ATTRIB", *a.props, handle, paperSpace, &a);
        m_w.subClass("AcDbText");
        text(a.geom.text, true);
        writeFields();
        m_w.subClass("AcDbAttribute");
        m_w.dxfText(2, a.geom.tag);
        m_w.dxfInt(70, a.geom.flags);
        if (a.geom.text.vAlign() != 0)
            m_w.dxfInt(74, a.geom.text.vAlign());
        // Written directly, because endOwnGroups() handles only the data of the entity itself.
        writeGroups(m_w, m_handles, a.keep.xdata());
    }
    useFields(EntityKeepRef());
    seqend(props, handle, paperSpace);
}

// Writes flags and counts first, then the arrays in the order knots, weights, control points, fit
// points. Readers size their arrays by 72, 73 and 74, so the counts must match what follows.
void DxfEntityWriter::spline(const SplineGeom &s) {
    m_w.subClass("AcDbSpline");
    m_w.point(210, 0, 0, 1);
    // Weights count only if there is one for each control point and at least one differs from 1.
    // Otherwise the curve is the same without them, and no group 41 is written.
    const bool rational = s.weights.size() == s.controlPoints.size() && !s.weights.isEmpty() &&
                          std::any_of(s.weights.begin(), s.weights.end(), [](double w) { return w != 1; });
    // The rational bit (4) is worked out anew and the planar bit (8) is always set: flags 5 with
    // all weights 1 become 9, with differing weights 13.
    m_w.dxfInt(70, (s.flags & ~4) | (rational ? 4 : 0) | 8);
    m_w.dxfInt(71, s.degree);
    m_w.dxfInt(72, s.knots.size());
    m_w.dxfInt(73, s.controlPoints.size());
    m_w.dxfInt(74, s.fitPoints.size());
    m_w.dxfReal(42, 1e-10);
    m_w.dxfReal(43, 1e-10);
    if (!s.fitPoints.isEmpty())
        m_w.dxfReal(44, 1e-10);
    if (!s.startTangent.isNull())
        m_w.point(12, s.startTangent.x(), s.startTangent.y());
    if (!s.endTangent.isNull())
        m_w.point(13, s.endTangent.x(), s.endTangent.y());
    for (double k : s.knots)
        m_w.dxfReal(40, k);
    if (rational)
        for (double w : s.weights)
            m_w.dxfReal(41, w);
    for (const QPointF &p : s.controlPoints)
        m_w.point(10, p.x(), p.y());
    for (const QPointF &p : s.fitPoints)
        m_w.point(11, p.x(), p.y());
}

// Writes a hatch in the sequence readers need, because the same codes mean different things in
// loops, pattern and seed points. The kept fields are a sequence too: a 97 is followed by its 330s
// and a 98 by its 10/20 pairs, so they are walked by position and not only looked up by code.
void DxfEntityWriter::hatch(const HatchGeom &h) {
    m_w.subClass("AcDbHatch");
    point(10, 0, 0); // its elevation
    m_w.point(210, 0, 0, 1);
    m_w.dxfText(2, h.pattern);
    m_w.dxfInt(70, h.solid ? 1 : 0);
    const std::string *associative = field(71);
    m_w.dxfString(71, associative ? *associative : std::string("0"));
    // The boundary objects of each loop, while the hatch keeps one list per loop.
    std::vector<size_t> sources;
    for (size_t i = 0; m_fields && i < m_fields->size(); ++i)
        if ((*m_fields)[i].code == 97)
            sources.push_back(i);
    // Lists are matched to loops by position alone. With two lists and one loop left it is unknown
    // which list belongs to it, so none is written.
    if (sources.size() != size_t(h.loops.size()))
        sources.clear();
    m_w.dxfInt(91, h.loops.size());
    for (const HatchLoop &loop : h.loops) {
        m_w.dxfInt(92, loop.flags);
        if (loop.isPolyline()) {
            // The flag holds for the whole loop: if one vertex has a bulge, each vertex gets a 42,
            // the straight ones with 0.
            const bool bulges = std::any_of(loop.vertices.begin(), loop.vertices.end(),
                                            [](const PolylineVertex &v) { return v.bulge != 0; });
            m_w.dxfInt(72, bulges ? 1 : 0);
            m_w.dxfInt(73, loop.closed ? 1 : 0);
            m_w.dxfInt(93, loop.vertices.size());
            for (const PolylineVertex &v : loop.vertices) {
                m_w.dxfReal(10, v.point.x());
                m_w.dxfReal(20, v.point.y());
                if (bulges)
                    m_w.dxfReal(42, v.bulge);
            }
        } else {
            m_w.dxfInt(93, loop.edges.size());
            for (const HatchEdge &e : loop.edges) {
                m_w.dxfInt(72, e.type);
                switch (e.type) {
                case HatchEdge::Line:
                    m_w.dxfReal(10, e.start.x());
                    m_w.dxfReal(20, e.start.y());
                    m_w.dxfReal(11, e.end.x());
                    m_w.dxfReal(21, e.end.y());
                    break;
                case HatchEdge::Arc:
                    m_w.dxfReal(10, e.center.x());
                    m_w.dxfReal(20, e.center.y());
                    m_w.dxfReal(40, e.radius);
                    m_w.dxfReal(50, e.startAngle);
                    m_w.dxfReal(51, e.endAngle);
                    m_w.dxfInt(73, e.counterClockwise ? 1 : 0);
                    break;
                case HatchEdge::EllipseArc:
                    m_w.dxfReal(10, e.center.x());
                    m_w.dxfReal(20, e.center.y());
                    m_w.dxfReal(11, e.majorAxis.x());
                    m_w.dxfReal(21, e.majorAxis.y());
                    m_w.dxfReal(40, e.ratio);
                    m_w.dxfReal(50, e.startAngle);
                    m_w.dxfReal(51, e.endAngle);
                    m_w.dxfInt(73, e.counterClockwise ? 1 : 0);
                    break;
                case HatchEdge::Spline: {
                    const SplineGeom &s = e.spline;
                    // Unlike in spline(), weights that are all 1 still make the edge rational
                    // here. Each weight follows its control point under 42.
                    const bool rational = s.weights.size() == s.controlPoints.size() && !s.weights.isEmpty();
                    m_w.dxfInt(94, s.degree);
                    m_w.dxfInt(73, rational ? 1 : 0);
                    m_w.dxfInt(74, (s.flags & 2) ? 1 : 0);
                    m_w.dxfInt(95, s.knots.size());
                    m_w.dxfInt(96, s.controlPoints.size());
                    for (double k : s.knots)
                        m_w.dxfReal(40, k);
                    for (int i = 0; i < s.controlPoints.size(); ++i) {
                        m_w.dxfReal(10, s.controlPoints[i].x());
                        m_w.dxfReal(20, s.controlPoints[i].y());
                        if (rational)
                            m_w.dxfReal(42, s.weights[i]);
                    }
                    break;
                }
                }
            }
        }
        RawGroups live; // the loop's boundary objects still in the drawing
        if (!sources.empty()) {
            // The loop's index comes from its address, so `loop` must stay a reference into
            // h.loops; a copy would give a meaningless index. The size check above keeps the index
            // within `sources`.
            const size_t at = sources[size_t(&loop - h.loops.data())];
            // The list is the unbroken run of 330s after its 97. Erased objects are removed before
            // counting: of three kept references with one erased, 97 says 2 and two follow.
            for (size_t i = at + 1; i < m_fields->size() && (*m_fields)[i].code == 330; ++i)
                if (!m_handles.isDangling((*m_fields)[i].value))
                    live.push_back((*m_fields)[i]);
        }
        m_w.dxfInt(97, int(live.size()));
        writeGroups(m_w, m_handles, live);
    }
    // Marks the lists as done even when they were discarded, else writeFields() at the end would
    // write them again outside their loops.
    for (size_t i = 0; m_fields && i < m_fields->size(); ++i)
        if ((*m_fields)[i].code == 97 || (*m_fields)[i].code == 330)
            m_fieldWritten[i] = 1;
    m_w.dxfInt(75, h.style);
    m_w.dxfInt(76, h.patternType);
    // A solid fill has no pattern, so angle, scale and lines are left out for it.
    if (!h.solid) {
        m_w.dxfReal(52, h.angle);
        m_w.dxfReal(41, h.scale);
        m_w.dxfInt(77, 0);
        m_w.dxfInt(78, h.patternLines.size());
        for (const HatchPatternLine &line : h.patternLines) {
            m_w.dxfReal(53, line.angle);
            m_w.dxfReal(43, line.base.x());
            m_w.dxfReal(44, line.base.y());
            m_w.dxfReal(45, line.offset.x());
            m_w.dxfReal(46, line.offset.y());
            m_w.dxfInt(79, line.dashes.size());
            for (double d : line.dashes)
                m_w.dxfReal(49, d);
        }
    }
    if (const std::string *pixelSize = field(47))
        m_w.dxfString(47, *pixelSize);
    // Seed points, as read (moved with the hatch).
    RawGroups seeds;
    for (size_t i = 0; m_fields && i < m_fields->size(); ++i) {
        if ((*m_fields)[i].code != 98)
            continue;
        m_fieldWritten[i] = 1;
        // Takes whole pairs only: a 10 without its 20, or any other code, ends the run. The kept
        // count is not used; 98 is written from the pairs found, so 10, 20, 10, 20 gives 2.
        for (size_t k = i + 1; k + 1 < m_fields->size() && (*m_fields)[k].code == 10 &&
                               (*m_fields)[k + 1].code == 20;
             k += 2) {
            seeds.push_back((*m_fields)[k]);
            seeds.push_back((*m_fields)[k + 1]);
            m_fieldWritten[k] = m_fieldWritten[k + 1] = 1;
        }
    }
    m_w.dxfInt(98, int(seeds.size() / 2));
    writeGroups(m_w, m_handles, seeds);
    writeFields(); // the gradient
}

// Writes the groups common to all dimensions, then the subclass of the kind with its points.
// writeFields() is not needed: the fields kept for a dimension are all Zs, which point() fetches.
void DxfEntityWriter::dimension(const DimensionGeom &d) {
    m_w.subClass("AcDbDimension");
    if (!d.block.isEmpty())
        m_w.dxfText(2, d.block);
    point(10, d.definition.x(), d.definition.y());
    if (d.hasTextMiddle)
        point(11, d.textMiddle.x(), d.textMiddle.y());
    // Kind and flags share one number, so d.flags must not hold bits that would turn the kind into
    // another.
    m_w.dxfInt(70, d.kind | d.flags);
    m_w.dxfInt(71, d.attachment);
    if (!d.text.isEmpty())
        m_w.dxfText(1, d.text);
    // The extension lines' angle belongs here, where the programs that write it put it (the DXF
    // reference names the aligned subclass).
    if (d.oblique != 0 && (d.kind == DimensionGeom::Linear || d.kind == DimensionGeom::Aligned))
        m_w.dxfReal(52, d.oblique);
    if (d.textRotation != 0)
        m_w.dxfReal(53, d.textRotation);
    m_w.dxfText(3, d.style);
    switch (d.kind) {
    case DimensionGeom::Linear:
    case DimensionGeom::Aligned:
        m_w.subClass("AcDbAlignedDimension");
        point(13, d.point1.x(), d.point1.y());
        point(14, d.point2.x(), d.point2.y());
        // An aligned dimension gives its direction too: readers measure along it.
        if (d.angle != 0)
            m_w.dxfReal(50, d.angle);
        // A linear dimension is an aligned one with a further marker, which comes after the shared
        // points and angle.
        if (d.kind == DimensionGeom::Linear)
            m_w.subClass("AcDbRotatedDimension");
        break;
    case DimensionGeom::Angular:
        m_w.subClass("AcDb2LineAngularDimension");
        point(13, d.point1.x(), d.point1.y());
        point(14, d.point2.x(), d.point2.y());
        point(15, d.point3.x(), d.point3.y());
        point(16, d.point4.x(), d.point4.y());
        break;
    case DimensionGeom::Diameter:
    case DimensionGeom::Radius:
        m_w.subClass(d.kind == DimensionGeom::Diameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
        point(15, d.point3.x(), d.point3.y());
        m_w.dxfReal(40, d.leaderLength);
        break;
    case DimensionGeom::Angular3P:
        m_w.subClass("AcDb3PointAngularDimension");
        point(13, d.point1.x(), d.point1.y());
        point(14, d.point2.x(), d.point2.y());
        point(15, d.point3.x(), d.point3.y());
        break;
    case DimensionGeom::Ordinate:
        m_w.subClass("AcDbOrdinateDimension");
        point(13, d.point1.x(), d.point1.y());
        point(14, d.point2.x(), d.point2.y());
        break;
    }
}

namespace {

// Subclass markers of kinds read from files that had none (R12), which later readers expect.
const char *legacySubclass(const std::string &type, long flags) {
    if (type == "3DFACE")
        return "AcDbFace";
    if (type == "TRACE" || type == "SOLID")
        return "AcDbTrace";
    if (type == "SHAPE")
        return "AcDbShape";
    if (type == "CIRCLE" || type == "ARC")
        return "AcDbCircle";
    if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF")
        return "AcDbText";
    if (type == "INSERT")
        return "AcDbBlockReference";
    if (type == "DIMENSION")
        return "AcDbDimension";
    // The bits are tested in the order 64, 16, 8, and the first one set decides; 65, a closed
    // polyface mesh, gives the polyface marker. With none of them it is a plain 2D polyline.
    if (type == "POLYLINE")
        return (flags & 64) ? "AcDbPolyFaceMesh"
                            : (flags & 16) ? "AcDbPolygonMesh" : (flags & 8) ? "AcDb3dPolyline" : "AcDb2dPolyline";
    // 128 and 64 together (192) mark a corner of a polyface mesh and 128 alone one of its faces,
    // so 128 has to be tested before 64 on its own.
    if (type == "VERTEX")
        return (flags & 128) ? ((flags & 64) ? "AcDbPolyFaceMeshVertex" : "AcDbFaceRecord")
                             : (flags & 64) ? "AcDbPolygonMeshVertex" : (flags & 32) ? "AcDb3dPolylineVertex" : "AcDb2dVertex";
    // For other kinds the caller writes no marker and just the groups.
    return nullptr;
}

// The second subclass of such a kind and the codes that stand in it (none: everything in the first).
std::pair<const char *, std::initializer_list<int>> legacySecondSubclass(const std::string &type) {
    if (type == "ARC")
        return {"AcDbArc", {50, 51}};
    // A TEXT has the same marker twice; only the vertical alignment stands under the second.
    if (type == "TEXT")
        return {"AcDbText", {73}};
    if (type == "ATTRIB")
        return {"AcDbAttribute", {2, 70, 73, 74, 280}};
    if (type == "ATTDEF")
        return {"AcDbAttributeDefinition", {3, 2, 70, 73, 74, 280}};
    return {nullptr, {}};
}

// The first group 70, or 0 without one, which legacySubclass() takes as the plain form of a
// polyline or vertex.
long flagsOf(const RawGroups &groups) {
    for (const RawGroup &g : groups)
        if (g.code == 70)
            return RawObject::toInteger(g.value);
    return 0;
}

// Codes that belong under AcDbEntity: layer, linetype, colours, lineweight, linetype scale,
// visibility and paper space.
bool isCommonProperty(int code) {
    return code == 8 || code == 6 || code == 62 || code == 420 || code == 370 || code == 48 || code == 60 ||
           code == 67;
}

} // namespace

// Writes an entity kept as records: the first is the entity itself, the others are its parts,
// owned by it. The entity's common properties come from `props` through header(), those of the
// parts from their own groups.
void DxfEntityWriter::raw(const RawGeom &g, const EntityProps &props, unsigned long owner, bool paperSpace) {
    if (!g.records || g.records->empty())
        return;
    const std::vector<RawRecord> &records = *g.records;
    const std::string &type = records.front().type;
    const unsigned long handle = header(type.c_str(), props, owner, paperSpace);
    if (g.legacy)
        writeLegacyGroups(type, records.front().groups);
    else
        writeGroups(m_w, m_handles, records.front().groups);
    endOwnGroups();
    for (size_t r = 1; r < records.size(); ++r) {
        const RawRecord &rec = records[r];
        m_w.dxfString(0, rec.type);
        m_w.dxfHandle(5, part());
        m_w.dxfHandle(330, handle);
        if (!g.legacy) {
            // These groups already hold their subclass markers, so they are written in the order
            // they were read.
            writeGroups(m_w, m_handles, rec.groups);
            continue;
        }
        // Without markers: the common properties first, under AcDbEntity, then the kind's markers.
        m_w.subClass("AcDbEntity");
        if (paperSpace)
            m_w.dxfInt(67, 1);
        // Both lists keep the order of the file. Group 70 is not a common property, so it lands in
        // `rest`, where writeLegacyGroups() needs it to tell the kind of vertex.
        RawGroups common, rest;
        for (const RawGroup &grp : rec.groups)
            (isCommonProperty(grp.code) ? common : rest).push_back(grp);
        // A part that names no layer gets that of its entity.
        if (std::none_of(common.begin(), common.end(), [](const RawGroup &x) { return x.code == 8; }))
            m_w.dxfText(8, props.layer);
        writeGroups(m_w, m_handles, common);
        // A vertex has two markers: this general one, and the one for its kind that
        // writeLegacyGroups() puts after it.
        if (rec.type == "VERTEX")
            m_w.subClass("AcDbVertex");
        writeLegacyGroups(rec.type, rest);
    }
}

// Adds the markers the groups lack, and for kinds with two subclasses sorts the groups between
// them. An ARC's 10, 20, 40, 50, 51 become 10, 20, 40 under AcDbCircle and 50, 51 under AcDbArc.
void DxfEntityWriter::writeLegacyGroups(const std::string &type, const RawGroups &groups) {
    if (const char *sub = legacySubclass(type, flagsOf(groups)))
        m_w.subClass(sub);
    const auto [second, codes] = legacySecondSubclass(type);
    if (!second) {
        writeGroups(m_w, m_handles, groups);
        return;
    }
    RawGroups first, rest;
    for (const RawGroup &g : groups)
        (std::find(codes.begin(), codes.end(), g.code) != codes.end() ? rest : first).push_back(g);
    writeGroups(m_w, m_handles, first);
    // Written even if no group falls under it, as for a TEXT without 73.
    m_w.subClass(second);
    writeGroups(m_w, m_handles, rest);
}

// Hands out the handle for the next part. A kept handle that cannot be claimed is skipped for
// good: if the second of A1, A2, A3 is refused, the second part gets A3 and the third a fresh one.
unsigned long DxfEntityWriter::part() {
    while (m_parts && m_nextPart < m_parts->size())
        if (const unsigned long h = m_handles.claim((*m_parts)[m_nextPart++]))
            return h;
    return take();
}

// Writes the entity with its parts. `keptHandle` is the handle it is to keep, or 0 for a fresh
// one; it counts only if the entity has kept data.
void DxfEntityWriter::write(const Entity &e, unsigned long owner, bool paperSpace, unsigned long keptHandle) {
    const EntityProps &p = *e.props;
    m_keep = e.keep ? &e.keep : nullptr;
    m_keptHandle = m_keep ? keptHandle : 0;
    // Recorded separately because header() clears m_keptHandle, while the attributes written later
    // still need to know.
    m_won = m_keptHandle != 0;
    m_main = true;
    useFields(e.keep);
    // Vertices, attributes and end marks take the file's handles in order, as the entity itself does.
    m_parts = m_keptHandle && !m_keep->parts().empty() ? &m_keep->parts() : nullptr;
    m_nextPart = 0;
    // The branch is chosen at compile time by the geometry's type. There is no final else, so a
    // new type compiles without a branch and would get no header: add one for it here.
    visitGeom(
        [&](const auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                header("LINE", p, owner, paperSpace);
                m_w.subClass("AcDbLine");
                point(10, g.start.x(), g.start.y());
                point(11, g.end.x(), g.end.y());
                writeFields();
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                header("CIRCLE", p, owner, paperSpace);
                m_w.subClass("AcDbCircle");
                point(10, g.center.x(), g.center.y());
                m_w.dxfReal(40, g.radius);
                writeFields();
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                header("ARC", p, owner, paperSpace);
                m_w.subClass("AcDbCircle");
                point(10, g.center.x(), g.center.y());
                m_w.dxfReal(40, g.radius);
                // Z and thickness belong to the circle part, so they go before the AcDbArc marker,
                // which begins the groups of the angles.
                writeFields();
                m_w.subClass("AcDbArc");
                m_w.dxfReal(50, g.startAngle);
                m_w.dxfReal(51, g.endAngle);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                header("ELLIPSE", p, owner, paperSpace);
                m_w.subClass("AcDbEllipse");
                point(10, g.center.x(), g.center.y());
                // The axis is a vector from the centre and no Z is kept for it, so the writer's
                // own point() is used.
                m_w.point(11, g.majorAxis.x(), g.majorAxis.y());
                m_w.point(210, 0, 0, 1);
                m_w.dxfReal(40, g.ratio);
                m_w.dxfReal(41, g.startParam);
                m_w.dxfReal(42, g.endParam);
                writeFields();
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                polyline(g, p, owner, paperSpace);
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                header("POINT", p, owner, paperSpace);
                m_w.subClass("AcDbPoint");
                point(10, g.position.x(), g.position.y());
                writeFields();
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                header("TEXT", p, owner, paperSpace);
                m_w.subClass("AcDbText");
                text(g, true);
                writeFields();
                m_w.subClass("AcDbText");
                if (g.vAlign() != 0)
                    m_w.dxfInt(73, g.vAlign());
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                header("MTEXT", p, owner, paperSpace);
                mtext(g);
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                header("SPLINE", p, owner, paperSpace);
                spline(g);
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                insert(g, p, owner, paperSpace);
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                header("ATTDEF", p, owner, paperSpace);
                m_w.subClass("AcDbText");
                text(g.text, true);
                writeFields();
                m_w.subClass("AcDbAttributeDefinition");
                m_w.dxfText(3, g.prompt);
                m_w.dxfText(2, g.tag);
                m_w.dxfInt(70, g.flags);
                if (g.text.vAlign() != 0)
                    m_w.dxfInt(74, g.text.vAlign());
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                header("HATCH", p, owner, paperSpace);
                hatch(g);
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                header("DIMENSION", p, owner, paperSpace);
                dimension(g);
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                header("LEADER", p, owner, paperSpace);
                m_w.subClass("AcDbLeader");
                m_w.dxfText(3, g.style);
                m_w.dxfInt(71, g.arrowHead ? 1 : 0);
                m_w.dxfInt(72, g.pathType);
                // Annotation type, hook line direction and hook line as read (an empty one the file left
                // out), else none, none and no hook line.
                const std::pair<int, const char *> kept[] = {{73, "3"}, {74, "1"}, {75, "0"}};
                for (const auto &[code, fallback] : kept) {
                    // Three cases: nothing kept gives the fallback, an empty value means the file
                    // had no such group and none is written, any other value goes out as read.
                    // field() marks the empty one too, so writeFields() does not write it as an
                    // empty group.
                    const std::string *value = field(code);
                    if (!value || !value->empty())
                        m_w.dxfString(code, value ? *value : std::string(fallback));
                }
                m_w.dxfReal(40, g.textHeight);
                m_w.dxfReal(41, g.textWidth);
                m_w.dxfInt(76, g.vertices.size());
                for (const QPointF &v : g.vertices)
                    m_w.point(10, v.x(), v.y());
                writeFields();
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                header("SOLID", p, owner, paperSpace);
                m_w.subClass("AcDbTrace");
                // The corners use codes 10 to 13, so point() looks for their kept Zs under 30 to
                // 33.
                for (int i = 0; i < 4; ++i)
                    point(10 + i, g.corners[size_t(i)].x(), g.corners[size_t(i)].y());
                writeFields();
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                raw(g, p, owner, paperSpace);
            }
        },
        e.geom);
    // Extended data ends the record of the kinds that have not written it yet; after a polyline
    // with vertex records, an insert or raw records this does nothing.
    endOwnGroups();
    // Drops the pointer into this entity's kept data, which may not outlive the call.
    useFields(EntityKeepRef());
}

} // namespace cad
