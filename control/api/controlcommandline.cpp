/*
 * Keeps the command line's history and tells the host about it in an event. While m_executing is
 * set, report() only queues its line; the next call outside that state adds its own line first,
 * then the queued ones, and raises the event. Failures are also collected until takeFailures()
 * hands them over.
 */
#include "controlcommandline.h"

#include "commanddispatcher.h"
#include "controlsettings.h"
#include "hostevents.h"

namespace {
const int kHistoryKept = 100;
const int kHistoryShown = 3;
} // namespace

ControlCommandLine::ControlCommandLine(const CommandDispatcher &commands, const ControlSettings &settings,
                                       HostEvents &events)
    : m_commands(commands), m_settings(settings), m_events(events) {}

void ControlCommandLine::failure(const QString &line) {
    message(line);
    m_failures.append(line);
}

void ControlCommandLine::report(const QString &historyLine) {
    if (m_executing) {
        // Reported once the command line's text has been handled, after its echo.
        if (!historyLine.isEmpty())
            m_messages.append(historyLine);
        return;
    }
    if (!historyLine.isEmpty())
        addHistory({historyLine});
    addHistory(m_messages);
    m_messages.clear();
    // The history is updated even when the host wants no event.
    if (!m_settings.flag(QLatin1String(ControlSettings::kCommandLineInfo)))
        return;
    QString prompt = m_commands.prompt();
    if (prompt.isEmpty())
        prompt = QStringLiteral("命令:");
    const QStringList recent = m_history.mid(qMax(0, m_history.size() - kHistoryShown));
    m_events.raiseCustomEvent(QStringLiteral("Vx_CommandLineInformation"),
                              ResbufObject::texts({m_liveInput, recent.join(QLatin1Char('\n')), prompt}));
}

// m_historyAdded counts lines dropped by the trimming too, so marks stay comparable.
void ControlCommandLine::addHistory(const QStringList &lines) {
    m_history += lines;
    m_historyAdded += quint64(lines.size());
    while (m_history.size() > kHistoryKept)
        m_history.removeFirst();
}

QStringList ControlCommandLine::historySince(quint64 *mark) const {
    // With 120 lines added, 100 kept and a mark of 115, the last 5 are returned; a mark of 0 gives
    // the 100 kept. The inner minimum stops a mark that is too large from wrapping below zero.
    const quint64 fresh = qMin(m_historyAdded - qMin(*mark, m_historyAdded), quint64(m_history.size()));
    *mark = m_historyAdded;
    return m_history.mid(m_history.size() - int(fresh));
}

QStringList ControlCommandLine::takeFailures() {
    QStringList out;
    out.swap(m_failures);
    return out;
}
