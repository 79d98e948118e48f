#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Pure geometry of moving and resizing the frameless main window; the window applies the
// results, so the arithmetic is tested without a window.

// The smallest window a resize request may ask for; requests below it are dropped whole,
// except from the bottom-right corner, which clamps to it instead.
constexpr int kResizeWidthLimit = 512;
constexpr int kResizeHeightLimit = 384;

// The frame geometry after the edge `pullPos` (a PullPos code) was dragged to the screen
// position `mouseNow`, starting from the window's current geometry `current`. The dragged edge
// follows the cursor and the opposite edges stay put. `minimumSize` is the window's own minimum
// size: a result below it is widened or heightened away from the fixed edges, so a window that
// cannot shrink further stops instead of sliding. Empty when nothing is to change: an unknown
// code, a cursor above the screen's top (y < 0), or a size below the limits above.
std::optional<QRect> resizedFrameGeometry(const QRect &current, const QPoint &mouseNow, int pullPos,
                                          const QSize &minimumSize = QSize());

// Where a title bar drag puts the window's frame: its top-left corner at the press plus the
// cursor's displacement since the press, never above the screen's top edge (y = 0).
QPoint movedFramePosition(const QPoint &dragStart, const QPoint &displacement);

// Where a maximised window goes back to: `remembered` (its last normal geometry) when it is
// valid, smaller than the screen's available area `available` and at least partly on it;
// otherwise three quarters of that area, never below `minimumSize` nor above the area, centred
// on it. The window maximises and restores itself with this, since without a window manager
// nothing else would.
QRect restoredFrameGeometry(const QRect &remembered, const QSize &minimumSize, const QRect &available);
