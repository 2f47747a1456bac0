#pragma once

#include "broadcaster/engine/archive/ArchiveFaults.h"
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/ogg/OggArchive.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/streaming/sources/IStreamerFactory.h"

#include <memory>

namespace kelvo {

// The Ogg Vorbis encoder: pages go to an Icecast server (or nowhere) and
// to the archive. A server always gets a stream that begins with headers:
// every login starts a new logical stream, which carries the last song told
// (before the first one, the station's name and description). A one-second
// timer starts the encoder by itself and reconnects a lost server.
class TEncoder_ogg final : public TEncoder
{
public:
    // Throws kelvo::Error when the Vorbis libraries cannot be loaded.
    explicit TEncoder_ogg(const EncoderServices& services);
    ~TEncoder_ogg() override;

    const PluginInfo& GetPluginInfo() override { return *oggEncoderInfo(); }

    // One tick of the one-second timer.
    void TimerTick();

protected:
    void DoStart(const TPCMFormat& format) override;
    void DoStop() override;
    void DoEncode(const std::uint8_t* data, std::int32_t size) override;
    void DoLoad(IConfigDoc& section) override;
    void DoSave(IConfigDoc& section) override;
    void DoSongChange(ISongInfo& song) override;
    void Cleanup() override;
    void BeginOutput() override;

private:
    TConverter_Ogg& converter() { return static_cast<TConverter_Ogg&>(*m_converter); }
    void chooseStreamer();
    StreamFormat streamFormat();
    void sendPages();
    void sendChunk(const IChunkPtr& chunk);
    // The comments a new login's stream begins with.
    void loginSongChange();
    void openArchive();
    void closeArchive();

    IStreamerFactory& m_streamers;
    EncoderTimers& m_timers;
    VorbisLibrary m_vorbis;
    std::unique_ptr<TFileSink> m_fileSink;
    std::unique_ptr<OggArchive> m_archive;
    ArchiveFaults m_archiveFaults{[this](const QString& text, int level) { Log(text, level); }};
    std::shared_ptr<void> m_timer;
    // The serial of the logical stream whose pages were sent last.
    int m_sentSerial = -1;

    TPCMFormat m_inputFormat = DefaultPCMFormat;
    bool m_mustArchiveStream = false;
    std::int64_t m_serverType = 0;
    bool m_noServer = false;
    bool m_scripting = true;
    bool m_dataStream = false;
    QString m_dataTemplate = QStringLiteral(
        "artist=#artist#&title=#title#&album=#album#&duration=#duration#&buycd=#buycd#"
        "&website=#website#&mmss=#mmss#");
    bool m_waiting = true;
    bool m_restartPending = true;
    // The last song told, which a stream begun by a new login carries on.
    std::unique_ptr<TSongInfo> m_lastSong;
};

} // namespace kelvo
