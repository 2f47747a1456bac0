/*
 * Tests how WmProfileManager turns profile XML into WmProfile values and back. Each test builds
 * its own manager, loads text or a system profile, and compares the resulting WmProfilePtr targets
 * by value. The tests cover round trips of the built-in profiles and a profile written elsewhere,
 * where the text ends, characters XML cannot carry, whitespace, XML declarations, subtypes implied
 * by the major type, and text that is refused. A refusal comes as a WmFailure that carries an hr
 * code and a message, both when loading and when saving.
 */
#include "platform/winmedia/WmProfileManager.h"
#include "platform/winmedia/WmProfileXml.h"
#include "platform/winmedia/WmResult.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A profile as another program would have saved it: two audio streams of a
// multiple-bitrate set, a script stream, the bitrate exclusion, GUIDs in
// lower case and an element this reader does not know.
const char* const kHandWritten = R"(<profile version="589824"
         storageformat="1"
         name="Two rates &amp; captions"
         description="Line one&#10;line &quot;two&quot;">
  <streamconfig majortype="{73647561-0000-0010-8000-00aa00389b71}"
                streamnumber="1" streamname="Audio 64" inputname="audio"
                bitrate="64000" bufferwindow="-1" reliabletransport="0"
                decodercomplexity="" rfc1766langid="en-us">
    <wmmediatype subtype="{00000161-0000-0010-8000-00AA00389B71}"
                 bfixedsizesamples="1" btemporalcompression="0" lsamplesize="371">
      <waveformatex wFormatTag="353" nChannels="2" nSamplesPerSec="44100"
                    nAvgBytesPerSec="8000" nBlockAlign="371" wBitsPerSample="16"
                    codecdata="00000000010000000000"/>
    </wmmediatype>
  </streamconfig>
  <streamconfig majortype="{73647561-0000-0010-8000-00AA00389B71}"
                streamnumber="2" streamname="Audio 32" inputname="audio"
                bitrate="32000" bufferwindow="3000">
    <wmmediatype subtype="{00000161-0000-0010-8000-00AA00389B71}" lsamplesize="185">
      <waveformatex wFormatTag="353" nChannels="1" nSamplesPerSec="22050"
                    nAvgBytesPerSec="4000" nBlockAlign="185" wBitsPerSample="16"
                    codecdata="00000000010000000000"/>
    </wmmediatype>
  </streamconfig>
  <streamconfig majortype="{73636D64-0000-0010-8000-00AA00389B71}"
                streamnumber="3" streamname="ScriptStream" inputname="script"
                bitrate="1500" bufferwindow="3000">
    <wmmediatype subtype="{00000000-0000-0000-0000-000000000000}"
                 bfixedsizesamples="0" btemporalcompression="0" lsamplesize="0"/>
  </streamconfig>
  <streamprioritization><stream number="1" mandatory="0"/></streamprioritization>
  <mutualexclusion type="{D6E22A01-35DA-11D1-9034-00A0C90349BE}">
    <streamnumber number="1"/>
    <streamnumber number="2"/>
  </mutualexclusion>
</profile>)";

TEST(WmProfileXml, EverySystemProfileComesBackAsItWasSaved)
{
    WmProfileManager manager;
    // The count of built-in profiles is fixed here, so a change to that list must change this
    // number too.
    ASSERT_EQ(manager.systemProfileCount(), 7);
    for (int i = 0; i < manager.systemProfileCount(); ++i) {
        const WmProfilePtr profile = manager.loadSystemProfile(i);
        const QString xml = manager.saveProfile(*profile);
        const WmProfilePtr again = manager.loadProfileByData(xml);
        // The saved text is streamed into the failure message so that a mismatch shows what was
        // written.
        EXPECT_EQ(*again, *profile) << xml.toStdString();
        // Saving the reloaded profile must give the same characters, so the writer has to be
        // deterministic in attribute order and formatting.
        EXPECT_EQ(manager.saveProfile(*again), xml);
        // Saved system profiles carry this version number, whatever version the hand-written
        // profile below has.
        EXPECT_TRUE(xml.startsWith(QLatin1String("<profile version=\"458752\"")))
            << xml.toStdString();
    }
}

