/*
 * Keeps the process-wide current control and settings in function statics, built on first use; the
 * QPointer turns null by itself when the control is destroyed.
 */
#include "enginestate.h"

#include "controlsettings.h"
#include "drawcontrol.h"

#include <QPointer>

namespace EngineState {

namespace {
QPointer<DrawControl> &current() {
    static QPointer<DrawControl> control;
    return control;
}
} // namespace

DrawControl *currentControl() {
    return current().data();
}

void makeCurrent(DrawControl *control) {
    current() = control;
}

ControlSettings &applicationSettings() {
    static ControlSettings settings;
    return settings;
}

} // namespace EngineState
