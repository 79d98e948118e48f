#pragma once

class MainFrame;

// Hooks through which tests drive a real process of the program. Each is off unless its
// environment variable is set, which only tests do:
//   TARNWICK_TEST_ANSWER_MESSAGES=1  every message box is answered at once (OK when it offers
//       OK, else its first button) instead of being shown; its text goes to standard output as
//       "test-hook message: <title>|<text>". A list of button names instead of 1 ("Discard",
//       "Cancel,Ok") answers with the first of them that the box offers, else as with 1.
//   TARNWICK_TEST_COMMANDS=<a>|<b>|...  once the window runs, each text is sent to the current
//       drawing as if typed on its command line and Enter pressed (before "test-hook ready").
//   TARNWICK_TEST_QUIT_FILE=<path>   once the event loop runs the program writes
//       "test-hook ready" to standard output; when the file appears it writes one line
//       "test-hook tab: <tab text>|<bound file>" per tab and closes the window the user's way.
//   TARNWICK_TEST_HOLD_TASKS=<path>  every open, save or download that runs on a worker behind
//       the busy ring (the start-up's open too) first writes "test-hook task held" and waits for
//       the file to appear (two minutes at most).
// The updater has two of its own: TARNWICK_TEST_UPDATER_KILL_AT and
// TARNWICK_TEST_UPDATER_STOP_GRACE_MS (update/main.cpp).
namespace TestHooks {

void installMessageAnswers();
void holdWorkerTasks();
// The commands, then the quit file's watch.
void driveWindow(MainFrame &frame);

} // namespace TestHooks
