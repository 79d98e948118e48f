#pragma once

#include "hatchpatterns.h"

#include <functional>

class CommandDispatcher;

// How the hatch's boundary is given: points picked inside regions, or closed objects selected.
enum class HatchBoundaryMode { PickPoints, SelectObjects };

// Lets the user choose the pattern, scale, angle, island style and how to give the boundary (the
// host's dialog); false when the user cancelled. It may run a modal dialog, during which the
// command may be ended: the command checks that it still stands before it goes on.
using HatchChooser = std::function<bool(cad::HatchOptions &options, HatchBoundaryMode &mode)>;

// Vx_Hatch: the choice, then the boundary (points inside regions, islands found, until Enter; or
// closed objects), then one HATCH with the pattern's lines. Without a chooser the last choice is
// taken as it is. The choice is remembered for the next hatch of this dispatcher.
void registerHatchCommand(CommandDispatcher &dispatcher, HatchChooser chooser);