TEST(WmProfileXml, ReadsAProfileOfAnotherWriterAndKeepsItThroughARoundTrip)
{
    WmProfileManager manager;
    const WmProfilePtr profile = manager.loadProfileByData(QString::fromUtf8(kHandWritten));
    EXPECT_EQ(profile->version, 589824u);
    EXPECT_EQ(profile->name, QStringLiteral("Two rates & captions"));
    // The character references &#10; and &quot; are decoded to a line feed and a quote when the
    // text is read.
    EXPECT_EQ(profile->description, QStringLiteral("Line one\nline \"two\""));
    ASSERT_EQ(profile->streams.size(), 3u);

    const WmStreamConfig& audio = profile->streams[0];
    EXPECT_EQ(audio.kind, WmMediaKind::Audio); // the major type's GUID in lower case
    EXPECT_EQ(audio.streamNumber, 1);
    EXPECT_EQ(audio.streamName, QStringLiteral("Audio 64"));
    EXPECT_EQ(audio.connectionName, QStringLiteral("audio"));
    EXPECT_EQ(audio.bitrate, 64000u);
    // The text -1 is stored as the unsigned 32-bit value 0xFFFFFFFF, and the save further down
    // must write it back as -1.
    EXPECT_EQ(audio.bufferWindow, 0xFFFFFFFFu);
    EXPECT_EQ(audio.sampleSize, 371u);
    EXPECT_EQ(audio.wave.formatTag, 0x161);
    EXPECT_EQ(audio.wave.channels, 2);
    EXPECT_EQ(audio.wave.samplesPerSec, 44100u);
    EXPECT_EQ(audio.wave.avgBytesPerSec, 8000u);
    EXPECT_EQ(audio.wave.blockAlign, 371);
    EXPECT_EQ(audio.wave.bitsPerSample, 16);
    // Each pair of hexadecimal digits becomes one byte, so these 20 digits give 10 bytes.
    EXPECT_EQ(audio.wave.codecData, QByteArray::fromHex("00000000010000000000"));

    // The script stream has no waveformatex element, so its wave format must stay equal to a
    // default-constructed one.
    const WmStreamConfig& script = profile->streams[2];
    EXPECT_EQ(script.kind, WmMediaKind::Script);
    EXPECT_FALSE(script.fixedSizeSamples);
    EXPECT_EQ(script.bitrate, 1500u);
    EXPECT_EQ(script.connectionName, QStringLiteral("script"));
    EXPECT_EQ(script.wave, WmWaveFormat{});

    ASSERT_EQ(profile->exclusions.size(), 1u);
    // The exclusion's type GUID is compared as a string against the library's bitrate exclusion
    // constant.
    EXPECT_EQ(profile->exclusions[0].type, QString::fromLatin1(kWmBitrateExclusion));
    EXPECT_EQ(profile->exclusions[0].streamNumbers, (std::vector<std::uint16_t>{1, 2}));

    const QString saved = manager.saveProfile(*profile);
    EXPECT_TRUE(saved.contains(QLatin1String("bufferwindow=\"-1\""))) << saved.toStdString();
    // The profile must survive a save and a reload unchanged, even though it came from another
    // writer.
    EXPECT_EQ(*manager.loadProfileByData(saved), *profile) << saved.toStdString();
}

TEST(WmProfileXml, TheTextEndsAtItsTerminatingZero)
{
    WmProfileManager manager;
    const WmProfilePtr profile = manager.loadSystemProfile(0);
    // A zero character and an unclosed element follow the saved text. The loader must stop at the
    // zero, because the rest alone would be refused like the "unclosed" case below.
    const QString xml = manager.saveProfile(*profile) + QChar(0) + QStringLiteral("<garbage");
    EXPECT_EQ(*manager.loadProfileByData(xml), *profile);
}

