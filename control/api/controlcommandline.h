#pragma once

#include <QStringList>

class CommandDispatcher;
class ControlSettings;
class HostEvents;

// The control's command line as the host shows it: the history (echoes of what was typed and what
// commands said), the text typed so far, and the report "Vx_CommandLineInformation" of the last
// lines and the prompt. Also the failures commands reported, for a script runner to count.
class ControlCommandLine {
  public:
    ControlCommandLine(const CommandDispatcher &commands, const ControlSettings &settings,
                       HostEvents &events);

    // While a command-line text is handled, what commands say waits for its echo.
    void setExecuting(bool executing) { m_executing = executing; }
    void message(const QString &line) { m_messages.append(line); }
    void failure(const QString &line);
    bool hasMessages() const { return !m_messages.isEmpty(); }
    // Adds `historyLine` (none when empty) and the waiting messages to the history and reports the
    // command line; while a text is handled, `historyLine` waits with the messages.
    void report(const QString &historyLine);
    void addHistory(const QStringList &lines);
    // The history lines added since `mark` (at most the kept ones), oldest first; `mark` moves on.
    // Start from a mark of 0.
    QStringList historySince(quint64 *mark) const;
    QStringList takeFailures();

    // The text typed so far for the running command: kept and shown, never answered with a report
    // (the host echoes it back on every report).
    void setLiveInput(const QString &text) { m_liveInput = text; }
    QString liveInput() const { return m_liveInput; }

  private:
    const CommandDispatcher &m_commands;
    const ControlSettings &m_settings;
    HostEvents &m_events;
    bool m_executing = false;
    QStringList m_messages; // said since the last report
    QStringList m_failures; // until takeFailures
    QStringList m_history;
    quint64 m_historyAdded = 0; // lines ever added, so readers can tell what is new
    QString m_liveInput;
};
