/*
 * Tests `WmaProfileLibrary`, which keeps profile files in a WMProfiles folder under the program
 * folder, lists them as rows, names new files and moves profiles to and from a settings section.
 * Each fixture works in a fresh temporary folder, with a `WmProfileManager` supplying the default
 * and system profiles. `AddProfileRow` decides which profiles get a row. `RefreshProfiles` scans
 * the folder, seeds it with system profiles when it holds fewer than three files, and puts the
 * current profile first. The other tests cover file naming, building a multi-bitrate profile, and
 * the XML round trip.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaProfileLibrary.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/Error.h"
#include "platform/winmedia/WmProfileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class WmaProfileLibraryTest : public ::testing::Test
{
protected:
    // As the program gives it: no separator at the end.
    QString programFolder() const { return m_root.path(); }
    // The expected path ends with a slash, so `library.folder()` must add `/WMProfiles/` itself
    // and keep the trailing separator.
    QString profileFolder() const { return programFolder() + QStringLiteral("/WMProfiles/"); }
    QStringList profileFiles() const
    {
        // Only `.prx` files are listed, sorted by name, so comparing against a built list does not
        // depend on directory order.
        return QDir(profileFolder()).entryList({QStringLiteral("*.prx")}, QDir::Files, QDir::Name);
    }
    // Each call loads a new default profile, so a test can change one copy without touching
    // another.
    WmProfilePtr defaultProfile() { return WMLoadDefaultProfile(m_manager); }

    QTemporaryDir m_root;
    WmProfileManager m_manager;
};

// Returns the text of an `Error` thrown by the call, or a marker when nothing was thrown, so
// `EXPECT_EQ` on the result shows what happened either way. Exceptions of other types are not
// caught here and pass through.
QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.text();
    }
    return QStringLiteral("<no failure>");
}

TEST_F(WmaProfileLibraryTest, TheProfileFolderIsMadeUnderTheProgramFolder)
{
    WmaProfileLibrary library(programFolder());
    EXPECT_EQ(library.folder(), profileFolder());
    EXPECT_TRUE(QFileInfo(profileFolder()).isDir());
}

TEST_F(WmaProfileLibraryTest, OnlyProfilesWithOneAudioStreamAndNoVideoGetARow)
{
    WmProfilePtr single = defaultProfile();
    single->name = QStringLiteral("Talk");
    single->description = QStringLiteral("For speech");
    WMFindAudioStream(*single)->bitrate = 48000;
    // The caption is the audio bitrate in whole kbps (48000 gives "48 kbps"). The name column gets
    // the "[Active] " prefix only when the row is active.
    const auto row = WmaProfileLibrary::AddProfileRow(single, QStringLiteral("/x/Talk.prx"), true);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->caption(), QStringLiteral("48 kbps"));
    EXPECT_EQ(row->nameColumn(), QStringLiteral("[Active] Talk"));
    EXPECT_EQ(row->description, QStringLiteral("For speech"));
    EXPECT_EQ(row->fileName, QStringLiteral("/x/Talk.prx"));
    EXPECT_EQ(row->profile, single);
    EXPECT_TRUE(row->active);
    // A copy with `active` cleared shows that the prefix comes from the flag, not from the stored
    // name.
    WmaProfileRow inactive = *row;
    inactive.active = false;
    EXPECT_EQ(inactive.nameColumn(), QStringLiteral("Talk"));

    WmProfilePtr twoAudio = defaultProfile();
    // Copying the existing audio stream gives a profile with two audio streams. The next two
    // profiles add a video stream and hold only a script stream.
    twoAudio->streams.push_back(*WMFindAudioStream(*twoAudio));
    WmProfilePtr withVideo = defaultProfile();
    WmStreamConfig video;
    video.kind = WmMediaKind::Video;
    withVideo->streams.push_back(video);
    WmProfilePtr scriptOnly = std::make_shared<WmProfile>();
    WmStreamConfig script;
    script.kind = WmMediaKind::Script;
    scriptOnly->streams.push_back(script);
    for (const WmProfilePtr& unlisted : {twoAudio, withVideo, scriptOnly})
        EXPECT_FALSE(WmaProfileLibrary::AddProfileRow(unlisted, QString(), false).has_value());
}

TEST_F(WmaProfileLibraryTest, ProfilesItCannotReadAreReportedWithTheRuntimesResult)
{
    auto empty = std::make_shared<WmProfile>();
    // A profile with no streams at all throws, rather than just being skipped like the unlisted
    // shapes.
    EXPECT_EQ(failureOf([&] { WmaProfileLibrary::AddProfileRow(empty, QString(), false); }),
              QStringLiteral("Unable to get Stream #0 (hr=$80070057)"));
    WmProfilePtr strange = defaultProfile();
    WmStreamConfig other;
    other.kind = WmMediaKind::Other;
    strange->streams.push_back(other);
    EXPECT_EQ(failureOf([&] { WmaProfileLibrary::AddProfileRow(strange, QString(), false); }),
              QStringLiteral("Error: profile contains unrecognized media type. (hr=$80004005)"));
}

TEST_F(WmaProfileLibraryTest, AFolderWithFewerThanThreeFilesGetsTheSystemProfiles)
{
    WmaProfileLibrary library(programFolder());
    const int systemProfiles = m_manager.systemProfileCount();
    ASSERT_GT(systemProfiles, 0);
    WmProfilePtr current = defaultProfile();
    // The folder starts empty, which is fewer than three files, so refreshing writes one
    // `SystemNN.prx` per system profile, numbered from 01 with two digits.
    const std::vector<WmaProfileRow> rows = library.RefreshProfiles(current);

    QStringList expected;
    for (int n = 1; n <= systemProfiles; ++n)
        expected << QString::asprintf("System%02d.prx", n);
    EXPECT_EQ(profileFiles(), expected);
    ASSERT_FALSE(rows.empty());
    // The first row is the profile passed in: active and tied to no file. Every row after it comes
    // from a file in the folder.
    EXPECT_TRUE(rows.front().active);
    EXPECT_EQ(rows.front().profile, current);
    EXPECT_TRUE(rows.front().fileName.isEmpty());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].active);
        EXPECT_TRUE(rows[i].fileName.startsWith(profileFolder())) << rows[i].fileName.toStdString();
    }
    // Each written file holds its system profile.
    const WmProfilePtr first =
        WMLoadProfileFromFile(profileFolder() + QStringLiteral("System01.prx"), m_manager);
    // `System01.prx` must load back equal to system profile index 0, so the numbering starts at
    // one for index zero.
    EXPECT_EQ(*first, *m_manager.loadSystemProfile(0));

    // The next opening finds them and writes nothing more.
    const std::vector<WmaProfileRow> again = library.RefreshProfiles(nullptr);
    // With `nullptr` as the current profile there is no active row, so the list is one row shorter
    // and no files are added.
    EXPECT_EQ(profileFiles(), expected);
    EXPECT_EQ(again.size(), rows.size() - 1);
}

TEST_F(WmaProfileLibraryTest, UnreadableFilesAreLeftOutAndTheOthersStillListed)
{
    WmaProfileLibrary library(programFolder());
    WmProfilePtr good = defaultProfile();
    good->name = QStringLiteral("Good");
    // The folder ends up with three files: one valid profile, one of plain bytes, and one profile
    // with no streams.
    WMSaveProfileToFile(profileFolder() + QStringLiteral("good.prx"), m_manager, *good);
    QFile broken(profileFolder() + QStringLiteral("broken.prx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a profile");
    broken.close();
    WmProfilePtr noStreams = defaultProfile();
    noStreams->streams.clear();
    QFile empty(profileFolder() + QStringLiteral("empty.prx"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    const QString text = m_manager.saveProfile(*noStreams);
    // The profile text is written as raw UTF-16 code units, two bytes each, with no byte-order
    // mark or terminator.
    empty.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    empty.close();

    const std::vector<WmaProfileRow> rows = library.RefreshProfiles(nullptr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().name, QStringLiteral("Good"));
    // The two unreadable files are recorded in `skipped()` rather than stopping the scan.
    EXPECT_EQ(library.skipped().size(), 2);
    // Three files were there: no system profiles are added.
    EXPECT_EQ(profileFiles().size(), 3);
}

TEST_F(WmaProfileLibraryTest, NewProfileFilesAreSafeAndUnique)
{
    WmaProfileLibrary library(programFolder());
    // Spaces at both ends are trimmed and `/` and `:` become `_`, so " News/Talk: 32k " becomes
    // "News_Talk_ 32k.prx".
    const QString first = library.NewProfileFile(QStringLiteral(" News/Talk: 32k "));
    EXPECT_EQ(first, profileFolder() + QStringLiteral("News_Talk_ 32k.prx"));
    library.SaveProfileFile(first, *defaultProfile());
    // Once that name exists on disk, the next request for it gets a "1" prefix.
    EXPECT_EQ(library.NewProfileFile(QStringLiteral("News/Talk: 32k")),
              profileFolder() + QStringLiteral("1News_Talk_ 32k.prx"));
    // The slash in "../up" is replaced, so the name cannot leave the profile folder; the dots
    // stay.
    EXPECT_EQ(library.NewProfileFile(QStringLiteral("../up")),
              profileFolder() + QStringLiteral(".._up.prx"));
}

TEST_F(WmaProfileLibraryTest, AMultiBitrateProfileHoldsTheStreamsAsOneBitrateExclusion)
{
    WmaProfileLibrary library(programFolder());
    // An empty stream list gives no profile at all.
    EXPECT_EQ(library.BuildMultiBitrateProfile({}), nullptr);
    ASSERT_GE(m_manager.audioCodecCount(), 1);
    ASSERT_GE(m_manager.audioCodecFormatCount(0), 3);
    std::vector<WmStreamConfig> streams;
    // The formats go in as 2, 0, 1. The built profile keeps that order and numbers the streams 1,
    // 2, 3, all named "audio".
    for (int format : {2, 0, 1})
        streams.push_back(m_manager.audioCodecFormat(0, format));
    const WmProfilePtr profile = library.BuildMultiBitrateProfile(streams);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->version, kWmProfileVersion7);
    ASSERT_EQ(profile->streams.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(profile->streams[i].streamNumber, i + 1);
        EXPECT_EQ(profile->streams[i].connectionName, QStringLiteral("audio"));
        EXPECT_EQ(profile->streams[i].wave, streams[i].wave);
        EXPECT_EQ(profile->streams[i].bitrate, streams[i].bitrate);
    }
    ASSERT_EQ(profile->exclusions.size(), 1u);
    EXPECT_EQ(profile->exclusions[0].type, QString::fromLatin1(kWmBitrateExclusion));
    // A single bitrate exclusion lists all three stream numbers in order.
    EXPECT_EQ(profile->exclusions[0].streamNumbers, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_TRUE(WMIsMultiBitrateProfile(*profile));

    // It survives the trip through the section as XML text.
    auto section = std::make_shared<TConfigDoc_XML>(QString())->GetSection(QStringLiteral("P"));
    // The profile is saved into a section of an in-memory XML document, built with an empty path,
    // and loaded back for an equality check.
    library.SaveProfile(*section, *profile);
    EXPECT_EQ(*library.LoadProfile(*section), *profile);
}

TEST_F(WmaProfileLibraryTest, AnEmptyOrMissingProfileTextIsTheDefaultSystemProfile)
{
    WmaProfileLibrary library(programFolder());
    auto section = std::make_shared<TConfigDoc_XML>(QString())->GetSection(QStringLiteral("P"));
    // A missing "Profile" key and an empty one both load as the default profile. Malformed text
    // throws, with a message prefix and an `hr` suffix.
    EXPECT_EQ(*library.LoadProfile(*section), *defaultProfile());
    section->WriteString(QStringLiteral("Profile"), QString());
    EXPECT_EQ(*library.LoadProfile(*section), *defaultProfile());
    section->WriteString(QStringLiteral("Profile"), QStringLiteral("<nonsense"));
    const QString failure = failureOf([&] { library.LoadProfile(*section); });
    EXPECT_TRUE(failure.startsWith(QLatin1String("Unable to load Profile from data")));
    EXPECT_TRUE(failure.endsWith(QLatin1String("(hr=$c00d0bc6)"))) << failure.toStdString();
}

TEST(WmaStreamRow, ShowsTheStreamsFormatInTheUnitsOfItsColumns)
{
    WmStreamConfig stream;
    stream.bitrate = 64040;
    stream.streamName = QStringLiteral("64 kbps, 44 kHz, stereo (Windows Media Audio 9.2)");
    stream.wave.samplesPerSec = 44100;
    stream.wave.channels = 2;
    stream.wave.bitsPerSample = 16;
    stream.wave.avgBytesPerSec = 8005;
    // The caption uses "kb/s" with the bitrate rounded to whole kilobits (64040 gives "64"). The
    // details show 44100 Hz as "44.1 kHz" and 8005 bytes per second as "8" kbytes.
    const WmaStreamRow row = WmaStreamRow::of(stream);
    EXPECT_EQ(row.caption, QStringLiteral("64 kb/s"));
    EXPECT_EQ(row.description, stream.streamName);
    EXPECT_EQ(row.details(), QStringLiteral("Bitrate: 64 kbps\nSample rate: 44.1 kHz\n"
                                            "Channels: 2\nBits per sample: 16\nAvg. Kbytes/s: 8"));
}

} // namespace
} // namespace kelvo
