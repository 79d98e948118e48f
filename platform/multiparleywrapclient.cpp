/*
 * Runs one client connection over a Unix stream socket, with helpers that turn partial reads and
 * writes into whole frames. Register does the handshake on the caller's thread, then hands the
 * descriptor to readLoop on a thread of its own, while RouteDataToCECPClient writes from whichever
 * thread calls it. Either side may clear m_online when the connection fails, but after the
 * handover disconnect alone closes the descriptor. Where locks nest, m_stateLock is taken before
 * m_sendLock or m_callbackLock.
 */
#include "multiparleywrapclient.h"

#include "parleywire.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kHandshakeSeconds = 2;
constexpr std::size_t kMaxChannelName = 255;

bool sendAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // A send may take only part: if 3 bytes of a 5-byte head go out, the next round sends the
        // remaining 2.
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool readAll(int fd, char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the connection; a receive timeout arrives as -1 and fails the
        // read too.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool sendFrame(int fd, parleywire::FrameType type, const char *payload, std::size_t size) {
    const std::string head = parleywire::frameHead(type, static_cast<std::uint32_t>(size));
    // Head and payload are separate sends, so once the descriptor is shared the caller must hold
    // m_sendLock, or two frames could interleave.
    return sendAll(fd, head.data(), head.size()) && (size == 0 || sendAll(fd, payload, size));
}

