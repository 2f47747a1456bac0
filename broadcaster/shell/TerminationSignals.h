#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>

namespace kelvo {

// Turns SIGTERM and SIGINT (log-out, service stop, Ctrl+C) into a signal on
// the main thread, so the program can save its settings before it ends.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Must run first in main(), before any thread exists: every thread
    // inherits the blocked signals, so only the main loop sees them.
    static void blockInAllThreads();
    // SIGTERM and SIGINT.
    static sigset_t signalSet();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kelvo
