#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM as a Qt signal: the handler only writes a byte to a pipe, and `received` is emitted on
// the thread that made this object, in a turn of its event loop, where the program can end the
// way a close does. One object per process; while it lives, SIGTERM no longer ends the process.
class TerminationSignal : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override; // SIGTERM ends the process again
    bool isActive() const { return m_notifier != nullptr; }

  signals:
    void received();

  private:
    QSocketNotifier *m_notifier = nullptr;
};
