#pragma once

#include "broadcaster/engine/encoder/TConverter.h"
#include "broadcaster/engine/ogg/VorbisLibrary.h"
#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/engine/pcm/IPCMStream.h"
#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/model/TPCMFormat.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

class IConfigDoc;
class OggSerialNumbers;

// Encodes capture PCM into a chained Ogg Vorbis stream: each logical stream
// carries its own serial number, headers and comments, and a song change can
// end the current one and begin the next. The finished pages wait in an
// output queue for the encoder that sends and archives them.
class TConverter_Ogg final : public TConverter
{
public:
    enum Mode : int
    {
        kQuality = 0,
        kAverage = 1,
        kConstant = 2
    };

    // Loads the Vorbis libraries; throws kelvo::Error when they cannot be loaded.
    TConverter_Ogg(OggSerialNumbers& serials, const QString& programFolder);
    ~TConverter_Ogg() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

    // Pages wait in the output queue, so out always comes back empty.
    // True while a logical stream is started.
    bool Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out) override;

    // Ends the current logical stream and begins one with the song's
    // comments, unless the current one holds no audio yet.
    void SongChange(const ISongInfo& song);
    void EndStream();
    // The oldest complete chunk of pages, or null.
    IChunkPtr GetOutputChunk();

    int mode() const { return m_mode; }
    void setMode(int mode);
    double quality() const { return m_quality; }
    void setQuality(double quality)
    {
        m_quality = quality;
        m_kept.changed(QStringLiteral("Quality"));
    }
    void setBitrates(int minimum, int nominal, int maximum);
    TPCMFormat targetFormat() const { return m_target; }
    void setTargetFormat(int sampleRate, int channels);
    bool hasAudio() const { return m_hasAudio; }
    bool started() const { return m_started; }
    int serialNumber() const { return m_serial; }

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    // Without a song the stream carries the program's own comments.
    void startStream(const ISongInfo* song);
    int setUpEncoder(vorbis_info& info) const;
    int nominalBitrate() const;
    // The lowest quality the settings window offers with this library.
    double lowestQuality() const;
    void updateName();
    void addVorbisTag(const QString& tag, const QString& value);
    void process(bool end);
    void analyse(const std::uint8_t* pcm, std::int32_t count);
    void appendPage(const ogg_page& page);

    std::unique_ptr<VorbisLibrary> m_vorbis;
    OggSerialNumbers& m_serials;

    int m_mode = kQuality;
    int m_minBitrate = 32;
    int m_nomBitrate = 56;
    int m_maxBitrate = 96;
    double m_quality = 0.0;
    TPCMFormat m_target = DefaultPCMFormat;
    KeptNumbers m_kept;

    bool m_hasAudio = false;
    bool m_started = false;
    int m_serial = 0;
    QList<QPair<QString, QString>> m_comments;

    IBufferPtr m_input;
    IBufferPtr m_output;
    IPCMStreamPtr m_pcmStream;

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
};

// The nominal bitrate in bits per second that quality mode gives for these
// values (quality on the settings' scale of -1 to 10).
int VorbisNominalBitrate(int channels, int sampleRate, double quality,
                         const QString& programFolder);

} // namespace kelvo
