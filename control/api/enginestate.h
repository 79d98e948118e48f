#pragma once

class ControlSettings;
class DrawControl;

// What the module keeps for the whole process: the current control (the one the application
// object's calls act on) and the settings the application object gave, which every control
// created later starts with.
namespace EngineState {

DrawControl *currentControl(); // null when none was made current or it is gone
void makeCurrent(DrawControl *control);
ControlSettings &applicationSettings();

} // namespace EngineState
