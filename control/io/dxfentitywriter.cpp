#include "dxfentitywriter.h"

#include "dxfrawobject.h"
#include "dxftextcodec.h"

#include <QList>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

constexpr int kMTextChunk = 250; // bytes per group of a long multi-line text

} // namespace

void DxfEntityWriter::writeGroups(const DxfMemoryWriter &w, const DxfHandles &handles,
                                  const RawGroups &groups, size_t from) {
    for (size_t i = from; i < groups.size(); ++i) {
        const RawGroup &g = groups[i];
        if (isHandleGroupCode(g.code) && g.code != 5 && g.code != 105 && handles.isDangling(g.value))
            continue;
        if (isTextGroupCode(g.code))
            w.dxfText(g.code, fromKeptUtf8(g.value));
        else
            w.dxfString(g.code, g.value);
    }
}

void DxfEntityWriter::endOwnGroups() {
    if (m_keep)
        writeGroups(m_w, m_handles, m_keep->xdata());
    m_keep = nullptr;
}

unsigned long DxfEntityWriter::header(const char *type, const EntityProps &p, unsigned long owner,
                                      bool paperSpace) {
    // The entity's own header takes its kept handle; vertices, attributes and end marks fresh ones.
    const bool own = m_keep && m_keptHandle;
    const unsigned long handle = !m_main ? part() : own ? m_keptHandle : take();
    m_main = false;
    m_keptHandle = 0;
    m_w.dxfString(0, type);
    m_w.dxfHandle(5, handle);
    if (own)
        writeGroups(m_w, m_handles, m_keep->appData());
    m_w.dxfHandle(330, owner);
    m_w.subClass("AcDbEntity");
    if (paperSpace)
        m_w.dxfInt(67, 1);
    m_w.dxfText(8, p.layer);
    if (!p.linetype.isEmpty() && p.linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) != 0)
        m_w.dxfText(6, p.linetype);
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

void DxfEntityWriter::text(const TextGeom &t, bool withValue) {
    m_w.point(10, t.position.x(), t.position.y());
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
    if (t.hAlign() != 0 || t.vAlign() != 0) {
        const QPointF align = t.alignPoint();
        m_w.point(11, align.x(), align.y());
    }
}

void DxfEntityWriter::mtext(const MTextGeom &m) {
    m_w.subClass("AcDbMText");
    m_w.point(10, m.position.x(), m.position.y());
    m_w.dxfReal(40, m.height);
    m_w.dxfReal(41, m.width);
    m_w.dxfInt(71, m.attachment());
    m_w.dxfInt(72, m.drawingDirection());
    // The text in chunks of at most 250 bytes, never splitting a character or an escape.
    QString text = m.text;
    text.replace(QLatin1Char('\n'), QLatin1String("\\P")).remove(QLatin1Char('\r'));
    QByteArray chunk;
    QList<QByteArray> chunks;
    for (int i = 0; i < text.size(); ++i) {
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = m_w.codec().encode(text.mid(i, width));
        i += width - 1;
        if (chunk.size() + bytes.size() > kMTextChunk) {
            chunks.append(chunk);
            chunk.clear();
        }
        chunk += bytes;
    }
    chunks.append(chunk);
    for (int i = 0; i + 1 < chunks.size(); ++i)
        m_w.dxfBytes(3, chunks[i]);
    m_w.dxfBytes(1, chunks.last());
    m_w.dxfText(7, m.style());
    if (m.mirrored()) // seen from below; the insertion point and direction stay world coordinates
        m_w.point(210, 0, 0, -1);
    const QPointF direction = m.direction();
    if (!direction.isNull() && mtextRotation(direction) == m.rotation()) {
        m_w.point(11, direction.x(), direction.y());
    } else {
        const double a = qDegreesToRadians(m.rotation());
        m_w.point(11, std::cos(a), std::sin(a));
    }
    m_w.dxfInt(73, 1);
    m_w.dxfReal(44, m.lineSpacing());
}

