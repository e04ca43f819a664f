/*
 * Carries SIGTERM from signal context into the Qt event loop over a non-blocking socket pair. The
 * handler writes one byte, the notifier wakes on the read end, and drain() empties it and emits
 * received(). Both descriptors are process-wide, so a second object finds the write end taken and
 * stays idle.
 */
#include "platform/ipc/termination_signal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end is all the handler touches: writing one byte is safe inside a signal handler.
std::atomic<int> g_writeFd{-1};
int g_readFd = -1;

extern "C" void OnTerminate(int) {
    // write() may change errno while the interrupted code is still about to read it.
    const int saved = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    if (g_writeFd.load() >= 0) return;  // someone else listens already
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_readFd = fds[0];
    // Stored before sigaction(), so the first signal already finds a descriptor.
    g_writeFd.store(fds[1]);

    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        g_writeFd.store(-1);
        ::close(fds[0]);
        ::close(fds[1]);
        g_readFd = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::drain);
}

TerminationSignal::~TerminationSignal() {
    if (!notifier_) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    const int writeFd = g_writeFd.exchange(-1);
    // The notifier goes before its descriptor is closed, so it never watches a dead or reused
    // number.
    delete notifier_;
    notifier_ = nullptr;
    ::close(writeFd);
    ::close(g_readFd);
    g_readFd = -1;
}

void TerminationSignal::drain() {
    // Three signals before the loop runs leave three bytes, read here together, and give one
    // received().
    char buffer[64];
    bool any = false;
    while (::read(g_readFd, buffer, sizeof buffer) > 0) any = true;
    if (any) emit received();
}

}  // namespace platform
