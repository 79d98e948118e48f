/*
 * Checks a layer or entity value against a document and rewrites the names in it to the spelling
 * of the document's tables. For an entity the properties come first, then the rules of its
 * geometry kind, and its own linetype last, since that step may add to the document. The first
 * failure ends the checks and its message is returned. Two further functions rename or look for a
 * layer in an entity, including the attributes of an insert.
 */
#include "entityrules.h"

#include "blockexpansion.h"

#include <QSet>
#include <cmath>
#include <functional>
#include <utility>

namespace cad {

namespace {

bool finite(double v) {
    return std::isfinite(v);
}
bool finite(const QPointF &p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
// Takes lists of numbers or of points through the two overloads above. An empty list passes, so
// callers that need entries must check the size themselves.
template <typename C> bool allFinite(const C &values) {
    for (const auto &v : values)
        if (!finite(v))
            return false;
    return true;
}

Status invalid(const QString &what) {
    return Status::failure(QStringLiteral("%1的几何数据无效").arg(what));
}

// Names are set to their spelling in the tables only where they differ: the properties are shared
// between entities, and a write gives the entity a copy of its own.
Status checkProps(Document &doc, SharedProps &props) {
    const EntityProps &p = *props;
    const ObjectId layer = doc.layerId(p.layer);
    if (!layer)
        return Status::failure(QStringLiteral("图层“%1”不存在").arg(p.layer));
    if (!p.color.isValid())
        return Status::failure(QStringLiteral("颜色无效"));
    if (!Lineweight::isValid(p.lineweight))
        return Status::failure(QStringLiteral("线宽无效：%1").arg(p.lineweight));
    // NaN fails any comparison, so writing the test as !(x > 0) refuses it along with zero and
    // negatives; finite then stops infinity. The geometry checks below use the same form.
    if (!(p.linetypeScale > 0) || !finite(p.linetypeScale))
        return Status::failure(QStringLiteral("线型比例无效"));
    // A standard linetype that is not loaded yet is accepted here without being added;
    // settleLinetype does that later, once the value has passed.
    if (!isByLayerOrByBlock(p.linetype) && !doc.linetypeId(p.linetype) && !standardLinetype(p.linetype))
        return Status::failure(QStringLiteral("线型“%1”未加载").arg(p.linetype));
    const QString name = doc.nameOf(layer);
    if (name != p.layer)
        props.edit().layer = name;
    return Status::success();
}

// Adds a standard linetype the entity names (after every other check passed).
Status settleLinetype(Document &doc, SharedProps &props) {
    // This refers into the shared properties. It must not be read after edit(), which may give the
    // entity a copy of its own.
    const QString &linetype = props->linetype;
    QString name;
    if (isByLayerOrByBlock(linetype)) {
        // Only two names reach this branch, so whatever is not ByLayer is ByBlock. "BYLAYER"
        // becomes "ByLayer".
        name = linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ByLayer")
                                                                                      : QStringLiteral("ByBlock");
    } else {
        // The linetype has to be in the table before its id and spelling can be looked up.
        const Status s = doc.ensureLinetype(linetype);
        if (!s)
            return s;
        name = doc.nameOf(doc.linetypeId(linetype));
    }
    if (name != linetype)
        props.edit().linetype = name;
    return Status::success();
}

Status checkText(Document &doc, TextGeom &t) {
    if (!finite(t.position) || !finite(t.alignPoint()) || !(t.height > 0) || !finite(t.height) ||
        !finite(t.rotation) || !(t.widthFactor() > 0) || !finite(t.widthFactor()) || !finite(t.oblique()))
        return invalid(QStringLiteral("文字"));
    const ObjectId style = doc.textStyleId(t.style());
    if (!style)
        return Status::failure(QStringLiteral("文字样式“%1”不存在").arg(t.style()));
    // The style is set to the table's spelling only after the numbers and the lookup have passed.
    t.setStyle(doc.nameOf(style));
    return Status::success();
}

// True when `target` can be reached from the block through references to blocks of any kind
// (inserts, dimension pictures), at any depth. Each block is looked into once.
bool blockReaches(const Document &doc, ObjectId block, ObjectId target) {
    // Blocks are marked when they are queued, not when they are visited. A block referenced many
    // times is queued once, and a loop among the blocks cannot keep the search going.
    QSet<ObjectId> seen{block};
    QVector<ObjectId> pending{block};
    while (!pending.isEmpty()) {
        const ObjectId next = pending.takeLast();
        // The starting block is tested too, so inserting a block directly into itself is found
        // without looking at its contents.
        if (next == target)
            return true;
        doc.forEachEntity(next, [&](ObjectId, const Entity &e) {
            const QString name = referencedBlock(e);
            // Entities that reference nothing, and names the document does not know, lead nowhere
            // and are passed over.
            const ObjectId child = name.isEmpty() ? kNoObject : doc.blockId(name);
            if (child != kNoObject && !seen.contains(child)) {
                seen.insert(child);
                pending.append(child);
            }
        });
    }
    return false;
}

// The lambda is compiled for each geometry kind and keeps only the matching branch; a kind without
// a branch passes. g refers into the entity, so names set here change the caller's value. owner
// and keepCycle matter only for inserts.
Status checkGeometry(Document &doc, ObjectId owner, Entity &entity, bool keepCycle) {
    return visitGeom(
        [&](auto &g) -> Status {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                if (!finite(g.start) || !finite(g.end))
                    return invalid(QStringLiteral("直线"));
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                if (!finite(g.center) || !(g.radius > 0) || !finite(g.radius))
                    return invalid(QStringLiteral("圆"));
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                if (!finite(g.center) || !(g.radius > 0) || !finite(g.radius) || !finite(g.startAngle) ||
                    !finite(g.endAngle))
                    return invalid(QStringLiteral("圆弧"));
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                // The ratio is the minor axis over the major one, so it may not exceed 1. A major
                // axis of zero length would leave the ellipse without size or direction.
                if (!finite(g.center) || !finite(g.majorAxis) || g.majorAxis.isNull() || !(g.ratio > 0) ||
                    !(g.ratio <= 1) || !finite(g.startParam) || !finite(g.endParam))
                    return invalid(QStringLiteral("椭圆"));
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                // Read through a const view: a shared vertex list must not be copied just to be looked at.
                const PolylineVertices &vertices = g.vertices;
                for (int i = 0; i < vertices.size(); ++i)
                    if (!finite(vertices[i].point) || !finite(vertices[i].bulge) ||
                        !finite(vertices.startWidth(i)) || !finite(vertices.endWidth(i)))
                        return invalid(QStringLiteral("多段线"));
                if (!finite(g.constantWidth) || !finite(g.elevation))
                    return invalid(QStringLiteral("多段线"));
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                if (!finite(g.position))
                    return invalid(QStringLiteral("点"));
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                return checkText(doc, g);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                // Unlike the height, the width may be zero.
                if (!finite(g.position) || !(g.height > 0) || !finite(g.height) || !(g.width >= 0) ||
                    !finite(g.width) || !finite(g.rotation()) || !(g.lineSpacing() > 0) ||
                    !finite(g.lineSpacing()))
                    return invalid(QStringLiteral("多行文字"));
                const ObjectId style = doc.textStyleId(g.style());
                if (!style)
                    return Status::failure(QStringLiteral("文字样式“%1”不存在").arg(g.style()));
                g.setStyle(doc.nameOf(style));
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                // The two tangents are put in a temporary list so that the same helper can test
                // them.
                if (g.degree < 1 || g.degree > 25 || !allFinite(g.knots) || !allFinite(g.controlPoints) ||
                    !allFinite(g.weights) || !allFinite(g.fitPoints) ||
                    !allFinite(QVector<QPointF>{g.startTangent, g.endTangent}))
                    return invalid(QStringLiteral("样条曲线"));
                // Weights are optional, but when given there must be one for each control point.
                if (!g.weights.isEmpty() && g.weights.size() != g.controlPoints.size())
                    return invalid(QStringLiteral("样条曲线"));
                // A spline needs control points + degree + 1 knots: a cubic with 4 control points
                // needs 8. The count is tested only when both lists are filled, so a spline given
                // by fit points alone is not held to it.
                if (!g.controlPoints.isEmpty() && !g.knots.isEmpty() &&
                    g.knots.size() != g.controlPoints.size() + g.degree + 1)
                    return invalid(QStringLiteral("样条曲线"));
                // Either control points or fit points can define the curve, and two of one kind
                // are enough.
                if (g.controlPoints.size() < 2 && g.fitPoints.size() < 2)
                    return invalid(QStringLiteral("样条曲线"));
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                const ObjectId block = doc.blockId(g.block);
                if (!block)
                    return Status::failure(QStringLiteral("块“%1”不存在").arg(g.block));
                g.block = doc.nameOf(block);
                // Negative scales pass, as they mirror the block. A zero scale would flatten it,
                // and at least one column and one row are needed for anything to appear.
                if (!finite(g.position) || !finite(g.scaleX) || !finite(g.scaleY) || g.scaleX == 0 ||
                    g.scaleY == 0 || !finite(g.rotation) || g.columns < 1 || g.rows < 1 ||
                    !finite(g.columnSpacing) || !finite(g.rowSpacing) || g.shear != 0)
                    return invalid(QStringLiteral("块参照"));
                // Inserting A into B is refused when A already contains B, directly or deeper,
                // because expanding either would not end. The search starts at the inserted block
                // and looks for the owner, so it is needed only when the owner is itself a block.
                // keepCycle lets such a reference through.
                if (!keepCycle && doc.kindOf(owner) == ObjectKind::Block && blockReaches(doc, block, owner))
                    return Status::failure(QStringLiteral("块“%1”不能插入到它自己之中").arg(g.block));
                // Attributes carry properties and text of their own, so each goes through the same
                // steps as an entity: properties, text, then linetype.
                for (Attribute &a : g.attributes) {
                    Status s = checkProps(doc, a.props);
                    if (s)
                        s = checkText(doc, a.geom.text);
                    if (s)
                        s = settleLinetype(doc, a.props);
                    if (!s)
                        return s;
                }
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                // A tag has to be a single word, so an empty one or one with a space is refused
                // before its text is checked.
                if (g.tag.isEmpty() || g.tag.contains(QLatin1Char(' ')))
                    return Status::failure(QStringLiteral("属性标记无效：%1").arg(g.tag));
                return checkText(doc, g.text);
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                if (!finite(g.scale) || !(g.scale > 0) || !finite(g.angle))
                    return invalid(QStringLiteral("图案填充"));
                // The const view keeps the loop from detaching a shared list. A loop may hold
                // vertices, edges or both, and whichever is empty passes.
                for (const HatchLoop &loop : std::as_const(g.loops)) {
                    for (const PolylineVertex &v : loop.vertices)
                        if (!finite(v.point) || !finite(v.bulge))
                            return invalid(QStringLiteral("图案填充"));
                    for (const HatchEdge &e : loop.edges)
                        if (!finite(e.start) || !finite(e.end) || !finite(e.center) || !finite(e.radius) ||
                            !finite(e.majorAxis) || !finite(e.ratio) || !finite(e.startAngle) ||
                            !finite(e.endAngle) || !allFinite(e.spline.controlPoints) || !allFinite(e.spline.knots))
                            return invalid(QStringLiteral("图案填充"));
                }
                for (const HatchPatternLine &line : std::as_const(g.patternLines))
                    if (!finite(line.angle) || !finite(line.base) || !finite(line.offset) || !allFinite(line.dashes))
                        return invalid(QStringLiteral("图案填充"));
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                if (!finite(g.definition) || !finite(g.textMiddle) || !finite(g.point1) || !finite(g.point2) ||
                    !finite(g.point3) || !finite(g.point4) || !finite(g.angle) || !finite(g.leaderLength) ||
                    !finite(g.textRotation))
                    return invalid(QStringLiteral("标注"));
                // The picture block is optional: without a name the dimension passes, but a name
                // that is given must exist.
                if (!g.block.isEmpty()) {
                    const ObjectId block = doc.blockId(g.block);
                    if (!block)
                        return Status::failure(QStringLiteral("块“%1”不存在").arg(g.block));
                    g.block = doc.nameOf(block);
                }
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                // A leader needs two vertices to have a first segment and so a direction for its
                // arrowhead.
                if (g.vertices.size() < 2 || !allFinite(g.vertices))
                    return invalid(QStringLiteral("引线"));
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                if (!allFinite(g.corners))
                    return invalid(QStringLiteral("实体填充"));
            }
            return Status::success();
        },
        entity.geom);
}

} // namespace

Status checkLayerValue(Document &doc, Layer &layer) {
    // ByLayer and ByBlock defer to something else, and a layer is where ByLayer ends up, so it
    // must have a color and a linetype of its own.
    if (!layer.color.isValid() || layer.color.isByLayer() || layer.color.isByBlock())
        return Status::failure(QStringLiteral("图层“%1”的颜色无效").arg(layer.name));
    if (!Lineweight::isValidForLayer(layer.lineweight))
        return Status::failure(QStringLiteral("图层“%1”的线宽无效").arg(layer.name));
    if (isByLayerOrByBlock(layer.linetype))
        return Status::failure(QStringLiteral("图层“%1”的线型无效").arg(layer.name));
    // This may add a linetype to the document, so it waits until the color, lineweight and
    // linetype name have passed.
    const Status s = doc.ensureLinetype(layer.linetype);
    if (!s)
        return s;
    layer.linetype = doc.nameOf(doc.linetypeId(layer.linetype));
    return Status::success();
}

// The entity is changed in place as the checks go on. After a failure some names may already have
// their new spelling, so a caller who needs the old value must keep a copy.
Status checkEntityValue(Document &doc, ObjectId owner, Entity &entity, bool keepCycle) {
    Status s = checkProps(doc, entity.props);
    if (s)
        s = checkGeometry(doc, owner, entity, keepCycle);
    if (s)
        s = settleLinetype(doc, entity.props);
    return s;
}

bool renameLayerIn(Entity &entity, const QString &from, const QString &to) {
    bool changed = false;
    // Layer names are compared without regard to case. edit() is called only on a match, so
    // entities on other layers go on sharing their properties.
    if (entity.props->layer.compare(from, Qt::CaseInsensitive) == 0) {
        entity.props.edit().layer = to;
        changed = true;
    }
    // Attributes can lie on other layers than their insert, so they are looked at whether or not
    // the insert itself matched.
    if (auto *insert = entity.as<InsertGeom>()) {
        for (Attribute &a : insert->attributes) {
            if (a.props->layer.compare(from, Qt::CaseInsensitive) == 0) {
                a.props.edit().layer = to;
                changed = true;
            }
        }
    }
    return changed;
}

// Looks in the same places and compares in the same way as renameLayerIn. The two must stay in
// step, or a layer could count as unused while a rename would still find it.
bool usesLayer(const Entity &entity, const QString &layer) {
    if (entity.props->layer.compare(layer, Qt::CaseInsensitive) == 0)
        return true;
    if (const auto *insert = entity.as<InsertGeom>()) {
        for (const Attribute &a : insert->attributes)
            if (a.props->layer.compare(layer, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace cad
