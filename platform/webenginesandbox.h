#pragma once

#include <QByteArray>
#include <QString>

// The web engine's sandbox cannot start for root: the web engine then ends the whole program
// before any window shows. Run as root, the program turns the sandbox off itself, unless the user
// has already said what the sandbox does through the web engine's own variables.
namespace WebEngineSandbox {

inline constexpr const char kDisableVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
inline constexpr const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

struct Environment {
    bool root = false;
    bool disableVariableSet = false; // any value: the web engine only asks whether it is set
    QByteArray flags;                // the user's switches for the web engine
};

// True when the sandbox must be turned off: as root, with neither the disable variable set nor
// "--no-sandbox" among the user's switches. Other switches are the user's and stay as they are.
bool mustTurnOff(const Environment &environment);

// The environment of this process.
Environment current();

// Turns the sandbox off when mustTurnOff(current()). Call it before the application object
// exists: the web engine reads the variable once. Returns the line for the log (which is not set
// up yet at that point), or "" when nothing was changed.
QString turnOffForRootUnlessChosen();

} // namespace WebEngineSandbox
