#pragma once

#include <QString>

// The light menus of the title bar and of the main window: grey with black text, the item under
// the pointer or selected blue with white text.
namespace MenuStyle {

enum class Corners {
    Square,
    // Corners of 8 pixels, and no rule for plain items: they take the menu's own colours.
    Rounded,
};

QString light(Corners corners = Corners::Square);

} // namespace MenuStyle
