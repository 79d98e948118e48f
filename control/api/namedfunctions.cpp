#include "namedfunctions.h"

#include "draftingsettingsfunction.h"
#include "drawcontrol.h"

#include <QColor>
#include <QDebug>

namespace {

struct NamedFunction {
    const char *name;
    bool (*run)(DrawControl &control, const QVariant &argument);
};

// Text typed so far for the running command: kept for it, never answered with another event.
bool setCommandString(DrawControl &control, const QVariant &argument) {
    control.setLiveInput(argument.toString());
    return true;
}

// Without an argument: show lineweights; with one: show them unless it is 0.
bool showWeight(DrawControl &control, const QVariant &argument) {
    const int on = argument.isValid() ? (argument.toInt() != 0 ? 1 : 0) : 1;
    return control.SetSysVarLong(QStringLiteral("LWDISPLAY"), on);
}

// The background of paper layouts, packed as 0xRRGGBB.
bool setLayoutViewColor(DrawControl &control, const QVariant &argument) {
    bool ok = false;
    const qlonglong packed = argument.toLongLong(&ok);
    if (!ok)
        return false;
    control.setLayoutBackground(
        QColor(int((packed >> 16) & 0xff), int((packed >> 8) & 0xff), int(packed & 0xff)));
    return true;
}

// The drafting settings dialog; the argument (the page to show) is not needed: it has one page.
bool showDrawSettings(DrawControl &control, const QVariant &) {
    return showDraftingSettings(control);
}

const NamedFunction kFunctions[] = {
    {"Vx_SetCmdString", setCommandString},
    {"Vx_ShowWeight", showWeight},
    {"Vx_SetLayoutViewColor", setLayoutViewColor},
    {"Vx_ShowDrawSetDialog", showDrawSettings},
};

} // namespace

bool runNamedFunction(DrawControl &control, const QString &name, const QVariant &argument) {
    for (const NamedFunction &function : kFunctions) {
        if (name.compare(QLatin1String(function.name), Qt::CaseInsensitive) == 0)
            return function.run(control, argument);
    }
    return false;
}

bool DrawControl::Call(const QString &function, const QString &text) {
    return runNamedFunction(*this, function, text);
}
bool DrawControl::Cal(const QString &function) {
    return runNamedFunction(*this, function, QVariant());
}
bool DrawControl::CallLongParam1(const QString &function, int value) {
    return runNamedFunction(*this, function, value);
}
bool DrawControl::CallDoubleParam1(const QString &function, double value) {
    return runNamedFunction(*this, function, value);
}
