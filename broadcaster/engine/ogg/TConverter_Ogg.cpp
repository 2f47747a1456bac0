/*
 * Turns 16-bit PCM into a chained Ogg Vorbis stream through the functions loaded by VorbisLibrary.
 * DoOpen builds an input and an output chunk queue, adds a TPCMStream when the target format
 * differs from the default, and starts a logical stream. Encode puts PCM into the input queue;
 * process sends every whole chunk to analyse, which runs the library's analysis, bitrate and
 * paging loop and writes the pages to the output queue. SongChange and EndStream close a stream
 * with its end page; startStream then opens the next one with a new serial from OggSerialNumbers
 * and new comments. Load and Save keep the settings within the settings window's ranges.
 */
#include "broadcaster/engine/ogg/TConverter_Ogg.h"

#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TPCMStream.h"
#include "broadcaster/model/IConfigDoc.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"

namespace kelvo {

namespace {

// Both queues hold 5 chunks of 8192 bytes.
constexpr std::int32_t kQueueChunkCount = 5;
constexpr std::int32_t kQueueChunkSize = 8192;
const QString kMakerWebsite = QStringLiteral("http://www.merrowaudio.example/");

// The settings window's ranges: kb/s in its lists, its sample rates, its
// quality scale (down to -2 where the library reaches that far).
constexpr std::int64_t kMostBitrate = 500;
constexpr std::int64_t kLeastRate = 11025;
constexpr std::int64_t kMostRate = 44100;
constexpr double kLowestQuality = -1.0;
constexpr double kLowestExtendedQuality = -2.0;
constexpr double kBestQuality = 10.0;

// The nominal bit rate of quality mode, 0 where the library refuses it.
int qualityBitrate(VorbisLibrary& vorbis, int channels, int sampleRate, double quality)
{
    // The scratch vorbis_info is cleared on success and on failure alike. The settings' quality is
    // divided by 10 for the library's scale, so 4 becomes 0.4.
    vorbis_info info;
    vorbis.vorbis_info_init(&info);
    const int result = vorbis.vorbis_encode_init_vbr(&info, channels, sampleRate,
                                                     static_cast<float>(quality / 10.0)) == 0
                           ? static_cast<int>(info.bitrate_nominal)
                           : 0;
    vorbis.vorbis_info_clear(&info);
    return result;
}

// Song values and the comment each becomes, in the order they are written.
constexpr std::pair<const char*, const char*> kSongComments[] = {
    {"ARTIST", "artist"},     {"TITLE", "title"},         {"ALBUM", "album"},
    {"DURATION", "duration"}, {"SONGTYPE", "songtype"},   {"OVERLAY", "overlay"},
    {"PICTURE", "picture"},   {"BUYCD", "buycd"},         {"WEBSITE", "website"},
    {"GENRE", "genre"},       {"TRACKNUMBER", "trackno"}, {"ISRC", "ISRC"},
};

} // namespace

TConverter_Ogg::TConverter_Ogg(OggSerialNumbers& serials, const QString& programFolder)
    : m_vorbis(std::make_unique<VorbisLibrary>(programFolder)), m_serials(serials)
{
}

TConverter_Ogg::~TConverter_Ogg()
{
    Close();
}

void TConverter_Ogg::DoOpen()
{
    // New queues on every open, so no pages or PCM from an earlier session remain.
    m_input = std::make_shared<TBuffer>(kQueueChunkCount, kQueueChunkSize);
    m_output = std::make_shared<TBuffer>(kQueueChunkCount, kQueueChunkSize);
    // No song is known yet, so the first stream carries the program's own comments.
    startStream(nullptr);
    if (!SamePCMFormat(m_target, DefaultPCMFormat)) {
        // The converting stream writes into m_input, so analyse always reads the target format.
        m_pcmStream = std::make_shared<TPCMStream>(m_input);
        m_pcmStream->Open(m_target);
    }
    updateName();
}

void TConverter_Ogg::DoClose()
{
    // The stream must end while the queues still exist, because EndStream writes the last pages
    // into m_output.
    EndStream();
    if (m_pcmStream)
        m_pcmStream->Close();
    m_pcmStream.reset();
    m_input.reset();
    m_output.reset();
}

void TConverter_Ogg::setMode(int mode)
{
    m_mode = mode;
    m_kept.changed(QStringLiteral("Mode"));
}

void TConverter_Ogg::setBitrates(int minimum, int nominal, int maximum)
{
    for (const char* key : {"MinBitrate", "NomBitrate", "MaxBitrate"})
        m_kept.changed(QLatin1String(key));
    m_minBitrate = minimum;
    m_nomBitrate = nominal;
    m_maxBitrate = maximum;
}

void TConverter_Ogg::setTargetFormat(int sampleRate, int channels)
{
    m_kept.changed(QStringLiteral("Samplerate"));
    m_kept.changed(QStringLiteral("Channels"));
    m_target = TPCMFormat{sampleRate, DefaultPCMFormat.BitsPerSample, channels};
}

void TConverter_Ogg::Load(IConfigDoc& section)
{
    const bool wasOpen = m_open;
    // Settings are applied by closing and, if the converter was open, reopening with the old input
    // format, which starts a new logical stream.
    Close();
    // What the settings window offers; the library is not asked to make
    // sense of more.
    m_mode = int(m_kept.read(section, QStringLiteral("Mode"), m_mode, kQuality, kConstant));
    const auto bitrate = [&](const char* key, int value) {
        return int(m_kept.read(section, QLatin1String(key), value, 0, kMostBitrate));
    };
    m_minBitrate = bitrate("MinBitrate", m_minBitrate);
    m_nomBitrate = bitrate("NomBitrate", m_nomBitrate);
    m_maxBitrate = bitrate("MaxBitrate", m_maxBitrate);
    // The lowest allowed quality depends on what the loaded library accepts.
    m_quality = m_kept.readNumber(section, QStringLiteral("Quality"), m_quality, lowestQuality(),
                                  kBestQuality);
    m_target.SampleRate = int(m_kept.read(section, QStringLiteral("Samplerate"),
                                          m_target.SampleRate, kLeastRate, kMostRate));
    m_target.Channels =
        int(m_kept.read(section, QStringLiteral("Channels"), m_target.Channels, 1, 2));
    // nominalBitrate is in bits per second and gives 0 when the library refuses the settings, so
    // the name then shows 0 kb/s.
    m_bitrate = nominalBitrate() / 1000;
    updateName();
    if (wasOpen)
        Open(m_inputFormat);
}

void TConverter_Ogg::Save(IConfigDoc& section)
{
    m_kept.write(section, QStringLiteral("Mode"), m_mode);
    m_kept.write(section, QStringLiteral("MinBitrate"), m_minBitrate);
    m_kept.write(section, QStringLiteral("NomBitrate"), m_nomBitrate);
    m_kept.write(section, QStringLiteral("MaxBitrate"), m_maxBitrate);
    m_kept.writeNumber(section, QStringLiteral("Quality"), m_quality);
    m_kept.write(section, QStringLiteral("Channels"), m_target.Channels);
    m_kept.write(section, QStringLiteral("Samplerate"), m_target.SampleRate);
}

double TConverter_Ogg::lowestQuality() const
{
    // Probes -2 at 44100 Hz stereo. If the library gives a bitrate there, -2 is offered; otherwise
    // -1 is the lowest.
    return qualityBitrate(*m_vorbis, 2, 44100, kLowestExtendedQuality) > 0 ? kLowestExtendedQuality
                                                                           : kLowestQuality;
}

int TConverter_Ogg::setUpEncoder(vorbis_info& info) const
{
    const long channels = m_target.Channels;
    const long rate = m_target.SampleRate;
    // Returns the library's result, where 0 means success. An unknown mode returns 1 so that every
    // caller treats it as a failure.
    switch (m_mode) {
    case kQuality:
        return m_vorbis->vorbis_encode_init_vbr(&info, channels, rate,
                                                static_cast<float>(m_quality / 10.0));
    case kAverage:
        // kb/s become bits per second in the library's order of maximum, nominal, minimum; the
        // defaults 32-56-96 give 96000, 56000, 32000.
        return m_vorbis->vorbis_encode_init(&info, channels, rate, m_maxBitrate * 1000L,
                                            m_nomBitrate * 1000L, m_minBitrate * 1000L);
    case kConstant:
        // Constant rate uses the nominal value for all three limits.
        return m_vorbis->vorbis_encode_init(&info, channels, rate, m_nomBitrate * 1000L,
                                            m_nomBitrate * 1000L, m_nomBitrate * 1000L);
    default:
        return 1;
    }
}

int TConverter_Ogg::nominalBitrate() const
{
    vorbis_info info;
    m_vorbis->vorbis_info_init(&info);
    // Builds a trial encoder setup only to read its nominal bitrate.
    const int result = setUpEncoder(info) == 0 ? static_cast<int>(info.bitrate_nominal) : 0;
    m_vorbis->vorbis_info_clear(&info);
    return result;
}

void TConverter_Ogg::updateName()
{
    QString modeText;
    switch (m_mode) {
    case kQuality:
        modeText = QStringLiteral("%1kb/s (Quality %2)")
                       .arg(m_bitrate)
                       .arg(QString::number(m_quality, 'f', 2));
        break;
    case kAverage:
        modeText = QStringLiteral("%1-%2-%3 kb/s (ABR)")
                       .arg(m_minBitrate)
                       .arg(m_bitrate)
                       .arg(m_maxBitrate);
        break;
    case kConstant:
        modeText = QStringLiteral("%1kb/s (CBR)").arg(m_bitrate);
        break;
    default:
        break;
    }
    QString channels;
    if (m_target.Channels == 1)
        channels = QStringLiteral("Mono");
    else if (m_target.Channels == 2)
        channels = QStringLiteral("Stereo");
    else
        channels = QStringLiteral("%1 channels").arg(m_target.Channels);
    // For example, quality mode at 112 kb/s, quality 4, 44100 Hz stereo gives "Ogg: 112kb/s
    // (Quality 4.00), 44kHz, Stereo", because 44.1 is printed with no decimals.
    m_name = QStringLiteral("Ogg: %1, %2kHz, %3")
                 .arg(modeText, QString::number(m_target.SampleRate / 1000.0, 'f', 0), channels);
}

void TConverter_Ogg::addVorbisTag(const QString& tag, const QString& value)
{
    // The UTF-8 temporaries live until the end of the call, so both pointers stay valid while the
    // library copies them.
    m_vorbis->vorbis_comment_add_tag(&m_comment, tag.toUtf8().constData(),
                                     value.toUtf8().constData());
}

void TConverter_Ogg::startStream(const ISongInfo* song)
{
    // m_started is set only at the end, so if the setup throws, EndStream finds nothing to clear.
    m_hasAudio = false;
    m_comments.clear();
    const auto addComment = [this](const QString& name, const QString& value) {
        if (!value.isEmpty())
            m_comments.append({name, value});
    };
    if (song) {
        // Empty song values are skipped here, and values that are only whitespace are dropped
        // after trimming below.
        for (const auto& [comment, songValue] : kSongComments)
            addComment(QString::fromLatin1(comment),
                       song->GetValue(QString::fromLatin1(songValue)));
    } else {
        addComment(QStringLiteral("ARTIST"), QStringLiteral("MerrowAudio"));
        addComment(QStringLiteral("TITLE"), QStringLiteral("Powered by Qor technology"));
        addComment(QStringLiteral("WEBSITE"), kMakerWebsite);
    }

    m_vorbis->vorbis_info_init(&m_info);
    const int result = setUpEncoder(m_info);
    if (result != 0) {
        m_vorbis->vorbis_info_clear(&m_info);
        // The vorbis_info is cleared before throwing, because EndStream will not clear it while
        // m_started is false.
        throw Error(QStringLiteral("Unable to open Ogg stream. (%1)").arg(result));
    }
    // The shown bitrate comes from the real encoder setup, not from the trial in Load.
    m_bitrate = static_cast<int>(m_info.bitrate_nominal / 1000);
    updateName();

    m_vorbis->vorbis_comment_init(&m_comment);
    addVorbisTag(QStringLiteral("ENCODER"), QStringLiteral("Qor technology"));
    for (const auto& [name, value] : m_comments) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            addVorbisTag(name, trimmed);
    }

