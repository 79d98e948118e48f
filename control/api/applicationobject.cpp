/*
 * Hands settings to the shared store first and then to the current control, if there is one; the
 * result returned is the store's alone.
 */
#include "applicationobject.h"

#include "controlsettings.h"
#include "databaseobject.h"
#include "drawcontrol.h"
#include "enginestate.h"

ApplicationObject::ApplicationObject(QObject *parent) : QObject(parent) {}

bool ApplicationObject::IniSet(const QString &settings) {
    const bool ok = EngineState::applicationSettings().apply(settings);
    // With no current control the settings still stay in the store.
    if (DrawControl *control = EngineState::currentControl())
        control->applySettings(settings, true);
    return ok;
}

QObject *ApplicationObject::WorkingDatabase() {
    DrawControl *control = EngineState::currentControl();
    return control ? new DatabaseObject(DrawingRef(control->drawing())) : nullptr;
}