TEST(WmProfileXml, NamesWithCharactersXmlCannotCarryAreSavedWithoutThem)
{
    WmProfileManager manager;
    WmProfilePtr profile = manager.createEmptyProfile(kWmProfileVersion7);
    // The bell character (0x07) cannot appear in XML 1.0, so it is dropped. The markup characters
    // are escaped, and both the accented letter and the character outside the Basic Multilingual
    // Plane (a surrogate pair in a QString) survive.
    profile->name = QStringLiteral("Bell\x07 <&> \u00e9\U0001F3B5");
    const WmProfilePtr again = manager.loadProfileByData(manager.saveProfile(*profile));
    EXPECT_EQ(again->name, QStringLiteral("Bell <&> \u00e9\U0001F3B5"));
}

TEST(WmProfileXml, LineBreaksAndTabsInTextsSurviveSaving)
{
    WmProfileManager manager;
    WmProfilePtr profile = manager.loadSystemProfile(3);
    // An XML parser turns a raw CR, LF or tab in an attribute into a space. This text can only
    // come back equal if the writer escapes those characters as character references.
    profile->description = QStringLiteral("First line\r\nsecond\tline\n  indented ");
    profile->streams[0].streamName = QStringLiteral(" spaced  name ");
    EXPECT_EQ(*manager.loadProfileByData(manager.saveProfile(*profile)), *profile);
}

