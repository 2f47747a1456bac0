/*
 * Base encoder that runs the derived hooks (DoLoad, DoSave, DoStart, DoStop, DoEncode,
 * DoSongChange, DoWriteScript) under one recursive lock, and keeps the active flag, the start tick
 * and the byte count around them. Every public call takes the lock and then delegates to a hook.
 * Start and Stop call their hook only when the active state changes. Status is worked out on
 * demand from the active flag, the converter and streamer errors, and the streamer's state. Finish
 * is a one-shot shutdown: it stops a running encoder and then cleans up.
 */
#include "broadcaster/engine/TEncoder.h"

#include "broadcaster/model/MiscFunc.h"
#include "platform/core/Error.h"

#include <exception>

namespace kelvo {

using Guard = std::lock_guard<std::recursive_mutex>;

TEncoder::TEncoder(Clock& clock) : m_clock(clock), m_startTick(clock.nowMs()) {}

TEncoder::~TEncoder() = default;

void TEncoder::Finish()
{
    Guard guard(m_lock);
    if (m_finished)
        return;
    // Set before Stop and Cleanup run, so a nested Finish on the same thread (the lock is
    // recursive) returns at once.
    m_finished = true;
    if (m_active) {
        // Only std::exception from Stop is caught; it is logged at level 0 so that Cleanup still
        // runs.
        try {
            Stop();
        } catch (const std::exception& e) {
            Log(QString::fromUtf8(e.what()), 0);
        }
    }
    Cleanup();
}

bool TEncoder::IsActive()
{
    Guard guard(m_lock);
    return m_active;
}

QString TEncoder::GetStatus()
{
    Guard guard(m_lock);
    // The caption and text are rebuilt on each call, while GetStatusText returns whatever the last
    // GetStatus left, so call GetStatus first to get fresh text.
    UpdateStatus();
    return m_statusCaption;
}

QString TEncoder::GetStatusText()
{
    Guard guard(m_lock);
    return m_statusText;
}

QString TEncoder::GetFormat()
{
    Guard guard(m_lock);
    return m_formatText;
}

EncoderLogger TEncoder::GetLogger()
{
    Guard guard(m_lock);
    return m_logger;
}

void TEncoder::SetLogger(EncoderLogger logger)
{
    Guard guard(m_lock);
    m_logger = std::move(logger);
}

void TEncoder::SetIndex(int index)
{
    Guard guard(m_lock);
    m_index = index;
}

void TEncoder::Load(IConfigDoc& section)
{
    Guard guard(m_lock);
    DoLoad(section);
}

void TEncoder::Save(IConfigDoc& section)
{
    Guard guard(m_lock);
    DoSave(section);
}

void TEncoder::DoLoad(IConfigDoc& section)
{
    // The current format is the default, so a section without "Format" keeps it unchanged.
    m_formatText = section.ReadString(QStringLiteral("Format"), m_formatText);
}

void TEncoder::DoSave(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("Format"), m_formatText);
}

void TEncoder::Log(const QString& text, int level)
{
    Guard guard(m_lock);
    if (m_logger)
        m_logger(text, QStringLiteral("Encoder%1").arg(m_index), level);
}

void TEncoder::SongChange(ISongInfo& song)
{
    Guard guard(m_lock);
    DoSongChange(song);
}

void TEncoder::WriteScript(const QString& key, const QString& value)
{
    Guard guard(m_lock);
    DoWriteScript(key, value);
}

void TEncoder::Encode(const std::uint8_t* data, std::int32_t size)
{
    Guard guard(m_lock);
    // Every failure, including encoding while idle, is logged instead of thrown, so a caller
    // feeding many encoders keeps going.
    try {
        if (!m_active)
            throw Error(QStringLiteral("Encoder: Can not encode data if encoder is not active"));
        if (size > 0)
            DoEncode(data, size);
        m_bytesEncoded += size;
    } catch (const std::exception& e) {
        Log(QString::fromUtf8(e.what()), 0);
    }
}

void TEncoder::Start(const TPCMFormat& format)
{
    Guard guard(m_lock);
    // Starting an encoder that is already active skips DoStart and ignores the format, but it
    // still restarts the run clock and the byte count.
    if (!m_active)
        DoStart(format);
    // If DoStart throws, the flag stays unchanged and the exception reaches the caller.
    m_active = true;
    m_startTick = m_clock.nowMs();
    m_bytesEncoded = 0;
}

void TEncoder::Stop()
{
    Guard guard(m_lock);
    if (m_active)
        DoStop();
    m_active = false;
}

std::int64_t TEncoder::BytesEncoded()
{
    Guard guard(m_lock);
    return m_bytesEncoded;
}

// Runs under the caller's lock. The converter is checked before the streamer; the first non-empty
// error fills both the caption and the text.
bool TEncoder::CheckErrors()
{
    if (m_converter && !m_converter->GetLastError().isEmpty()) {
        m_statusCaption = QStringLiteral("Error");
        m_statusText = m_converter->GetLastError();
        return true;
    }
    if (m_streamer && !m_streamer->GetLastError().isEmpty()) {
        m_statusCaption = QStringLiteral("Error");
        m_statusText = m_streamer->GetLastError();
        return true;
    }
    return false;
}

void TEncoder::UpdateStatus()
{
    if (!m_active) {
        m_statusCaption = QStringLiteral("Idle");
        m_statusText = QStringLiteral("Encoder not started");
        return;
    }
    if (CheckErrors())
        return;
    const QString runTime = MsToTimeText(1, m_clock.nowMs() - m_startTick);
    m_statusCaption = QStringLiteral("Encoding");
    if (!m_streamer) {
        m_statusText = QStringLiteral("Encoded (%1) & streaming.").arg(runTime);
        return;
    }
    const std::int64_t connectedMs = m_streamer->GetConnectedTime();
    // A negative value from the streamer means unknown and shows as "NA".
    const QString connected = connectedMs < 0 ? QStringLiteral("NA") : MsToTimeText(1, connectedMs);
    const std::int64_t sent = m_streamer->bytesSent();
    const QString bytes = sent < 0 ? QStringLiteral("NA bytes") : BytesToText(sent);
    if (!m_streamer->hasServer())
        m_statusText = QStringLiteral("Encoded (%1) & archiving (%2).").arg(runTime, bytes);
    else
        m_statusText =
            QStringLiteral("Encoded (%1), streamed %2 (%3)").arg(runTime, bytes, connected);
    // The connecting, logging-in and disconnected states replace the byte-count text built above;
    // every other state keeps it.
    switch (m_streamer->GetState()) {
    case Streamer::kConnecting:
        m_statusCaption = QStringLiteral("Connecting");
        m_statusText = QStringLiteral("Streamer is connecting to server");
        break;
    case Streamer::kLoggingIn:
        m_statusCaption = QStringLiteral("Logging in");
        m_statusText = QStringLiteral("Streamer trying to log into server");
        break;
    case Streamer::kDisconnected:
        m_statusCaption = QStringLiteral("Disconnected");
        m_statusText = QStringLiteral("Streamer was disconnected");
        break;
    default:
        break;
    }
}

} // namespace kelvo
