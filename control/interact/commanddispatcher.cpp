/*
 * Routes each line of text to the running command first, and treats it as a command name only when
 * that command declines it. At most one command runs at a time: starting another cancels it. After
 * each piece of input the command is checked for having finished, and both finishing and
 * cancelling pass through end(), which notifies the command and then the host.
 */
#include "commanddispatcher.h"

#include "commandnames.h"
#include "commandresolver.h"

namespace {
const char *const kHostCommands[] = {"Vx_New", "OpenDwg", "SaveDwg", "SaveAsDwg", "Vx_Import", "Vx_Export"};
} // namespace

bool CommandDispatcher::registerCommand(const QString &name, Factory factory) {
    const QString canonical = canonicalCommandName(name);
    if (canonical.isEmpty())
        return false;
    m_factories.insert(canonical, std::move(factory));
    return true;
}

bool CommandDispatcher::hasCommand(const QString &name) const {
    return m_factories.contains(canonicalCommandName(name));
}

bool CommandDispatcher::isHostCommand(const QString &name) {
    for (const char *host : kHostCommands) {
        if (name.compare(QLatin1String(host), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

CommandDispatcher::Result CommandDispatcher::execute(const QString &text) {
    if (m_running && m_running->input(text)) {
        endIfFinished();
        return Result::Input;
    }
    if (text.trimmed().isEmpty())
        return Result::Nothing;
    const QString canonical = resolveCommandName(text);
    if (canonical.isEmpty())
        return m_running ? Result::Input : Result::UnknownCommand; // the running command ignored it
    // Recorded before the checks below, so that a refused or unsupported name can still be
    // reported.
    m_lastName = canonical;
    if (isHostCommand(canonical))
        return Result::Refused;
    const Factory factory = m_factories.value(canonical);
    if (!factory)
        return Result::Unsupported;
    // Reached only once a factory is known, so an unknown, refused or unsupported name leaves the
    // running command alone.
    stopAll();
    m_running = factory(m_context);
    if (!m_running)
        return Result::Unsupported;
    m_running->start();
    endIfFinished();
    return Result::Started;
}

bool CommandDispatcher::isRunning(QString *name) const {
    if (name)
        *name = m_running ? m_running->name() : QString();
    return m_running != nullptr;
}

void CommandDispatcher::deliver(const std::function<void(Command &)> &work) {
    if (!m_running)
        return;
    work(*m_running);
    endIfFinished();
}

void CommandDispatcher::stopAll() {
    if (!m_running)
        return;
    m_running->cancel();
    end();
}

void CommandDispatcher::endIfFinished() {
    if (m_running && m_running->isFinished())
        end();
}

void CommandDispatcher::end() {
    // Moved out first, so the dispatcher already counts as idle while ended() and onEnded run.
    std::unique_ptr<Command> ended = std::move(m_running);
    ended->ended();
    if (onEnded)
        onEnded(ended->name());
}
