/*
 * Decides what a key does to the command line: an action looked up by key code, and the text its
 * characters add. Both take the same prompt flag, so a space either sends the line or types a
 * blank, not both.
 */
#include "commandlinekeys.h"

#include <QVector>

namespace {
struct KeyCode {
    int virtualKey;
    KeyEffect::Action action;
};

const KeyCode kKeys[] = {
    {13, KeyEffect::Send},        // Enter
    {kSpaceKey, KeyEffect::Send}, // space
    {8, KeyEffect::Backspace},    //
    {27, KeyEffect::Clear},       // Esc
};
} // namespace

KeyEffect keyEffect(int virtualKey, bool textPrompt) {
    // Must precede the table lookup, whose space row would return Send and end the text at its
    // first blank.
    if (virtualKey == kSpaceKey && textPrompt)
        return {}; // its blank arrives as its text
    for (const KeyCode &key : kKeys) {
        if (key.virtualKey == virtualKey)
            return KeyEffect{key.action};
    }
    return {};
}

QString commandLineText(const QString &keyText, bool textPrompt) {
    QString typed;
    for (const uint c : keyText.toUcs4()) { // whole characters, those beyond 0xFFFF included
        if (QChar::isPrint(c) && (textPrompt || !QChar::isSpace(c)))
            typed += QString::fromUcs4(&c, 1);
    }
    return typed;
}

bool hasBlank(const QString &keyText) {
    for (const uint c : keyText.toUcs4()) {
        if (QChar::isSpace(c))
            return true;
    }
    return false;
}
