#pragma once

#include <QString>

// What a running command may ask of the control that runs it (the drawing, the view, the
// command line). Commands are written against this interface, never against the control class.
class CommandContext {
  public:
    virtual ~CommandContext() = default;
};

// A command running in the control: a small state machine fed with what the user types.
// start() sets the first prompt, or does all the work of a command that needs no input.
class Command {
  public:
    explicit Command(const QString &name) : m_name(name) {}
    virtual ~Command() = default;
    QString name() const { return m_name; }

    virtual void start() = 0;
    // Text typed while the command runs ("" stands for Enter). False when the command has no use
    // for it: a command name then starts that command instead.
    virtual bool input(const QString &text) {
        Q_UNUSED(text);
        return false;
    }
    // Esc or a new command: the command ends without finishing its work.
    virtual void cancel() { finish(); }

    bool isFinished() const { return m_finished; }
    QString prompt() const { return m_prompt; }

  protected:
    void finish() { m_finished = true; }
    void setPrompt(const QString &prompt) { m_prompt = prompt; }

  private:
    QString m_name;
    QString m_prompt;
    bool m_finished = false;
};
