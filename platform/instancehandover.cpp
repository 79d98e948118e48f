#include "instancehandover.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace InstanceHandOver {

QString socketPath() {
    const QString configured = qEnvironmentVariable(kSocketEnv);
    if (!configured.isEmpty())
        return configured;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/tarnwick-instance.sock");
    return QStringLiteral("/tmp/tarnwick-instance-%1.sock").arg(getuid());
}

namespace {
int remaining(const QElapsedTimer &clock, int timeoutMs) {
    return qMax(0, timeoutMs - int(clock.elapsed()));
}
} // namespace

bool heldByAnotherUser(const QString &path) {
    // In a shared folder such as /tmp another user could put a socket of their own in our place.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != getuid();
}

SendResult send(const QByteArray &payload, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    if (heldByAnotherUser(socketPath()))
        return SendResult::NoListener;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(remaining(clock, timeoutMs)))
        return SendResult::NoListener;

    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining(clock, timeoutMs)))
            return SendResult::NotAcknowledged;
    }
    while (socket.bytesAvailable() < 1) {
        if (remaining(clock, timeoutMs) == 0 || !socket.waitForReadyRead(remaining(clock, timeoutMs)))
            return SendResult::NotAcknowledged;
    }
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    return answer == kAcknowledgement ? SendResult::Delivered : SendResult::NotAcknowledged;
}

} // namespace InstanceHandOver

namespace {
// What one connection has sent so far.
struct Incoming {
    QByteArray buffer;
    bool handled = false;
};
} // namespace

InstanceHandOverServer::InstanceHandOverServer(Handler handler, QObject *parent, int partialTimeoutMs)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this)),
      m_partialTimeoutMs(partialTimeoutMs) {
    // Only this user may connect: another user must not be able to open files in our window.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceHandOverServer::onNewConnection);
}

InstanceHandOverServer::~InstanceHandOverServer() {
    if (m_server->isListening())
        m_server->close(); // also removes the socket file
}

QString InstanceHandOverServer::path() const {
    return InstanceHandOver::socketPath();
}

bool InstanceHandOverServer::listen(QString *error) {
    const QString name = path();
    if (InstanceHandOver::heldByAnotherUser(name)) {
        if (error)
            *error = QStringLiteral("%1 belongs to another user").arg(name);
        return false;
    }
    // Listening would replace the socket file even while a live instance listens on it.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        if (error)
            *error = QStringLiteral("another running instance listens on %1").arg(name);
        return false;
    }
    // Whatever is left is a socket file of an instance that has gone.
    QLocalServer::removeServer(name);
    if (m_server->listen(name))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

void InstanceHandOverServer::onNewConnection() {
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        auto incoming = std::make_shared<Incoming>();
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A hand-over that never completes must not hold a connection open for ever.
        QTimer::singleShot(m_partialTimeoutMs, client, [client, incoming] {
            if (!incoming->handled)
                client->abort();
        });
        connect(client, &QLocalSocket::readyRead, this, [this, client, incoming] {
            if (incoming->handled)
                return;
            incoming->buffer += client->readAll();
            if (incoming->buffer.size() < 4)
                return;
            const quint32 length = qFromBigEndian<quint32>(incoming->buffer.constData());
            if (length > quint32(InstanceHandOver::kMaxPayload)) {
                incoming->handled = true;
                client->abort();
                return;
            }
            if (incoming->buffer.size() < int(4 + length))
                return;
            incoming->handled = true;
            // Exactly the announced bytes: whatever follows them is not part of the path.
            const QByteArray payload = incoming->buffer.mid(4, int(length));
            client->write(&InstanceHandOver::kAcknowledgement, 1);
            client->flush();
            client->disconnectFromServer();
            // The handler may open a drawing, show a message box and run a nested event loop: the
            // sender has its answer before any of that.
            QMetaObject::invokeMethod(
                this,
                [this, payload] {
                    if (m_handler)
                        m_handler(payload);
                },
                Qt::QueuedConnection);
        });
        if (client->bytesAvailable() > 0)
            QMetaObject::invokeMethod(client, "readyRead", Qt::QueuedConnection);
    }
}
