// Script commands as the automation bus hands them to the encoders (key and
// value, texts without zero characters), written by a WMA encoder with a
// script stream into its archive: the first byte says whether 50 ms of audio
// go before each command; the rest holds key, value, key, value... apart by
// the mark. Every command comes out of the file's script stream whole and
// in order.
#include "broadcaster/engine/TWMEncoder.h"
#include "broadcaster/engine/WMUtils.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/winmedia/WmProfileManager.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxCommands = 8;
constexpr int kBlockBytes = 2205 * 4; // 50 ms of 16-bit stereo at 44.1 kHz
constexpr qsizetype kDataObjectHeader = 50;
constexpr qsizetype kPayloadHead = 17;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

struct Writer
{
    kelvo::fuzz::ScratchFolder scratch;
    kelvo::WmProfileManager profiles;
    kelvo::WmProfilePtr profile;
    std::uint16_t scriptStream = 0;

    Writer()
    {
        profile = kelvo::WMLoadDefaultProfile(profiles);
        kelvo::WMAddScriptStream(*profile, 1000, 1000);
        scriptStream =
            kelvo::WMFindStreamByType(*profile, kelvo::WmMediaKind::Script)->streamNumber;
    }
};

// The objects of one stream in the file's data packets, joined again.
std::vector<QByteArray> streamObjects(const QByteArray& file, std::uint16_t stream)
{
    require(file.size() >= 24);
    const auto headerSize = qFromLittleEndian<std::uint64_t>(file.constData() + 16);
    require(headerSize + kDataObjectHeader <= std::uint64_t(file.size()));
    const char* data = file.constData() + headerSize;
    const auto packets = qFromLittleEndian<std::uint64_t>(data + 40);
    const qsizetype first = qsizetype(headerSize) + kDataObjectHeader;
    require(packets == 0 || (file.size() - first) / qsizetype(packets) >= 3200);

    std::vector<QByteArray> objects;
    QByteArray partial;
    std::uint32_t expected = 0;
    for (std::uint64_t p = 0; p < packets; ++p) {
        const QByteArray packet = file.mid(first + qsizetype(p) * 3200, 3200);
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
    static Writer writer;
    if (size == 0)
        return 0;
    const bool withAudio = (data[0] & 1) != 0;
    QStringList texts;
    for (const QByteArray& part : kelvo::fuzz::splitParts(data + 1, size - 1, 2 * kMaxCommands))
        texts << QString::fromUtf8(part).remove(QChar(0));
    if (texts.size() % 2 != 0)
        texts << QString();

    kelvo::ManualClock clock;
    kelvo::TWMEncoder encoder(clock);
    encoder.Profile = writer.profile;
    encoder.ArchiveFile = writer.scratch.path(QStringLiteral("script.wma"));
    encoder.Open(kelvo::DefaultPCMFormat);
    require(encoder.Active() && encoder.ScriptInput().has_value());
    const QByteArray silence(kBlockBytes, '\0');
    std::vector<QByteArray> written;
    for (qsizetype i = 0; i < texts.size(); i += 2) {
        if (withAudio)
            encoder.WritePCM(reinterpret_cast<const std::uint8_t*>(silence.constData()),
                             kBlockBytes);
        encoder.WriteScriptCommand(texts[i], texts[i + 1]);
        written.push_back(kelvo::ScriptCommandSample(texts[i], texts[i + 1]));
    }
    encoder.Close();
    require(encoder.LastError().isEmpty());

    QFile file(encoder.ArchiveFile);
    require(file.open(QIODevice::ReadOnly));
    require(streamObjects(file.readAll(), writer.scriptStream) == written);
    return 0;
}
