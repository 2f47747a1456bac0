/*
 * Runs one writing session. setProfile turns the profile's streams into inputs. beginWriting
 * builds the encoders and the ASF multiplexer and sends the multiplexer's header to the archive
 * file and the sinks. writeSample passes PCM through the input's encoders, or script data
 * straight, into the multiplexer, then hands out whatever packets are ready. endWriting drains the
 * encoders, sends the last packets and gives the archive file its final header and index.
 * Configuration calls throw while m_running is set and writing calls throw while it is not, so
 * Running exists only between beginWriting and endWriting. An archive file error is thrown once,
 * after every sink got its packets.
 */
#include "platform/winmedia/WmWriterSession.h"

#include "platform/winmedia/AsfMuxer.h"
#include "platform/winmedia/WmFileSink.h"
#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/WmaStreamEncoder.h"

#include <QUuid>
#include <algorithm>
#include <set>

namespace kelvo {

namespace {

// Passed to the multiplexer as the header's packet size.
constexpr std::uint32_t kPacketSize = 3200;
// Preroll used when every stream listed in the header has a buffer window of 0.
constexpr std::uint32_t kDefaultPrerollMs = 3000;
// A later sample time further ahead of the samples counted so far than this
// is a gap in the input (blocks that never came); the audio after it moves on.
constexpr std::int64_t kGapTolerance = 2000000; // 200 ms in 100 ns

// Only for failure messages; WmMediaKind::Other and any value outside the switch fall through to
// the generic text.
QString kindName(WmMediaKind kind)
{
    switch (kind) {
    case WmMediaKind::Audio:
        return QStringLiteral("audio");
    case WmMediaKind::Script:
        return QStringLiteral("script commands");
    case WmMediaKind::Video:
        return QStringLiteral("video");
    case WmMediaKind::Other:
        break;
    }
    return QStringLiteral("an unknown media type");
}

// The exclusion type is compared case-insensitively with kWmBitrateExclusion.
bool isBitrateExclusion(const WmMutualExclusion& exclusion)
{
    return exclusion.type.compare(QLatin1String(kWmBitrateExclusion), Qt::CaseInsensitive) == 0;
}

// The default PCM for an audio input is the stream's own rate and channels at 16 bits,
// interleaved. For 2 channels at 44100 Hz, blockAlign is 4 and avgBytesPerSec is 176400.
// setInputFormat may replace it before writing.
WmWaveFormat pcmFor(const WmStreamConfig& stream)
{
    WmWaveFormat pcm;
    pcm.formatTag = 1;
    pcm.channels = stream.wave.channels;
    pcm.samplesPerSec = stream.wave.samplesPerSec;
    pcm.bitsPerSample = 16;
    pcm.blockAlign = std::uint16_t(pcm.channels * 2);
    pcm.avgBytesPerSec = pcm.blockAlign * pcm.samplesPerSec;
    return pcm;
}

// The profile's bitrate exclusions, each with the streams the header lists.
std::vector<std::vector<std::uint16_t>> bitrateExclusions(const WmProfile& profile,
                                                          const std::vector<AsfStream>& streams)
{
    std::vector<std::vector<std::uint16_t>> out;
    for (const WmMutualExclusion& exclusion : profile.exclusions) {
        if (!isBitrateExclusion(exclusion))
            continue;
        // Numbers missing from the header (video or other kinds) are dropped, so an exclusion can
        // come out shorter or empty; it still gets its entry.
        std::vector<std::uint16_t> present;
        for (std::uint16_t number : exclusion.streamNumbers)
            if (std::any_of(streams.begin(), streams.end(),
                            [&](const AsfStream& s) { return s.number == number; }))
                present.push_back(number);
        out.push_back(present);
    }
    return out;
}

} // namespace

// beginWriting builds this whole before moving it into m_running, so a throw during setup leaves
// the session idle and unchanged.
struct WmWriterSession::Running
{
    struct AudioInput
    {
        // One per stream the input feeds. All get the same PCM in the same input format, so their
        // inputDuration values agree and the front one stands for all.
        std::vector<std::unique_ptr<WmaStreamEncoder>> encoders;
        bool started = false;
        std::int64_t anchor = 0; // time of the first sample, plus the gaps since
    };
    std::vector<AudioInput> audio; // one per input; empty for other inputs
    std::unique_ptr<AsfMuxer> muxer;
    std::shared_ptr<WmFileSink> file;
    // Set when deliver has thrown the file's error, so endWriting does not throw the same error
    // again.
    bool fileFailureReported = false;
    // Kept so that a sink added mid-session can be sent the header first.
    QByteArray header;
};

WmWriterSession::WmWriterSession() = default;

WmWriterSession::~WmWriterSession() = default;

// what completes the sentence "The writer cannot ..." in the message.
void WmWriterSession::requireIdle(const char* what) const
{
    if (m_running)
        throw WmFailure(
            wmhr::kUnexpected,
            QStringLiteral("The writer cannot %1 while writing").arg(QLatin1String(what)));
}

// Every check runs before any member changes, so a throw keeps the previous profile and inputs.
void WmWriterSession::setProfile(const WmProfilePtr& profile)
{
    requireIdle("change its profile");
    if (!profile)
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("No profile given"));
    std::set<std::uint16_t> numbers;
    for (const WmStreamConfig& stream : profile->streams) {
        // insert(...).second is false for a number already seen, so a duplicate fails the same way
        // as a number outside 1 to 127.
        if (stream.streamNumber < 1 || stream.streamNumber > 127 ||
            !numbers.insert(stream.streamNumber).second)
            throw WmFailure(wmhr::kInvalidProfile,
                            QStringLiteral("The profile \"%1\" has a stream numbered %2; streams "
                                           "are numbered 1 to 127, each once")
                                .arg(profile->name)
                                .arg(stream.streamNumber));
        // The throwaway encoder throws kCodecUnavailable now, at configuration time, instead of at
        // beginWriting.
        if (stream.kind == WmMediaKind::Audio)
            WmaStreamEncoder check(stream);
    }

