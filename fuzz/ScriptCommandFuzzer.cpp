// Script commands as the automation bus hands them to the encoders (key and
// value, texts without zero characters), made into script samples as the
// WMA encoder makes them and written into a live writing session with a
// script stream: the first byte says whether 50 ms of audio go before each
// command; the rest holds key, value, key, value... apart by the mark. Every
// command comes out of the session's packets whole and in order.
#include "broadcaster/engine/wma/TWMEncoder.h"
#include "broadcaster/engine/wma/WMUtils.h"
#include "fuzz/FuzzInput.h"
#include "platform/winmedia/IWmWriterSink.h"
#include "platform/winmedia/WmProfileManager.h"
#include "platform/winmedia/WmWriter.h"

#include <QStringList>
#include <QtEndian>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxCommands = 8;
constexpr int kBlockBytes = 2205 * 4; // 50 ms of 16-bit stereo at 44.1 kHz
constexpr double kBlockTime = 500000; // in 100 ns units
constexpr qsizetype kPacketSize = 3200;
constexpr qsizetype kPayloadHead = 17;
// A session is begun again now and then, so its index does not grow forever.
constexpr int kInputsPerSession = 10000;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

struct Packets final : kelvo::IWmWriterSink
{
    std::vector<QByteArray> packets;

    void OnHeader(const QByteArray&) override {}
    void OnDataUnit(const QByteArray& packet, std::uint32_t) override { packets.push_back(packet); }
    void OnEndWriting() override {}
};

// A live session as the WMA encoder sets it up: its default profile with a
// script stream, capture PCM on the audio input.
struct Session
{
    kelvo::WmProfileManager profiles;
    kelvo::WmWriter writer;
    std::shared_ptr<Packets> sink = std::make_shared<Packets>();
    std::uint16_t scriptStream = 0;
    int scriptInput = -1;
    int audioInput = -1;
    double time = 0;
    int inputs = 0;

    Session()
    {
        const kelvo::WmProfilePtr profile = kelvo::WMLoadDefaultProfile(profiles);
        kelvo::WMAddScriptStream(*profile, 1000, 1000);
        scriptStream =
            kelvo::WMFindStreamByType(*profile, kelvo::WmMediaKind::Script)->streamNumber;
        writer.SetProfile(profile);
        writer.SetLiveSource(true);
        writer.AddSink(sink);
        for (int input = 0; input < writer.GetInputCount(); ++input) {
            if (writer.GetInputType(input) == kelvo::WmMediaKind::Script)
                scriptInput = input;
            else if (audioInput < 0)
                audioInput = input;
        }
        require(scriptInput >= 0 && audioInput >= 0);
        kelvo::WmWaveFormat pcm;
        pcm.formatTag = 1;
        pcm.channels = 2;
        pcm.samplesPerSec = 44100;
        pcm.avgBytesPerSec = 44100 * 4;
        pcm.blockAlign = 4;
        pcm.bitsPerSample = 16;
        writer.SetInputFormat(audioInput, pcm);
    }

    void begin()
    {
        if (inputs++ % kInputsPerSession != 0)
            return;
        if (writer.IsWriting())
            writer.EndWriting();
        writer.BeginWriting();
        time = 0;
    }

    std::uint64_t now() const { return static_cast<std::uint64_t>(std::llround(time)); }
};

// The objects of one stream in the packets, joined again.
std::vector<QByteArray> streamObjects(const std::vector<QByteArray>& packets, std::uint16_t stream)
{
    std::vector<QByteArray> objects;
    QByteArray partial;
    std::uint32_t expected = 0;
    for (const QByteArray& packet : packets) {
        require(packet.size() == kPacketSize);
        const auto count = std::uint8_t(packet.at(13)) & 0x3F;
        qsizetype at = 14;
        for (int i = 0; i < count; ++i) {
            require(at + kPayloadHead <= packet.size());
            const char* head = packet.constData() + at;
            const auto offset = qFromLittleEndian<std::uint32_t>(head + 2);
            const auto size = qFromLittleEndian<std::uint32_t>(head + 7);
            const auto length = qFromLittleEndian<std::uint16_t>(head + 15);
            require(at + kPayloadHead + length <= packet.size());
            if ((std::uint8_t(head[0]) & 0x7F) == stream) {
                if (offset == 0) {
                    require(partial.isEmpty());
                    expected = size;
                }
                require(offset == std::uint32_t(partial.size()) && size == expected);
                partial += packet.mid(at + kPayloadHead, length);
                if (std::uint32_t(partial.size()) == expected)
                    objects.push_back(std::exchange(partial, {}));
            }
            at += kPayloadHead + length;
        }
    }
    require(partial.isEmpty());
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Session session;
    if (size == 0)
        return 0;
    const bool withAudio = (data[0] & 1) != 0;
    QStringList texts;
    for (const QByteArray& part : kelvo::fuzz::splitParts(data + 1, size - 1, 2 * kMaxCommands))
        texts << QString::fromUtf8(part).remove(QChar(0));
    if (texts.size() % 2 != 0)
        texts << QString();

    session.begin();
    session.sink->packets.clear();
    const QByteArray silence(kBlockBytes, '\0');
    std::vector<QByteArray> written;
    for (qsizetype i = 0; i < texts.size(); i += 2) {
        if (withAudio) {
            session.writer.WriteSample(session.audioInput, session.now(), silence);
            session.time += kBlockTime;
        }
        written.push_back(kelvo::ScriptCommandSample(texts[i], texts[i + 1]));
        session.writer.WriteSample(session.scriptInput, session.now(), written.back());
    }
    session.writer.Flush();
    require(streamObjects(session.sink->packets, session.scriptStream) == written);
    return 0;
}
