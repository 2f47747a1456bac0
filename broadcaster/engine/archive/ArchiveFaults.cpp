/*
 * Runs each archive write so that a thrown std::exception is reported at level 0 only when its
 * text differs from the last failure, and the first success after failures is reported once at
 * level 2.
 */
#include "broadcaster/engine/archive/ArchiveFaults.h"

#include <exception>

namespace kelvo {

void ArchiveFaults::run(const std::function<void()>& write)
{
    try {
        write();
    } catch (const std::exception& failure) {
        const QString text = QString::fromUtf8(failure.what());
        if (text != m_failure)
            m_report(text, 0);
        m_failure = text;
        return;
    }
    if (m_failure.isEmpty())
        return;
    m_failure.clear();
    m_report(QStringLiteral("The archive is written again."), 2);
}

} // namespace kelvo