    // One input per audio stream, except that the streams of one bitrate
    // exclusion (the same program at several bitrates) share one.
    std::vector<Input> inputs;
    // Returns the first bitrate exclusion listing the number, so a stream listed in two such
    // exclusions joins the first.
    auto groupOf = [&](std::uint16_t number) -> const WmMutualExclusion* {
        for (const WmMutualExclusion& exclusion : profile->exclusions)
            if (isBitrateExclusion(exclusion) &&
                std::count(exclusion.streamNumbers.begin(), exclusion.streamNumbers.end(), number))
                return &exclusion;
        return nullptr;
    };
    std::vector<std::pair<const WmMutualExclusion*, std::size_t>> groupInputs;
    // Example: audio streams 1, 2, 3, a script stream 4, and a bitrate exclusion {1, 2}. The loop
    // makes input 0 feeding 1 and 2, input 1 feeding 3, and input 2 feeding 4.
    for (const WmStreamConfig& stream : profile->streams) {
        if (stream.kind == WmMediaKind::Audio) {
            const WmMutualExclusion* group = groupOf(stream.streamNumber);
            auto known =
                std::find_if(groupInputs.begin(), groupInputs.end(),
                             [&](const auto& entry) { return group && entry.first == group; });
            if (known != groupInputs.end()) {
                inputs[known->second].streams.push_back(stream.streamNumber);
                continue;
            }
            if (group)
                groupInputs.emplace_back(group, inputs.size());
            // The input's PCM starts as the first stream's format. Later streams joining it may
            // differ in rate or channels, and each encoder's resampler bridges that.
            inputs.push_back(Input{WmMediaKind::Audio, {stream.streamNumber}, pcmFor(stream)});
        } else {
            // Non-audio inputs keep a default-constructed pcm that nothing reads.
            inputs.push_back(Input{stream.kind, {stream.streamNumber}, {}});
        }
    }
    // A copy: the caller may go on changing its profile object.
    m_profile = std::make_shared<WmProfile>(*profile);
    m_inputs = std::move(inputs);
}

