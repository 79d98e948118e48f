// The status strip's drawing-aid toggles (grid, ortho, polar, object snap and tracking, dynamic
// input, lineweight display), shared by every window that shows such a strip.
#pragma once

#include <QString>

class ExeCommand;
class QToolButton;
namespace ZoDivoZLib {
class ZoDivoZ;
}

namespace DrawingAid {
// Command codes of the toggles.
constexpr int kGridCode = 117;
constexpr int kOrthoCode = 118;
constexpr int kPolarCode = 119;
constexpr int kObjectSnapCode = 120;
constexpr int kObjectTrackingCode = 121;
constexpr int kDynamicInputCode = 122;

// The button's look after a click; wasOn is the state before it (the aid is now off when it was on).
QString buttonStyleSheet(bool wasOn);
// Runs one aid's command, restyles its button from the state before the click, then flips the state.
void toggle(ExeCommand &executor, QToolButton *button, bool &state, int commandCode);
// Shows or hides lineweights in the drawing, restyles the button, then flips the state.
void toggleLineweightDisplay(ZoDivoZLib::ZoDivoZ &control, QToolButton *button, bool &state);
} // namespace DrawingAid
