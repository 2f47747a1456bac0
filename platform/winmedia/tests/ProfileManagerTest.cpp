/*
 * Tests the profile manager, which builds profiles from the shared codec catalogue. It covers the
 * default profile by identity, numbered system profiles, per-codec formats, empty profiles and a
 * save-load round trip. Failures are WmFailure exceptions whose code is read through hr(). One
 * test builds the manager on a catalogue without Windows Media Audio 2 to show that the default
 * profile depends on that encoder.
 */
#include "platform/winmedia/WmCodecCatalogue.h"
#include "platform/winmedia/WmProfileManager.h"
#include "platform/winmedia/WmResult.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvo {
namespace {

TEST(WmProfileManager, TheDefaultProfileIsOneStereoStreamOfWindowsMediaAudio2)
{
    WmProfileManager manager;
    const WmProfilePtr profile = manager.loadProfileByID(
        QString::fromLatin1(kWmDefaultProfileId).toLower()); // identities ignore case
    EXPECT_EQ(profile->version, kWmProfileVersion7);
    EXPECT_FALSE(profile->name.isEmpty());
    EXPECT_FALSE(profile->description.isEmpty());
    ASSERT_EQ(profile->streams.size(), 1u);
    const WmStreamConfig& audio = profile->streams[0];
    EXPECT_EQ(audio.kind, WmMediaKind::Audio);
    EXPECT_EQ(audio.streamNumber, 1);
    EXPECT_EQ(audio.subType, QStringLiteral("{00000161-0000-0010-8000-00AA00389B71}"));
    EXPECT_EQ(audio.bitrate, 64000u);
    EXPECT_EQ(audio.wave.samplesPerSec, 44100u);
    EXPECT_EQ(audio.wave.channels, 2);
    // A stream sample is one encoded block of the wave format.
    EXPECT_EQ(audio.sampleSize, audio.wave.blockAlign);
}

TEST(WmProfileManager, SystemProfilesAreDistinctSingleStreamsOfCatalogueFormats)
{
    WmProfileManager manager;
    std::set<QString> names;
    std::set<std::uint32_t> bitrates;
    for (int i = 0; i < manager.systemProfileCount(); ++i) {
        const WmProfilePtr profile = manager.loadSystemProfile(i);
        ASSERT_EQ(profile->streams.size(), 1u);
        const WmStreamConfig& audio = profile->streams[0];
        names.insert(profile->name);
        bitrates.insert(audio.bitrate);
        int codec = 0;
        int format = 0;
        ASSERT_TRUE(WmCodecCatalogue::shared()->find(audio.wave.formatTag, audio.bitrate,
                                                     audio.wave.samplesPerSec, audio.wave.channels,
                                                     codec, format));
        // The wave must equal the catalogue entry field for field, so its block align and codec
        // data are the encoder's own.
        EXPECT_EQ(audio.wave, WmCodecCatalogue::shared()->codecs()[codec].formats[format].wave);
        EXPECT_GE(audio.bitrate, 24000u);
        EXPECT_LE(audio.bitrate, 192000u);
    }
    // Seven profiles, each with its own name and bitrate, all between 24 and 192 kbps.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(bitrates.size(), 7u);
    // Each load is a copy of its own.
    WmProfilePtr first = manager.loadSystemProfile(0);
    first->name = QStringLiteral("changed");
    // Changing a loaded profile leaves later loads untouched.
    EXPECT_NE(manager.loadSystemProfile(0)->name, first->name);
}

TEST(WmProfileManager, UnknownProfilesAndCodecIndicesFail)
{
    WmProfileManager manager;
    EXPECT_THROW(manager.loadProfileByID(QStringLiteral("{00000000-1111-2222-3333-444444444444}")),
                 WmFailure);
    // Index 7 is one past the seven system profiles, and -1 is refused as well.
    EXPECT_THROW(manager.loadSystemProfile(7), WmFailure);
    EXPECT_THROW(manager.loadSystemProfile(-1), WmFailure);
    EXPECT_THROW(manager.audioCodecName(manager.audioCodecCount()), WmFailure);
    EXPECT_THROW(manager.audioCodecFormat(0, manager.audioCodecFormatCount(0)), WmFailure);
    // Only the version-7 constant is accepted for system profiles.
    EXPECT_THROW(manager.setSystemProfileVersion(0x00090000), WmFailure);
    EXPECT_NO_THROW(manager.setSystemProfileVersion(kWmProfileVersion7));
}

TEST(WmProfileManager, SystemProfilesNeedTheirCodec)
{
    // Without a Windows Media Audio 2 encoder there is no format to build them from.
    const WmProfileManager manager(std::make_shared<const WmCodecCatalogue>(
        std::vector<WmCodecCandidate>{{"wmav1", "Windows Media Audio 1", 0x160}},
        WmCodecCatalogue::standardFormats()));
    try {
        manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId));
        // Reached only if loading did not throw.
        FAIL();
    } catch (const WmFailure& failure) {
        EXPECT_EQ(failure.hr(), wmhr::kCodecUnavailable);
    }
}

TEST(WmProfileManager, CodecFormatsAreReadyToCopyIntoAProfile)
{
    WmProfileManager manager;
    ASSERT_EQ(manager.audioCodecCount(), 2);
    EXPECT_EQ(manager.audioCodecName(0), QStringLiteral("Windows Media Audio 2"));
    const WmStreamConfig format = manager.audioCodecFormat(0, 0);
    EXPECT_EQ(format.kind, WmMediaKind::Audio);
    EXPECT_EQ(format.majorType, wmMajorTypeGuid(WmMediaKind::Audio));
    // Format 0 of codec 0 is the highest bitrate, 192000, since formats run from the highest down.
    EXPECT_EQ(format.bitrate, 192000u);
    EXPECT_EQ(format.bufferWindow, kWmDefaultBufferWindow);
    EXPECT_EQ(manager.audioCodecFormatDescription(0, 0),
              QStringLiteral("192 kbps, 48 kHz, stereo CBR"));
}

TEST(WmProfileManager, AnEmptyProfileHasItsVersionAndNothingElse)
{
    WmProfileManager manager;
    const WmProfilePtr profile = manager.createEmptyProfile(kWmProfileVersion7);
    EXPECT_EQ(profile->version, kWmProfileVersion7);
    EXPECT_TRUE(profile->streams.empty());
    EXPECT_TRUE(profile->exclusions.empty());
    // Saving and loading again must give an equal profile.
    EXPECT_EQ(*manager.loadProfileByData(manager.saveProfile(*profile)), *profile);
}

} // namespace
} // namespace kelvo
