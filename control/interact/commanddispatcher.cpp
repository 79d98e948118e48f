#include "commanddispatcher.h"

#include "commandnames.h"

namespace {
// A command of the vocabulary whose work this engine does not do yet: it ends as soon as it starts.
class ImmediateCommand : public Command {
  public:
    using Command::Command;
    void start() override { finish(); }
};
} // namespace

bool CommandDispatcher::registerCommand(const QString &name, Factory factory) {
    const QString canonical = canonicalCommandName(name);
    if (canonical.isEmpty())
        return false;
    m_factories.insert(canonical, std::move(factory));
    return true;
}

CommandDispatcher::Result CommandDispatcher::execute(const QString &text) {
    if (m_running) {
        if (m_running->input(text) || canonicalCommandName(text).isEmpty()) {
            endIfFinished();
            return Result::Input;
        }
        stopAll();
    }
    if (text.trimmed().isEmpty())
        return Result::Nothing;
    const QString canonical = canonicalCommandName(text);
    if (canonical.isEmpty())
        return Result::UnknownCommand;
    const Factory factory = m_factories.value(canonical);
    m_running = factory ? factory(m_context) : std::make_unique<ImmediateCommand>(canonical);
    if (!m_running)
        m_running = std::make_unique<ImmediateCommand>(canonical);
    m_running->start();
    endIfFinished();
    return Result::Started;
}

bool CommandDispatcher::isRunning(QString *name) const {
    if (name)
        *name = m_running ? m_running->name() : QString();
    return m_running != nullptr;
}

void CommandDispatcher::stopAll() {
    if (!m_running)
        return;
    m_running->cancel();
    std::unique_ptr<Command> ended = std::move(m_running);
    if (onEnded)
        onEnded(ended->name());
}

void CommandDispatcher::endIfFinished() {
    if (!m_running || !m_running->isFinished())
        return;
    std::unique_ptr<Command> ended = std::move(m_running);
    if (onEnded)
        onEnded(ended->name());
}
