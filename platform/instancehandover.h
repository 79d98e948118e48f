#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// Handing a drawing path from a second start of the program to the one already running.
//
// The running main window listens on a local socket named per user; a second start connects,
// sends a 4-byte big-endian length and that many bytes (the path in the local 8-bit code page,
// no terminating zero), and waits for one acknowledgement byte. The receiver answers as soon as it
// has the whole path, before it opens anything: an open that shows a message box or takes long
// must not make the sender give up and open a window of its own. The socket is $TARNWICK_INSTANCE_SOCKET when
// set (tests), else $XDG_RUNTIME_DIR/tarnwick-instance.sock, else /tmp/tarnwick-instance-<uid>.sock.
//
// Each running instance also listens on a socket of its own, that path followed by "." and its
// process id, where it takes close requests: before an update is installed, the program that
// downloaded it asks every other instance to close the way its user would, so that each asks
// about its unsaved drawings. A close request is the length word kCloseRequest with no bytes
// after it (an older instance takes it for an oversized hand-over and hangs up: no answer). The
// instance acknowledges it at once, then answers kWillClose or kWontClose once its user has
// answered its questions.
namespace InstanceHandOver {

inline constexpr const char kSocketEnv[] = "TARNWICK_INSTANCE_SOCKET";
// Larger hand-overs are refused: no path is this long, and a stray client must not make the
// running instance buffer without bound.
inline constexpr int kMaxPayload = 1 << 20;
inline constexpr char kAcknowledgement = '\x06';
inline constexpr quint32 kCloseRequest = 0xFFFFFFFEu;
inline constexpr char kWillClose = 'C';
inline constexpr char kWontClose = 'N';

QString socketPath();
// The close-request socket of the instance with that process id.
QString processSocketPath(qint64 pid);
// True when something at `path` belongs to another user: it is neither sent to nor replaced.
bool heldByAnotherUser(const QString &path);

enum class SendResult {
    Delivered,       // the running instance received the bytes and acknowledged them
    NoListener,      // nobody listens: no instance with a main window runs
    NotAcknowledged, // connected, but no acknowledgement came in time (or the peer closed)
};

// Sends the bytes and waits, at most `timeoutMs` in all, for the acknowledgement. Blocks.
SendResult send(const QByteArray &payload, int timeoutMs);

enum class CloseResult {
    Closing,  // the instance closed its drawings and is ending
    Declined, // its user kept a drawing (or it was busy), or no answer came within answerTimeoutMs
    NoAnswer, // nobody took the request: no such socket, or no acknowledgement in ackTimeoutMs
};
// Asks the instance `pid` to close through its own close path. Waits up to `ackTimeoutMs` for the
// acknowledgement, then up to `answerTimeoutMs` for the answer, calling `waiting` every 100 ms
// meanwhile (the caller keeps its windows painted). Blocks.
CloseResult requestClose(qint64 pid, int ackTimeoutMs, int answerTimeoutMs,
                         const std::function<void()> &waiting = {});

} // namespace InstanceHandOver

// The listening side. Each complete hand-over is acknowledged at once and then passed to the
// handler, which runs on the receiving object's thread in a later turn of its event loop.
class InstanceHandOverServer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QByteArray &payload)>;
    // Runs the instance's close path; true when it is closing. It runs in a later turn of the
    // event loop, after the acknowledgement, and may ask its user questions.
    using CloseHandler = std::function<bool()>;
    // `partialTimeoutMs`: a client that starts a hand-over and does not finish it within this
    // time is dropped.
    explicit InstanceHandOverServer(Handler handler, QObject *parent = nullptr, int partialTimeoutMs = 10000);
    ~InstanceHandOverServer() override;

    // Starts listening on socketPath(). A socket file left by an instance that has gone is
    // taken over; a socket that a live instance answers on is left alone (false).
    bool listen(QString *error = nullptr);
    QString path() const;
    // Takes close requests on this process's own socket; sockets left by instances that have
    // gone are removed on the way.
    bool listenForCloseRequests(CloseHandler handler, QString *error = nullptr);
    // The program is ending: both sockets go, so that a later start opens a window of its own,
    // and a hand-over already connected gets no acknowledgement (its sender opens the drawing
    // itself) and reaches no handler. For good.
    void stopListening();

  private:
    void onNewConnection(QLocalServer *server);
    void answerCloseRequest(QLocalSocket *client);

    Handler m_handler;
    CloseHandler m_closeHandler;
    QLocalServer *m_server = nullptr;
    QLocalServer *m_closeServer = nullptr;
    int m_partialTimeoutMs;
    bool m_closing = false; // a close request is being answered
    bool m_stopped = false;
};
