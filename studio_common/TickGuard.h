#pragma once

#include <QSet>
#include <QString>
#include <functional>

namespace kelvo {

class Notifier;

// Runs a timer's work so that a failure never leaves the tick: playout goes
// on and the operator is told. Ten ticks a second would repeat a lasting
// fault forever, so each text is told once while the program runs, through
// notice(), which never holds the timers up, or the report it is given.
class TickGuard
{
public:
    explicit TickGuard(Notifier& notifier);
    // Told where report says: a window's message line, which holds nothing up either.
    explicit TickGuard(std::function<void(const QString&)> report) : m_report(std::move(report)) {}

    // True when the work ran to its end.
    bool run(const std::function<void()>& work);
    void tellOnce(const QString& text);

private:
    std::function<void(const QString&)> m_report;
    QSet<QString> m_told;
};

} // namespace kelvo
