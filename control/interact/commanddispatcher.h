#pragma once

#include "command.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// Runs what the host sends as command-line text: input for the running command, or a command
// name or alias that starts a command (cancelling a running one). Commands come from factories
// registered by name; a name of the vocabulary without a factory is not supported by this engine,
// and the file commands are refused: they belong to the host's own menus, which keep the host's
// record of the file in step.
class CommandDispatcher {
  public:
    using Factory = std::function<std::unique_ptr<Command>(CommandContext &)>;

    enum class Result {
        Started,        // a command started (it may have ended already)
        Input,          // the running command took the text
        UnknownCommand, // neither input nor a name
        Unsupported,    // a name of the vocabulary this engine does not run
        Refused,        // a file command, which only the host may run
        Nothing         // empty text and no command running
    };

    explicit CommandDispatcher(CommandContext &context) : m_context(context) {}

    // Replaces the factory of a name of the vocabulary (case-insensitive); false for other names.
    bool registerCommand(const QString &name, Factory factory);
    bool hasCommand(const QString &name) const;
    // True for the file commands only the host may run.
    static bool isHostCommand(const QString &name);

    Result execute(const QString &text);
    // The table's name of the command `execute` last started, refused or found unsupported.
    QString lastName() const { return m_lastName; }
    bool isRunning(QString *name = nullptr) const;
    Command *running() const { return m_running.get(); }
    // Runs `work` on the running command (pointer input), then ends it if it has finished.
    void deliver(const std::function<void(Command &)> &work);
    // The running command's prompt; "" when none runs or it has none.
    QString prompt() const { return m_running ? m_running->prompt() : QString(); }
    void stopAll();

    // Called with the vocabulary's spelling of the name whenever a command ends or is cancelled.
    std::function<void(const QString &name)> onEnded;

  private:
    void endIfFinished();
    void end();

    CommandContext &m_context;
    QHash<QString, Factory> m_factories; // canonical name -> factory
    std::unique_ptr<Command> m_running;
    QString m_lastName;
};
