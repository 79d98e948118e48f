#pragma once

#include "controldrawing.h"

#include <QString>
#include <functional>
#include <memory>

class CommandDispatcher;
class ControlCommandLine;
class PickFirstSet;
struct InputState;
namespace cad {
class DrawingView;
}

// What every input goes through: the command-line text (a command name starts a command, other
// text is the running command's input), Esc, a step a command put off; and after any input, the
// control settled again: the selection kept to live objects, the highlight, the preview, and the
// command line reported.
class InputSession {
  public:
    InputSession(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view, CommandDispatcher &commands,
                 ControlCommandLine &commandLine, PickFirstSet &pickFirst, InputState &state);

    // False for text nothing took (an unknown name, a command this engine does not run).
    bool execute(const QString &text);
    void stopAll();
    // Runs `work` for the running command as input would: then ends the command if it finished
    // and reports the command line.
    void resume(const std::function<void()> &work);
    // The command line is reported when `historyLine` or a command's messages have something to
    // say, or when `report` asks for it.
    void settle(const QString &historyLine, bool report);

  private:
    std::shared_ptr<ControlDrawing> m_drawing;
    cad::DrawingView *m_view;
    CommandDispatcher &m_commands;
    ControlCommandLine &m_commandLine;
    PickFirstSet &m_pickFirst;
    InputState &m_state;
};
