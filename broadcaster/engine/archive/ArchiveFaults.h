#pragma once

#include <QString>
#include <functional>

namespace kelvo {

// Keeps a failing archive (a full disk) from flooding the log while the
// stream goes on: a write error is told when the archive starts failing or
// fails in another way, and once when it is written again.
class ArchiveFaults
{
public:
    using Report = std::function<void(const QString& text, int level)>;

    explicit ArchiveFaults(Report report) : m_report(std::move(report)) {}

    // Runs one archive write; a failure is reported, never thrown.
    void run(const std::function<void()>& write);
    // A new start: the next failure is told whatever was told before.
    void reset() { m_failure.clear(); }
    bool failing() const { return !m_failure.isEmpty(); }

private:
    Report m_report;
    // The failure told last; empty while writing works.
    QString m_failure;
};

} // namespace kelvo
