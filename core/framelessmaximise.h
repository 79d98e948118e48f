#pragma once

#include <QRect>

class QWidget;

// Maximising and restoring a frameless window by hand. The window state is set for a window
// manager and the geometry too, for none: a frameless window under Xvfb or a tiling desktop would
// otherwise show the maximised icon at its old size, or not change at all.

// The screen's area for windows (without panels and docks) where the window is, else the first.
QRect availableScreenArea(const QWidget &window);

// Fills the available area of the window's screen and marks it maximised. `normalGeometry`
// receives the geometry to restore when the window was not maximised yet.
void maximiseFrameless(QWidget &window, QRect &normalGeometry, bool wasNormal);

// Takes the maximised state away and puts the window back at `normalGeometry` (or a sensible
// size on the screen when that no longer fits).
void restoreFrameless(QWidget &window, const QRect &normalGeometry);
