#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every Qt diagnostic message while it lives, from any thread, instead of printing it.
// One at a time per process.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines that begin with `start`.
    QStringList linesStartingWith(const QString &start) const;
    void clear();

  private:
    QtMessageHandler m_previous;
};
