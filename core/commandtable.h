#pragma once

#include <QString>

// The command codes 0 to 131 of the ribbon, the menus and the drawing view, and what each means
// to the CAD control: a command string to run, or (117 to 124) a system variable to toggle.
struct CommandCode {
    const char *name; // passed to the control letter for letter
    bool togglesVariable;
};

constexpr int kFirstCommandCode = 0;
constexpr int kLastCommandCode = 131;

// The entry of a code, or null for a code outside 0..131.
const CommandCode *commandForCode(int code);
