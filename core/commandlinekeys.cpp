#include "commandlinekeys.h"

#include <QVector>

namespace {
struct KeyCode {
    int virtualKey;
    KeyEffect::Action action;
};

const KeyCode kKeys[] = {
    {13, KeyEffect::Send},      // Enter
    {32, KeyEffect::Send},      // space
    {8, KeyEffect::Backspace},  //
    {27, KeyEffect::Clear},     // Esc
};
} // namespace

KeyEffect keyEffect(int virtualKey) {
    for (const KeyCode &key : kKeys) {
        if (key.virtualKey == virtualKey)
            return KeyEffect{key.action};
    }
    return {};
}

QString commandLineText(const QString &keyText) {
    QString typed;
    for (const uint c : keyText.toUcs4()) { // whole characters, those beyond 0xFFFF included
        if (QChar::isPrint(c) && !QChar::isSpace(c))
            typed += QString::fromUcs4(&c, 1);
    }
    return typed;
}
