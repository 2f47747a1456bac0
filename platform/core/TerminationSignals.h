#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace kelvo {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a service stop, Ctrl+C, a
// closed terminal) into a signal on the main thread, so the program can
// close as its window's close does before it ends. The handler only writes
// to a pipe; the event loop reads it. One object at a time per process.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // For a program that holds the signals back while it starts (read by a
    // signalfd of its own): run first in main(), before any thread exists,
    // as every thread inherits the blocked signals.
    static void blockInAllThreads();
    // SIGTERM, SIGINT and SIGHUP.
    static sigset_t signalSet();

    // Catches the signals from now on and lets the calling (main) thread
    // take them again, so one held back while starting arrives here.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    int m_read = -1;
    int m_write = -1;
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous[3] = {};
};

} // namespace kelvo
