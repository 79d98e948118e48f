/*
 * Redirects the messaging socket path through an environment variable, and drives the testbed's
 * companion client by JSON over its HTTP control routes. A testbed process gets its environment
 * when it starts, so a ParleySocketDir has to exist before the Testbed that should share its
 * socket.
 */
#include "companion.h"

#include <QFile>
#include <QJsonDocument>

ParleySocketDir::ParleySocketDir() : m_previous(qgetenv("TARNWICK_PARLEY_SOCKET")) {
    qputenv("TARNWICK_PARLEY_SOCKET", QFile::encodeName(socketPath()));
}

ParleySocketDir::~ParleySocketDir() {
    if (m_previous.isEmpty())
        qunsetenv("TARNWICK_PARLEY_SOCKET");
    else
        qputenv("TARNWICK_PARLEY_SOCKET", m_previous);
}

QJsonObject companionState(const Testbed &testbed) {
    return QJsonDocument::fromJson(testbed.call("GET", QStringLiteral("/__testbed/companion"))).object();
}

bool configureCompanion(const Testbed &testbed, const QJsonObject &settings) {
    bool ok = false;
    testbed.call("POST", QStringLiteral("/__testbed/companion"), QJsonDocument(settings).toJson(), &ok);
    return ok;
}

int sendFromCompanion(const Testbed &testbed, const QString &channel, const QByteArray &data) {
    const QJsonObject spec{{QStringLiteral("channel"), channel},
                           {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}};
    const QByteArray reply =
        testbed.call("POST", QStringLiteral("/__testbed/companion/send"), QJsonDocument(spec).toJson());
    // A reply that is not JSON, or has no numeric "sent", gives -1, which stays distinct from 0
    // clients reached.
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("sent")).toInt(-1);
}
