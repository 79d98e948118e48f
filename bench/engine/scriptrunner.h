#pragma once

// Replays a script of user input on the engine's control, through the paths a user's keys and clicks
// take: typed text is shown to the running command as it is typed and sent with Enter, as the program's
// command line does; clicks and Esc are mouse and key events on the control's view.
//
// One step per line (blank lines and lines starting with "#" are skipped):
//   click X,Y         a left click at the world point X,Y (a point or a pick, whatever the prompt wants)
//   shift-click X,Y   the same with Shift held
//   right-click X,Y   a right click (Enter for a running command)
//   drag X,Y X,Y ...  the left button pressed at the first point, the pointer moved through the
//                     others with the button held, and released at the last (a free-hand stroke)
//   enter             Enter on an empty command line: the program resends its last text, which the
//                     control takes as Enter while a command runs (and as a repeat when none runs)
//   esc               Esc in the drawing
//   set NAME VALUE    a system variable, as the status bar's aids set them (OSMODE 0, ORTHOMODE 1, ...)
//   dialog ...        the answer to the dialog waiting at that moment (scriptdialogs.h): the widgets
//                     it sets and the button it presses. A dialog shows inside the step that opens it
//                     (or a button of another dialog), so its answer is the line right after that step;
//                     a dialog with no such line is closed and the run fails, as does a dialog line
//                     with no dialog waiting for it
//   anything else     typed on the command line and sent with Enter ("Vx_Trim", "10,5", "R", "@5<30")

#include <QSize>
#include <QString>
#include <QStringList>

namespace bench {

struct ScriptOptions {
    QString drawing;    // opened first
    QString image;      // the drawing after the script, rendered whole
    QSize size{1920, 1080};
    QString script;
    QString savePath;   // saved after the script when not empty
};

// The command history goes to standard output as it grows, one line each (a dialog answered: its
// title and the answer); failures go to standard error. A script with a malformed line runs nothing. Returns the exit code: 0, or 1 when the drawing could not be opened, rendered or saved, or
// when a step failed (an unknown or unsupported command, an input refused, a change the command could
// not make). The script runs to its end and the drawing is saved even after a failed step, so a test
// can see that the failure changed nothing.
int runScript(const ScriptOptions &options);

} // namespace bench
