/*
 * Tests TerminationSignals, which turns SIGTERM, SIGINT and SIGHUP into its terminationRequested
 * signal, delivered once the main loop runs. Destroying it puts back the handler that was set
 * before, only one may exist at a time, and signals blocked during start-up are delivered once it
 * watches.
 */
#include "platform/core/TerminationSignals.h"

#include "platform/core/Error.h"
#include "testsupport/Eventually.h"

#include <QCoreApplication>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kelvo {
namespace {

// The signal the main loop was told of, once it ran; 0 for none.
int signalSeenBy(TerminationSignals& watch, const std::function<void()>& send)
{
    int seen = 0;
    QObject::connect(&watch, &TerminationSignals::terminationRequested,
                     [&seen](int signalNumber) { seen = signalNumber; });
    send();
    // The signal reaches the handler only as events are processed, so events are pumped repeatedly
    // until one arrives or the wait gives up.
    test::eventually([&] {
        QCoreApplication::processEvents();
        return seen != 0;
    });
    return seen;
}

TEST(TerminationSignals, EachSignalReachesTheMainLoopAndTheOldHandlerComesBack)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        {
            TerminationSignals watch;
            // From another thread, as the kernel may pick any thread.
            EXPECT_EQ(
                signalSeenBy(watch, [&] { std::thread([&] { ::raise(signalNumber); }).join(); }),
                signalNumber);
        }
        struct sigaction now = {};
        ::sigaction(signalNumber, nullptr, &now);
        // With the watch gone, each signal is back at the default action this test process started
        // with.
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

TEST(TerminationSignals, ASignalHeldBackWhileStartingArrivesOnceWatched)
{
    // Blocking first keeps the SIGHUP sent next pending instead of letting it end the process with
    // no handler in place.
    TerminationSignals::blockInAllThreads();
    ::kill(::getpid(), SIGHUP);
    TerminationSignals watch;
    EXPECT_EQ(signalSeenBy(watch, [] {}), SIGHUP);
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    // Constructing the watch unblocks the signals on the main thread again.
    EXPECT_EQ(sigismember(&blocked, SIGTERM), 0) << "the main thread takes the signals again";
}

TEST(TerminationSignals, OneWatchAtATime)
{
    const TerminationSignals watch;
    // Constructing a second watch while the first exists throws.
    EXPECT_THROW(TerminationSignals(), Error);
}

} // namespace
} // namespace kelvo
