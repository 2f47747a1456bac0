/*
 * Tests the shared profile, stream and codec helpers against a WmProfileManager, comparing each
 * result with what the manager itself reports. Failures are read back through errorText as exact
 * message text, so the expected strings pin both the wording and the lower-case hexadecimal
 * result. Profile files are written and read in a QTemporaryDir. Raw bytes built by utf16le show
 * the exact layout on disk and the other layouts the loader also accepts.
 */
#include "broadcaster/engine/wma/WMUtils.h"

#include "platform/core/Error.h"
#include "platform/winmedia/WmCodecCatalogue.h"
#include "platform/winmedia/WmResult.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Runs action and returns the text of the kelvo::Error it raises. When nothing is raised it
// returns a fixed marker, so a missed failure shows up as a readable string mismatch. Other
// exception types pass through to the test.
QString errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.text();
    }
    return QStringLiteral("(no error)");
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void; a
    // failed open then fails the test, and the bytes returned are not what the caller expects.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here returns from this helper only, so the calling test goes on with the
    // file not written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Splits each UTF-16 code unit into its low byte and then its high byte, with no byte-order mark,
// so "p" (0x0070) gives the bytes 70 00. No terminator is added, so callers append the two zero
// bytes themselves where the layout needs them.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

TEST(WMUtils, WMCheckRaisesTheTextWithTheResultInLowerCaseHexadecimal)
{
    // The call uses upper-case hex, and the text must come back in lower case, as the second case
    // shows.
    EXPECT_EQ(errorText([] { WMCheck(0x80004005, QStringLiteral("Unable to set Bitrate")); }),
              QStringLiteral("Unable to set Bitrate (hr=$80004005)"));
    EXPECT_EQ(errorText([] { WMCheck(0xC00D0BC6, QStringLiteral("Error loading profile")); }),
              QStringLiteral("Error loading profile (hr=$c00d0bc6)"));
    EXPECT_NO_THROW(WMCheck(0, QStringLiteral("fine")));
    EXPECT_NO_THROW(WMCheck(1, QStringLiteral("fine too"))); // success codes are not negative
}

TEST(WMUtils, WMCallPutsTheRuntimesReasonBeforeTheResult)
{
    EXPECT_EQ(errorText([] {
                  // The runtime's reason sits between the text and the result, joined by ": ".
                  WMCall(QStringLiteral("Unable to set Bitrate"),
                         [] { throw WmFailure(wmhr::kFail, QStringLiteral("out of range")); });
              }),
              QStringLiteral("Unable to set Bitrate: out of range (hr=$80004005)"));
    // On success WMCall hands back whatever the call returns.
    EXPECT_EQ(WMCall(QStringLiteral("unused"), [] { return 7; }), 7);
}

TEST(WMUtils, TheDefaultProfileAndItsAudioStream)
{
    WmProfileManager manager;
    const WmProfilePtr profile = WMLoadDefaultProfile(manager);
    // The default profile is the one the manager loads by kWmDefaultProfileId, and its first
    // stream is the one WMGetDefaultAudioStream returns.
    EXPECT_EQ(*profile, *manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId)));
    EXPECT_EQ(WMGetDefaultAudioStream(manager), profile->streams[0]);
    EXPECT_EQ(WMGetProfileName(*profile), profile->name);
    EXPECT_EQ(WMGetProfileDescription(*profile), profile->description);
    EXPECT_EQ(WMGetStreamName(profile->streams[0]), QStringLiteral("Audio Stream"));
    EXPECT_EQ(WMGetStreamWaveFormat(profile->streams[0]).samplesPerSec, 44100u);
}

TEST(WMUtils, SingleAndMultipleBitrateProfilesAreCountedByTheirAudioStreams)
{
    WmProfileManager manager;
    const WmStreamConfig audio = WMGetDefaultAudioStream(manager);
    struct Case
    {
        int audioStreams;
        bool single;
        bool multi;
    };
    // Zero audio streams is neither single nor multiple bitrate, one is single, and two is
    // multiple.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        WmProfile profile;
        WMAddScriptStream(profile, 1500, 3000); // a script stream never counts
        for (int i = 0; i < c.audioStreams; ++i)
            profile.streams.push_back(audio);
        SCOPED_TRACE(c.audioStreams);
        EXPECT_EQ(WMCountAudioStreams(profile), c.audioStreams);
        EXPECT_EQ(WMCountStreamsOfType(profile, WmMediaKind::Script), 1);
        EXPECT_EQ(WMIsSingleBitrateProfile(profile), c.single);
        EXPECT_EQ(WMIsMultiBitrateProfile(profile), c.multi);
        // WMFindAudioStream returns null exactly when no audio stream was added; the script stream
        // is not taken instead.
        EXPECT_EQ(WMFindAudioStream(profile) != nullptr, c.audioStreams > 0);
    }
}

