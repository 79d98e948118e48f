#pragma once

// Quick select: objects chosen by type and by the value of one property, over the whole drawing or
// the current selection. Pure logic over a snapshot of the drawing's selectable objects.

#include "document.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace quickselect {

enum class Property { Color, Layer, Linetype, Lineweight };
constexpr int kPropertyCount = 4;
// "颜色", "图层", "线型", "线宽".
QString propertyLabel(Property property);

enum class Operator { Equals, NotEquals, SelectAll };

// One object as quick select sees it: its DXF type and its property values as the dialog shows them.
struct Item {
    cad::ObjectId id = cad::kNoObject;
    QString type;
    std::array<QString, kPropertyCount> values;
    const QString &value(Property p) const { return values[size_t(p)]; }
};

// The objects of `space` a user can select (not on layers that are off, frozen or locked), in draw order.
QVector<Item> itemsOf(const cad::Document &doc, cad::ObjectId space);
// A type's name for people ("直线", "多段线", ...; the DXF name for kinds without one).
QString typeLabel(const QString &type);

struct Criteria {
    bool wholeDrawing = true; // else only the objects of the current selection
    QString type;             // a DXF type name; "" for every type
    Property property = Property::Color;
    Operator op = Operator::Equals;
    QString value;
    bool include = true; // false: the objects that match are the ones left out
    bool append = false; // added to the current selection instead of replacing it
};

// What the criteria look through: the whole drawing or the current selection.
QVector<Item> inScope(const QVector<Item> &items, bool wholeDrawing, const QVector<cad::ObjectId> &current);
// The types among `items`, each once, in the order of their labels.
QStringList typesOf(const QVector<Item> &items);
// The values of `property` among the items of `type` ("" every type), each once, sorted.
QStringList valuesOf(const QVector<Item> &items, const QString &type, Property property);
// The new selection.
QVector<cad::ObjectId> select(const QVector<Item> &items, const Criteria &criteria,
                              const QVector<cad::ObjectId> &current);

} // namespace quickselect