void WmWriterSession::setOutputFilename(const QString& fileName)
{
    requireIdle("change its archive file");
    m_fileName = fileName;
}

void WmWriterSession::addSink(const std::shared_ptr<IWmWriterSink>& sink)
{
    // A null sink or one already added is ignored without error.
    if (!sink || std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
        return;
    m_sinks.push_back(sink);
    // A sink that joins a running session starts with its header.
    if (m_running)
        sink->OnHeader(m_running->header);
}

void WmWriterSession::removeSink(const std::shared_ptr<IWmWriterSink>& sink)
{
    // A sink removed mid-session gets no more packets and no OnEndWriting.
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

const WmWriterSession::Input& WmWriterSession::inputAt(int input) const
{
    // Shared bounds check for every per-input call; the message gives the valid count.
    if (input < 0 || input >= int(m_inputs.size()))
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("The writer has no input %1 (it has %2)")
                                               .arg(input)
                                               .arg(m_inputs.size()));
    return m_inputs[std::size_t(input)];
}

WmMediaKind WmWriterSession::inputType(int input) const
{
    return inputAt(input).kind;
}

void WmWriterSession::setInputFormat(int input, const WmWaveFormat& pcm)
{
    requireIdle("change an input's format");
    if (inputAt(input).kind != WmMediaKind::Audio)
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("Input %1 takes %2, not PCM")
                                               .arg(input)
                                               .arg(kindName(inputAt(input).kind)));
    // Only interleaved 16-bit PCM passes, so blockAlign must be channels × 2; 6 channels need a
    // block of 12. The format takes effect when beginWriting creates the encoders.
    if (pcm.formatTag != 1 || pcm.bitsPerSample != 16 || pcm.channels < 1 || pcm.channels > 8 ||
        pcm.samplesPerSec < 1000 || pcm.samplesPerSec > 384000 ||
        pcm.blockAlign != pcm.channels * 2)
        throw WmFailure(wmhr::kInvalidArg,
                        QStringLiteral("Input %1 takes 16-bit PCM of 1 to 8 channels; format tag "
                                       "%2, %3 bits, %4 channels, %5 Hz, block %6 is not that")
                            .arg(input)
                            .arg(pcm.formatTag)
                            .arg(pcm.bitsPerSample)
                            .arg(pcm.channels)
                            .arg(pcm.samplesPerSec)
                            .arg(pcm.blockAlign));
    m_inputs[std::size_t(input)].pcm = pcm;
}

// Exact, case-sensitive match; with repeated names the first one wins.
int WmWriterSession::findAttribute(const QString& name) const
{
    for (std::size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].first == name)
            return int(i);
    return -1;
}

void WmWriterSession::addAttribute(const QString& name, const QString& value)
{
    if (name.isEmpty())
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("An attribute needs a name"));
    // A repeated name is appended rather than merged. Changes made while writing reach only the
    // next session, because headerInfo copied the list at beginWriting.
    m_attributes.emplace_back(name, value);
}

void WmWriterSession::modifyAttribute(int index, const QString& value)
{
    if (index < 0 || index >= int(m_attributes.size()))
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("There is no attribute %1").arg(index));
    m_attributes[std::size_t(index)].second = value;
}

// audio is sized to every input so that audio[input] lines up with m_inputs; non-audio entries
// stay empty.
void WmWriterSession::startEncoders(Running& running) const
{
    running.audio.resize(m_inputs.size());
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        const Input& input = m_inputs[i];
        if (input.kind != WmMediaKind::Audio)
            continue;
        for (std::uint16_t number : input.streams) {
            // The stream numbers in m_inputs were taken from this same profile in setProfile.
            const auto stream =
                std::find_if(m_profile->streams.begin(), m_profile->streams.end(),
                             [&](const WmStreamConfig& s) { return s.streamNumber == number; });
            auto encoder = std::make_unique<WmaStreamEncoder>(*stream);
            // The PCM that writeSample will deliver to the encoder, as set by setInputFormat or
            // pcmFor.
            encoder->setInputFormat(input.pcm.samplesPerSec, input.pcm.channels);
            running.audio[i].encoders.push_back(std::move(encoder));
        }
    }
}