TEST(WMUtils, AScriptStreamTakesTheNextFreeNumberAndSurvivesSaving)
{
    WmProfileManager manager;
    WmProfilePtr profile = WMLoadDefaultProfile(manager);
    EXPECT_EQ(WMFindStreamByType(*profile, WmMediaKind::Script), nullptr);
    WMAddScriptStream(*profile, 1500, 3000);
    const WmStreamConfig* script = WMFindStreamByType(*profile, WmMediaKind::Script);
    ASSERT_NE(script, nullptr);
    // Number 2 is the one after the default profile's audio stream.
    EXPECT_EQ(script->streamNumber, 2);
    EXPECT_EQ(script->bitrate, 1500u);
    EXPECT_EQ(script->bufferWindow, 3000u);
    EXPECT_EQ(script->connectionName, QStringLiteral("script"));
    EXPECT_EQ(script->streamName, QStringLiteral("ScriptStream"));
    EXPECT_EQ(script->majorType, QStringLiteral("{73636D64-0000-0010-8000-00AA00389B71}"));
    // Saving to text and loading it back must give an equal profile, so the save format keeps
    // every field that WMAddScriptStream sets.
    EXPECT_EQ(*manager.loadProfileByData(manager.saveProfile(*profile)), *profile);
}

TEST(WMUtils, CopyingStreamSettingsTakesTheMediaTypeBufferWindowAndBitrate)
{
    WmProfileManager manager;
    WmStreamConfig to = WMGetDefaultAudioStream(manager);
    to.streamNumber = 2;
    to.streamName = QStringLiteral("kept");
    to.connectionName = QStringLiteral("audio");
    // Codec 1's format 3 differs from the default audio stream, so each copied field can be seen
    // to change, while the number, name and connection set just above must stay.
    WmStreamConfig from = manager.audioCodecFormat(1, 3);
    from.bufferWindow = 5000;
    WMCopyStreamSettings(from, to);
    EXPECT_EQ(to.wave, from.wave);
    EXPECT_EQ(to.subType, from.subType);
    EXPECT_EQ(to.sampleSize, from.sampleSize);
    EXPECT_EQ(to.bitrate, from.bitrate);
    EXPECT_EQ(to.bufferWindow, 5000u);
    EXPECT_EQ(to.streamNumber, 2);
    EXPECT_EQ(to.streamName, QStringLiteral("kept"));
    EXPECT_EQ(to.connectionName, QStringLiteral("audio"));
}

TEST(WMUtils, EveryCatalogueFormatIsFoundBackByItsIndices)
{
    WmProfileManager manager;
    // Walks every codec and format index the manager reports. An ASSERT on each lookup stops the
    // case before foundCodec or foundFormat, still -1, can be compared.
    for (int codec = 0; codec < manager.audioCodecCount(); ++codec) {
        for (int format = 0; format < manager.audioCodecFormatCount(codec); ++format) {
            WmStreamConfig stream = manager.audioCodecFormat(codec, format);
            stream.subType = stream.subType.toLower(); // subtypes compare without case
            int foundCodec = -1;
            int foundFormat = -1;
            ASSERT_TRUE(WMFindCodecIndex(manager, stream, foundCodec));
            EXPECT_EQ(foundCodec, codec);
            ASSERT_TRUE(WMFindCodecFormatIndex(manager, stream, foundCodec, foundFormat));
            EXPECT_EQ(foundCodec, codec);
            EXPECT_EQ(foundFormat, format);
        }
    }
}

TEST(WMUtils, AFormatNoCodecMakesIsNotFound)
{
    WmProfileManager manager;
    WmStreamConfig stream = manager.audioCodecFormat(0, 0);
    // One more byte per second gives a wave format that no catalogue entry has, although its codec
    // still exists.
    stream.wave.avgBytesPerSec += 1;
    int codec = -1;
    int format = -1;
    EXPECT_FALSE(WMFindCodecFormatIndex(manager, stream, codec, format));
    // A subtype built from another format tag makes even the codec lookup fail.
    stream.subType = wmAudioSubtypeGuid(0x162);
    EXPECT_FALSE(WMFindCodecIndex(manager, stream, codec));
}

TEST(WMUtils, CodecsAreListedWithTheirFirstFormatAsTemplate)
{
    WmProfileManager manager;
    std::vector<TCodecInfo> codecs;
    WMListAudioCodecs(manager, codecs);
    // The default catalogue offers exactly two codecs, and each codec's template is its format 0.
    ASSERT_EQ(codecs.size(), 2u);
    EXPECT_EQ(codecs[0].CodecIndex, 0);
    EXPECT_EQ(codecs[0].Name, QStringLiteral("Windows Media Audio 2"));
    EXPECT_EQ(codecs[0].FormatCount, manager.audioCodecFormatCount(0));
    ASSERT_TRUE(codecs[0].Template.has_value());
    EXPECT_EQ(*codecs[0].Template, manager.audioCodecFormat(0, 0));
    EXPECT_EQ(codecs[1].CodecIndex, 1);

    TCodecFormatList formats;
    // Each entry pairs the manager's description of a format with that format's own index, in
    // catalogue order.
    WMListCodecFormats(manager, 0, formats, true);
    ASSERT_EQ(static_cast<int>(formats.size()), manager.audioCodecFormatCount(0));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].first, manager.audioCodecFormatDescription(0, static_cast<int>(i)));
        EXPECT_EQ(formats[i].second, static_cast<int>(i));
    }
}