TEST(WmProfileXml, AnXmlDeclarationBeforeTheProfileIsAccepted)
{
    WmProfileManager manager;
    const WmProfilePtr profile = manager.loadSystemProfile(1);
    // These declarations vary the line ending that follows them, the encoding name and its letter
    // case. None of them may change the result.
    for (const char* declaration :
         {"<?xml version=\"1.0\"?>\n", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>"}) {
        const QString xml = QString::fromLatin1(declaration) + manager.saveProfile(*profile);
        EXPECT_EQ(*manager.loadProfileByData(xml), *profile) << declaration;
    }
}

TEST(WmProfileXml, AStreamWithoutASubtypeHasTheOneItsTypeImplies)
{
    WmProfileManager manager;
    // This is a minimal profile: it has no version and no names, the script stream has no media
    // type, and the audio stream has a wave format tag but no subtype.
    const WmProfilePtr profile = manager.loadProfileByData(QStringLiteral(
        "<profile><streamconfig majortype=\"{73636D64-0000-0010-8000-00AA00389B71}\" "
        "streamnumber=\"2\"/><streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" "
        "streamnumber=\"1\"><wmmediatype><waveformatex wFormatTag=\"352\" nChannels=\"1\" "
        "nSamplesPerSec=\"22050\"/></wmmediatype></streamconfig></profile>"));
    // The streams keep the order of the text, so the script stream (number 2) comes first.
    ASSERT_EQ(profile->streams.size(), 2u);
    EXPECT_EQ(profile->streams[0].subType, wmNullGuid());
    // The audio subtype is built from the format tag. 352 is 0x160, which fills the first group of
    // the GUID, just as tag 353 (0x161) matches subtype 00000161 in kHandWritten.
    EXPECT_EQ(profile->streams[1].subType,
              QStringLiteral("{00000160-0000-0010-8000-00AA00389B71}"));
    EXPECT_EQ(*manager.loadProfileByData(manager.saveProfile(*profile)), *profile);
}

// Each entry is one input that must be refused. The label "what" names the test instance and
// explains a failure.
struct BadProfile
{
    const char* what;
    const char* xml;
};

class WmProfileXmlRefuses : public testing::TestWithParam<BadProfile>
{
};

TEST_P(WmProfileXmlRefuses, TextThatIsNoProfile)
{
    WmProfileManager manager;
    try {
        manager.loadProfileByData(QString::fromUtf8(GetParam().xml));
        // This line is reached only if the load returned instead of throwing.
        FAIL() << "accepted: " << GetParam().what;
    } catch (const WmFailure& failure) {
        // Every refusal must carry the invalid-profile code and a message that is not empty.
        EXPECT_EQ(failure.hr(), wmhr::kInvalidProfile);
        EXPECT_FALSE(failure.text().isEmpty());
    }
}

// This macro builds a valid audio stream with the given number and extra waveformatex attributes.
// Both arguments must be string literals, because they are joined by literal concatenation.
#define AUDIO_STREAM(number, attributes)                                                           \
    "<streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"" number    \
    "\" bitrate=\"64000\"><wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">"        \
    "<waveformatex wFormatTag=\"353\" nChannels=\"2\" nSamplesPerSec=\"44100\" " attributes        \
    "/></wmmediatype></streamconfig>"

// Stream numbers 0 and 64 are refused, while 1 to 3 load in the tests above. A DOCTYPE is refused
// even when it declares only one small entity.
INSTANTIATE_TEST_SUITE_P(
    Cases, WmProfileXmlRefuses,
    testing::Values(
        BadProfile{"empty", ""}, BadProfile{"plain text", "64 kbps stereo"},
        BadProfile{"unclosed", "<profile version=\"589824\">"},
        BadProfile{"other root", "<settings/>"}, BadProfile{"second root", "<profile/><profile/>"},
        BadProfile{"version not a number", "<profile version=\"nine\"/>"},
        BadProfile{"document type",
                   "<!DOCTYPE profile [<!ENTITY a \"aaaa\">]><profile name=\"&a;\"/>"},
        BadProfile{"no major type", "<profile><streamconfig streamnumber=\"1\"/></profile>"},
        BadProfile{"audio without wave format",
                   "<profile><streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" "
                   "streamnumber=\"1\"><wmmediatype/></streamconfig></profile>"},
        BadProfile{"stream number 0", "<profile>" AUDIO_STREAM("0", "") "</profile>"},
        BadProfile{"stream number 64", "<profile>" AUDIO_STREAM("64", "") "</profile>"},
        BadProfile{"stream number twice",
                   "<profile>" AUDIO_STREAM("1", "") AUDIO_STREAM("1", "") "</profile>"},
        BadProfile{"block size out of range",
                   "<profile>" AUDIO_STREAM("1", "nBlockAlign=\"70000\"") "</profile>"},
        BadProfile{"codec data not hexadecimal",
                   "<profile>" AUDIO_STREAM("1", "codecdata=\"0G\"") "</profile>"},
        BadProfile{"codec data of odd length",
                   "<profile>" AUDIO_STREAM("1", "codecdata=\"001\"") "</profile>"},
        BadProfile{"exclusion of a missing stream",
                   "<profile>" AUDIO_STREAM(
                       "1", "") "<mutualexclusion "
                                "type=\"{D6E22A01-35DA-11D1-9034-00A0C90349BE}\"><streamnumber "
                                "number=\"2\"/></mutualexclusion></profile>"}),
    [](const testing::TestParamInfo<BadProfile>& info) {
        // Every character that is not a letter or digit becomes an underscore, so "stream number
        // 0" becomes "stream_number_0", a name that gtest accepts.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(WmProfileXml, ASavedProfileMustBeOneThatLoads)
{
    WmProfileManager manager;
    WmProfilePtr profile = manager.loadSystemProfile(0);
    // Pushing a copy of the first stream gives stream number 1 twice. Saving must throw rather
    // than write text that loading would refuse, as the "stream number twice" case shows.
    profile->streams.push_back(profile->streams.front()); // stream number 1 twice
    EXPECT_THROW(manager.saveProfile(*profile), WmFailure);
}

} // namespace
} // namespace kelvo
