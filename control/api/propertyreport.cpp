/*
 * Reduces the properties of a selection to one value each for colour, layer, linetype and
 * lineweight. reportProperties takes the shared value where the objects agree and the current
 * property where they differ or nothing is selected. The helpers then put colour and lineweight
 * into the form hosts read.
 */
#include "propertyreport.h"

#include <functional>

namespace {

void setColor(PropertyReport &report, const cad::CadColor &color) {
    struct KindOf {
        cad::CadColor::Kind kind;
        int reported;
    };
    // Translates the engine's kinds into the numbers hosts expect, which are ordered differently.
    // A kind missing here would be reported as ByLayerColor, the field's default.
    static const KindOf kKinds[] = {
        {cad::CadColor::ByLayer, PropertyReport::ByLayerColor},
        {cad::CadColor::ByBlock, PropertyReport::ByBlockColor},
        {cad::CadColor::Index, PropertyReport::IndexColor},
        {cad::CadColor::True, PropertyReport::TrueColor},
    };
    for (const KindOf &k : kKinds) {
        if (k.kind == color.kind())
            report.colorKind = k.reported;
    }
    report.colorIndex = color.index();
    const bool ownColor = color.isIndex() || color.isTrueColor();
    const QRgb rgb = color.rgb();
    report.red = ownColor ? qRed(rgb) : -1;
    report.green = ownColor ? qGreen(rgb) : -1;
    report.blue = ownColor ? qBlue(rgb) : -1;
}

// The value every selected object has, or `fallback` when they differ.
template <typename T>
T shared(const QList<cad::EntityProps> &selected, const std::function<T(const cad::EntityProps &)> &get,
         const T &fallback) {
    // The list must not be empty: first() has nothing to return then. reportProperties handles
    // that case before it calls this.
    const T first = get(selected.first());
    for (const cad::EntityProps &props : selected) {
        if (!(get(props) == first))
            return fallback;
    }
    return first;
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// operator== compares through this list, so a field left out here would also go unnoticed in
// comparisons.
QList<QVariant> PropertyReport::values() const {
    return {colorKind, colorIndex, red, green, blue, layer, linetype, lineweightText};
}

QString reportedLineweightText(int lineweight) {
    struct Special {
        int value;
        const char *text;
    };
    static const Special kSpecial[] = {
        {cad::Lineweight::ByLayer, "随层"},
        {cad::Lineweight::ByBlock, "随块"},
        {cad::Lineweight::Default, "缺省"},
    };
    // The special values are no widths and must be caught before the division below.
    for (const Special &s : kSpecial) {
        if (s.value == lineweight)
            return QString::fromUtf8(s.text);
    }
    // Lineweights are stored in hundredths of a millimetre: 25 gives "0.25毫米" and 100 gives
    // "1.00毫米".
    return QStringLiteral("%1毫米").arg(lineweight / 100.0, 0, 'f', 2);
}

PropertyReport reportProperties(const QList<cad::EntityProps> &selected, const CurrentProperties &current) {
    PropertyReport report;
    if (selected.isEmpty()) {
        setColor(report, current.color);
        report.layer = current.layer;
        report.linetype = current.linetype;
        report.lineweightText = reportedLineweightText(current.lineweight);
        return report;
    }
    setColor(report, shared<cad::CadColor>(
                         selected, [](const cad::EntityProps &p) { return p.color; }, current.color));
    // Layer and linetype names are compared as the drawing does, without regard to case; the first
    // object's spelling is reported.
    const QString firstLayer = selected.first().layer;
    const QString firstLinetype = selected.first().linetype;
    bool oneLayer = true;
    bool oneLinetype = true;
    for (const cad::EntityProps &props : selected) {
        oneLayer = oneLayer && sameName(props.layer, firstLayer);
        oneLinetype = oneLinetype && sameName(props.linetype, firstLinetype);
    }
    // "Walls" and "WALLS" report "Walls" when that object comes first; "Walls" and "Doors" report
    // the current layer.
    report.layer = oneLayer ? firstLayer : current.layer;
    report.linetype = oneLinetype ? firstLinetype : current.linetype;
    report.lineweightText = reportedLineweightText(shared<int>(
        selected, [](const cad::EntityProps &p) { return p.lineweight; }, current.lineweight));
    return report;
}