// Reads one frame head: the type and the payload length. False at the end of the connection,
// on an error and on a frame without a type byte.
bool readHead(int fd, std::uint8_t &type, std::size_t &payloadLength) {
    unsigned char head[5];
    if (!readAll(fd, reinterpret_cast<char *>(head), sizeof head))
        return false;
    const std::uint32_t length = (std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                                 (std::uint32_t(head[2]) << 8) | std::uint32_t(head[3]);
    // The length counts the type byte, so 0 is malformed, and subtracting 1 from it below would
    // wrap to a huge payload.
    if (length < 1)
        return false;
    type = head[4];
    payloadLength = length - 1;
    return true;
}

void setTimeouts(int fd, int receiveSeconds, int sendSeconds) {
    timeval receive{receiveSeconds, 0};
    timeval send{sendSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

// A connected socket to the server, or -1. Only a server run by our own user is trusted: a
// socket in a shared folder could have been put there by someone else.
int connectToServer() {
    const std::string path = parleywire::socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, so the zeroed address still ends it with a null
    // byte.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connecting, so that a server which accepts but stays silent cannot hold Register,
    // and with it m_stateLock, indefinitely.
    setTimeouts(fd, kHandshakeSeconds, kHandshakeSeconds);
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

MultiParleyWrapClient::~MultiParleyWrapClient() {
    std::lock_guard<std::mutex> state(m_stateLock);
    disconnect();
}

bool MultiParleyWrapClient::Init(const char *channelName, int maxMessageSize, Callback callback) {
    std::lock_guard<std::mutex> state(m_stateLock);
    if (m_initialised || !channelName || maxMessageSize <= 0 || !callback)
        return false;
    // Looks at no more than 256 bytes: a result of 256 already means too long, wherever the name
    // really ends.
    const std::size_t nameLength = ::strnlen(channelName, kMaxChannelName + 1);
    if (nameLength == 0 || nameLength > kMaxChannelName)
        return false;
    m_channel.assign(channelName, nameLength);
    m_maxMessage = static_cast<std::size_t>(maxMessageSize);
    {
        std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
        m_callback = std::move(callback);
    }
    m_initialised = true;
    return true;
}

bool MultiParleyWrapClient::SetCallback(Callback callback) {
    {
        // m_stateLock is released before waiting for m_callbackLock; holding both would deadlock
        // with a running callback that calls SetCallback itself.
        std::lock_guard<std::mutex> state(m_stateLock);
        if (!m_initialised)
            return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
    m_callback = std::move(callback);
    return true;
}

bool MultiParleyWrapClient::Register() {
    std::lock_guard<std::mutex> state(m_stateLock);
    if (!m_initialised)
        return false;
    if (m_online)
        return true;
    disconnect(); // a reader of a lost connection may still be winding down

    const int fd = connectToServer();
    if (fd < 0)
        return false;
    std::uint8_t type = 0;
    std::size_t length = 0;
    if (!sendFrame(fd, parleywire::Register, m_channel.data(), m_channel.size()) ||
        !readHead(fd, type, length) || type != parleywire::Registered || length != 0) {
        ::close(fd);
        return false;
    }
    setTimeouts(fd, 0, kHandshakeSeconds); // the reader waits for as long as the connection lasts
    {
        std::lock_guard<std::mutex> send(m_sendLock);
        m_fd = fd;
    }
    // Set before the thread starts: a reader that fails at once clears the flag, and a later store
    // here would wrongly turn it back on.
    m_online = true;
    // Assigning to a thread that is still joinable would terminate the process; disconnect above
    // has already joined or detached the old one.
    m_reader = std::thread(&MultiParleyWrapClient::readLoop, this, fd);
    return true;
}

bool MultiParleyWrapClient::IsServerOnline() {
    return m_online;
}

bool MultiParleyWrapClient::RouteDataToCECPClient(char *data, int length) {
    if (length < 0 || static_cast<std::size_t>(length) > m_maxMessage || (!data && length > 0))
        return false;
    std::lock_guard<std::mutex> send(m_sendLock);
    if (m_fd < 0 || !m_online)
        return false;
    if (!sendFrame(m_fd, parleywire::Data, data, static_cast<std::size_t>(length))) {
        // A half-written frame leaves the stream unusable: end it, the reader notices.
        ::shutdown(m_fd, SHUT_RDWR);
        m_online = false;
        return false;
    }
    return true;
}

// Called with m_stateLock held.
void MultiParleyWrapClient::disconnect() {
    int fd = -1;
    {
        // Waits for a frame being sent, then makes later sends see -1. The lock is dropped before
        // the join, because a callback still running may need it to send.
        std::lock_guard<std::mutex> send(m_sendLock);
        fd = m_fd;
        m_fd = -1;
    }
    m_online = false;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR); // wakes the reader out of its receive
    if (m_reader.joinable()) {
        if (m_reader.get_id() == std::this_thread::get_id())
            m_reader.detach(); // the callback itself ended the connection
        else
            m_reader.join();
    }
    // On the join path the reader has finished by now; closing earlier could let the system reuse
    // the number while the reader still receives on it.
    if (fd >= 0)
        ::close(fd);
}

void MultiParleyWrapClient::readLoop(int fd) {
    std::vector<char> channel(m_channel.begin(), m_channel.end());
    channel.push_back('\0');
    std::vector<char> payload;
    for (;;) {
        std::uint8_t type = 0;
        std::size_t length = 0;
        if (!readHead(fd, type, length))
            break;
        // Checked before allocating, so a peer's length field cannot demand more than m_maxMessage
        // + 1 bytes.
        if (length > m_maxMessage) {
            qWarning() << "messaging: message of" << length << "bytes is above the limit of" << m_maxMessage
                       << "- connection closed";
            break;
        }
        payload.assign(length + 1, '\0');
        if (!readAll(fd, payload.data(), length))
            break;
        // Other frame types are skipped only after their payload is read, which keeps the stream
        // at a frame boundary.
        if (type != parleywire::Data)
            continue;
        // An exception leaving the thread's function would terminate the process.
        try {
            std::lock_guard<std::recursive_mutex> guard(m_callbackLock);
            if (m_callback)
                m_callback(channel.data(), payload.data(), static_cast<int>(length));
        } catch (...) {
            qWarning() << "messaging: the receive callback threw; message dropped";
        }
    }
    m_online = false;
}