TEST(WMUtils, ACodecWithoutFormatsOffersTheStandardFormat)
{
    // A codec whose encoder refuses every format asked of it.
    WmProfileManager manager(std::make_shared<const WmCodecCatalogue>(
        std::vector<WmCodecCandidate>{{"wmav2", "Windows Media Audio 2", 0x161}},
        std::vector<WmFormatCandidate>{{64000, 96000, 2}}));
    std::vector<TCodecInfo> codecs;
    WMListAudioCodecs(manager, codecs);
    ASSERT_EQ(codecs.size(), 1u);
    // With no usable format the codec has no template, and the format list falls back to a single
    // entry, "Standard CODEC format" with index 0.
    EXPECT_EQ(codecs[0].FormatCount, 0);
    EXPECT_FALSE(codecs[0].Template.has_value());
    TCodecFormatList formats;
    WMListCodecFormats(manager, 0, formats, true);
    EXPECT_EQ(formats, (TCodecFormatList{{QStringLiteral("Standard CODEC format"), 0}}));
}

TEST(WMUtils, AProfileFileIsUtf16WithoutMarkAndEndsWithAZeroCharacter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("System01.prx"));
    WmProfileManager manager;
    WmProfilePtr profile = WMLoadDefaultProfile(manager);
    // Characters beyond Latin-1 check that the name is written as UTF-16 and not narrowed.
    profile->name = QStringLiteral("Caf\u00e9 \u266B");
    WMAddScriptStream(*profile, 1500, 3000);
    // A longer file already at the path shows that saving truncates: the bytes read back must
    // equal the new text exactly.
    writeBytes(path, "an older file, longer than the new one would be............");
    WMSaveProfileToFile(path, manager, *profile);

    const QByteArray bytes = readBytes(path);
    // The two trailing zero bytes are the terminating UTF-16 zero character.
    EXPECT_EQ(bytes, utf16le(manager.saveProfile(*profile)) + QByteArray(2, '\0'));
    // The file starts directly with the XML text, "<pro" with zero high bytes, so no byte-order
    // mark comes first.
    EXPECT_TRUE(bytes.startsWith(QByteArray("<\0p\0r\0o\0", 8)));
    EXPECT_EQ(*WMLoadProfileFromFile(path, manager), *profile);
}

TEST(WMUtils, ProfileFilesWithoutTheZeroOrWithAByteOrderMarkLoadToo)
{
    QTemporaryDir folder;
    WmProfileManager manager;
    const WmProfilePtr profile = manager.loadSystemProfile(2);
    const QByteArray text = utf16le(manager.saveProfile(*profile));
    // The three layouts are plain text, text after the FF FE byte-order mark, and that plus the
    // zero character; each must load to the same profile.
    for (const QByteArray& bytes : {text, QByteArray("\xFF\xFE") + text,
                                    QByteArray("\xFF\xFE") + text + QByteArray(2, '\0')}) {
        // The same path is reused; writeBytes truncates, so each case replaces the last.
        const QString path = folder.filePath(QStringLiteral("p.prx"));
        writeBytes(path, bytes);
        EXPECT_EQ(*WMLoadProfileFromFile(path, manager), *profile);
    }
}

TEST(WMUtils, MissingEmptyAndBrokenProfileFilesSayWhat)
{
    QTemporaryDir folder;
    WmProfileManager manager;
    const QString missing = folder.filePath(QStringLiteral("missing.prx"));
    // A missing file and an empty file each get their own text naming the path, with the same
    // result code.
    EXPECT_EQ(errorText([&] { WMLoadProfileFromFile(missing, manager); }),
              QStringLiteral("Profile file does not exists: %1 (hr=$8000ffff)").arg(missing));

    const QString empty = folder.filePath(QStringLiteral("empty.prx"));
    writeBytes(empty, QByteArray());
    EXPECT_EQ(errorText([&] { WMLoadProfileFromFile(empty, manager); }),
              QStringLiteral("Profile file empty: %1 (hr=$8000ffff)").arg(empty));

    const QString broken = folder.filePath(QStringLiteral("broken.prx"));
    writeBytes(broken, utf16le(QStringLiteral("<settings/>")));
    // Text that is not a profile fails inside the runtime, whose reason varies, so only the start
    // and the result are checked.
    const QString text = errorText([&] { WMLoadProfileFromFile(broken, manager); });
    EXPECT_TRUE(text.startsWith(QLatin1String("Error loading profile: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(" (hr=$c00d0bc6)"))) << text.toStdString();

    const QString huge = folder.filePath(QStringLiteral("huge.prx"));
    writeBytes(huge, utf16le(QStringLiteral("<profile/>")));
    // Grows the small file to 100 MiB, and the loader must refuse it with a size message.
    ASSERT_TRUE(QFile::resize(huge, 100 * 1024 * 1024));
    EXPECT_TRUE(errorText([&] {
                    WMLoadProfileFromFile(huge, manager);
                }).contains(QLatin1String("too large for a profile")));
}

} // namespace
} // namespace kelvo
