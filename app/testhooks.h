#pragma once

class MainFrame;

// Hooks through which tests drive a real process of the program. Each is off unless its
// environment variable is set, which only tests do:
//   TARNWICK_TEST_ANSWER_MESSAGES=1  every message box is answered at once (OK when it offers
//       OK, else its first button) instead of being shown; its text goes to standard output as
//       "test-hook message: <title>|<text>".
//   TARNWICK_TEST_QUIT_FILE=<path>   once the event loop runs the program writes
//       "test-hook ready" to standard output; when the file appears it writes one line
//       "test-hook tab: <tab text>|<bound file>" per tab and closes the window the user's way.
namespace TestHooks {

void installMessageAnswers();
void watchForQuit(MainFrame &frame);

} // namespace TestHooks
