#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The local platform (testbed/platform.py) started for one test binary on a free loopback port.
// It stops with this object, or by itself when the test process goes away.
class Testbed {
public:
    explicit Testbed(const QStringList &extraArgs = {});
    ~Testbed();
    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString baseUrl() const;
    QString error() const { return m_error; }

    // Writes a scrambled config.txt pointing every service at this testbed into `folder`.
    bool writeConfig(const QString &folder) const;
    // Every request the services saw, oldest first (method, path, query, headers, body base64).
    QJsonArray requests() const;
    // Makes the next `count` requests to `path` fail in `mode` (count 0 = until reset).
    bool fault(const QString &path, const QString &mode, int count = 1) const;
    // Makes the next `count` requests to `path` answer exactly `body` with `status` instead of
    // the service (replies that no service would make: odd types, broken JSON).
    bool cannedReply(const QString &path, const QByteArray &body, int status = 200, int count = 1) const;
    bool reset() const;
    // A raw request to the testbed; the reply body, or an empty array with ok false.
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    bool *ok = nullptr, int *status = nullptr) const;

private:
    QTemporaryDir m_socketDir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// The decoded body of one logged request.
QByteArray requestBody(const QJsonObject &request);