void DxfEntityWriter::seqend(const EntityProps &props, unsigned long owner, bool paperSpace) {
    m_w.dxfString(0, "SEQEND");
    m_w.dxfHandle(5, part());
    m_w.dxfHandle(330, owner);
    m_w.subClass("AcDbEntity");
    if (paperSpace)
        m_w.dxfInt(67, 1);
    m_w.dxfText(8, props.layer);
}

void DxfEntityWriter::polyline(const PolylineGeom &p, const EntityProps &props, unsigned long owner,
                               bool paperSpace) {
    if (p.lightweight) {
        header("LWPOLYLINE", props, owner, paperSpace);
        m_w.subClass("AcDbPolyline");
        m_w.dxfInt(90, p.vertices.size());
        m_w.dxfInt(70, p.closed ? 1 : 0);
        if (p.constantWidth != 0)
            m_w.dxfReal(43, p.constantWidth);
        if (p.elevation != 0)
            m_w.dxfReal(38, p.elevation);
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
    m_w.dxfInt(66, 1);
    m_w.point(10, 0, 0, p.elevation);
    m_w.dxfInt(70, p.closed ? 1 : 0);
    if (p.constantWidth != 0) {
        m_w.dxfReal(40, p.constantWidth);
        m_w.dxfReal(41, p.constantWidth);
    }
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
        if (extras.xdata)
            writeGroups(m_w, m_handles, *extras.xdata);
    }
    seqend(props, handle, paperSpace);
}

void DxfEntityWriter::insert(const InsertGeom &g, const EntityProps &props, unsigned long owner,
                             bool paperSpace) {
    const unsigned long handle = header("INSERT", props, owner, paperSpace);
    m_w.subClass("AcDbBlockReference");
    if (!g.attributes.isEmpty())
        m_w.dxfInt(66, 1);
    m_w.dxfText(2, g.block);
    m_w.point(10, g.position.x(), g.position.y());
    if (g.scaleX != 1 || g.scaleY != 1) {
        m_w.dxfReal(41, g.scaleX);
        m_w.dxfReal(42, g.scaleY);
        m_w.dxfReal(43, 1);
    }
    if (g.rotation != 0)
        m_w.dxfReal(50, g.rotation);
    if (g.columns > 1 || g.rows > 1) {
        m_w.dxfInt(70, g.columns);
        m_w.dxfInt(71, g.rows);
        m_w.dxfReal(44, g.columnSpacing);
        m_w.dxfReal(45, g.rowSpacing);
    }
    endOwnGroups();
    if (g.attributes.isEmpty())
        return;
    for (const Attribute &a : g.attributes) {
        header("ATTRIB", *a.props, handle, paperSpace);
        m_w.subClass("AcDbText");
        text(a.geom.text, true);
        m_w.subClass("AcDbAttribute");
        m_w.dxfText(2, a.geom.tag);
        m_w.dxfInt(70, a.geom.flags);
        if (a.geom.text.vAlign() != 0)
            m_w.dxfInt(74, a.geom.text.vAlign());
        if (a.xdata)
            writeGroups(m_w, m_handles, *a.xdata);
    }
    seqend(props, handle, paperSpace);
}

