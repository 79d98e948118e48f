#pragma once

#include <QString>

// Keys pressed in the drawing are typed into the view's command line. The control reports each
// key as a Windows virtual-key code (VxKeyDown) and, for a key that types, its characters
// (VxKeyText); these say what the command line does with them.

struct KeyEffect {
    enum Action { Nothing, Send, Backspace, Clear };
    Action action = Nothing;
};

// The space bar's virtual-key code: its meaning depends on the prompt.
constexpr int kSpaceKey = 32;

// Enter and space send the line, Backspace removes its last character, Esc empties it (the
// control cancels the running command itself); every other key does nothing here: what it types
// arrives as its text. At a text prompt (`textPrompt`) the space types a blank like any other
// character, and only Enter ends the text.
KeyEffect keyEffect(int virtualKey, bool textPrompt = false);

// What a key's characters type into the command line: all of them, as the line's own text field
// would take them, but blanks, which the space key's Send already stands for; at a text prompt
// the blanks too.
QString commandLineText(const QString &keyText, bool textPrompt = false);

// True when the characters hold a blank, whose meaning depends on the prompt.
bool hasBlank(const QString &keyText);
