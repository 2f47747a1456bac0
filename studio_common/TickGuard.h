#pragma once

#include <QSet>
#include <QString>
#include <functional>

namespace kelvo {

class Notifier;

// Runs a timer's work so that a failure never leaves the tick: playout goes
// on and the operator is told. Ten ticks a second would repeat a lasting
// fault forever, so each text is told once while the program runs, through
// notice(), which never holds the timers up.
class TickGuard
{
public:
    explicit TickGuard(Notifier& notifier) : m_notifier(notifier) {}

    // True when the work ran to its end.
    bool run(const std::function<void()>& work);
    void tellOnce(const QString& text);

private:
    Notifier& m_notifier;
    QSet<QString> m_told;
};

} // namespace kelvo
