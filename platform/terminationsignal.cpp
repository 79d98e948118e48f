/*
 * Carries SIGTERM from the signal handler into the Qt event loop through a process-wide pipe:
 * onTerm writes, and a socket notifier wakes, drains the pipe and emits received.
 */
#include "terminationsignal.h"

#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onTerm(int) {
    const char byte = 1;
    // Async-signal-safe: nothing but the write. A full pipe already has a request waiting.
    const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
}
} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent) {
    // A second object, or a failed pipe2, leaves this one inactive. Non-blocking ends let the
    // handler return on a full pipe and the drain loop stop on an empty one.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    if (!m_notifier)
        return;
    // The handler goes first, so that no late signal writes to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
