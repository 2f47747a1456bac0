/*
 * Connects TConverter_Ogg to a streamer for the server and to an OggArchive writing through a
 * TFileSink. DoStart opens the converter, and BeginOutput then announces the format, connects and
 * opens the archive. DoEncode feeds PCM to the converter; after each new login it ends the current
 * logical stream and starts another, so listeners receive headers first. Every chunk of pages is
 * sent to the server when the streamer is connected and not waiting, and it is also archived.
 * DoStop ends the stream, sends the last pages and closes everything. A one-second timer runs the
 * converter retry and the schedule under m_lock.
 */
#include "broadcaster/engine/ogg/TEncoder_ogg.h"

#include "broadcaster/model/TSongInfo.h"
#include "platform/core/Error.h"

namespace kelvo {
namespace {

constexpr int kTimerIntervalMs = 1000;

} // namespace

TEncoder_ogg::TEncoder_ogg(const EncoderServices& services)
    : TEncoder(services.clock), m_streamers(services.streamers), m_timers(services.timers),
      m_vorbis(services.programFolder),
      m_fileSink(std::make_unique<TFileSink>(services.clock, services.archiveFolder))
{
    m_converter = std::make_unique<TConverter_Ogg>(services.serials, services.programFolder);
    m_archive = std::make_unique<OggArchive>(*m_fileSink, m_vorbis);
}

TEncoder_ogg::~TEncoder_ogg()
{
    Finish();
}

void TEncoder_ogg::Cleanup()
{
    // The timer goes first so no tick runs during teardown, and the archive is released before the
    // sink it refers to.
    m_timer.reset();
    m_converter.reset();
    m_archive.reset();
    m_fileSink.reset();
    m_streamer.reset();
}

void TEncoder_ogg::chooseStreamer()
{
    m_streamer.reset();
    m_streamer = m_streamers.Create(m_noServer ? StreamerKind::Null : StreamerKind::Icecast);
    // A connection raises m_waiting, so the next DoEncode starts a fresh stream for the new login.
    m_streamer->setOnConnected([this] { m_waiting = true; });
    m_streamer->setOnStatus([this](const QString& text, int level) { Log(text, level); });
}

StreamFormat TEncoder_ogg::streamFormat()
{
    return {converter().GetBitrate(), QStringLiteral("application/ogg"),
            converter().mode() == TConverter_Ogg::kQuality, converter().quality(),
            converter().targetFormat()};
}

void TEncoder_ogg::openArchive()
{
    m_archiveFaults.reset();
    // Drops any partial page and saved headers left from the previous session.
    m_archive->Reset();
    m_fileSink->Open();
}

void TEncoder_ogg::closeArchive()
{
    if (!m_fileSink->isActive())
        return;
    // The held page must be written before the sink closes, or the file loses its last page.
    m_archiveFaults.run([this] { m_archive->Flush(); });
    m_fileSink->Close();
}

void TEncoder_ogg::DoStart(const TPCMFormat& format)
{
    ScheduleStarted();
    m_inputFormat = format;
    // Both flags make the first login and the first song change start a new logical stream.
    m_waiting = true;
    m_restartPending = true;
    // Without a converter there is nothing to send: no server is given a
    // login its listeners would hear nothing on. The status says why.
    if (OpenConverter(format))
        BeginOutput();
}

void TEncoder_ogg::BeginOutput()
{
    // A start that fails half way undoes what it began, so the next attempt
    // starts from idle.
    try {
        if (m_streamer) {
            // The bitrate is known only once the converter is open.
            m_streamer->announce(streamFormat());
            m_streamer->Connect();
        }
        if (m_mustArchiveStream)
            openArchive();
    } catch (...) {
        if (m_streamer)
            m_streamer->Disconnect();
        closeArchive();
        converter().Close();
        throw;
    }
}

void TEncoder_ogg::DoStop()
{
    // EndStream produces the end page, and sendPages queues it before the streamer disconnects.
    converter().EndStream();
    sendPages();
    m_stoppedByUser = true;
    // Listeners get the last page and the end mark before the connection goes.
    if (m_streamer)
        m_streamer->DisconnectAfterSending();
    if (m_mustArchiveStream)
        closeArchive();
    converter().Close();
}

void TEncoder_ogg::sendChunk(const IChunkPtr& chunk)
{
    const std::int32_t size = chunk->GetSize();
    if (size == 0)
        return;
    // Records which stream has had pages taken, even pages that were only archived; DoEncode uses
    // this to tell whether a stream was heard.
    m_sentSerial = converter().serialNumber();
    const char* data = reinterpret_cast<const char*>(chunk->GetData());
    // While waiting for a restart after login, pages go only to the archive.
    if (!m_waiting && m_streamer && m_streamer->GetState() == Streamer::kConnected)
        m_streamer->SendData(data, size);
    if (m_mustArchiveStream)
        m_archiveFaults.run([&] { m_archive->Write(data, size); });
}

void TEncoder_ogg::sendPages()
{
    while (IChunkPtr chunk = converter().GetOutputChunk())
        sendChunk(chunk);
}

void TEncoder_ogg::loginSongChange()
{
    if (m_lastSong) {
        // Listeners of the new stream hear the same song: it keeps its name.
        const std::unique_ptr<TSongInfo> song = std::move(m_lastSong);
        SongChange(*song);
        return;
    }
    TSongInfo station(-1, QString());
    if (m_streamer && m_streamer->hasServer()) {
        station.SetValue(QStringLiteral("ARTIST"), m_streamer->name());
        station.SetValue(QStringLiteral("TITLE"), m_streamer->description());
    } else {
        station.SetValue(QStringLiteral("ARTIST"), QStringLiteral("NA"));
        station.SetValue(QStringLiteral("TITLE"), QStringLiteral("Unknown"));
    }
    SongChange(station);
    // Drops any copy of the station placeholder, so the next login does not reuse it as a song.
    m_lastSong.reset();
}

void TEncoder_ogg::DoEncode(const std::uint8_t* data, std::int32_t size)
{
    if (!m_streamer)
        return;
    // While the streamer is paused and does not resume, the incoming PCM is neither encoded nor
    // archived.
    if (m_streamer->IsPaused()) {
        m_streamer->CheckResume();
        if (m_streamer->IsPaused())
            return;
    }
    const bool loggedIn = m_streamer->GetState() == Streamer::kConnected;
    if (m_waiting && loggedIn) {
        // A stream that holds no audio and of which nothing went out yet is
        // dropped: written out it would be a link of headers only, which
        // players and checkers reject.
        const bool unheard = !converter().hasAudio() && m_sentSerial != converter().serialNumber();
        converter().EndStream();
        if (unheard)
            while (converter().GetOutputChunk()) {
            }
        sendPages();
        // Makes the next song change start a new stream even if the server takes no metadata.
        m_restartPending = true;
        m_waiting = false;
        loginSongChange();
    } else {
        // Without a login, m_waiting stays true, so pages are only archived.
        m_waiting = !loggedIn;
    }
    if (converter().IsOpen()) {
        IChunkPtr unused;
        converter().Encode(data, size, unused);
    }
    sendPages();
}

void TEncoder_ogg::DoSongChange(ISongInfo& song)
{
    // A song starts a new stream after a restart, or when there is no server or the server takes
    // metadata.
    const bool wanted =
        m_restartPending || (m_streamer && (!m_streamer->hasServer() || m_streamer->metadata()));
    if (!wanted || !converter().IsOpen())
        return;
    m_restartPending = false;
    converter().SongChange(song);
    m_lastSong = CopySongInfo(song);
}

void TEncoder_ogg::TimerTick()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The schedule runs only when TickConverterRetry returns false.
    if (!TickConverterRetry(m_inputFormat))
        TickSchedule(m_inputFormat);
}

