/*
 * Base encoder behind IEncoder. Most methods take the recursive m_lock, so nested calls such as
 * Log or IsActive from locked code do not deadlock. Work is passed to the concrete encoder's Do*
 * hooks. Start and Stop keep m_active, the byte count and the run-time start. UpdateStatus builds
 * the caption and text from converter errors, streamer errors and the streamer's state. The Tick*
 * methods, called on a repeating timer, share one m_countdown for auto-start, reconnection and
 * converter retries.
 */
#include "broadcaster/engine/encoder/TEncoder.h"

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
    // Finish runs only once, and later calls return at once.
    if (m_finished)
        return;
    m_finished = true;
    if (m_active) {
        try {
            // A failing Stop is logged so Cleanup still runs.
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
    // The song is kept even while inactive, so the next Start can tell it.
    m_latestSong = CopySongInfo(song);
    if (m_active)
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
    try {
        // Thrown only to reach the catch below: Encode never throws, and each call while inactive
        // logs this at level 0.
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
    if (m_streamer)
        m_streamer->setThreadName(QStringLiteral("enc%1-socket").arg(m_index));
    const bool wasActive = m_active;
    // Starting an active encoder skips DoStart but still restarts the run time and byte count.
    if (!wasActive) {
        // If DoStart throws, m_active stays false and no song is told.
        DoStart(format);
        LogStarted();
    }
    m_active = true;
    m_startTick = m_clock.nowMs();
    m_bytesEncoded = 0;
    // Only a fresh start replays the last song.
    if (!wasActive && m_latestSong) {
        // A copy: the encoder may change the song it is told.
        const std::unique_ptr<TSongInfo> song = CopySongInfo(*m_latestSong);
        try {
            DoSongChange(*song);
        } catch (const std::exception& e) {
            // The encoder runs; only its title is missing.
            Log(QString::fromUtf8(e.what()), 0);
        }
    }
}

void TEncoder::LogStarted()
{
    // Without its converter the encoder makes nothing: the concrete encoder
    // says why, and says it started once the converter opens.
    if (!m_converter || m_converter->IsOpen())
        Log(QStringLiteral("Encoder started: %1").arg(m_formatText), 2);
}

void TEncoder::Stop()
{
    Guard guard(m_lock);
    if (m_active) {
        DoStop();
        // Logged only when the encoder was running.
        Log(QStringLiteral("Encoder stopped"), 2);
    }
    m_active = false;
    // Cleared so a converter failure at the next start is logged again.
    m_converterFailure.clear();
}

std::int64_t TEncoder::BytesEncoded()
{
    Guard guard(m_lock);
    return m_bytesEncoded;
}

bool TEncoder::CheckErrors()
{
    // The converter's error is checked first, so it wins over a streamer error.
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
    // A negative time or byte count from the streamer is shown as "NA".
    const QString connected = connectedMs < 0 ? QStringLiteral("NA") : MsToTimeText(1, connectedMs);
    const std::int64_t sent = m_streamer->bytesSent();
    const QString bytes = sent < 0 ? QStringLiteral("NA bytes") : BytesToText(sent);
    if (!m_streamer->hasServer())
        m_statusText = QStringLiteral("Encoded (%1) & archiving (%2).").arg(runTime, bytes);
    else
        m_statusText =
            QStringLiteral("Encoded (%1), streamed %2 (%3)").arg(runTime, bytes, connected);
    // Connecting, logging in and disconnected replace both caption and text. Other states keep
    // "Encoding" and the counters.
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

bool TEncoder::TickAutoStart(const TPCMFormat& startFormat)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // False only when active, which lets TickSchedule go on to the reconnect checks.
    if (IsActive())
        return false;
    // The countdown moves only with auto-start on and no stop by the user. From 3, two ticks bring
    // it to 2 and 1, and the third reaches 0 and starts.
    if (!m_autoStart || m_stoppedByUser || --m_countdown > 0)
        return true;
    StartLogged(startFormat);
    return true;
}

void TEncoder::StartLogged(const TPCMFormat& startFormat)
{
    try {
        Start(startFormat);
    } catch (const std::exception& e) {
        // Start reset the countdown before it failed, so the next
        // attempt comes after the reconnect time.
        Log(QStringLiteral("Unable to start encoder: %1").arg(QString::fromUtf8(e.what())), 0);
    }
}

void TEncoder::TickSchedule(const TPCMFormat& startFormat)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Any inactive encoder ends here, so reconnection is tried only while active.
    if (TickAutoStart(startFormat))
        return;
    if (!m_autoReconnect || !m_streamer || m_streamer->GetState() != Streamer::kDisconnected)
        return;
    if (--m_countdown > 0)
        return;
    // Reloaded before Connect, so a throwing Connect waits a full period before the next try.
    m_countdown = m_autoReconnectTime;
    try {
        m_streamer->Connect();
    } catch (const std::exception& e) {
        Log(QString::fromUtf8(e.what()), 0);
    }
}

void TEncoder::LoadSchedule(IConfigDoc& section)
{
    // The settings window offers 1 to 999999 seconds: no stored value makes
    // the encoder log in again at every tick.
    const auto seconds = [&](const char* key, int value) {
        // Stored seconds are held to 1 through kMostScheduleSeconds.
        return int(m_kept.read(section, QLatin1String(key), value, 1, kMostScheduleSeconds));
    };
    m_autoStart = section.ReadBool(QStringLiteral("AutoStart"), m_autoStart);
    m_autoStartTime = seconds("AutoStartTime", m_autoStartTime);
    m_autoReconnect = section.ReadBool(QStringLiteral("AutoReconnect"), m_autoReconnect);
    m_autoReconnectTime = seconds("AutoReconnectTime", m_autoReconnectTime);
}

void TEncoder::SaveSchedule(IConfigDoc& section)
{
    section.WriteBool(QStringLiteral("AutoStart"), m_autoStart);
    m_kept.write(section, QStringLiteral("AutoStartTime"), m_autoStartTime);
    section.WriteBool(QStringLiteral("AutoReconnect"), m_autoReconnect);
    m_kept.write(section, QStringLiteral("AutoReconnectTime"), m_autoReconnectTime);
}

bool TEncoder::OpenConverter(const TPCMFormat& format)
{
    m_converter->Open(format);
    const QString failure = m_converter->IsOpen() ? QString() : m_converter->GetLastError();
    // Only a new failure text is logged, so retries failing the same way log once.
    if (!failure.isEmpty() && failure != m_converterFailure)
        Log(failure, 0);
    m_converterFailure = failure;
    return failure.isEmpty();
}

bool TEncoder::TickConverterRetry(const TPCMFormat& format)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // False when inactive or when the converter opened. True means a retry is pending or was just
    // made.
    if (!m_active || m_converterFailure.isEmpty())
        return false;
    // Without auto-reconnect the failure stays, and the countdown is left as it is.
    if (!m_autoReconnect || --m_countdown > 0)
        return true;
    m_countdown = m_autoReconnectTime;
    if (OpenConverter(format)) {
        LogStarted();
        try {
            BeginOutput();
        } catch (const std::exception& e) {
            Log(QString::fromUtf8(e.what()), 0);
        }
    }
    return true;
}

void TEncoder::ArmSchedule(bool wasActive)
{
    // Reconnect time after a running encoder or with auto-start off, auto-start time otherwise: 5
    // s auto-start with 30 s reconnect gives 5 on a cold start and 30 after a stop.
    m_countdown = (wasActive || !m_autoStart) ? m_autoReconnectTime : m_autoStartTime;
}

void TEncoder::ScheduleStarted()
{
    m_countdown = m_autoReconnectTime;
    m_stoppedByUser = false;
}

} // namespace kelvo
