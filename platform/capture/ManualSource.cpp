/*
 * Holds the callbacks under a mutex. push, overrun and fail call them on the caller's thread, but
 * only between start and stop.
 */
#include "platform/capture/ManualSource.h"

namespace kelvo {

void ManualSource::start(const CaptureSettings& settings, Callbacks callbacks)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    m_callbacks = std::move(callbacks);
    m_started = true;
}

void ManualSource::stop()
{
    std::lock_guard lock(m_mutex);
    m_started = false;
    m_callbacks = {};
}

bool ManualSource::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

CaptureSettings ManualSource::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void ManualSource::push(const QByteArray& block)
{
    // The lock is held through the callback, so stop waits for a delivery in progress and no
    // callback runs after stop returns.
    std::lock_guard lock(m_mutex);
    if (m_started && m_callbacks.block)
        m_callbacks.block(block);
}

void ManualSource::overrun()
{
    std::lock_guard lock(m_mutex);
    if (m_started && m_callbacks.overrun)
        m_callbacks.overrun();
}

void ManualSource::fail(const QString& reason)
{
    std::lock_guard lock(m_mutex);
    if (m_started && m_callbacks.failed)
        m_callbacks.failed(reason);
}

} // namespace kelvo