void TEncoder_ogg::DoLoad(IConfigDoc& section)
{
    TEncoder::DoLoad(section);
    m_serverType = section.ReadInteger(QStringLiteral("ServerType"), m_serverType);
    m_mustArchiveStream =
        section.ReadBool(QStringLiteral("MustArchiveStream"), m_mustArchiveStream);
    LoadSchedule(section);
    m_scripting = section.ReadBool(QStringLiteral("Scripting"), m_scripting);
    m_dataStream = section.ReadBool(QStringLiteral("DataStream"), m_dataStream);
    m_dataTemplate = section.ReadString(QStringLiteral("DataTemplate"), m_dataTemplate);
    m_noServer = section.ReadBool(QStringLiteral("NoServer"), m_noServer);

    const bool active = IsActive();
    // The old streamer may still be connected; it goes with the old settings.
    if (active)
        Stop();
    chooseStreamer();
    converter().Load(*section.GetSection(QStringLiteral("Converter")));
    m_streamer->Load(*section.GetSection(QStringLiteral("Streamer")));
    m_fileSink->Load(*section.GetSection(QStringLiteral("FileSink")));
    m_streamer->announce(streamFormat());

    // Assigning a new timer replaces the one from any earlier load.
    m_timer = m_timers.Every(kTimerIntervalMs, [this] { TimerTick(); });
    ArmSchedule(active);
    if (active)
        Start(m_inputFormat);
    // Read after converter().Load, which rebuilds the name from the new settings.
    m_formatText = converter().GetName();
}

void TEncoder_ogg::DoSave(IConfigDoc& section)
{
    TEncoder::DoSave(section);
    section.WriteInteger(QStringLiteral("ServerType"), m_serverType);
    section.WriteBool(QStringLiteral("MustArchiveStream"), m_mustArchiveStream);
    SaveSchedule(section);
    section.WriteBool(QStringLiteral("Scripting"), m_scripting);
    section.WriteBool(QStringLiteral("DataStream"), m_dataStream);
    section.WriteString(QStringLiteral("DataTemplate"), m_dataTemplate);
    section.WriteBool(QStringLiteral("NoServer"), m_noServer);
    converter().Save(*section.GetSection(QStringLiteral("Converter")));
    if (m_streamer)
        m_streamer->Save(*section.GetSection(QStringLiteral("Streamer")));
    m_fileSink->Save(*section.GetSection(QStringLiteral("FileSink")));
}

} // namespace kelvo
