/*
 * Builds the style sheet strings for the split buttons and their menus from two shared pieces, a
 * font declaration and a highlighted-state block, so that hovered, pressed and selected buttons
 * look alike.
 */
#include "splitbuttonstyle.h"

namespace SplitButtonStyle {
namespace {
const QString kFont = QStringLiteral("font:\"微软雅黑\";font-size:12px;");
// Built from kFont, so it must stay below it: constants in one source file are initialised in
// order. It starts at the opening brace, so callers put the selectors in front.
const QString kActive = QStringLiteral("{background:#262626;border:none;") + kFont + QStringLiteral("}");
} // namespace

QString menuButton() {
    return QStringLiteral("QToolButton::menu-indicator{image:none;}"
                          "QToolButton{background:transparent;border:none;") +
           kFont + QStringLiteral("}QToolButton:hover,QToolButton:pressed,QToolButton:selected") + kActive;
}

QString executeButton() {
    return QStringLiteral("QToolButton:hover,QToolButton:pressed,QToolButton:selected") + kActive;
}

QString menu(const QString &itemBackground) {
    // arg() binds to the "background:%1;}" piece alone, before the joining: "#595959" gives
    // "background:#595959;}".
    return QStringLiteral("QMenu{background:#595959;color:#FFFFFF;border-radius:8px;}"
                          "QMenu::item{color:#FFFFFF;padding-left:27px;") +
           kFont + QStringLiteral("background:%1;}").arg(itemBackground) +
           QStringLiteral("QMenu::item:selected{background:#262626;}");
}

} // namespace SplitButtonStyle
