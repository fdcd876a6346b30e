/*
 * Carries a termination signal from its handler to Qt's event loop through a pipe, whose notifier
 * then quits the application. The handler also sets a flag, which code outside the loop can poll.
 */
#include "SignalQuit.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace viewer {

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationRequested = 0;

void OnTerminationSignal(int)
{
    terminationRequested = 1;
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool TerminationRequested() { return terminationRequested != 0; }

void QuitOnTerminationSignals()
{
    // A second call, or a failed pipe, leaves the signal handling as it was.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        // Emptied until read() would block, or the notifier would fire again.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace viewer
