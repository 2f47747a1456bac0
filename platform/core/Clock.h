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
    // Waiting reads the clock without changing it for its holder, so code that
    // was handed a const clock (a table's lock wait) may wait on it too.
    virtual void sleepFor(std::int64_t ms) const = 0;
    // Blocks until nowMs() >= deadlineMs.
    virtual void waitUntil(std::int64_t deadlineMs) const = 0;
};

class SystemClock final : public Clock
{
public:
    std::int64_t nowMs() const override;
    QDateTime wallTime() const override;
    void sleepFor(std::int64_t ms) const override;
    void waitUntil(std::int64_t deadlineMs) const override;
};

// Time moves only when a test advances it or code sleeps on it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2026, 1, 5), QTime(12, 0)));

    std::int64_t nowMs() const override;
    QDateTime wallTime() const override;
    void sleepFor(std::int64_t ms) const override;
    void waitUntil(std::int64_t deadlineMs) const override;

    void advance(std::int64_t ms);
    void setWallTime(const QDateTime& wall);

private:
    // A sleep advances the time itself.
    void step(std::int64_t ms) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_advanced;
    mutable std::int64_t m_nowMs = 0;
    QDateTime m_wallAtZero;
};

} // namespace kelvo
