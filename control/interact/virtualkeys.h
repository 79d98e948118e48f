#pragma once

#include <QString>
#include <Qt>

// The Windows virtual-key code of a key the view received, as the control reports keys to its
// host; 0 for a key without one. Keypad digits and the keypad point have codes of their own.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The characters a key press typed, as a text field takes them ("@" for Shift+2, "<", "-", "é"):
// its text when every character is printable and no Ctrl, Alt or Meta is held (those keys are
// commands, not typing); "" otherwise. Enter, Tab, Backspace and Esc type nothing.
QString typedKeyText(const QString &text, Qt::KeyboardModifiers modifiers);