// The header is built from the encoders' actual formats, which the encoder constructor has already
// matched to the profile's block align and codec data.
AsfHeaderInfo WmWriterSession::headerInfo(const Running& running) const
{
    AsfHeaderInfo info;
    info.packetSize = kPacketSize;
    std::uint32_t preroll = 0;
    // The header lists the streams as the profile orders them; video and
    // other kinds have no encoder here and stay out of it.
    for (const WmStreamConfig& stream : m_profile->streams) {
        if (stream.kind != WmMediaKind::Audio && stream.kind != WmMediaKind::Script)
            continue;
        AsfStream out;
        out.number = stream.streamNumber;
        out.kind = stream.kind;
        out.bitrate = stream.bitrate;
        if (stream.kind == WmMediaKind::Audio) {
            for (const auto& input : running.audio)
                for (const auto& encoder : input.encoders)
                    if (encoder->streamNumber() == stream.streamNumber)
                        out.wave = encoder->waveFormat();
            // A profile bitrate of 0 falls back to the encoder's byte rate: 8000 bytes/s gives
            // 64000.
            if (!out.bitrate)
                out.bitrate = out.wave.avgBytesPerSec * 8;
        }
        info.streams.push_back(out);
        // Preroll becomes the largest buffer window among the listed streams, in milliseconds.
        preroll = std::max(preroll, stream.bufferWindow);
    }
    info.bitrateExclusions = bitrateExclusions(*m_profile, info.streams);
    info.prerollMs = preroll ? preroll : kDefaultPrerollMs;
    info.attributes = m_attributes;
    // A new random file id for every session.
    info.fileId = QUuid::createUuid().toRfc4122();
    return info;
}

void WmWriterSession::beginWriting()
{
    requireIdle("begin writing again");
    if (!m_profile)
        throw WmFailure(wmhr::kUnexpected, QStringLiteral("The writer has no profile"));

    auto running = std::make_unique<Running>();
    startEncoders(*running);
    running->muxer = std::make_unique<AsfMuxer>(headerInfo(*running));
    running->header = running->muxer->header();

    // The file is opened and gets its header before m_running is set, so a file error throws with
    // the session still idle and no sink told anything.
    if (!m_fileName.isEmpty()) {
        running->file = std::make_shared<WmFileSink>(m_fileName);
        running->file->open();
        running->file->OnHeader(running->header);
        if (!running->file->error().isEmpty())
            throw WmFailure(wmhr::kFail, running->file->error());
    }
    m_running = std::move(running);
    // Sinks get the header only after every step that can throw has passed.
    for (const auto& sink : m_sinks)
        sink->OnHeader(m_running->header);
}

