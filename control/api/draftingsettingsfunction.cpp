/*
 * Reads four drafting variables, lets the dialog edit them as one value, and writes all four back
 * only if something differs.
 */
#include "draftingsettingsfunction.h"

#include "draftingsettingsdialog.h"
#include "drawcontrol.h"
#include "modalrun.h"

namespace {
const char kOsmode[] = "OSMODE";
const char kOrtho[] = "ORTHOMODE";
const char kGrid[] = "GRIDMODE";
const char kPolar[] = "Vx_SetPoloarTracee";

int variable(DrawControl &control, const char *name) {
    // Starting at 0 gives a defined result, read as off, if the call fails without writing the
    // value.
    int value = 0;
    control.GetSysVarLong(QLatin1String(name), value);
    return value;
}
} // namespace

bool showDraftingSettings(DrawControl &control) {
    DraftingSettings current;
    current.osmode = variable(control, kOsmode);
    current.ortho = variable(control, kOrtho) != 0;
    current.grid = variable(control, kGrid) != 0;
    current.polar = variable(control, kPolar) != 0;

    // Starting from the current settings makes an untouched result compare equal below, which
    // skips the writes and the repaint.
    DraftingSettings chosen = current;
    // A dialog that was not accepted also gives true, as the answer does not tell whether anything
    // changed.
    if (!runModal<DraftingSettingsDialog>(
            new DraftingSettingsDialog(current, &control),
            [&chosen](DraftingSettingsDialog &dialog) { chosen = dialog.settings(); }))
        return true;
    if (chosen == current)
        return true;
    control.SetSysVarLong(QLatin1String(kOsmode), chosen.osmode);
    control.SetSysVarLong(QLatin1String(kOrtho), chosen.ortho ? 1 : 0);
    control.SetSysVarLong(QLatin1String(kGrid), chosen.grid ? 1 : 0);
    control.SetSysVarLong(QLatin1String(kPolar), chosen.polar ? 1 : 0);
    control.UpdateDisplay();
    return true;
}
