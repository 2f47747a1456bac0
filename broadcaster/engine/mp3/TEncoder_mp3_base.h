#pragma once

#include "broadcaster/engine/archive/ArchiveFaults.h"
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/mp3/MpegUnits.h"
#include "broadcaster/streaming/sources/IStreamerFactory.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace kelvo {

// What the MP3 and mp3PRO encoders share: a streamer chosen by the server
// type (Shoutcast, Live365, Icecast or none), the archive, a one-second timer
// for automatic start and reconnection, and song information and script
// commands carried inside the stream as ID3v2 tags, inserted only where an
// MP3 frame begins.
class TEncoder_mp3_base : public TEncoder
{
public:
    enum ServerType : int
    {
        kShoutcast = 0,
        kLive365 = 1,
        kIcecast = 2,
        kNoServer = 3
    };

    TEncoder_mp3_base(const EncoderServices& services, std::unique_ptr<TConverter> converter);
    ~TEncoder_mp3_base() override;

    // One tick of the one-second timer.
    void TimerTick();

    bool tagPending() const { return m_pendingTag.has_value(); }

protected:
    void DoStart(const TPCMFormat& format) override;
    void DoStop() override;
    void DoEncode(const std::uint8_t* data, std::int32_t size) override;
    void DoLoad(IConfigDoc& section) override;
    void DoSave(IConfigDoc& section) override;
    void DoSongChange(ISongInfo& song) override;
    void DoWriteScript(const QString& key, const QString& value) override;
    void Cleanup() override;
    void BeginOutput() override;

private:
    void makeStreamer();
    void announceFormat();
    void send(const char* data, std::int64_t size);
    void archive(const char* data, std::int64_t size);
    void sendWithPendingTag(const char* data, std::int64_t size);
    void buildSongTag(ISongInfo& song);
    void readSettings(IConfigDoc& section);

    IStreamerFactory& m_streamers;
    EncoderTimers& m_timers;
    std::unique_ptr<TFileSink> m_fileSink;
    // The archive is written a frame (or tag) at a time, so a new file always
    // begins where a frame begins.
    MpegUnits m_archiveUnits;
    ArchiveFaults m_archiveFaults{[this](const QString& text, int level) { Log(text, level); }};
    std::shared_ptr<void> m_timer;

    int m_serverType = kShoutcast;
    bool m_mustArchiveStream = false;
    bool m_scripting = true;
    bool m_dataStream = false;
    QString m_dataTemplate = QStringLiteral(
        "artist=#artist#&title=#title#&album=#album#&duration=#duration#&buycd=#buycd#"
        "&website=#website#&mmss=#mmss#");
    bool m_embedID3v2 = false;
    TPCMFormat m_startFormat = DefaultPCMFormat;
    // A whole serialized tag waiting for the next frame boundary.
    std::optional<QByteArray> m_pendingTag;
    // Encoded bytes held back while a tag waits; exists between start and stop.
    std::optional<QByteArray> m_heldBack;
};

} // namespace kelvo
