#pragma once

#include "cadcolor.h"
#include "entity.h"
#include "status.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

namespace cad {
class Document;

// What the properties palette shows of the selected objects, and how an edit of it is applied: the
// general properties of them all (a value the objects do not share is left empty, "*多种*"), and
// the geometry of a single object. With nothing selected it shows the current properties new
// objects get. Pure logic; the palette is PropertiesDialog.
struct PropertyRow {
    enum class Kind {
        Label,      // read-only text
        Text,       // a line of text
        Number,     // a real number
        Flag,       // yes or no
        Color,      // a CadColor
        Layer,      // a layer name of the drawing
        Linetype,   // a linetype name
        Lineweight, // a lineweight (Lineweight values)
    };
    QString key;   // "color", "layer", "start.x", "radius", ...
    QString label; // "颜色", "起点 X", ...
    Kind kind = Kind::Label;
    QVariant value; // invalid when the objects differ
};

struct PropertySheet {
    QString objects; // "直线", "圆 (2)", "全部 (5)", or "无选择"
    QVector<PropertyRow> rows;
};

// The sheet of the live entities among `ids` (the current properties when there are none).
PropertySheet propertySheet(const Document &doc, const QVector<ObjectId> &ids);

// Gives an entity the value of one row; a failure for a key the entity lacks or a value it cannot
// take (a radius or height not above zero, a scale of zero). Whether the drawing takes the result
// (an existing layer, a known linetype) is Document::setEntity's business.
Status setEntityProperty(Entity &entity, const QString &key, const QVariant &value);
// The same for the current properties (no selection): colour, layer, linetype, lineweight.
Status setCurrentProperty(Document &doc, const QString &key, const QVariant &value);

} // namespace cad

Q_DECLARE_METATYPE(cad::CadColor)
