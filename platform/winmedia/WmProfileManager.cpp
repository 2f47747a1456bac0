/*
 * Serves profiles in three ways: from the fixed table of system profiles, from profile XML through
 * the profile XML functions, and as empty profiles. A system profile is built fresh on each load
 * by asking the codec catalogue for a format that fits the table entry. The manager also indexes
 * the catalogue's audio codecs and their formats. The catalogue is held shared and only read.
 * m_version, set through setSystemProfileVersion, is stamped on every system profile loaded
 * afterwards. Bad indices, unknown ids or versions, and formats the catalogue lacks all end in
 * WmFailure.
 */
#include "platform/winmedia/WmProfileManager.h"

#include "platform/winmedia/WmCodecCatalogue.h"
#include "platform/winmedia/WmProfileXml.h"
#include "platform/winmedia/WmResult.h"

#include <array>

namespace kelvo {

namespace {

// The system profiles: one audio stream each, Windows Media Audio 2, from
// modem to LAN listeners. The identities are this catalogue's own except the
// default's, which stored settings refer to. They never change, because
// settings and ".prx" files may name them.
struct SystemProfile
{
    const char* id;
    const char* name;
    const char* description;
    std::uint32_t bitrate;
    std::uint32_t samplesPerSec;
    std::uint16_t channels;
};

// The table's order is the index loadSystemProfile takes, so reordering changes which profile an
// index loads; the default sits at index 3. Each entry's bitrate (bit/s), sample rate and channel
// count are what find is asked for.
const std::array<SystemProfile, 7> kSystemProfiles{{
    {"{8E74C5C5-AA89-4783-AD4F-A88835F834E1}", "Audio for dial-up modems (24 kbps)",
     "Mono audio for listeners on 56 kbps modems.", 24000, 22050, 1},
    {"{9D26E9DE-A8F6-4E8C-AA21-3F9200F4EF3B}", "Audio for dial-up modems (32 kbps)",
     "FM radio quality stereo for listeners on 56 kbps modems.", 32000, 32000, 2},
    {"{7179FBF7-BD56-4A1E-81EF-5446E5927CE1}", "Audio for ISDN (48 kbps)",
     "Stereo audio for listeners on dual-channel ISDN.", 48000, 44100, 2},
    {kWmDefaultProfileId, "Audio for broadband (64 kbps)",
     "Near CD quality stereo for listeners on cable, DSL and faster connections.", 64000, 44100, 2},
    {"{FBDC64CE-C4F3-49D1-8EB5-C61614CDC77B}", "Audio for broadband (96 kbps)",
     "CD quality stereo for listeners on cable, DSL and faster connections.", 96000, 44100, 2},
    {"{149942D8-9024-43E4-B8F7-7D4799FE5B80}", "Audio for local networks (128 kbps)",
     "CD quality stereo for listeners on a local network.", 128000, 44100, 2},
    {"{888AE6E9-94C6-4FC1-957F-E2A46DBA9804}", "Audio for local networks (192 kbps)",
     "Transparent stereo for listeners on a local network.", 192000, 44100, 2},
}};

// Every table entry is looked up with this one format tag, so no system profile can ask for a
// different tag.
constexpr std::uint16_t kSystemFormatTag = 0x0161;

} // namespace

WmProfileManager::WmProfileManager() : WmProfileManager(WmCodecCatalogue::shared()) {}

WmProfileManager::WmProfileManager(std::shared_ptr<const WmCodecCatalogue> codecs)
    : m_codecs(std::move(codecs))
{
}

WmProfileManager::~WmProfileManager() = default;

void WmProfileManager::setSystemProfileVersion(std::uint32_t version)
{
    // Only the 7.0 value passes; anything else throws before assigning, so m_version keeps its old
    // value for later loads.
    if (version != kWmProfileVersion7)
        throw WmFailure(
            wmhr::kInvalidArg,
            QStringLiteral("System profile version 0x%1 is not known").arg(version, 0, 16));
    m_version = version;
}

int WmProfileManager::systemProfileCount() const
{
    return static_cast<int>(kSystemProfiles.size());
}

WmProfilePtr WmProfileManager::loadSystemProfile(int index) const
{
    if (index < 0 || index >= systemProfileCount())
        throw WmFailure(wmhr::kInvalidArg,
                        QStringLiteral("There is no system profile %1").arg(index));
    const SystemProfile& system = kSystemProfiles[static_cast<std::size_t>(index)];
    int codec = 0;
    int format = 0;
    // codec and format are used only when find succeeds, as the indices handed to streamConfig.
    // Without a match, the error names the wanted bitrate, rate and channels, with the tag in hex
    // (161).
    if (!m_codecs->find(kSystemFormatTag, system.bitrate, system.samplesPerSec, system.channels,
                        codec, format))
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("The encoder cannot make %1 with format tag 0x%2")
                            .arg(WmCodecCatalogue::describe(system.bitrate, system.samplesPerSec,
                                                            system.channels))
                            .arg(kSystemFormatTag, 0, 16));
    auto profile = std::make_shared<WmProfile>();
    profile->version = m_version;
    profile->name = QString::fromLatin1(system.name);
    profile->description = QString::fromLatin1(system.description);
    // The catalogue's stream configuration supplies the media type and wave format. Only the
    // stream number, the names and the profile's single stream slot are set here. Number 1 lies in
    // the range checkWmProfile accepts.
    WmStreamConfig stream = m_codecs->streamConfig(codec, format);
    stream.streamNumber = 1;
    stream.streamName = QStringLiteral("Audio Stream");
    stream.connectionName = QStringLiteral("audio");
    profile->streams.push_back(stream);
    return profile;
}

