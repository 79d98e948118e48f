#pragma once

#include "multiparleywrapclient.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The program's one messaging client for paths sent by the platform's companion client; only
// listeners use it. Built at start-up, destroyed at exit.
extern MultiParleyWrapClient g_listenClient;

// Keeps the program registered with the messaging layer and turns each message the companion
// client sends into a drawing path, emitted as sendOpenFielSig on the layer's own thread (an
// automatic connection queues it to the receiver's thread).
//
// A message is the path in UTF-16 code units; the layer counts bytes, so `len` bytes are read
// and an odd last byte is dropped. After stop() (and so after destruction) the callback never
// runs again: stop() takes the callback out of the client under the layer's lock.
class ListenThread : public QThread {
    Q_OBJECT
  public:
    explicit ListenThread(QObject *parent = nullptr);
    // Stops and joins the thread when the owner has not done so.
    ~ListenThread() override;

    // Ends the loop (promptly: a sleep in progress is cut short) and unhooks the callback.
    void stop();

    // True once this listener's callback is in the client, until stop(): from then on a message
    // reaches it. (The client stays registered between listeners: being online says nothing
    // about whose callback it holds.)
    bool isListening() const;

    // The receive callback: `data` holds `len` bytes. Returns 1.
    int OnReceiveData(char *ignored, char *data, int len);

    // How often a lost registration is renewed; 3000 ms unless a test shortens it.
    void setRenewIntervalMs(int ms) { m_renewIntervalMs = ms; }

    // The channel the companion client sends paths on.
    static const char *channelName();

  signals:
    void sendOpenFielSig(QString sPath);

  protected:
    void run() override;

  private:
    // Sets up (or, when an earlier listener did, re-hooks) g_listenClient and registers it.
    void InitCommunicate();

    std::atomic<bool> running{true};
    std::atomic<int> m_renewIntervalMs{3000};
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
};
