#pragma once

#include <QString>

// The look shared by the two split buttons: their buttons and their variant menus.
namespace SplitButtonStyle {

// The button that opens the variant menu: no menu arrow, transparent until hovered.
QString menuButton();
// The execute button: only its hover and selected states; the normal state comes from the panel.
QString executeButton();
// The variant menu; itemBackground is the items' background in the normal state.
QString menu(const QString &itemBackground);

// The tooltip of a variant stays this long while the pointer rests on it in the menu.
constexpr int kMenuToolTipMs = 3000;

} // namespace SplitButtonStyle