WmProfilePtr WmProfileManager::loadProfileByID(const QString& guid) const
{
    for (std::size_t i = 0; i < kSystemProfiles.size(); ++i) {
        // Surrounding spaces and letter case are ignored, so the default's id typed in lower case
        // still loads index 3. Only the table's ids are known; profiles read from XML are never
        // found here.
        if (guid.trimmed().compare(QLatin1String(kSystemProfiles[i].id), Qt::CaseInsensitive) == 0)
            return loadSystemProfile(static_cast<int>(i));
    }
    throw WmFailure(wmhr::kInvalidArg, QStringLiteral("There is no system profile %1").arg(guid));
}

WmProfilePtr WmProfileManager::loadProfileByData(const QString& xml) const
{
    return std::make_shared<WmProfile>(readWmProfileXml(xml));
}

QString WmProfileManager::saveProfile(const WmProfile& profile) const
{
    return writeWmProfileXml(profile);
}

// Unlike setSystemProfileVersion, any version is taken as given, and the profile starts with no
// name, no streams and no exclusions.
WmProfilePtr WmProfileManager::createEmptyProfile(std::uint32_t version) const
{
    auto profile = std::make_shared<WmProfile>();
    profile->version = version;
    return profile;
}

int WmProfileManager::audioCodecCount() const
{
    return static_cast<int>(m_codecs->codecs().size());
}

QString WmProfileManager::audioCodecName(int codec) const
{
    if (codec < 0 || codec >= audioCodecCount())
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("There is no audio codec %1").arg(codec));
    return m_codecs->codecs()[static_cast<std::size_t>(codec)].name;
}

int WmProfileManager::audioCodecFormatCount(int codec) const
{
    if (codec < 0 || codec >= audioCodecCount())
        throw WmFailure(wmhr::kInvalidArg, QStringLiteral("There is no audio codec %1").arg(codec));
    return static_cast<int>(m_codecs->codecs()[static_cast<std::size_t>(codec)].formats.size());
}

WmStreamConfig WmProfileManager::audioCodecFormat(int codec, int format) const
{
    // audioCodecFormatCount checks codec first, so asking for codec 9 when there are 2 codecs
    // throws "There is no audio codec 9" before format is looked at.
    if (format < 0 || format >= audioCodecFormatCount(codec))
        throw WmFailure(wmhr::kInvalidArg,
                        QStringLiteral("Audio codec %1 has no format %2").arg(codec).arg(format));
    return m_codecs->streamConfig(codec, format);
}

QString WmProfileManager::audioCodecFormatDescription(int codec, int format) const
{
    if (format < 0 || format >= audioCodecFormatCount(codec))
        throw WmFailure(wmhr::kInvalidArg,
                        QStringLiteral("Audio codec %1 has no format %2").arg(codec).arg(format));
    return m_codecs->codecs()[static_cast<std::size_t>(codec)]
        .formats[static_cast<std::size_t>(format)]
        .description;
}

} // namespace kelvo
