/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. The handler writes the signal's number as one
 * byte into a socket pair, and a notifier on the other end reads it in the event loop and emits
 * terminationRequested. The descriptors and flags are globals because a signal handler is given no
 * object, so two watchers at once would overwrite each other's.
 */
#include "TerminationWatcher.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

int g_fds[2] = { -1, -1 };
constexpr std::array<int, 3> Watched = { SIGTERM, SIGINT, SIGHUP };
volatile sig_atomic_t g_requested = 0;
std::array<bool, 3> g_taken = {};

extern "C" void onSignal(int number)
{
    // A repeated SIGHUP is only passed on again; SIGTERM or SIGINT after any first signal ends the
    // process.
    if (g_requested && number != SIGHUP) {
        // Asked again while ending: the end hangs, and this ends it as the signal would.
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    g_requested = 1;
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

struct TerminationWatcher::Native {
    QSocketNotifier *notifier = nullptr;
};

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
    , m_native(std::make_unique<Native>())
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    m_native->notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_native->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(g_fds[1], &byte, 1) == 1)
            Q_EMIT terminationRequested(byte);
    });

    // Installed only now, when the handler has a descriptor to write to.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Watched.size(); ++i) {
        // A signal ignored at start stays ignored (nohup ignores SIGHUP so that the program
        // outlives its terminal).
        struct sigaction before = {};
        ::sigaction(Watched[i], nullptr, &before);
        if (before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(Watched[i], &action, nullptr);
        g_taken[i] = true;
    }
}

TerminationWatcher::~TerminationWatcher()
{
    if (!m_native->notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Only the signals taken at start are reset, and before the descriptors close, so that no
    // handler writes to a closed one.
    for (std::size_t i = 0; i < Watched.size(); ++i) {
        if (std::exchange(g_taken[i], false))
            ::sigaction(Watched[i], &action, nullptr);
    }
    delete m_native->notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}
