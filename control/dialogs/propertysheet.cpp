/*
 * Describes objects as rows of key, label, kind and value, and writes single values back by the
 * same keys. propertySheet() reads the selection, or the drawing's current properties when nothing
 * is selected; setEntityProperty() and setCurrentProperty() are the matching writers. The keys tie
 * the two sides together: a row that can be edited needs a branch for its key in the writer.
 * Values arrive as QVariant, possibly as typed text, and each writer reports a refusal through its
 * Status.
 */
#include "propertysheet.h"

#include "document.h"

#include <QtMath>
#include <cmath>

namespace cad {

namespace {

using Kind = PropertyRow::Kind;

struct TypeName {
    EntityType type;
    const char *label;
};
// A type missing from this table still gets a label, since typeLabel() then falls back to
// entityTypeName().
const TypeName kTypeNames[] = {
    {EntityType::Line, "直线"},         {EntityType::Circle, "圆"},
    {EntityType::Arc, "圆弧"},          {EntityType::Ellipse, "椭圆"},
    {EntityType::Polyline, "多段线"},   {EntityType::Point, "点"},
    {EntityType::Text, "单行文字"},     {EntityType::MText, "多行文字"},
    {EntityType::Spline, "样条曲线"},   {EntityType::Insert, "块参照"},
    {EntityType::AttributeDefinition, "属性定义"}, {EntityType::Hatch, "图案填充"},
    {EntityType::Dimension, "标注"},    {EntityType::Leader, "引线"},
    {EntityType::Solid, "二维填充"},
};

QString typeLabel(const Entity &entity) {
    for (const TypeName &name : kTypeNames) {
        if (entity.type() == name.type)
            return QString::fromUtf8(name.label);
    }
    return entityTypeName(entity);
}

// One general property of all the objects: its value when they share it, else invalid.
template <typename Get> QVariant shared(const QVector<const Entity *> &entities, Get get) {
    // The list must not be empty, because the first object supplies the reference value. Comparing
    // the others with it is enough: scales 1, 1 and 2 fail at the third and give an invalid
    // QVariant. Doubles are compared exactly, without a tolerance.
    const auto first = get(*entities.first()->props);
    for (const Entity *e : entities) {
        if (!(get(*e->props) == first))
            return QVariant();
    }
    return QVariant::fromValue(first);
}

// These keys are the ones setEntityProperty() looks for first, so renaming one here means renaming
// it there too.
QVector<PropertyRow> generalRows(const QVector<const Entity *> &entities) {
    return {{QStringLiteral("color"), QStringLiteral("颜色"), Kind::Color,
             shared(entities, [](const EntityProps &p) { return p.color; })},
            {QStringLiteral("layer"), QStringLiteral("图层"), Kind::Layer,
             shared(entities, [](const EntityProps &p) { return p.layer; })},
            {QStringLiteral("linetype"), QStringLiteral("线型"), Kind::Linetype,
             shared(entities, [](const EntityProps &p) { return p.linetype; })},
            {QStringLiteral("linetypeScale"), QStringLiteral("线型比例"), Kind::Number,
             shared(entities, [](const EntityProps &p) { return p.linetypeScale; })},
            {QStringLiteral("lineweight"), QStringLiteral("线宽"), Kind::Lineweight,
             shared(entities, [](const EntityProps &p) { return p.lineweight; })}};
}

PropertyRow number(const char *key, const char *label, double value) {
    return {QString::fromLatin1(key), QString::fromUtf8(label), Kind::Number, value};
}

// The geometry of one object: what a user reads and types for it.
QVector<PropertyRow> geometryRows(const Entity &entity) {
    // as<>() gives null for another kind of geometry, so at most one branch fills the rows. Kinds
    // without a branch, such as splines and hatches, return an empty list and show their general
    // properties only.
    QVector<PropertyRow> rows;
    if (const auto *g = entity.as<LineGeom>()) {
        rows = {number("start.x", "起点 X", g->start.x()), number("start.y", "起点 Y", g->start.y()),
                number("end.x", "端点 X", g->end.x()), number("end.y", "端点 Y", g->end.y())};
        // Derived from the two end points and therefore a label; setEntityProperty() has no branch
        // for it. A line from (0, 0) to (3, 4) shows "5.0000".
        rows.append({QStringLiteral("length"), QStringLiteral("长度"), Kind::Label,
                     QString::number(std::hypot(g->end.x() - g->start.x(), g->end.y() - g->start.y()), 'f', 4)});
    } else if (const auto *g = entity.as<CircleGeom>()) {
        rows = {number("center.x", "圆心 X", g->center.x()), number("center.y", "圆心 Y", g->center.y()),
                number("radius", "半径", g->radius)};
    } else if (const auto *g = entity.as<ArcGeom>()) {
        rows = {number("center.x", "圆心 X", g->center.x()), number("center.y", "圆心 Y", g->center.y()),
                number("radius", "半径", g->radius), number("startAngle", "起点角度", g->startAngle),
                number("endAngle", "端点角度", g->endAngle)};
    } else if (const auto *g = entity.as<EllipseGeom>()) {
        rows = {number("center.x", "圆心 X", g->center.x()), number("center.y", "圆心 Y", g->center.y())};
    } else if (const auto *g = entity.as<PointGeom>()) {
        rows = {number("position.x", "位置 X", g->position.x()), number("position.y", "位置 Y", g->position.y())};
    } else if (const auto *g = entity.as<TextGeom>()) {
        rows = {{QStringLiteral("text"), QStringLiteral("内容"), Kind::Text, g->text},
                number("height", "高度", g->height), number("rotation", "旋转", g->rotation)};
    } else if (const auto *g = entity.as<MTextGeom>()) {
        rows = {{QStringLiteral("text"), QStringLiteral("内容"), Kind::Text, g->text},
                number("height", "文字高度", g->height), number("rotation", "旋转", g->rotation())};
    } else if (const auto *g = entity.as<PolylineGeom>()) {
        // Only the flag can be changed; the number of vertices is a label for information.
        rows = {{QStringLiteral("closed"), QStringLiteral("闭合"), Kind::Flag, g->closed},
                {QStringLiteral("vertices"), QStringLiteral("顶点数"), Kind::Label,
                 QString::number(g->vertices.size())}};
    } else if (const auto *g = entity.as<InsertGeom>()) {
        rows = {{QStringLiteral("block"), QStringLiteral("名称"), Kind::Label, g->block},
                number("position.x", "位置 X", g->position.x()), number("position.y", "位置 Y", g->position.y()),
                number("rotation", "旋转", g->rotation), number("scale.x", "比例 X", g->scaleX),
                number("scale.y", "比例 Y", g->scaleY)};
    }
    return rows;
}

// A number for `key`, refused when it is no finite number or breaks `valid`.
Status numberFor(const QVariant &value, double *out, bool (*valid)(double), const char *why) {
    // `out` is written last, after both checks, so a refused value leaves the property as it was.
    // "12.5" gives 12.5 and "abc" fails to convert, while "inf" converts and is stopped by the
    // finiteness test. A null `valid` accepts any finite number, and `why` is then unused.
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return Status::failure(QStringLiteral("需要数值。"));
    if (valid && !valid(v))
        return Status::failure(QString::fromUtf8(why));
    *out = v;
    return Status::success();
}

bool positive(double v) {
    return v > 0;
}
// Used for the scale factors of a block, where a negative value is allowed and mirrors the block.
bool nonZero(double v) {
    return v != 0;
}

// Sets the coordinate `axis` ("x"/"y") of a point.
void setAxis(QPointF &point, const QString &axis, double v) {
    // Expects "x" or "y", as geometryRows() writes them; whatever is not "x" goes to Y.
    if (axis == QLatin1String("x"))
        point.setX(v);
    else
        point.setY(v);
}

// The point of `entity` a key "<name>.<axis>" names, or null.
QPointF *pointOf(Entity &entity, const QString &name) {
    // The result points into the entity's own geometry, so writing through it moves the object.
    // The names must match the part before the dot in geometryRows(). Null covers both a kind of
    // object without points here and a name that this kind does not have.
    if (auto *g = entity.as<LineGeom>())
        return name == QLatin1String("start") ? &g->start : name == QLatin1String("end") ? &g->end : nullptr;
    if (auto *g = entity.as<CircleGeom>())
        return name == QLatin1String("center") ? &g->center : nullptr;
    if (auto *g = entity.as<ArcGeom>())
        return name == QLatin1String("center") ? &g->center : nullptr;
    if (auto *g = entity.as<EllipseGeom>())
        return name == QLatin1String("center") ? &g->center : nullptr;
    if (auto *g = entity.as<PointGeom>())
        return name == QLatin1String("position") ? &g->position : nullptr;
    if (auto *g = entity.as<InsertGeom>())
        return name == QLatin1String("position") ? &g->position : nullptr;
    return nullptr;
}

Status noSuchProperty(const QString &key) {
    return Status::failure(QStringLiteral("对象没有特性“%1”。").arg(key));
}

} // namespace

PropertySheet propertySheet(const Document &doc, const QVector<ObjectId> &ids) {
    QVector<const Entity *> entities;
    // Ids the document does not know are dropped, so the count and the shared values cover only
    // the objects found.
    for (ObjectId id : ids) {
        if (const Entity *e = doc.entity(id))
            entities.append(e);
    }
    PropertySheet sheet;
    // With nothing left, the sheet shows what new objects will get. The keys are the four that
    // setCurrentProperty() accepts; there is no linetype scale among them.
    if (entities.isEmpty()) {
        sheet.objects = QStringLiteral("无选择");
        sheet.rows = {{QStringLiteral("color"), QStringLiteral("颜色"), Kind::Color,
                       QVariant::fromValue(doc.currentColor())},
                      {QStringLiteral("layer"), QStringLiteral("图层"), Kind::Layer, doc.currentLayer()},
                      {QStringLiteral("linetype"), QStringLiteral("线型"), Kind::Linetype,
                       doc.variable(QStringLiteral("CELTYPE"))},
                      {QStringLiteral("lineweight"), QStringLiteral("线宽"), Kind::Lineweight,
                       doc.variable(QStringLiteral("CELWEIGHT"))}};
        return sheet;
    }
    // Compares the labels, not the types. Three lines give "直线 (3)", while a line and a circle
    // give "全部 (2)"; a single object is shown without a count.
    QString type = typeLabel(*entities.first());
    for (const Entity *e : entities) {
        if (typeLabel(*e) != type) {
            type = QStringLiteral("全部");
            break;
        }
    }
    sheet.objects = entities.size() == 1 ? type : QStringLiteral("%1 (%2)").arg(type).arg(entities.size());
    sheet.rows = generalRows(entities);
    // Geometry is listed for one object only, since shared() compares general properties and
    // nothing here merges coordinates of several objects.
    if (entities.size() == 1)
        sheet.rows += geometryRows(*entities.first());
    return sheet;
}

// Tries the general properties first, then the dotted geometry keys, then the plain ones, and
// returns at the first key that matches. Each value is checked before it is assigned. A key that
// does not suit the kind of object, such as "radius" on a line, is reported by noSuchProperty().
Status setEntityProperty(Entity &entity, const QString &key, const QVariant &value) {
    EntityProps &p = entity.props.edit();
    if (key == QLatin1String("color")) {
        // The variant is tested for its type first and then the colour itself, as a QVariant may
        // well hold a CadColor that is not valid.
        if (!value.canConvert<CadColor>() || !value.value<CadColor>().isValid())
            return Status::failure(QStringLiteral("颜色无效。"));
        p.color = value.value<CadColor>();
        return Status::success();
    }
    if (key == QLatin1String("layer") || key == QLatin1String("linetype")) {
        // Blanks around the name are removed, so " Walls " becomes "Walls" and a name of blanks
        // alone is refused. Whether the drawing has such a layer or linetype is not looked up, as
        // there is no Document here.
        const QString name = value.toString().trimmed();
        if (name.isEmpty())
            return Status::failure(QStringLiteral("名称不能为空。"));
        (key == QLatin1String("layer") ? p.layer : p.linetype) = name;
        return Status::success();
    }
    if (key == QLatin1String("lineweight")) {
        bool ok = false;
        const int weight = value.toInt(&ok);
        if (!ok)
            return Status::failure(QStringLiteral("线宽无效。"));
        p.lineweight = weight;
        return Status::success();
    }
    if (key == QLatin1String("linetypeScale"))
        return numberFor(value, &p.linetypeScale, positive, "线型比例必须大于零。");

    // Geometry.
    double v = 0;
    // "start.x" splits into the point name "start" and the axis "x".
    if (key.contains(QLatin1Char('.'))) {
        QPointF *point = pointOf(entity, key.section(QLatin1Char('.'), 0, 0));
        const QString axis = key.section(QLatin1Char('.'), 1);
        // Must come before the null test below: "scale" names no point, so pointOf() returns null
        // for it, and the key would be refused as unknown.
        if (auto *g = entity.as<InsertGeom>(); g && key.startsWith(QLatin1String("scale."))) {
            const Status status = numberFor(value, &v, nonZero, "比例不能为零。");
            if (status)
                (axis == QLatin1String("x") ? g->scaleX : g->scaleY) = v;
            return status;
        }
        if (!point)
            return noSuchProperty(key);
        // Any finite coordinate will do, so there is no extra check and no message for one.
        const Status status = numberFor(value, &v, nullptr, "");
        if (status)
            setAxis(*point, axis, v);
        return status;
    }
    if (key == QLatin1String("radius")) {
        // Circles and arcs keep the radius in different structs; the pointer picks the field, so
        // the check and the message are written once.
        double *radius = nullptr;
        if (auto *g = entity.as<CircleGeom>())
            radius = &g->radius;
        else if (auto *g = entity.as<ArcGeom>())
            radius = &g->radius;
        return radius ? numberFor(value, radius, positive, "半径必须大于零。") : noSuchProperty(key);
    }
    if (key == QLatin1String("startAngle") || key == QLatin1String("endAngle")) {
        auto *g = entity.as<ArcGeom>();
        if (!g)
            return noSuchProperty(key);
        // The angle is stored as given, without being brought into one turn: 370 stays 370.
        return numberFor(value, key == QLatin1String("startAngle") ? &g->startAngle : &g->endAngle, nullptr, "");
    }
    // Unlike a layer name, the content is neither trimmed nor refused when empty.
    if (key == QLatin1String("text")) {
        if (auto *g = entity.as<TextGeom>())
            g->text = value.toString();
        else if (auto *g = entity.as<MTextGeom>())
            g->text = value.toString();
        else
            return noSuchProperty(key);
        return Status::success();
    }
    if (key == QLatin1String("height")) {
        if (auto *g = entity.as<TextGeom>())
            return numberFor(value, &g->height, positive, "高度必须大于零。");
        if (auto *g = entity.as<MTextGeom>())
            return numberFor(value, &g->height, positive, "高度必须大于零。");
        return noSuchProperty(key);
    }
    if (key == QLatin1String("rotation")) {
        if (auto *g = entity.as<TextGeom>())
            return numberFor(value, &g->rotation, nullptr, "");
        if (auto *g = entity.as<MTextGeom>()) {
            // This rotation is reached through a getter and a setter, so numberFor() works on a
            // local copy. Starting it from the present value matters: on failure the copy is
            // unchanged and the setter merely gets the old rotation again.
            double rotation = g->rotation();
            const Status status = numberFor(value, &rotation, nullptr, "");
            g->setRotation(rotation);
            return status;
        }
        if (auto *g = entity.as<InsertGeom>())
            return numberFor(value, &g->rotation, nullptr, "");
        return noSuchProperty(key);
    }
    if (key == QLatin1String("closed")) {
        auto *g = entity.as<PolylineGeom>();
        if (!g)
            return noSuchProperty(key);
        g->closed = value.toBool();
        return Status::success();
    }
    return noSuchProperty(key);
}

// The counterpart for an empty selection. Apart from the type of the colour, the judgement of a
// value is left to the document, whose Status is passed on. Keys that exist only for objects, such
// as "linetypeScale" or "radius", are refused at the end.
Status setCurrentProperty(Document &doc, const QString &key, const QVariant &value) {
    if (key == QLatin1String("color")) {
        if (!value.canConvert<CadColor>())
            return Status::failure(QStringLiteral("颜色无效。"));
        return doc.setCurrentColor(value.value<CadColor>());
    }
    if (key == QLatin1String("layer"))
        return doc.setCurrentLayer(value.toString());
    // The linetype and lineweight go to the same two variables, CELTYPE and CELWEIGHT, that
    // propertySheet() reads for its rows.
    if (key == QLatin1String("linetype"))
        return doc.setVariable(QStringLiteral("CELTYPE"), value.toString());
    if (key == QLatin1String("lineweight"))
        return doc.setVariable(QStringLiteral("CELWEIGHT"), value.toInt());
    return noSuchProperty(key);
}

} // namespace cad
