/*
 * Helpers over WmProfile and the profile manager. They load the default profile and its audio
 * stream, find and count streams by kind, and match a stream to a codec and codec format. They
 * also list codecs and formats for a settings page, add a script stream, and save or load a
 * profile as a UTF-16LE file. Runtime calls go through WMCall with a step text, and WMCheck turns
 * a failing result into Error.
 */
#include "broadcaster/engine/wma/WMUtils.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmResult.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

namespace {

QString failureText(const QString& text, std::uint32_t hr)
{
    // Unlike FormatHR, this adds no operator reason; hr is shown in lower-case hex without
    // padding.
    return QStringLiteral("%1 (hr=$%2)").arg(text, QString::number(hr, 16));
}

} // namespace

void WMCheck(std::uint32_t hr, const QString& text)
{
    // Only results with the top bit set throw.
    if (hr & 0x80000000u)
        throw Error(failureText(text, hr));
}

WmProfilePtr WMLoadDefaultProfile(WmProfileManager& manager)
{
    return WMCall(QStringLiteral("Unable to load default Profile"), [&] {
        return manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId));
    });
}

WmStreamConfig WMGetDefaultAudioStream(WmProfileManager& manager)
{
    const WmProfilePtr profile = WMLoadDefaultProfile(manager);
    // A copy of the first audio stream is returned; the profile itself is not kept.
    if (const WmStreamConfig* stream = WMFindAudioStream(*profile))
        return *stream;
    // A profile without an audio stream is reported through WMCheck.
    WMCheck(wmhr::kUnexpected, QStringLiteral("Unable to find the audio stream of the default "
                                              "Profile"));
    return {};
}

WmStreamConfig* WMFindStreamByType(WmProfile& profile, WmMediaKind kind)
{
    // Returns the first stream of that kind, or null when there is none.
    auto found = std::find_if(profile.streams.begin(), profile.streams.end(),
                              [kind](const WmStreamConfig& s) { return s.kind == kind; });
    return found == profile.streams.end() ? nullptr : &*found;
}

const WmStreamConfig* WMFindStreamByType(const WmProfile& profile, WmMediaKind kind)
{
    // The const overload shares the search and returns the result as const.
    return WMFindStreamByType(const_cast<WmProfile&>(profile), kind);
}

WmStreamConfig* WMFindAudioStream(WmProfile& profile)
{
    return WMFindStreamByType(profile, WmMediaKind::Audio);
}

int WMCountStreamsOfType(const WmProfile& profile, WmMediaKind kind)
{
    return static_cast<int>(
        std::count_if(profile.streams.begin(), profile.streams.end(),
                      [kind](const WmStreamConfig& s) { return s.kind == kind; }));
}

int WMCountAudioStreams(const WmProfile& profile)
{
    return WMCountStreamsOfType(profile, WmMediaKind::Audio);
}

bool WMIsSingleBitrateProfile(const WmProfile& profile)
{
    // Exactly one audio stream; a profile with none counts as neither single nor multi-bitrate.
    return WMCountAudioStreams(profile) == 1;
}

bool WMIsMultiBitrateProfile(const WmProfile& profile)
{
    return WMCountAudioStreams(profile) > 1;
}

QString WMGetProfileName(const WmProfile& profile)
{
    return profile.name;
}

QString WMGetProfileDescription(const WmProfile& profile)
{
    return profile.description;
}

QString WMGetStreamName(const WmStreamConfig& stream)
{
    return stream.streamName;
}

WmWaveFormat WMGetStreamWaveFormat(const WmStreamConfig& stream)
{
    return stream.wave;
}

void WMCopyStreamSettings(const WmStreamConfig& from, WmStreamConfig& to)
{
    // The media type, as the runtime's media properties hold it.
    to.kind = from.kind;
    // The stream number, names and connection name of the target are kept.
    to.majorType = from.majorType;
    to.subType = from.subType;
    to.fixedSizeSamples = from.fixedSizeSamples;
    to.temporalCompression = from.temporalCompression;
    to.sampleSize = from.sampleSize;
    to.wave = from.wave;
    to.bufferWindow = from.bufferWindow;
    to.bitrate = from.bitrate;
}

bool WMFindCodecIndex(WmProfileManager& codecs, const WmStreamConfig& stream, int& codecIndex)
{
    const int count = WMCall(QStringLiteral("Could not get the count of audio codecs"),
                             [&] { return codecs.audioCodecCount(); });
    for (int codec = 0; codec < count; ++codec) {
        const int formats = WMCall(QStringLiteral("Could not get the codec format count"),
                                   [&] { return codecs.audioCodecFormatCount(codec); });
        // A codec without formats is skipped, since the match uses its first format.
        if (formats == 0)
            continue;
        const WmStreamConfig first = WMCall(QStringLiteral("Could not get CODEC format"),
                                            [&] { return codecs.audioCodecFormat(codec, 0); });
        // Matched by the subtype of the codec's first format, ignoring case; the first matching
        // codec wins.
        if (first.subType.compare(stream.subType, Qt::CaseInsensitive) == 0) {
            codecIndex = codec;
            return true;
        }
    }
    return false;
}