    m_vorbis->vorbis_analysis_init(&m_dsp, &m_info);
    m_vorbis->vorbis_block_init(&m_dsp, &m_block);

    // The serial is unique within the program, so links of a chain never share one.
    m_serial = m_serials.next();
    m_vorbis->ogg_stream_init(&m_stream, m_serial);

    ogg_packet identification, comment, setup;
    // These three header packets are the ones OggArchive saves and repeats at the start of each
    // split file.
    m_vorbis->vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comment, &setup);
    m_vorbis->ogg_stream_packetin(&m_stream, &identification);
    m_vorbis->ogg_stream_packetin(&m_stream, &comment);
    m_vorbis->ogg_stream_packetin(&m_stream, &setup);
    // The headers get pages of their own, so audio always starts on a fresh page.
    ogg_page page;
    while (m_vorbis->ogg_stream_flush(&m_stream, &page) != 0)
        appendPage(page);
    // Flushing the output queue lets the header pages be taken now instead of waiting for a full
    // chunk.
    m_output->Flush();
    m_started = true;
}

void TConverter_Ogg::EndStream()
{
    if (m_started) {
        // Flushing the input lets the last partial chunk be analysed, and process(true) then tells
        // the library the input has ended, which produces the end page.
        m_input->Flush();
        process(true);
        m_output->Flush();
        // The library state is cleared in reverse order of its setup.
        m_vorbis->ogg_stream_clear(&m_stream);
        m_vorbis->vorbis_block_clear(&m_block);
        m_vorbis->vorbis_dsp_clear(&m_dsp);
        m_vorbis->vorbis_comment_clear(&m_comment);
        m_vorbis->vorbis_info_clear(&m_info);
        m_hasAudio = false;
    }
    m_started = false;
}

