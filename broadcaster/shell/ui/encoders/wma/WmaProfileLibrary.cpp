/*
 * Keeps a folder of ".prx" profile files, a profile manager made on first use, and turns profiles
 * into list rows. RefreshProfiles passes the current profile and every file through AddProfileRow,
 * which lists only single-bitrate profiles without video, and fills the folder with the system
 * profiles when it holds few files. The profile page adds and saves new or edited profiles through
 * the same folder and manager. Errors from the Windows Media calls come out as kelvo::Error; only
 * RefreshProfiles catches them, per file.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaProfileLibrary.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/MiscFunc.h"
#include "platform/winmedia/WmProfileManager.h"
#include "platform/winmedia/WmResult.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

// A folder listing fewer files than this makes RefreshProfiles write the system profiles into it.
constexpr int kFewestProfileFiles = 3;
const QString kProfileKey = QStringLiteral("Profile");

// Integer division truncates: 127600 gives "127".
QString kiloText(std::uint32_t value)
{
    return QString::number(value / 1000);
}

} // namespace

QString WmaProfileRow::caption() const
{
    // Rounds to the nearest kbit/s: 127600 bit/s gives "128 kbps", where kiloText would give
    // "127".
    return QString::asprintf("%0.0f kbps", bitrate / 1000.0);
}

QString WmaProfileRow::nameColumn() const
{
    return active ? QStringLiteral("[%1] %2").arg(QStringLiteral("Active"), name) : name;
}

WmaStreamRow WmaStreamRow::of(const WmStreamConfig& stream)
{
    const WmWaveFormat wave = WMGetStreamWaveFormat(stream);
    WmaStreamRow row;
    row.caption = QString::asprintf("%0.0f kb/s", stream.bitrate / 1000.0);
    row.description = WMGetStreamName(stream);
    row.bitrate = kiloText(stream.bitrate);
    // One decimal in kHz: 44100 samples per second gives "44.1".
    row.samplerate = QString::asprintf("%0.1f", wave.samplesPerSec / 1000.0);
    row.channels = QString::number(wave.channels);
    row.bitsPerSample = QString::number(wave.bitsPerSample);
    row.avgBytes = kiloText(wave.avgBytesPerSec);
    return row;
}

QString WmaStreamRow::details() const
{
    return QStringLiteral("Bitrate: %1 kbps\nSample rate: %2 kHz\nChannels: %3\n"
                          "Bits per sample: %4\nAvg. Kbytes/s: %5")
        .arg(bitrate, samplerate, channels, bitsPerSample, avgBytes);
}

WmaProfileLibrary::WmaProfileLibrary(const QString& programFolder)
    : m_folder(QDir(programFolder).filePath(QStringLiteral("WMProfiles")) + QLatin1Char('/'))
{
    QDir().mkpath(m_folder);
}

WmaProfileLibrary::~WmaProfileLibrary() = default;

WmProfileManager& WmaProfileLibrary::manager()
{
    // The manager is stored only after both creation and the version setting succeed, so a failure
    // leaves m_manager empty and the next call tries again.
    if (!m_manager) {
        auto made = WMCall(QStringLiteral("Unable to create ProfileManager"),
                           [] { return std::make_unique<WmProfileManager>(); });
        WMCall(QStringLiteral("Unable to set system profile version to WMT_VER_7_0"),
               [&made] { made->setSystemProfileVersion(kWmProfileVersion7); });
        m_manager = std::move(made);
    }
    return *m_manager;
}

WmProfilePtr WmaProfileLibrary::LoadProfile(const IConfigDoc& profileSection)
{
    WmProfileManager& profiles = manager();
    const QString text = profileSection.ReadString(kProfileKey, QString());
    // An empty or missing "Profile" key gives the default profile instead of an error.
    if (text.isEmpty())
        return WMLoadDefaultProfile(profiles);
    return WMCall(QStringLiteral("Unable to load Profile from data"),
                  [&] { return profiles.loadProfileByData(text); });
}

void WmaProfileLibrary::SaveProfile(IConfigDoc& profileSection, const WmProfile& profile)
{
    WmProfileManager& profiles = manager();
    const QString text = WMCall(QStringLiteral("Unable to save Profile data"),
                                [&] { return profiles.saveProfile(profile); });
    profileSection.WriteString(kProfileKey, text);
}

std::optional<WmaProfileRow> WmaProfileLibrary::AddProfileRow(const WmProfilePtr& profile,
                                                              const QString& fileName, bool active)
{
    // A profile without streams is as unreadable as the runtime finds it:
    // asking for its first stream fails.
    if (profile->streams.empty())
        WMCheck(wmhr::kInvalidArg, QStringLiteral("Unable to get Stream #0"));
    // Takes the bitrate of the last audio stream met; it stays 0 when there is none.
    std::uint32_t bitrate = 0;
    for (const WmStreamConfig& stream : profile->streams) {
        // A single stream of unrecognized kind turns the whole profile into an error, not just an
        // unlisted one.
        if (stream.kind == WmMediaKind::Other)
            WMCheck(wmhr::kFail,
                    QStringLiteral("Error: profile contains unrecognized media type."));
        if (stream.kind == WmMediaKind::Audio)
            bitrate = stream.bitrate;
    }
    // A multiple-bitrate profile or one with video gets no row but no error either, so callers
    // that save it afterwards still do.
    if (!WMIsSingleBitrateProfile(*profile) ||
        WMCountStreamsOfType(*profile, WmMediaKind::Video) > 0)
        return std::nullopt;
    WmaProfileRow row;
    row.profile = profile;
    row.fileName = fileName;
    row.active = active;
    row.bitrate = bitrate;
    row.name = WMGetProfileName(*profile);
    row.description = WMGetProfileDescription(*profile);
    return row;
}

std::vector<WmaProfileRow> WmaProfileLibrary::RefreshProfiles(const WmProfilePtr& current)
{
    std::vector<WmaProfileRow> rows;
    // Cleared on each refresh, so skipped() names only the failures of this pass.
    m_skipped.clear();
    WmProfileManager& profiles = manager();
    // The current profile comes first, with no file name and marked active; the page relies on
    // this to select row 0.
    if (current) {
        if (auto row = AddProfileRow(current, QString(), true))
            rows.push_back(std::move(*row));
    }
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({QStringLiteral("*.prx")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // One unreadable file must not keep the others from being offered.
        try {
            WmProfilePtr profile = WMLoadProfileFromFile(file.filePath(), profiles);
            if (auto row = AddProfileRow(profile, file.filePath(), false))
                rows.push_back(std::move(*row));
        } catch (const Error& error) {
            // The file is recorded with its error text and the loop goes on with the next file.
            m_skipped << QStringLiteral("%1: %2").arg(file.fileName(), error.text());
        }
    }
    // Counts every ".prx" found, readable or not: with two files in the folder, the system
    // profiles are written again on each refresh.
    if (files.size() < kFewestProfileFiles)
        CreateSystemProfiles(rows);
    return rows;
}

void WmaProfileLibrary::CreateSystemProfiles(std::vector<WmaProfileRow>& rows)
{
    WmProfileManager& profiles = manager();
    const int count = WMCall(QStringLiteral("Unable to get Profile count"),
                             [&] { return profiles.systemProfileCount(); });
    for (int index = 0; index < count; ++index) {
        WmProfilePtr profile = WMCall(QStringLiteral("Unable to load default Profile"),
                                      [&] { return profiles.loadSystemProfile(index); });
        const QString fileName =
            m_folder +
            UniqueFileName(m_folder, SafeFileName(QString::asprintf("System%02d.prx", index + 1)));
        if (auto row = AddProfileRow(profile, fileName, false))
            rows.push_back(std::move(*row));
        // Saved even when no row was made, so unlisted system profiles still end up in the folder
        // and count on the next refresh.
        WMSaveProfileToFile(fileName, profiles, *profile);
    }
}

QString WmaProfileLibrary::NewProfileFile(const QString& profileName) const
{
    // The profile's name with ".prx" added, made free in the folder by UniqueFileName.
    return m_folder + UniqueFileName(m_folder, SafeFileName(profileName) + QStringLiteral(".prx"));
}

void WmaProfileLibrary::SaveProfileFile(const QString& fileName, const WmProfile& profile)
{
    WMSaveProfileToFile(fileName, manager(), profile);
}

WmProfilePtr WmaProfileLibrary::BuildMultiBitrateProfile(const std::vector<WmStreamConfig>& streams)
{
    // No streams gives a null profile, not an empty one.
    if (streams.empty())
        return nullptr;
    WmProfileManager& profiles = manager();
    WmProfilePtr profile = WMCall(QStringLiteral("Unable to create empty profile"),
                                  [&] { return profiles.createEmptyProfile(kWmProfileVersion7); });
    WmMutualExclusion exclusion;
    exclusion.type = QString::fromLatin1(kWmBitrateExclusion);
    std::uint16_t number = 0;
    // Each stream is taken by value, so the caller's list is left unchanged; three streams are
    // numbered 1, 2 and 3 and all get the connection name "audio".
    for (WmStreamConfig stream : streams) {
        stream.streamNumber = ++number;
        stream.connectionName = QStringLiteral("audio");
        profile->streams.push_back(std::move(stream));
        exclusion.streamNumbers.push_back(number);
    }
    // A single bitrate exclusion lists every stream number, which makes the streams alternatives
    // of one another.
    profile->exclusions.push_back(std::move(exclusion));
    return profile;
}

} // namespace kelvo
