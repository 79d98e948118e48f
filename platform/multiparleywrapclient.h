#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A client of the local messaging layer through which the program talks to the platform's
// companion client (the socket and frames are in parleywire.h).
//
// It does nothing until Init, so a client may be a static object that lives for the whole run.
// Register connects and starts the client's own reader thread; every message that arrives is
// handed to the callback on that thread, with its byte length (the data is followed by one zero
// byte that the length does not count). The destructor closes the connection and joins the
// reader, so no callback runs after it. Every operation may be called from any thread.
class MultiParleyWrapClient {
  public:
    // (channel name, message data, message length in bytes) -> ignored by the layer.
    using Callback = std::function<int(char *, char *, int)>;

    MultiParleyWrapClient() = default;
    ~MultiParleyWrapClient();
    MultiParleyWrapClient(const MultiParleyWrapClient &) = delete;
    MultiParleyWrapClient &operator=(const MultiParleyWrapClient &) = delete;

    // Sets the client up once: the channel name (1 to 255 bytes), the largest message in bytes
    // either way, the receive callback. False on a bad argument or when already set up.
    bool Init(const char *channelName, int maxMessageSize, Callback callback);
    // Replaces the receive callback of a set-up client; an empty one drops messages from now on.
    // When it returns, no call of the previous callback is running (unless it is called from
    // inside that callback), so its owner may go. False when the client is not set up.
    bool SetCallback(Callback callback);
    // Connects to the server and registers the channel; true once the server has accepted it,
    // or when the client is still registered. A lost connection is made again.
    bool Register();
    // True while the registered connection is up.
    bool IsServerOnline();
    // Sends one message over this client's connection; the server answers on the same one.
    // False when not registered, when the length is negative or above the size given to Init,
    // or when the send fails.
    bool RouteDataToCECPClient(char *data, int length);

  private:
    void disconnect();
    void readLoop(int fd);

    std::mutex m_stateLock; // Init, Register and disconnect one at a time
    std::mutex m_sendLock;  // guards m_fd; one frame at a time on the socket
    bool m_initialised = false;
    std::string m_channel;
    std::size_t m_maxMessage = 0;
    std::recursive_mutex m_callbackLock; // held while the callback runs; guards m_callback
    Callback m_callback;
    int m_fd = -1;
    std::thread m_reader;
    std::atomic<bool> m_online{false};
};
