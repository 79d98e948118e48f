/*
 * Turns Qt's key data into a Windows virtual-key code and, separately, into the text typed. Codes
 * of digits, letters and function keys are computed from their offset within a run; the others
 * come from two tables, the keypad one searched first. The two functions share no state and do not
 * depend on each other.
 */
#include "virtualkeys.h"

#include <QVector>

namespace {
struct KeyCode {
    int qtKey;
    int virtualKey;
};

const KeyCode kKeys[] = {
    {Qt::Key_Backspace, 8},      {Qt::Key_Tab, 9},
    {Qt::Key_Return, 13},        {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},         {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},           {Qt::Key_Pause, 19},
    {Qt::Key_Escape, 27},        {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},        {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},           {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},          {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},         {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},        {Qt::Key_Delete, 46},
    {Qt::Key_Semicolon, 186},    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},         {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},        {Qt::Key_Period, 190},
    {Qt::Key_Slash, 191},        {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},  {Qt::Key_Backslash, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
};

// Qt gives a keypad key and its main-keyboard twin the same key value, so only the modifier tells
// them apart: minus is 109 here and 189 in kKeys.
const KeyCode kKeypad[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Slash, 111}, {Qt::Key_Enter, 13},
};
} // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Key_7 gives 48 + 7 = 55, or 96 + 7 = 103 on the keypad.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    // A keypad key not listed in kKeypad, such as Home, falls through to kKeys and gets 36.
    if (keypad) {
        for (const KeyCode &key : kKeypad) {
            if (key.qtKey == qtKey)
                return key.virtualKey;
        }
    }
    for (const KeyCode &key : kKeys) {
        if (key.qtKey == qtKey)
            return key.virtualKey;
    }
    return 0;
}

QString typedKeyText(const QString &text, Qt::KeyboardModifiers modifiers) {
    if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    // One unprintable character voids the whole text, so the carriage return of Enter gives
    // nothing.
    for (const uint c : text.toUcs4()) { // whole characters, those beyond 0xFFFF included
        if (!QChar::isPrint(c))
            return QString();
    }
    return text;
}
