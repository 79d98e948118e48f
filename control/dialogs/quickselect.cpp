/*
 * Filters a snapshot of drawing objects by type and by one property, comparing the texts shown to
 * the user rather than the underlying values. itemsOf takes the snapshot from the document; the
 * later steps work on it alone, so they do not see changes made to the drawing afterwards. typesOf
 * and valuesOf supply the choices to offer, and select applies a Criteria to the items in scope.
 */
#include "quickselect.h"

#include "propertytexts.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

namespace quickselect {

namespace {

struct TypeName {
    const char *type;
    const char *label;
};
const TypeName kTypeNames[] = {
    {"LINE", "直线"},         {"CIRCLE", "圆"},          {"ARC", "圆弧"},       {"ELLIPSE", "椭圆"},
    {"LWPOLYLINE", "多段线"}, {"POLYLINE", "二维多段线"}, {"POINT", "点"},      {"TEXT", "单行文字"},
    {"MTEXT", "多行文字"},    {"SPLINE", "样条曲线"},    {"INSERT", "块参照"},  {"ATTDEF", "属性定义"},
    {"HATCH", "图案填充"},    {"DIMENSION", "标注"},     {"LEADER", "引线"},    {"SOLID", "二维填充"},
};

void sortByText(QStringList &texts) {
    QCollator collator;
    // Digits compare as numbers, so "颜色 9" comes before "颜色 10".
    collator.setNumericMode(true);
    std::sort(texts.begin(), texts.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

bool selectable(const cad::Document &doc, const cad::Entity &entity) {
    const cad::Layer *layer = doc.layerByName(entity.props->layer);
    // An object whose layer the document does not find counts as selectable.
    return !layer || (layer->on && !layer->frozen && !layer->locked);
}

} // namespace

QString propertyLabel(Property property) {
    switch (property) {
    case Property::Color:
        return QStringLiteral("颜色");
    case Property::Layer:
        return QStringLiteral("图层");
    case Property::Linetype:
        return QStringLiteral("线型");
    case Property::Lineweight:
        return QStringLiteral("线宽");
    }
    return QString();
}

QString typeLabel(const QString &type) {
    for (const TypeName &name : kTypeNames) {
        if (type == QLatin1String(name.type))
            return QString::fromUtf8(name.label);
    }
    return type;
}

QVector<Item> itemsOf(const cad::Document &doc, cad::ObjectId space) {
    QVector<Item> out;
    doc.forEachEntity(space, [&](cad::ObjectId id, const cad::Entity &entity) {
        if (!selectable(doc, entity))
            return;
        Item item;
        item.id = id;
        item.type = cad::entityTypeName(entity);
        // Each text sits at the index of its Property value, which Item::value relies on;
        // kPropertyCount has to follow the enum.
        item.values[size_t(Property::Color)] = cad::colorText(entity.props->color);
        item.values[size_t(Property::Layer)] = entity.props->layer;
        item.values[size_t(Property::Linetype)] = entity.props->linetype;
        item.values[size_t(Property::Lineweight)] = cad::lineweightText(entity.props->lineweight);
        out.append(item);
    });
    return out;
}

QVector<Item> inScope(const QVector<Item> &items, bool wholeDrawing, const QVector<cad::ObjectId> &current) {
    if (wholeDrawing)
        return items;
    // Walking the items rather than the ids keeps the snapshot's order and drops ids that are not
    // in it; the set keeps each lookup cheap.
    const QSet<cad::ObjectId> picked(current.begin(), current.end());
    QVector<Item> out;
    for (const Item &item : items) {
        if (picked.contains(item.id))
            out.append(item);
    }
    return out;
}

QStringList typesOf(const QVector<Item> &items) {
    QStringList types;
    for (const Item &item : items) {
        if (!types.contains(item.type))
            types.append(item.type);
    }
    QCollator collator;
    std::sort(types.begin(), types.end(), [&collator](const QString &a, const QString &b) {
        // Ordered by label, but the list itself keeps the DXF names, which are what Criteria::type
        // is matched against.
        return collator.compare(typeLabel(a), typeLabel(b)) < 0;
    });
    return types;
}

QStringList valuesOf(const QVector<Item> &items, const QString &type, Property property) {
    QStringList values;
    for (const Item &item : items) {
        if ((type.isEmpty() || item.type == type) && !values.contains(item.value(property)))
            values.append(item.value(property));
    }
    sortByText(values);
    return values;
}

QVector<cad::ObjectId> select(const QVector<Item> &items, const Criteria &criteria,
                              const QVector<cad::ObjectId> &current) {
    QVector<cad::ObjectId> chosen;
    for (const Item &item : inScope(items, criteria.wholeDrawing, current)) {
        if (!criteria.type.isEmpty() && item.type != criteria.type)
            continue;
        const bool equal = item.value(criteria.property).compare(criteria.value, Qt::CaseInsensitive) == 0;
        // For Equals the right-hand test is `equal` itself; for NotEquals it is false == equal, so
        // a differing value matches. SelectAll matches whatever the value is.
        const bool matches = criteria.op == Operator::SelectAll || (criteria.op == Operator::Equals) == equal;
        // With include off the result flips within the chosen scope and type, so SelectAll then
        // takes nothing. Objects of other types were skipped above and are not taken either way.
        if (matches == criteria.include)
            chosen.append(item.id);
    }
    if (!criteria.append)
        return chosen;
    // The current ids stay first and in order, even those outside the chosen type; only new ones
    // are added: 3, 5 with 5, 8 chosen gives 3, 5, 8.
    QVector<cad::ObjectId> out = current;
    for (cad::ObjectId id : chosen) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace quickselect