void TConverter_Ogg::SongChange(const ISongInfo& song)
{
    // A started stream with no audio yet is kept, together with its serial and comments, and this
    // song's comments are not applied to it.
    if (!m_hasAudio && m_started)
        return;
    EndStream();
    startStream(&song);
}

IChunkPtr TConverter_Ogg::GetOutputChunk()
{
    // Null before the first open and after a close.
    return m_output ? m_output->GetChunk() : nullptr;
}

bool TConverter_Ogg::Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out)
{
    // out is always empty, because the pages are collected from the output queue instead.
    out.reset();
    if (!m_open)
        return false;
    try {
        if (m_pcmStream)
            m_pcmStream->Write(data, size, m_inputFormat);
        else
            m_input->Write(data, size);
        process(false);
    } catch (const std::exception& failure) {
        // The message is kept for the status and the exception still reaches the caller.
        m_lastError = QStringLiteral("Unable to encode data (Err: %1)")
                          .arg(QString::fromUtf8(failure.what()));
        throw;
    }
    return m_started;
}

void TConverter_Ogg::process(bool end)
{
    if (!m_started)
        return;
    // Only whole chunks are analysed; a part chunk waits for more PCM.
    while (IChunkPtr chunk = m_input->GetChunk()) {
        // An empty chunk holds no samples, and analysing it with a count of 0 would signal the end
        // of the stream.
        if (chunk->GetSize() == 0)
            continue;
        analyse(chunk->GetData(), chunk->GetSize());
        m_hasAudio = true;
    }
    if (end)
        analyse(nullptr, 0);
}

