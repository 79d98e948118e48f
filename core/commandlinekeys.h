#pragma once

#include <QString>

#include <map>
#include <string>

// Keys pressed in the drawing are typed into the view's command line. The control reports each
// as a Windows virtual-key code; this table says what the command line does with it.

// Virtual-key code to the text it types where that is not the character of the code itself:
// the keypad's digits and decimal point, the full stop and the comma.
using CommandLineKeyMap = std::map<int, std::string>;
CommandLineKeyMap commandLineKeyMap();

struct KeyEffect {
    enum Action { Nothing, Send, Backspace, Type };
    Action action = Nothing;
    QString text; // what Type appends
};

// Enter and space send the line, backspace removes its last character, digits, letters, the
// keypad's digits and decimal point, comma and full stop type (letters in upper case, digits
// whatever the shift key); every other key does nothing.
KeyEffect keyEffect(int virtualKey, const CommandLineKeyMap &keyMap);
