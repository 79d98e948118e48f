#pragma once

#include "testbed.h"

#include <QByteArray>
#include <QJsonObject>
#include <QTemporaryDir>

// Points the messaging layer's socket (TARNWICK_PARLEY_SOCKET) into a fresh temporary folder
// while it lives, for this process and for a testbed started after it, so parallel test
// binaries each talk to their own companion client.
class ParleySocketDir {
  public:
    ParleySocketDir();
    ~ParleySocketDir();
    QString socketPath() const { return m_dir.filePath(QStringLiteral("parley.sock")); }

  private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The testbed's companion client: its state (socket, clients, received messages, settings).
QJsonObject companionState(const Testbed &testbed);
// Changes its settings: "reply" (text), "silent" (bool), "delay" (seconds).
bool configureCompanion(const Testbed &testbed, const QJsonObject &settings);
// Makes it send `data` to every client registered on `channel`; the number reached.
int sendFromCompanion(const Testbed &testbed, const QString &channel, const QByteArray &data);
