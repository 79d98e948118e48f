#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// Handing a drawing path from a second start of the program to the one already running.
//
// The running main window listens on a local socket named per user; a second start connects,
// sends a 4-byte big-endian length and that many bytes (the path in the local 8-bit code page,
// no terminating zero), and waits for one acknowledgement byte. The receiver answers as soon as it
// has the whole path, before it opens anything: an open that shows a message box or takes long
// must not make the sender give up and open a window of its own. The socket is $TARNWICK_INSTANCE_SOCKET when
// set (tests), else $XDG_RUNTIME_DIR/tarnwick-instance.sock, else /tmp/tarnwick-instance-<uid>.sock.
namespace InstanceHandOver {

inline constexpr const char kSocketEnv[] = "TARNWICK_INSTANCE_SOCKET";
// Larger hand-overs are refused: no path is this long, and a stray client must not make the
// running instance buffer without bound.
inline constexpr int kMaxPayload = 1 << 20;
inline constexpr char kAcknowledgement = '\x06';

QString socketPath();
// True when something at `path` belongs to another user: it is neither sent to nor replaced.
bool heldByAnotherUser(const QString &path);

enum class SendResult {
    Delivered,       // the running instance received the bytes and acknowledged them
    NoListener,      // nobody listens: no instance with a main window runs
    NotAcknowledged, // connected, but no acknowledgement came in time (or the peer closed)
};

// Sends the bytes and waits, at most `timeoutMs` in all, for the acknowledgement. Blocks.
SendResult send(const QByteArray &payload, int timeoutMs);

} // namespace InstanceHandOver

// The listening side. Each complete hand-over is acknowledged at once and then passed to the
// handler, which runs on the receiving object's thread in a later turn of its event loop.
class InstanceHandOverServer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QByteArray &payload)>;
    // `partialTimeoutMs`: a client that starts a hand-over and does not finish it within this
    // time is dropped.
    explicit InstanceHandOverServer(Handler handler, QObject *parent = nullptr, int partialTimeoutMs = 10000);
    ~InstanceHandOverServer() override;

    // Starts listening on socketPath(). A socket file left by an instance that has gone is
    // taken over; a socket that a live instance answers on is left alone (false).
    bool listen(QString *error = nullptr);
    QString path() const;

  private:
    void onNewConnection();

    Handler m_handler;
    QLocalServer *m_server = nullptr;
    int m_partialTimeoutMs;
};
