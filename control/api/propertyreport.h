#pragma once

#include "cadcolor.h"
#include "entity.h"

#include <QList>
#include <QString>
#include <QVariant>

// What the control reports of the selected objects ("UserEvent_PropertyDatas"): their colour,
// layer, linetype and lineweight, as one set of values a properties panel shows.
struct PropertyReport {
    // Colour kinds as hosts read them.
    enum ColorKind { ByLayerColor = 1, ByBlockColor = 2, TrueColor = 3, IndexColor = 4 };

    int colorKind = ByLayerColor;
    int colorIndex = cad::CadColor::kByLayerIndex;
    int red = -1; // -1 each for ByLayer and ByBlock, which have no colour of their own
    int green = -1;
    int blue = -1;
    QString layer;
    QString linetype;       // as stored ("ByLayer", "Continuous", "HIDDEN", ...)
    QString lineweightText; // "随层", "随块", "缺省" or "0.25毫米"

    // The 8 values in the order hosts read them: kind, index, red, green, blue (integers), layer,
    // linetype, lineweight (texts).
    QList<QVariant> values() const;
    bool operator==(const PropertyReport &o) const { return values() == o.values(); }
};

// The properties new objects get: CLAYER, CECOLOR, CELTYPE, CELWEIGHT.
struct CurrentProperties {
    QString layer = QStringLiteral("0");
    cad::CadColor color;
    QString linetype = QStringLiteral("ByLayer");
    int lineweight = cad::Lineweight::ByLayer;
};

// The report for a selection. An empty selection reports the current properties (what a new object
// would get). Otherwise each property (the colour as a whole, the layer, the linetype, the
// lineweight) is the one all selected objects share; where they differ, the current property
// stands in for it, so a panel shows a value it can also write back.
PropertyReport reportProperties(const QList<cad::EntityProps> &selected, const CurrentProperties &current);

// "随层", "随块", "缺省", or the width in millimetres with two decimals ("0.25毫米").
QString reportedLineweightText(int lineweight);
