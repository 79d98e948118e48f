#include "instancehandover.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <memory>

#include <signal.h>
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

QString processSocketPath(qint64 pid) {
    return socketPath() + QLatin1Char('.') + QString::number(pid);
}

namespace {
int remaining(const QElapsedTimer &clock, int timeoutMs) {
    return qMax(0, timeoutMs - int(clock.elapsed()));
}

// Reads one byte, waiting up to `timeoutMs` in slices of 100 ms; false when none came (the peer
// hung up or the time ran out).
bool readByte(QLocalSocket &socket, int timeoutMs, const std::function<void()> &waiting, char *byte) {
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState || clock.elapsed() >= timeoutMs)
            return false;
        socket.waitForReadyRead(qMin(100, remaining(clock, timeoutMs)));
        if (waiting)
            waiting();
    }
    return socket.getChar(byte);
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

CloseResult requestClose(qint64 pid, int ackTimeoutMs, int answerTimeoutMs, const std::function<void()> &waiting) {
    const QString path = processSocketPath(pid);
    if (heldByAnotherUser(path))
        return CloseResult::NoAnswer;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ackTimeoutMs))
        return CloseResult::NoAnswer;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(kCloseRequest, frame.data());
    socket.write(frame);
    if (!socket.waitForBytesWritten(ackTimeoutMs))
        return CloseResult::NoAnswer;
    char byte = 0;
    if (!readByte(socket, ackTimeoutMs, waiting, &byte) || byte != kAcknowledgement)
        return CloseResult::NoAnswer;
    // It asks its user now; an instance that took the request but gives no answer is not stopped.
    if (!readByte(socket, answerTimeoutMs, waiting, &byte))
        return CloseResult::Declined;
    socket.disconnectFromServer();
    return byte == kWillClose ? CloseResult::Closing : CloseResult::Declined;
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
    connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(m_server); });
}

InstanceHandOverServer::~InstanceHandOverServer() {
    if (m_server->isListening())
        m_server->close(); // also removes the socket file
    if (m_closeServer && m_closeServer->isListening())
        m_closeServer->close();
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

void InstanceHandOverServer::stopListening() {
    m_stopped = true;
    if (m_server->isListening())
        m_server->close(); // also removes the socket file
    if (m_closeServer && m_closeServer->isListening())
        m_closeServer->close();
}

bool InstanceHandOverServer::listenForCloseRequests(CloseHandler handler, QString *error) {
    m_closeHandler = std::move(handler);
    const QString own = InstanceHandOver::processSocketPath(getpid());
    // Sockets of instances that ended without closing them (a crash, a kill) would pile up.
    const QFileInfo shared(InstanceHandOver::socketPath());
    const QString prefix = shared.fileName() + QLatin1Char('.');
    for (const QString &name : QDir(shared.path()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden)) {
        bool numeric = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&numeric);
        const QString path = shared.path() + QLatin1Char('/') + name;
        if (numeric && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH &&
            !InstanceHandOver::heldByAnotherUser(path))
            QFile::remove(path);
    }
    if (InstanceHandOver::heldByAnotherUser(own)) {
        if (error)
            *error = QStringLiteral("%1 belongs to another user").arg(own);
        return false;
    }
    m_closeServer = new QLocalServer(this);
    m_closeServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_closeServer, &QLocalServer::newConnection, this, [this] { onNewConnection(m_closeServer); });
    QLocalServer::removeServer(own); // an earlier process of the same id is gone: it was us or dead
    if (m_closeServer->listen(own))
        return true;
    if (error)
        *error = m_closeServer->errorString();
    return false;
}

void InstanceHandOverServer::answerCloseRequest(QLocalSocket *client) {
    client->write(&InstanceHandOver::kAcknowledgement, 1);
    client->flush();
    // The close path asks questions in nested event loops: the request is answered after them.
    QMetaObject::invokeMethod(
        this,
        [this, client = QPointer<QLocalSocket>(client)] {
            bool closing = false;
            // A second request while the first one's questions are open is refused, not merged:
            // the user's answer to the first must not count for both.
            if (!m_closing && m_closeHandler) {
                m_closing = true;
                closing = m_closeHandler();
                m_closing = false;
            }
            if (!client)
                return; // the asker gave up waiting
            client->write(closing ? &InstanceHandOver::kWillClose : &InstanceHandOver::kWontClose, 1);
            client->flush();
            client->waitForBytesWritten(1000); // the process may end right after this
            client->disconnectFromServer();
        },
        Qt::QueuedConnection);
}

void InstanceHandOverServer::onNewConnection(QLocalServer *server) {
    while (QLocalSocket *client = server->nextPendingConnection()) {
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
            if (m_stopped) {
                incoming->handled = true;
                client->abort();
                return;
            }
            incoming->buffer += client->readAll();
            if (incoming->buffer.size() < 4)
                return;
            const quint32 length = qFromBigEndian<quint32>(incoming->buffer.constData());
            if (length == InstanceHandOver::kCloseRequest) {
                incoming->handled = true;
                answerCloseRequest(client);
                return;
            }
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
                    if (m_stopped) {
                        // Acknowledged just before the end began: the window that would show it goes.
                        qWarning() << "a drawing handed over as the program ends is not opened:" << payload;
                        return;
                    }
                    if (m_handler)
                        m_handler(payload);
                },
                Qt::QueuedConnection);
        });
        if (client->bytesAvailable() > 0)
            QMetaObject::invokeMethod(client, "readyRead", Qt::QueuedConnection);
    }
}