void TConverter_Ogg::analyse(const std::uint8_t* pcm, std::int32_t count)
{
    const auto sample = [pcm](std::int32_t index) {
        // A signed little-endian sample divided by 32768 gives a value from -1 to 1; 0x4000
        // becomes 0.5.
        return static_cast<std::int16_t>(readLe16(pcm + 2 * index)) / 32768.0f;
    };
    if (count > 0 && m_target.Channels == 2) {
        // Stereo frames take 4 bytes, so an 8192-byte chunk gives 2048 frames, and any leftover
        // bytes are dropped by the integer division.
        const std::int32_t frames = count / 4;
        // At most 16384 stereo frames or 32768 mono samples are requested per call.
        float** buffer = m_vorbis->vorbis_analysis_buffer(&m_dsp, 16384);
        for (std::int32_t i = 0; i < frames; ++i) {
            buffer[0][i] = sample(2 * i);
            buffer[1][i] = sample(2 * i + 1);
        }
        m_vorbis->vorbis_analysis_wrote(&m_dsp, frames);
    } else if (count > 0) {
        // Any target that is not stereo is read as one channel, 2 bytes per sample.
        const std::int32_t samples = count / 2;
        float** buffer = m_vorbis->vorbis_analysis_buffer(&m_dsp, 32768);
        for (std::int32_t i = 0; i < samples; ++i)
            buffer[0][i] = sample(i);
        m_vorbis->vorbis_analysis_wrote(&m_dsp, samples);
    } else {
        m_vorbis->vorbis_analysis_wrote(&m_dsp, 0);
    }

    ogg_packet packet;
    ogg_page page;
    while (m_vorbis->vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
        m_vorbis->vorbis_analysis(&m_block, nullptr);
        m_vorbis->vorbis_bitrate_addblock(&m_block);
        while (m_vorbis->vorbis_bitrate_flushpacket(&m_dsp, &packet) != 0) {
            m_vorbis->ogg_stream_packetin(&m_stream, &packet);
            while (m_vorbis->ogg_stream_pageout(&m_stream, &page) != 0) {
                appendPage(page);
                // Nothing follows an end page, so paging stops there.
                if (m_vorbis->ogg_page_eos(&page))
                    break;
            }
            // The pages of each packet are released as a chunk right away.
            m_output->Flush();
        }
    }
}

void TConverter_Ogg::appendPage(const ogg_page& page)
{
    // Header and body are written one after the other, so each chunk holds whole pages.
    m_output->Write(page.header, static_cast<std::int32_t>(page.header_len));
    m_output->Write(page.body, static_cast<std::int32_t>(page.body_len));
}

int VorbisNominalBitrate(int channels, int sampleRate, double quality, const QString& programFolder)
{
    std::unique_ptr<VorbisLibrary> vorbis;
    try {
        // Uses its own library instance, so it works without a converter, and reports any loading
        // failure with a fixed message.
        vorbis = std::make_unique<VorbisLibrary>(programFolder);
    } catch (const Error&) {
        throw Error(QStringLiteral("Unable to load Vorbis Encoder library"));
    }
    return qualityBitrate(*vorbis, channels, sampleRate, quality);
}

} // namespace kelvo
