#pragma once

#include <QString>

namespace kelvo {

// A named, machine-wide lock: flock on <runtime folder>/<name>.lock. The
// kernel drops it when the process dies, so a crashed holder never blocks
// the next start. The file is never unlinked (that would let two holders
// lock two different files of one name).
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere,
        Failed
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryAcquire(const QString& name);
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace kelvo
