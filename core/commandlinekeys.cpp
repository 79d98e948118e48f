#include "commandlinekeys.h"

namespace {
struct KeyRange {
    int first;
    int last;
    KeyEffect::Action action;
};

const KeyRange kKeyRanges[] = {
    {13, 13, KeyEffect::Send},    // Enter
    {32, 32, KeyEffect::Send},    // space
    {8, 8, KeyEffect::Backspace}, //
    {48, 57, KeyEffect::Type},    // digits
    {65, 90, KeyEffect::Type},    // letters
    {96, 105, KeyEffect::Type},   // keypad digits
    {110, 110, KeyEffect::Type},  // keypad decimal point
    {188, 188, KeyEffect::Type},  // comma
    {190, 190, KeyEffect::Type},  // full stop
};
} // namespace

CommandLineKeyMap commandLineKeyMap() {
    CommandLineKeyMap map;
    map[110] = ".";
    map[190] = ".";
    map[188] = ",";
    for (int digit = 0; digit <= 9; ++digit)
        map[96 + digit] = std::string(1, char('0' + digit));
    return map;
}

KeyEffect keyEffect(int virtualKey, const CommandLineKeyMap &keyMap) {
    for (const KeyRange &range : kKeyRanges) {
        if (virtualKey < range.first || virtualKey > range.last)
            continue;
        KeyEffect effect;
        effect.action = range.action;
        if (range.action == KeyEffect::Type) {
            const auto mapped = keyMap.find(virtualKey);
            effect.text =
                mapped != keyMap.end() ? QString::fromStdString(mapped->second) : QString(QChar(virtualKey));
        }
        return effect;
    }
    return {};
}
