/*
 * Builds the menus' style sheet as one string from shared colour fragments and the chosen corner
 * shape.
 */
#include "menustyle.h"

namespace MenuStyle {

QString light(Corners corners) {
    const bool rounded = corners == Corners::Rounded;
    const QString colours = QStringLiteral("background-color:#CCCCCC;color:#000000;");
    const QString active = QStringLiteral("{background-color:#2D8DFA;color:#FFFFFF;}");
    // Selected and hovered items share one look, so moving by keyboard and by pointer appears the
    // same.
    return QStringLiteral("QMenu{") + colours + (rounded ? QStringLiteral("border-radius:8px;") : QString()) +
           QStringLiteral("}") +
           (rounded ? QString() : QStringLiteral("QMenu::item{") + colours + QStringLiteral("}")) +
           QStringLiteral("QMenu::item:selected") + active + QStringLiteral("QMenu::item:hover") + active;
}

} // namespace MenuStyle