void WmWriterSession::writeSample(int input, std::uint64_t time, const QByteArray& data)
{
    if (!m_running)
        throw WmFailure(wmhr::kUnexpected, QStringLiteral("The writer is not writing"));
    const Input& in = inputAt(input);
    const auto at = std::int64_t(time);
    AsfMuxer& muxer = *m_running->muxer;
    if (in.kind == WmMediaKind::Audio) {
        Running::AudioInput& audio = m_running->audio[std::size_t(input)];
        // The first sample sets the anchor. Encoder packet times count from 0 by samples, and they
        // are added to the anchor; later call times only serve to spot gaps.
        if (!audio.started) {
            audio.anchor = at;
            audio.started = true;
        } else {
            // Example: anchor 0 with 1 s of PCM counted makes expected 10,000,000. A sample at
            // 13,000,000 is 3,000,000 ahead, more than the tolerance, so the anchor moves to
            // 3,000,000. A sample that is early, or late by 200 ms or less, is placed by count,
            // and the anchor never moves back.
            const std::int64_t expected = audio.anchor + audio.encoders.front()->inputDuration();
            if (at - expected > kGapTolerance)
                audio.anchor += at - expected;
        }
        for (const auto& encoder : audio.encoders) {
            encoder->write(data.constData(), data.size());
            for (const WmaPacket& packet : encoder->takePackets())
                muxer.addObject(encoder->streamNumber(), audio.anchor + packet.time,
                                packet.duration, packet.data);
        }
        // The duration becomes the end of the counted PCM, or stays at a later script time.
        muxer.setDuration(
            std::max(muxer.duration(), audio.anchor + audio.encoders.front()->inputDuration()));
    } else if (in.kind == WmMediaKind::Script) {
        // Script objects go to the single stream of their input at the caller's time with zero
        // duration, without any anchor.
        muxer.addObject(in.streams.front(), at, 0, data);
        muxer.setDuration(std::max(muxer.duration(), at));
    } else {
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("Input %1 takes %2, which this writer "
                                                          "cannot encode")
                                               .arg(input)
                                               .arg(kindName(in.kind)));
    }
    // Packets completed by this sample go out at once.
    deliver();
}

void WmWriterSession::flush()
{
    // Flushing while idle is a no-op and not an error.
    if (!m_running)
        return;
    m_running->muxer->flush();
    deliver();
}

void WmWriterSession::deliver()
{
    const std::vector<AsfPacket> packets = m_running->muxer->takePackets();
    WmFileSink* file = m_running->file.get();
    // Each packet goes to the archive file first, then to every sink, in packet order.
    for (const AsfPacket& packet : packets) {
        if (file)
            file->OnDataUnit(packet.bytes, packet.sendTimeMs);
        for (const auto& sink : m_sinks)
            sink->OnDataUnit(packet.bytes, packet.sendTimeMs);
    }
    // Reported once, after every sink had its packets.
    if (file && !file->error().isEmpty() && !m_running->fileFailureReported) {
        // After the flag is set, later calls keep writing to the file and the sinks without
        // throwing.
        m_running->fileFailureReported = true;
        throw WmFailure(wmhr::kFail, file->error());
    }
}

void WmWriterSession::endWriting()
{
    if (!m_running)
        throw WmFailure(wmhr::kUnexpected, QStringLiteral("The writer is not writing"));
    // Whatever happens below, the session is over afterwards.
    const std::unique_ptr<Running> running = std::move(m_running);
    AsfMuxer& muxer = *running->muxer;
    QString failure;
    for (Running::AudioInput& audio : running->audio) {
        // An input that never got a sample has no anchor; its encoders are not finished and add
        // nothing.
        if (!audio.started)
            continue;
        for (const auto& encoder : audio.encoders) {
            encoder->finish();
            for (const WmaPacket& packet : encoder->takePackets())
                muxer.addObject(encoder->streamNumber(), audio.anchor + packet.time,
                                packet.duration, packet.data);
        }
    }
    muxer.flush();
    WmFileSink* file = running->file.get();
    // This drain does not stop on a file error: every sink still gets every packet.
    for (const AsfPacket& packet : muxer.takePackets()) {
        if (file)
            file->OnDataUnit(packet.bytes, packet.sendTimeMs);
        for (const auto& sink : m_sinks)
            sink->OnDataUnit(packet.bytes, packet.sendTimeMs);
    }
    if (file) {
        const QByteArray index = muxer.simpleIndex();
        // The final header is built knowing the index size, and the file gets both.
        file->finish(muxer.finalHeader(std::uint64_t(index.size())), index);
        file->OnEndWriting();
        // A file error already thrown by deliver is not thrown a second time.
        if (!running->fileFailureReported)
            failure = file->error();
    }
    // Sinks are told the end even when the file failed; the throw comes only after every output is
    // closed.
    for (const auto& sink : m_sinks)
        sink->OnEndWriting();
    if (!failure.isEmpty())
        throw WmFailure(wmhr::kFail, failure);
}

} // namespace kelvo
