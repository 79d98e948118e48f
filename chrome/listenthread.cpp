#include "listenthread.h"

#include <QString>

#include <chrono>
#include <cstring>

MultiParleyWrapClient g_listenClient;

namespace {
constexpr int kMaxMessageBytes = 0x100000;
constexpr std::size_t kChannelBufferSize = 32;

// The listener whose callback the client holds now, so that stopping one listener never unhooks
// another's. Hooking and unhooking take turns under the lock.
std::mutex g_hookLock;
ListenThread *g_hooked = nullptr;
} // namespace

ListenThread::ListenThread(QObject *parent) : QThread(parent) {}

ListenThread::~ListenThread() {
    stop();
    quit();
    wait();
}

const char *ListenThread::channelName() {
    return "zivozuravav";
}

void ListenThread::stop() {
    {
        std::lock_guard<std::mutex> guard(m_sleepLock);
        running = false;
    }
    m_wake.notify_all();
    // From here on a message finds no callback; one that is being handled now ends first.
    std::lock_guard<std::mutex> hook(g_hookLock);
    if (g_hooked == this) {
        g_listenClient.SetCallback(nullptr);
        g_hooked = nullptr;
    }
}

bool ListenThread::isListening() const {
    std::lock_guard<std::mutex> hook(g_hookLock);
    return g_hooked == this;
}

void ListenThread::InitCommunicate() {
    char name[kChannelBufferSize] = {};
    std::strncpy(name, channelName(), kChannelBufferSize - 1);
    MultiParleyWrapClient::Callback callback = [this](char *ignored, char *data, int len) {
        return OnReceiveData(ignored, data, len);
    };
    bool ready = false;
    {
        std::lock_guard<std::mutex> hook(g_hookLock);
        if (!running) // stopped before the thread got here: hook nothing
            return;
        // The client is set up once per run; a later listener takes over its callback.
        ready = g_listenClient.Init(name, kMaxMessageBytes, callback) || g_listenClient.SetCallback(callback);
        if (ready)
            g_hooked = this;
    }
    if (ready)
        g_listenClient.Register();
}

void ListenThread::run() {
    InitCommunicate();
    std::unique_lock<std::mutex> lock(m_sleepLock);
    while (running) {
        lock.unlock();
        if (!g_listenClient.IsServerOnline())
            g_listenClient.Register();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(m_renewIntervalMs.load()),
                        [this] { return !running; });
    }
}

int ListenThread::OnReceiveData(char *, char *data, int len) {
    if (!running) // stopped: the owner no longer listens
        return 1;
    // The layer counts bytes: exactly len / 2 UTF-16 units, copied out of a possibly unaligned buffer.
    const int units = (data && len > 0) ? len / 2 : 0;
    QString path(units, Qt::Uninitialized);
    if (units > 0)
        std::memcpy(path.data(), data, static_cast<std::size_t>(units) * 2);
    emit sendOpenFielSig(path);
    return 1;
}
