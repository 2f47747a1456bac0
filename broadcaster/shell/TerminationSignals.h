#pragma once

#include <QObject>
#include <QSocketNotifier>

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

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kelvo
