/*
 * Implements the behaviour the two MP3 encoders share: reading and writing settings, building a
 * streamer for the stored server type, starting and stopping output, and sending each encoded
 * chunk to the connected streamer and to the archive, one unit at a time. DoLoad rebuilds the
 * streamer, loads the converter, streamer and file sink sections, and arms the one-second timer.
 * Song changes and script writes turn into a serialized ID3v2 tag in m_pendingTag. While that tag
 * waits, encoded bytes collect in m_heldBack until FindFrame finds a frame start, and the tag is
 * inserted there. m_lock is held while a song tag is built and while the timer ticks.
 */
#include "broadcaster/engine/mp3/TEncoder_mp3_base.h"

#include "broadcaster/engine/mp3/MPEGaudioEx.h"
#include "broadcaster/engine/tags/TID3v2Tag.h"
#include "broadcaster/model/SongTemplates.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"

namespace kelvo {

namespace {

// One tick per second; each tick first tries the converter retry and, only if that does nothing,
// the schedule.
constexpr int kTimerIntervalMs = 1000;

// Maps the stored ServerType to a streamer kind. Any value outside 0 to 3 throws, and readSettings
// relies on this to refuse an unknown type before it stores anything.
StreamerKind kindOf(std::int64_t serverType)
{
    switch (serverType) {
    case TEncoder_mp3_base::kShoutcast:
        return StreamerKind::Shoutcast;
    case TEncoder_mp3_base::kLive365:
        return StreamerKind::Live365;
    case TEncoder_mp3_base::kIcecast:
        return StreamerKind::Icecast;
    case TEncoder_mp3_base::kNoServer:
        return StreamerKind::Null;
    default:
        throw Error(QStringLiteral("Encoder: Unkown server type"));
    }
}

// Returns the whole tag as bytes, so that m_pendingTag can be inserted into the stream as one
// piece.
QByteArray serialized(TID3v2QorTag& tag)
{
    QByteArray bytes;
    tag.SaveToStream(bytes);
    return bytes;
}

} // namespace

// m_converter is assigned in the body because it is not declared in this class, so it cannot
// appear in the initializer list.
TEncoder_mp3_base::TEncoder_mp3_base(const EncoderServices& services,
                                     std::unique_ptr<TConverter> converter)
    : TEncoder(services.clock), m_streamers(services.streamers), m_timers(services.timers),
      m_fileSink(std::make_unique<TFileSink>(services.clock, services.archiveFolder))
{
    m_converter = std::move(converter);
}

TEncoder_mp3_base::~TEncoder_mp3_base()
{
    Finish();
}

// The timer handle is released first, before the converter and sinks that its ticks work with.
void TEncoder_mp3_base::Cleanup()
{
    m_timer.reset();
    m_converter.reset();
    m_fileSink.reset();
    m_streamer.reset();
}

// The old streamer is released before the factory makes the new one, so two streamers never exist
// at once. Its status messages go to this encoder's log.
void TEncoder_mp3_base::makeStreamer()
{
    m_streamer.reset();
    m_streamer = m_streamers.Create(kindOf(m_serverType));
    m_streamer->setOnStatus([this](const QString& text, int level) { Log(text, level); });
    announceFormat();
}

// Does nothing when there is no streamer. The bitrate comes from the converter, so this is
// repeated after the converter loads and again when output begins.
void TEncoder_mp3_base::announceFormat()
{
    if (m_streamer)
        m_streamer->announce(StreamFormat{m_converter->GetBitrate(), QStringLiteral("audio/mpeg"),
                                          false, 0.0, m_startFormat});
}

void TEncoder_mp3_base::readSettings(IConfigDoc& section)
{
    // A type no streamer belongs to refuses the settings (the list shows the
    // entry disabled, saying why), whole: never cut to a type that has one.
    const std::int64_t serverType = section.ReadInteger(QStringLiteral("ServerType"), m_serverType);
    // Called only so that it throws on an unknown type. No field has been assigned yet, so a
    // refused section leaves every earlier setting as it was.
    kindOf(serverType);
    // The narrowing is safe because kindOf accepted only 0 to 3.
    m_serverType = int(serverType);
    m_mustArchiveStream =
        section.ReadBool(QStringLiteral("MustArchiveStream"), m_mustArchiveStream);
    LoadSchedule(section);
    m_scripting = section.ReadBool(QStringLiteral("Scripting"), m_scripting);
    m_dataStream = section.ReadBool(QStringLiteral("DataStream"), m_dataStream);
    m_dataTemplate = section.ReadString(QStringLiteral("DataTemplate"), m_dataTemplate);
    m_embedID3v2 = section.ReadBool(QStringLiteral("EmbedID3v2"), m_embedID3v2);
}

void TEncoder_mp3_base::DoLoad(IConfigDoc& section)
{
    TEncoder::DoLoad(section);
    readSettings(section);
    // Whether the encoder was running decides both the restart below and how the schedule is
    // armed.
    const bool active = IsActive();
    // The old streamer may still be connected; it goes with the old settings.
    if (active)
        Stop();
    // The streamer is rebuilt before its section loads, because the server type may have changed.
    makeStreamer();
    m_converter->Load(*section.GetSection(QStringLiteral("Converter")));
    // The section is named after the type. For example, Icecast (2) reads "Streamer2", so each
    // server type keeps its own settings.
    m_streamer->Load(*section.GetSection(QStringLiteral("Streamer%1").arg(m_serverType)));
    m_fileSink->Load(*section.GetSection(QStringLiteral("FileSink")));
    // Announced again because loading the converter may have changed its bitrate.
    announceFormat();
    // Assigning the new handle replaces any timer from an earlier load.
    m_timer = m_timers.Every(kTimerIntervalMs, [this] { TimerTick(); });
    ArmSchedule(active);
    // Restarts with the format of the last start, so a running encoder takes up the new settings
    // without a gap in the caller's state.
    if (active)
        Start(m_startFormat);
    m_formatText = m_converter->GetName();
}

void TEncoder_mp3_base::DoSave(IConfigDoc& section)
{
    TEncoder::DoSave(section);
    section.WriteInteger(QStringLiteral("ServerType"), m_serverType);
    section.WriteBool(QStringLiteral("MustArchiveStream"), m_mustArchiveStream);
    SaveSchedule(section);
    section.WriteBool(QStringLiteral("Scripting"), m_scripting);
    section.WriteBool(QStringLiteral("DataStream"), m_dataStream);
    section.WriteString(QStringLiteral("DataTemplate"), m_dataTemplate);
    section.WriteBool(QStringLiteral("EmbedID3v2"), m_embedID3v2);
    m_converter->Save(*section.GetSection(QStringLiteral("Converter")));
    // Before the first load there is no streamer, and then its section is not written at all.
    if (m_streamer)
        m_streamer->Save(*section.GetSection(QStringLiteral("Streamer%1").arg(m_serverType)));
    m_fileSink->Save(*section.GetSection(QStringLiteral("FileSink")));
}

void TEncoder_mp3_base::DoStart(const TPCMFormat& format)
{
    // A fresh, empty hold-back buffer: m_heldBack exists only between start and stop.
    m_heldBack.emplace();
    ScheduleStarted();
    // Stored so that a reload, the converter retry and the schedule can all start again with the
    // same format.
    m_startFormat = format;
    // Without a converter there is nothing to send: no server is given a
    // login it would only drop. The encoder runs on, its status says why.
    if (OpenConverter(m_startFormat))
        BeginOutput();
}

void TEncoder_mp3_base::BeginOutput()
{
    // The converter's output bitrate is known only now.
    announceFormat();
    // A start that fails half way undoes what it began, so the next attempt
    // starts from idle.
    try {
        if (m_streamer)
            m_streamer->Connect();
        // The archive's unit splitter and fault state start clean, so no partial frame or error
        // from the previous run carries over.
        m_archiveUnits.clear();
        m_archiveFaults.reset();
        if (m_mustArchiveStream)
            m_fileSink->Open();
    } catch (...) {
        if (m_streamer)
            m_streamer->Disconnect();
        m_converter->Close();
        m_heldBack.reset();
        throw;
    }
}

void TEncoder_mp3_base::DoStop()
{
    m_stoppedByUser = true;
    // The stream ends whole: bytes waiting for a tag's place go out without
    // it (the tag waits for the next start), then what the encoder holds.
    try {
        // Any bytes held back for a tag go out first; the pending tag itself is kept.
        if (m_heldBack && !m_heldBack->isEmpty())
            send(m_heldBack->constData(), m_heldBack->size());
        const QByteArray tail = m_converter->Drain();
        send(tail.constData(), tail.size());
        // Completes the last partial unit in the archive, under the fault guard like every other
        // write.
        if (m_mustArchiveStream && m_fileSink->isActive())
            m_archiveFaults.run([this] {
                m_archiveUnits.finish([this](const char* data, std::int64_t size) {
                    m_fileSink->Append(data, size);
                });
            });
    } catch (const std::exception& e) {
        // The stop goes on: a full disk must not keep the encoder running.
        Log(QString::fromUtf8(e.what()), 0);
    }
    // The streamer disconnects only after everything queued above has been sent. The converter and
    // file close after that.
    if (m_streamer)
        m_streamer->DisconnectAfterSending();
    m_converter->Close();
    if (m_mustArchiveStream)
        m_fileSink->Close();
    m_heldBack.reset();
}

void TEncoder_mp3_base::send(const char* data, std::int64_t size)
{
    // Zero-length pieces are ignored. This happens when a frame starts at position 0 of the held
    // bytes.
    if (size <= 0)
        return;
    // Bytes go to the server only while it is connected, but they are archived whatever the
    // connection state.
    if (m_streamer && m_streamer->GetState() == Streamer::kConnected)
        m_streamer->SendData(data, size);
    if (m_mustArchiveStream)
        archive(data, size);
}

void TEncoder_mp3_base::archive(const char* data, std::int64_t size)
{
    // Unit by unit, so a unit the file refuses is passed by, not kept.
    m_archiveUnits.write(data, size, [this](const char* unit, std::int64_t length) {
        // A failed write is handled by m_archiveFaults, which logs it, so one bad unit does not
        // stop the stream.
        m_archiveFaults.run([&] { m_fileSink->Write(unit, length); });
    });
}

void TEncoder_mp3_base::sendWithPendingTag(const char* data, std::int64_t size)
{
    // The buffer can be absent here, for example after a stop, so it is created when needed.
    if (!m_heldBack)
        m_heldBack.emplace();
    m_heldBack->append(data, qsizetype(size));
    VBRData vbr;
    MPEGFrameInfo frame;
    // The search covers everything held so far. According to MPEGaudioExTest, a frame counts only
    // once the next header confirms it, so bytes are held until at least one frame and four more
    // bytes have arrived.
    FindFrame(reinterpret_cast<const std::uint8_t*>(m_heldBack->constData()), m_heldBack->size(),
              vbr, frame);
    if (!frame.Found)
        return;
    // Takes the held bytes and leaves the buffer empty. Example: 1000 bytes held with a frame at
    // 300 go out as 300 bytes, then the tag, then 700 bytes.
    const QByteArray held = std::exchange(*m_heldBack, QByteArray());
    // The tag is cleared before anything is sent, so tagPending is already false while the pieces
    // go out.
    const QByteArray tag = std::move(*m_pendingTag);
    m_pendingTag.reset();
    send(held.constData(), frame.Position);
    send(tag.constData(), tag.size());
    send(held.constData() + frame.Position, held.size() - frame.Position);
}

void TEncoder_mp3_base::DoEncode(const std::uint8_t* data, std::int32_t size)
{
    // While the streamer is paused and does not resume, the PCM block is dropped: nothing is
    // encoded or archived.
    if (m_streamer && m_streamer->IsPaused()) {
        m_streamer->CheckResume();
        if (m_streamer->IsPaused())
            return;
    }
    IChunkPtr chunk;
    // A refused encode, or one that returns no chunk or an empty chunk, sends nothing.
    if (!m_converter->Encode(data, size, chunk) || !chunk || chunk->GetSize() == 0)
        return;
    const char* bytes = reinterpret_cast<const char*>(chunk->GetData());
    // With scripting off, a pending tag is never inserted; the bytes go straight through.
    if (m_pendingTag && m_scripting)
        sendWithPendingTag(bytes, chunk->GetSize());
    else
        send(bytes, chunk->GetSize());
}

void TEncoder_mp3_base::DoSongChange(ISongInfo& song)
{
    TEncoder::DoSongChange(song);
    // The streamer hears of every song change, even when scripting is off.
    if (m_streamer)
        m_streamer->SongChange(song);
    if (!m_scripting)
        return;
    if (m_embedID3v2)
        buildSongTag(song);
    if (m_dataStream)
        WriteScript(QStringLiteral("data"), ExpandSongTemplate(song, m_dataTemplate));
}

void TEncoder_mp3_base::buildSongTag(ISongInfo& song)
{
    // Takes the same lock as TimerTick while the tag is built and m_pendingTag is replaced.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    TID3v2QorTag tag;
    tag.Version = 4;
    tag.MinSize = 0;
    const auto value = [&song](const char* name) { return song.GetValue(QLatin1String(name)); };
    // The check is case-insensitive, so "yes" and "Yes" also select the overlay tag.
    if (value("overlay").toUpper() != QLatin1String("YES")) {
        tag.SetArtist(value("artist"));
        tag.SetTitle(value("title"));
        tag.SetAlbum(value("album"));
        const QString songType = value("songtype");
        // Only the first character of songtype is used. An empty songtype gives 'S'.
        tag.SetSongType(songType.isEmpty() ? QLatin1Char('S') : songType.at(0));
        tag.SetPaymentURL(value("buycd"));
        tag.SetArtistURL(value("website"));
        tag.SetPicFile(value("picture"));
        // A song without a usable duration still gets its tag, with length 0.
        bool isNumber = false;
        // Surrounding spaces are trimmed. For example, " 215 " gives 215, while "3:35" does not
        // parse and gives 0.
        const qlonglong duration = value("duration").trimmed().toLongLong(&isNumber);
        tag.SetLength(isNumber ? duration : 0);
    } else {
        // A blank songtype is written back into the song as "A", so the template below expands
        // with it.
        if (value("songtype").trimmed().isEmpty())
            song.SetValue(QStringLiteral("songtype"), QStringLiteral("A"));
        tag.SetPrivate(
            QStringLiteral("merrowaudio-overlay"),
            cp1252::encode(ExpandSongTemplate(
                song, QStringLiteral("action=overlay&duration=#duration#&songtype=#songtype#"))));
    }
    // Replaces any earlier tag that has not been sent yet.
    m_pendingTag = serialized(tag);
}

void TEncoder_mp3_base::DoWriteScript(const QString& key, const QString& value)
{
    // The base class runs first, even when scripting is off.
    TEncoder::DoWriteScript(key, value);
    if (!m_scripting)
        return;
    TID3v2QorTag tag;
    tag.Version = 4;
    tag.MinSize = 0;
    // The key and value are encoded in CP1252 and separated by one NUL byte.
    tag.SetPrivate(QStringLiteral("SCRIPT"), cp1252::encode(key) + '\0' + cp1252::encode(value));
    // Overwrites any unsent song tag, so a script write that comes right after a song change keeps
    // only the script tag.
    m_pendingTag = serialized(tag);
}

void TEncoder_mp3_base::TimerTick()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Under the lock, a converter retry takes precedence; the schedule is looked at only on ticks
    // with no retry.
    if (!TickConverterRetry(m_startFormat))
        TickSchedule(m_startFormat);
}

} // namespace kelvo
