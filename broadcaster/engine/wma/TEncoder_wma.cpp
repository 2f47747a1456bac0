/*
 * Wraps a TConverter_wma9 in the TEncoder life cycle. DoStart, DoStop and DoEncode pass straight
 * to the converter, whose writer does the streaming and archiving itself. A one-second timer,
 * created in DoLoad, drives TimerTick. TimerTick counts down to the automatic start, or, while the
 * converter holds an error and auto-reconnect is on, to a stop and a restart with the format of
 * the last start. Each tick also polls a pending push connection and logs new errors and pull
 * listener notes; TimerTick and the two status methods hold m_lock.
 */
#include "broadcaster/engine/wma/TEncoder_wma.h"

#include "broadcaster/model/SongTemplates.h"

namespace kelvo {
namespace {

// Period of TimerTick, so m_countdown counts in seconds.
constexpr int kTimerIntervalMs = 1000;

using Guard = std::lock_guard<std::recursive_mutex>;

} // namespace

TEncoder_wma::TEncoder_wma(const EncoderServices& services)
    : TEncoder(services.clock), m_timers(services.timers)
{
    // converter() casts m_converter to TConverter_wma9 without a check, so that cast relies on the
    // object stored here.
    m_converter = std::make_unique<TConverter_wma9>(services.clock, services.archiveFolder);
}

TEncoder_wma::~TEncoder_wma()
{
    Finish();
}

void TEncoder_wma::Cleanup()
{
    // The timer handle is dropped before the converter, because its callback reaches the converter
    // through TimerTick.
    m_timer.reset();
    m_converter.reset();
}

bool TEncoder_wma::connecting()
{
    // The m_converter test lets this run after Cleanup; an error already set means the connection
    // is over, not pending.
    return IsActive() && m_converter && converter().writer().Connecting() &&
           converter().GetLastError().isEmpty();
}

QString TEncoder_wma::GetStatus()
{
    Guard guard(m_lock);
    const QString caption = TEncoder::GetStatus();
    return connecting() ? QStringLiteral("Connecting") : caption;
}

QString TEncoder_wma::GetStatusText()
{
    Guard guard(m_lock);
    if (connecting())
        return QStringLiteral("Connecting to %1").arg(converter().writer().PushDisplayUrl());
    return TEncoder::GetStatusText();
}

void TEncoder_wma::DoStart(const TPCMFormat& format)
{
    // m_countdown is shared by the automatic start and the reconnect in TimerTick; each start
    // resets it.
    m_countdown = m_autoStartTime;
    m_stoppedByUser = false;
    m_startFormat = format;
    // Open can fail without throwing (a refused push), so the error is checked at once.
    converter().Open(format);
    reportError();
}

void TEncoder_wma::reportError()
{
    // A start retried every few seconds for the same reason says it once.
    const QString error = converter().GetLastError();
    // An empty error also clears m_reportedError, so a failure that comes back after a success is
    // logged again.
    if (error == m_reportedError)
        return;
    m_reportedError = error;
    if (!error.isEmpty())
        Log(error, 0);
}

void TEncoder_wma::DoStop()
{
    m_stoppedByUser = true;
    converter().Close();
}

void TEncoder_wma::DoEncode(const std::uint8_t* data, std::int32_t size)
{
    // The writer delivers the encoded data itself, so the chunk the converter fills is not used.
    IChunkPtr unused;
    converter().Encode(data, size, unused);
}

void TEncoder_wma::DoSongChange(ISongInfo& song)
{
    TEncoder::DoSongChange(song);
    // Each stream is written only when enabled, with its template expanded against the new song.
    if (m_captionStream)
        WriteScript(QStringLiteral("CAPTION"), ExpandSongTemplate(song, m_captionTemplate));
    if (m_dataStream)
        WriteScript(QStringLiteral("data"), ExpandSongTemplate(song, m_dataTemplate));
}

void TEncoder_wma::DoWriteScript(const QString& key, const QString& value)
{
    TEncoder::DoWriteScript(key, value);
    converter().WriteScript(key, value);
}

void TEncoder_wma::TimerTick()
{
    Guard guard(m_lock);
    if (!m_converter)
        return;
    // Reconnects only when TickAutoStart did not act this tick, auto-reconnect is on and the
    // converter has an error. m_countdown then falls by one each second. For example, with
    // m_autoReconnectTime at 10, a lasting error brings a stop and a restart about every 10 ticks,
    // since the count is reset after each attempt.
    if (!TickAutoStart(m_startFormat) && m_autoReconnect && !converter().GetLastError().isEmpty() &&
        --m_countdown <= 0) {
        Stop();
        StartLogged(m_startFormat);
        m_countdown = m_autoReconnectTime;
    }
    // Last, so an error it brings to light counts from the next tick on.
    converter().Poll();
    reportError();
    for (const QString& note : converter().writer().TakePullNotes())
        Log(note, 1);
}

void TEncoder_wma::DoLoad(IConfigDoc& section)
{
    TEncoder::DoLoad(section);
    LoadSchedule(section);
    m_captionStream = section.ReadBool(QStringLiteral("CaptionStream"), m_captionStream);
    m_dataStream = section.ReadBool(QStringLiteral("DataStream"), m_dataStream);
    m_captionTemplate = section.ReadString(QStringLiteral("CaptionTemplate"), m_captionTemplate);
    m_dataTemplate = section.ReadString(QStringLiteral("DataTemplate"), m_dataTemplate);
    converter().Load(*section.GetSection(QStringLiteral("Converter")));
    if (!converter().RefusedPort().isEmpty())
        Log(converter().RefusedPort() + QStringLiteral("; the stored value is kept"), 0);

    // Each load makes the timer again; the assignment replaces any earlier handle.
    m_timer = m_timers.Every(kTimerIntervalMs, [this] { TimerTick(); });
    const bool active = IsActive();
    // An inactive encoder with auto-start counts down from the auto-start time; otherwise the
    // count starts at zero.
    m_countdown = (!active && m_autoStart) ? m_autoStartTime : 0;
    // A running encoder is restarted so the loaded settings take effect.
    if (active) {
        Stop();
        Start(m_startFormat);
    }
    // Read after the converter has loaded, so the name matches the new settings.
    m_formatText = converter().GetName();
}

void TEncoder_wma::DoSave(IConfigDoc& section)
{
    TEncoder::DoSave(section);
    SaveSchedule(section);
    section.WriteBool(QStringLiteral("CaptionStream"), m_captionStream);
    section.WriteBool(QStringLiteral("DataStream"), m_dataStream);
    section.WriteString(QStringLiteral("CaptionTemplate"), m_captionTemplate);
    section.WriteString(QStringLiteral("DataTemplate"), m_dataTemplate);
    // The converter keeps its settings in the "Converter" subsection, the same one DoLoad reads
    // back.
    converter().Save(*section.GetSection(QStringLiteral("Converter")));
}

} // namespace kelvo
