#pragma once

#include <QString>

// Keys pressed in the drawing are typed into the view's command line. The control reports each
// key as a Windows virtual-key code (VxKeyDown) and, for a key that types, its characters
// (VxKeyText); these say what the command line does with them.

struct KeyEffect {
    enum Action { Nothing, Send, Backspace, Clear };
    Action action = Nothing;
};

// Enter and space send the line, Backspace removes its last character, Esc empties it (the
// control cancels the running command itself); every other key does nothing here: what it types
// arrives as its text.
KeyEffect keyEffect(int virtualKey);

// What a key's characters type into the command line: all of them, as the line's own text field
// would take them, but blanks, which the space key's Send already stands for.
QString commandLineText(const QString &keyText);
