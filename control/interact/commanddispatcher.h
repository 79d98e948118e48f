#pragma once

#include "command.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// Runs what the host sends as command-line text: input for the running command, or a command
// name that starts a command (cancelling a running one). Commands come from factories registered
// by name; a name of the engine's vocabulary without a factory is accepted and ends at once.
class CommandDispatcher {
  public:
    using Factory = std::function<std::unique_ptr<Command>(CommandContext &)>;

    enum class Result { Started, Input, UnknownCommand, Nothing };

    explicit CommandDispatcher(CommandContext &context) : m_context(context) {}

    // Replaces the factory of a name of the vocabulary (case-insensitive); false for other names.
    bool registerCommand(const QString &name, Factory factory);

    Result execute(const QString &text);
    bool isRunning(QString *name = nullptr) const;
    // The running command's prompt; "" when none runs or it has none.
    QString prompt() const { return m_running ? m_running->prompt() : QString(); }
    void stopAll();

    // Called with the vocabulary's spelling of the name whenever a command ends or is cancelled.
    std::function<void(const QString &name)> onEnded;

  private:
    void endIfFinished();

    CommandContext &m_context;
    QHash<QString, Factory> m_factories; // canonical name -> factory
    std::unique_ptr<Command> m_running;
};