bool WMFindCodecFormatIndex(WmProfileManager& codecs, const WmStreamConfig& stream, int& codecIndex,
                            int& formatIndex)
{
    int codec = 0;
    if (!WMFindCodecIndex(codecs, stream, codec))
        return false;
    // A codec that reports no formats is still asked for its first.
    const int count = std::max(1, WMCall(QStringLiteral("Could not get the count of audio codecs"),
                                         [&] { return codecs.audioCodecFormatCount(codec); }));
    const WmWaveFormat& wanted = stream.wave;
    for (int format = 0; format < count; ++format) {
        const WmWaveFormat wave = WMCall(QStringLiteral("Could not get CODEC format"), [&] {
                                      return codecs.audioCodecFormat(codec, format);
                                  }).wave;
        // Five wave fields must be equal; blockAlign is not compared. The first matching format
        // wins.
        if (wave.formatTag == wanted.formatTag && wave.channels == wanted.channels &&
            wave.samplesPerSec == wanted.samplesPerSec &&
            wave.bitsPerSample == wanted.bitsPerSample &&
            wave.avgBytesPerSec == wanted.avgBytesPerSec) {
            codecIndex = codec;
            formatIndex = format;
            return true;
        }
    }
    return false;
}

void WMListAudioCodecs(WmProfileManager& codecs, std::vector<TCodecInfo>& list)
{
    const int count = WMCall(QStringLiteral("Could not get the count of audio codecs"),
                             [&] { return codecs.audioCodecCount(); });
    for (int codec = 0; codec < count; ++codec) {
        TCodecInfo info;
        info.CodecIndex = codec;
        info.Name = WMCall(QStringLiteral("Could not get the codec name"),
                           [&] { return codecs.audioCodecName(codec); });
        info.FormatCount = WMCall(QStringLiteral("Could not get the codec format count"),
                                  [&] { return codecs.audioCodecFormatCount(codec); });
        // Template stays default-built when the codec has no formats.
        if (info.FormatCount > 0)
            info.Template = WMCall(QStringLiteral("Unable to get template stream format for CODEC"),
                                   [&] { return codecs.audioCodecFormat(codec, 0); });
        list.push_back(std::move(info));
    }
}

void WMListCodecFormats(WmProfileManager& codecs, int codecIndex, TCodecFormatList& list,
                        bool skipAV)
{
    const int count = WMCall(QStringLiteral("Unable to get codec format count"),
                             [&] { return codecs.audioCodecFormatCount(codecIndex); });
    if (count == 0) {
        // A codec with no formats gets one entry for index 0, as WMFindCodecFormatIndex also asks
        // for format 0.
        list.emplace_back(QStringLiteral("Standard CODEC format"), 0);
        return;
    }
    for (int format = 0; format < count; ++format) {
        const QString name = WMCall(QStringLiteral("Unable to get format name"), [&] {
            return codecs.audioCodecFormatDescription(codecIndex, format);
        });
        // Each entry keeps its codec format index. For example, formats 0 "a A/V" and 1 "b" with
        // skipAV set yield the single entry ("b", 1).
        if (skipAV && name.contains(QLatin1String("A/V")))
            continue;
        list.emplace_back(name, format);
    }
}

void WMAddScriptStream(WmProfile& profile, std::uint32_t bitrate, std::uint32_t bufferWindow)
{
    // The new stream takes the lowest stream number the profile leaves free.
    std::uint16_t number = 1;
    // For example, streams numbered 1, 2 and 4 give the new stream number 3.
    while (std::any_of(profile.streams.begin(), profile.streams.end(),
                       [number](const WmStreamConfig& s) { return s.streamNumber == number; }))
        ++number;
    // A number above 63 is rejected through WMCheck.
    if (number > 63)
        WMCheck(wmhr::kInvalidArg, QStringLiteral("Unable to add script stream to profile"));
    WmStreamConfig script;
    script.kind = WmMediaKind::Script;
    script.majorType = wmMajorTypeGuid(WmMediaKind::Script);
    // A null subtype, with no fixed sample size and no temporal compression.
    script.subType = wmNullGuid();
    script.fixedSizeSamples = false;
    script.temporalCompression = false;
    script.streamNumber = number;
    script.bufferWindow = bufferWindow;
    script.bitrate = bitrate;
    script.connectionName = QStringLiteral("script");
    script.streamName = QStringLiteral("ScriptStream");
    profile.streams.push_back(script);
}

void WMSaveProfileToFile(const QString& fileName, WmProfileManager& manager,
                         const WmProfile& profile)
{
    const QString text = WMCall(QStringLiteral("Unable to read profile data"),
                                [&] { return manager.saveProfile(profile); });
    QByteArray bytes;
    // Room for the text plus the terminating zero.
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text)
        appendLe16(bytes, c.unicode());
    bytes.append(2, '\0'); // the terminating zero character
    // Written through writeFileAtomically.
    writeFileAtomically(fileName, bytes);
}

WmProfilePtr WMLoadProfileFromFile(const QString& fileName, WmProfileManager& manager)
{
    // A missing path or a directory is rejected before any read.
    if (!QFileInfo(fileName).isFile())
        WMCheck(wmhr::kUnexpected, QStringLiteral("Profile file does not exists: ") + fileName);
    // A profile is a few kilobytes of XML; a file far larger is none, and
    // read whole it would hold the settings page for seconds.
    constexpr FileSizeCap kProfileCap{1024 * 1024, "a profile"};
    const QByteArray bytes = readWholeFile(fileName, kProfileCap);
    // An empty file is rejected here.
    if (bytes.isEmpty())
        WMCheck(wmhr::kUnexpected, QStringLiteral("Profile file empty: ") + fileName);
    // UTF-16LE; a byte-order mark some editors add is passed over, and the
    // text ends at its terminating zero or at the end of the file.
    qsizetype start = bytes.startsWith("\xFF\xFE") ? 2 : 0;
    QString text;
    text.reserve((bytes.size() - start) / 2);
    // An odd trailing byte is dropped.
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(readLe16(bytes, i))));
    return WMCall(QStringLiteral("Error loading profile"),
                  [&] { return manager.loadProfileByData(text); });
}

} // namespace kelvo
