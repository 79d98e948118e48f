#pragma once

#include <Qt>

// The Windows virtual-key code of a key the view received, as the control reports keys to its
// host; 0 for a key without one. Keypad digits and the keypad point have codes of their own.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
