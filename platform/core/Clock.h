#pragma once

#include <QDateTime>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelvo {

// The only source of time in the suite, so that time-driven code can be
// driven by tests without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual std::int64_t nowMs() const = 0;
    virtual QDateTime wallTime() const = 0;
    virtual void sleepFor(std::int64_t ms) = 0;
    // Blocks until nowMs() >= deadlineMs.
    virtual void waitUntil(std::int64_t deadlineMs) = 0;
};

class SystemClock final : public Clock
{
public:
    std::int64_t nowMs() const override;
    QDateTime wallTime() const override;
    void sleepFor(std::int64_t ms) override;
    void waitUntil(std::int64_t deadlineMs) override;
};

// Time moves only when a test advances it or code sleeps on it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2026, 1, 5), QTime(12, 0)));

    std::int64_t nowMs() const override;
    QDateTime wallTime() const override;
    void sleepFor(std::int64_t ms) override;
    void waitUntil(std::int64_t deadlineMs) override;

    void advance(std::int64_t ms);
    void setWallTime(const QDateTime& wall);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::int64_t m_nowMs = 0;
    QDateTime m_wallAtZero;
};

} // namespace kelvo