void DxfEntityWriter::spline(const SplineGeom &s) {
    m_w.subClass("AcDbSpline");
    m_w.point(210, 0, 0, 1);
    const bool rational = s.weights.size() == s.controlPoints.size() && !s.weights.isEmpty() &&
                          std::any_of(s.weights.begin(), s.weights.end(), [](double w) { return w != 1; });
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

void DxfEntityWriter::hatch(const HatchGeom &h) {
    m_w.subClass("AcDbHatch");
    m_w.point(10, 0, 0);
    m_w.point(210, 0, 0, 1);
    m_w.dxfText(2, h.pattern);
    m_w.dxfInt(70, h.solid ? 1 : 0);
    m_w.dxfInt(71, 0);
    m_w.dxfInt(91, h.loops.size());
    for (const HatchLoop &loop : h.loops) {
        m_w.dxfInt(92, loop.flags);
        if (loop.isPolyline()) {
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
        m_w.dxfInt(97, 0);
    }
    m_w.dxfInt(75, h.style);
    m_w.dxfInt(76, h.patternType);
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
    m_w.dxfInt(98, 0);
}

void DxfEntityWriter::dimension(const DimensionGeom &d) {
    m_w.subClass("AcDbDimension");
    if (!d.block.isEmpty())
        m_w.dxfText(2, d.block);
    m_w.point(10, d.definition.x(), d.definition.y());
    if (d.hasTextMiddle)
        m_w.point(11, d.textMiddle.x(), d.textMiddle.y());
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
        m_w.point(13, d.point1.x(), d.point1.y());
        m_w.point(14, d.point2.x(), d.point2.y());
        // An aligned dimension gives its direction too: readers measure along it.
        if (d.angle != 0)
            m_w.dxfReal(50, d.angle);
        if (d.kind == DimensionGeom::Linear)
            m_w.subClass("AcDbRotatedDimension");
        break;
    case DimensionGeom::Angular:
        m_w.subClass("AcDb2LineAngularDimension");
        m_w.point(13, d.point1.x(), d.point1.y());
        m_w.point(14, d.point2.x(), d.point2.y());
        m_w.point(15, d.point3.x(), d.point3.y());
        m_w.point(16, d.point4.x(), d.point4.y());
        break;
    case DimensionGeom::Diameter:
    case DimensionGeom::Radius:
        m_w.subClass(d.kind == DimensionGeom::Diameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
        m_w.point(15, d.point3.x(), d.point3.y());
        m_w.dxfReal(40, d.leaderLength);
        break;
    case DimensionGeom::Angular3P:
        m_w.subClass("AcDb3PointAngularDimension");
        m_w.point(13, d.point1.x(), d.point1.y());
        m_w.point(14, d.point2.x(), d.point2.y());
        m_w.point(15, d.point3.x(), d.point3.y());
        break;
    case DimensionGeom::Ordinate:
        m_w.subClass("AcDbOrdinateDimension");
        m_w.point(13, d.point1.x(), d.point1.y());
        m_w.point(14, d.point2.x(), d.point2.y());
        break;
    }
}

namespace {

// Subclass markers of kinds read from files that had none (R12), which later readers expect.
const char *legacySubclass(const std::string &type, long flags) {
    if (type == "3DFACE")
        return "AcDbFace";
    if (type == "TRACE")
        return "AcDbTrace";
    if (type == "SHAPE")
        return "AcDbShape";
    if (type == "POLYLINE")
        return (flags & 64) ? "AcDbPolyFaceMesh" : ((flags & 16) ? "AcDbPolygonMesh" : "AcDb2dPolyline");
    if (type == "VERTEX")
        return (flags & 128) ? ((flags & 64) ? "AcDbPolyFaceMeshVertex" : "AcDbFaceRecord")
                             : ((flags & 64) ? "AcDbPolygonMeshVertex" : "AcDb2dVertex");
    return nullptr;
}

long flagsOf(const RawGroups &groups) {
    for (const RawGroup &g : groups)
        if (g.code == 70)
            return RawObject::toInteger(g.value);
    return 0;
}

bool isCommonProperty(int code) {
    return code == 8 || code == 6 || code == 62 || code == 420 || code == 370 || code == 48 || code == 60 ||
           code == 67;
}

} // namespace

void DxfEntityWriter::raw(const RawGeom &g, const EntityProps &props, unsigned long owner, bool paperSpace) {
    if (!g.records || g.records->empty())
        return;
    const std::vector<RawRecord> &records = *g.records;
    const std::string &type = records.front().type;
    const unsigned long handle = header(type.c_str(), props, owner, paperSpace);
    if (g.legacy) {
        const long flags = flagsOf(records.front().groups);
        if (const char *sub = legacySubclass(type, flags))
            m_w.subClass(sub);
    }
    writeGroups(m_w, m_handles, records.front().groups);
    endOwnGroups();
    for (size_t r = 1; r < records.size(); ++r) {
        const RawRecord &rec = records[r];
        m_w.dxfString(0, rec.type);
        m_w.dxfHandle(5, part());
        m_w.dxfHandle(330, handle);
        if (!g.legacy) {
            writeGroups(m_w, m_handles, rec.groups);
            continue;
        }
        // Without markers: the common properties first, under AcDbEntity, then the kind's markers.
        m_w.subClass("AcDbEntity");
        if (paperSpace)
            m_w.dxfInt(67, 1);
        RawGroups common, rest;
        for (const RawGroup &grp : rec.groups)
            (isCommonProperty(grp.code) ? common : rest).push_back(grp);
        if (std::none_of(common.begin(), common.end(), [](const RawGroup &x) { return x.code == 8; }))
            m_w.dxfText(8, props.layer);
        writeGroups(m_w, m_handles, common);
        if (rec.type == "VERTEX") {
            m_w.subClass("AcDbVertex");
            m_w.subClass(legacySubclass(rec.type, flagsOf(rec.groups)));
        }
        writeGroups(m_w, m_handles, rest);
    }
}

unsigned long DxfEntityWriter::part() {
    while (m_parts && m_nextPart < m_parts->size())
        if (const unsigned long h = m_handles.claim((*m_parts)[m_nextPart++]))
            return h;
    return take();
}

void DxfEntityWriter::write(const Entity &e, unsigned long owner, bool paperSpace, unsigned long keptHandle) {
    const EntityProps &p = *e.props;
    m_keep = e.keep ? &e.keep : nullptr;
    m_keptHandle = m_keep ? keptHandle : 0;
    m_main = true;
    // Vertices, attributes and end marks take the file's handles in order, as the entity itself does.
    m_parts = m_keptHandle && !m_keep->parts().empty() ? &m_keep->parts() : nullptr;
    m_nextPart = 0;
    visitGeom(
        [&](const auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                header("LINE", p, owner, paperSpace);
                m_w.subClass("AcDbLine");
                m_w.point(10, g.start.x(), g.start.y());
                m_w.point(11, g.end.x(), g.end.y());
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                header("CIRCLE", p, owner, paperSpace);
                m_w.subClass("AcDbCircle");
                m_w.point(10, g.center.x(), g.center.y());
                m_w.dxfReal(40, g.radius);
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                header("ARC", p, owner, paperSpace);
                m_w.subClass("AcDbCircle");
                m_w.point(10, g.center.x(), g.center.y());
                m_w.dxfReal(40, g.radius);
                m_w.subClass("AcDbArc");
                m_w.dxfReal(50, g.startAngle);
                m_w.dxfReal(51, g.endAngle);
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                header("ELLIPSE", p, owner, paperSpace);
                m_w.subClass("AcDbEllipse");
                m_w.point(10, g.center.x(), g.center.y());
                m_w.point(11, g.majorAxis.x(), g.majorAxis.y());
                m_w.point(210, 0, 0, 1);
                m_w.dxfReal(40, g.ratio);
                m_w.dxfReal(41, g.startParam);
                m_w.dxfReal(42, g.endParam);
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                polyline(g, p, owner, paperSpace);
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                header("POINT", p, owner, paperSpace);
                m_w.subClass("AcDbPoint");
                m_w.point(10, g.position.x(), g.position.y());
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                header("TEXT", p, owner, paperSpace);
                m_w.subClass("AcDbText");
                text(g, true);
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
                m_w.dxfInt(73, 3);
                m_w.dxfInt(74, 1);
                m_w.dxfInt(75, 0);
                m_w.dxfReal(40, g.textHeight);
                m_w.dxfReal(41, g.textWidth);
                m_w.dxfInt(76, g.vertices.size());
                for (const QPointF &v : g.vertices)
                    m_w.point(10, v.x(), v.y());
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                header("SOLID", p, owner, paperSpace);
                m_w.subClass("AcDbTrace");
                for (int i = 0; i < 4; ++i)
                    m_w.point(10 + i, g.corners[size_t(i)].x(), g.corners[size_t(i)].y());
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                raw(g, p, owner, paperSpace);
            }
        },
        e.geom);
    endOwnGroups();
}

} // namespace cad
