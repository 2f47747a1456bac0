#include "studio_common/TickGuard.h"

#include "studio_common/Notifier.h"

#include <exception>

namespace kelvo {

TickGuard::TickGuard(Notifier& notifier)
    : m_report([&notifier](const QString& text) { notifier.notice(text); })
{
}

bool TickGuard::run(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        tellOnce(QString::fromUtf8(e.what()));
    } catch (...) {
        tellOnce(QStringLiteral("Unexpected error."));
    }
    return false;
}

void TickGuard::tellOnce(const QString& text)
{
    // Texts that name a file or a row differ each time: past this many the
    // oldest are forgotten rather than the memory growing for the whole run.
    constexpr qsizetype kRemembered = 200;
    // Marked first: a notice may run an event loop, and the timers tick on under it.
    if (m_told.contains(text))
        return;
    if (m_told.size() >= kRemembered)
        m_told.clear();
    m_told.insert(text);
    m_report(text);
}

} // namespace kelvo
