/*
 * Tests the encoder settings frames on their own, with no encoder list or window around them. Each
 * test builds a frame, loads a section from emptySection() or one filled by hand, drives the
 * widgets found by object name through childOf, saves, and reads the stored keys back with value()
 * or the section's typed readers. The tests pin down defaults, key names, unit conversions between
 * shown and stored values, and how linked controls correct one another. A frame must be loaded
 * before it is driven, because Load is what puts the widgets into a known state.
 */
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/tests/common/SettingsValues.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_PRO.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_plain.h"
#include "broadcaster/shell/ui/encoders/TfrmEncoder_ogg.h"
#include "broadcaster/shell/ui/encoders/TfrmFileSink.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::childOf;

// Driver folder fixed at build time; the Ogg and mp3PRO frames are given it when they are built.
const QString kDrivers = QStringLiteral(KELVO_DRIVER_FOLDER);

using test::emptySection;
using test::value;

// Counts the split choices a frame offers by counting the radio buttons under its eSplitType
// widget: the Ogg frame shows 3 and the stand-alone file sink shows 5.
int splitOptions(QWidget& frame)
{
    return int(frame.findChild<QWidget*>(QStringLiteral("eSplitType"))
                   ->findChildren<QRadioButton*>()
                   .size());
}

TEST(EncoderSettingsFrames, ANewOggEncoderShowsTheDesignedDefaultsAndSavesThePartsKeys)
{
    TfrmEncoder_ogg frame(kDrivers);
    EXPECT_EQ(frame.captionText(), QStringLiteral("Ogg Encoder & Streamer configuration"));
    // An empty section makes Load fall back to every default, so the checks below see the designed
    // starting values.
    const ConfigDocPtr section = emptySection();
    frame.Load(*section);

    EXPECT_EQ(childOf<QLabel>(&frame, "lbQuality")->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(childOf<QLabel>(&frame, "lbBitrate")->text().endsWith(QLatin1String(" kbps")));
    EXPECT_EQ(childOf<QComboBox>(&frame, "eChannels")->currentText(), QStringLiteral("Stereo"));
    EXPECT_EQ(childOf<QComboBox>(&frame, "eSamplerate")->currentText(), QStringLiteral("44100"));
    EXPECT_TRUE(childOf<QRadioButton>(&frame, "eQualityMode")->isChecked());
    EXPECT_EQ(childOf<QComboBox>(&frame, "eMinBitrate")->currentText(), QStringLiteral("32"));
    EXPECT_EQ(childOf<QComboBox>(&frame, "eNomBitrate")->currentText(), QStringLiteral("56"));
    EXPECT_EQ(childOf<QComboBox>(&frame, "eMaxBitrate")->currentText(), QStringLiteral("96"));
    // Quality mode is checked above, and in that mode the minimum bitrate list is disabled; the
    // ABR test further down shows the other mode enabling it.
    EXPECT_FALSE(childOf<QComboBox>(&frame, "eMinBitrate")->isEnabled());
    auto* version = childOf<QWidget>(&frame, "eServerVersion");
    // The server version cannot be chosen on this frame; the save below stores 1 whatever was
    // loaded.
    EXPECT_FALSE(version->isEnabled());
    EXPECT_EQ(childOf<QLineEdit>(&frame, "eMount")->text(), QStringLiteral("/live.ogg"));
    EXPECT_EQ(childOf<QLineEdit>(&frame, "ePassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(childOf<QLineEdit>(&frame, "eFilename")->text(),
              QStringLiteral("stream.%yyyy-mm-dd.hhnnss%.ogg"));
    // Three split choices, against five on the stand-alone file sink.
    EXPECT_EQ(splitOptions(frame), 3);
    // The split-time spin box is hidden while the first split choice (SplitType 0) is selected.
    EXPECT_TRUE(childOf<QSpinBox>(&frame, "eTime")->isHidden());

    // A host is typed so that the save has a non-default value to write under Streamer/host.
    childOf<QLineEdit>(&frame, "eHost")->setText(QStringLiteral("127.0.0.1"));
    frame.Save(*section);
    // Booleans are stored as 0 and -1.
    const std::pair<const char*, const char*> keys[] = {
        {"AutoStart", "0"},
        {"AutoStartTime", "5"},
        {"AutoReconnect", "-1"},
        {"AutoReconnectTime", "15"},
        {"NoServer", "0"},
        {"MustArchiveStream", "0"},
        {"Converter/MinBitrate", "32"},
        {"Converter/NomBitrate", "56"},
        {"Converter/MaxBitrate", "96"},
        {"Converter/Channels", "2"},
        {"Converter/Samplerate", "44100"},
        {"Converter/Mode", "0"},
        {"Streamer/version", "1"},
        {"Streamer/host", "127.0.0.1"},
        {"Streamer/port", "8000"},
        {"Streamer/mount", "/live.ogg"},
        {"Streamer/password", "plumtree"},
        {"Streamer/public", "-1"},
        {"FileSink/Filename", "stream.%yyyy-mm-dd.hhnnss%.ogg"},
        {"FileSink/SplitType", "0"}};
    // Streaming the key into each failure message names the key that differs.
    for (const auto& [key, expected] : keys)
        EXPECT_EQ(value(section, QLatin1String(key)), QLatin1String(expected)) << key;
    // The fallback of -9 is outside the slider's range, so a missing Quality key fails here
    // instead of passing as 0.
    EXPECT_DOUBLE_EQ(section->GetSection("Converter")->ReadFloat("Quality", -9), 0.0);
}

TEST(EncoderSettingsFrames, OggArchiveNamesLoseEveryMp3ExtensionAndTheServerStaysIcecast2)
{
    const ConfigDocPtr section = emptySection();
    // The stored name carries an upper-case and a lower-case mp3 extension, so the check shows
    // that both are replaced, case-insensitively.
    section->GetSection("FileSink")->WriteString("Filename", "show.MP3.part.mp3");
    // SplitType 4 has no matching choice among the Ogg frame's three, and the save below writes 0.
    section->GetSection("FileSink")->WriteInteger("SplitType", 4);
    // Version 0 is stored, yet the save writes 1.
    section->GetSection("Streamer")->WriteInteger("version", 0);
    section->GetSection("Converter")->WriteFloat("Quality", 4.25);
    section->GetSection("Converter")->WriteInteger("Mode", 1);
    TfrmEncoder_ogg frame(kDrivers);
    frame.Load(*section);
    // "show.MP3.part.mp3" becomes "show.ogg.part.ogg": both occurrences change, not only the
    // trailing one.
    EXPECT_EQ(childOf<QLineEdit>(&frame, "eFilename")->text(), QStringLiteral("show.ogg.part.ogg"));
    // The slider holds quality times 100: a stored 4.25 shows as 425.
    EXPECT_EQ(childOf<QSlider>(&frame, "eQuality")->value(), 425);
    // Mode 1 selects the ABR radio button, and that mode enables the minimum bitrate list.
    EXPECT_TRUE(childOf<QRadioButton>(&frame, "eABRMode")->isChecked());
    EXPECT_TRUE(childOf<QComboBox>(&frame, "eMinBitrate")->isEnabled());
    // The dump file belongs to Icecast 1 only.
    EXPECT_TRUE(childOf<QLineEdit>(&frame, "eDumpFile")->isHidden());
    frame.Save(*section);
    EXPECT_EQ(value(section, "Streamer/version"), QStringLiteral("1"));
    EXPECT_EQ(value(section, "FileSink/SplitType"), QStringLiteral("0"));
}

TEST(EncoderSettingsFrames, OggBitrateLimitsSnapToTheNominalUnlessEitherIsZero)
{
    TfrmEncoder_ogg frame(kDrivers);
    const ConfigDocPtr section = emptySection();
    frame.Load(*section);
    auto* nominal = childOf<QComboBox>(&frame, "eNomBitrate");
    auto* maximum = childOf<QComboBox>(&frame, "eMaxBitrate");
    auto* minimum = childOf<QComboBox>(&frame, "eMinBitrate");
    // setCurrentIndex alone does not emit activated(), the signal for a user's choice, so the
    // lambda emits it by hand to run the frame's correction handlers.
    const auto choose = [](QComboBox* list, const char* text) {
        list->setCurrentIndex(list->findText(QLatin1String(text)));
        emit list->activated(list->currentIndex());
    };
    // One step: the nominal to choose first, the limit list to change next, the value chosen in it
    // and the value the list should then show.
    struct Case
    {
        const char* nominal;
        QComboBox* list;
        const char* chosen;
        const char* shown;
    };
    // With nominal 56, a maximum of 32 or a minimum of 96 snaps to 56. A 0 in either the limit or
    // the nominal is kept as chosen, so maximum 0 stays 0 and maximum 8 stays with nominal 0. A
    // maximum of 160 above nominal 128 is left alone.
    const Case cases[] = {{"56", maximum, "32", "56"},
                          {"56", minimum, "96", "56"},
                          {"56", maximum, "0", "0"},
                          {"0", maximum, "8", "8"},
                          {"128", maximum, "160", "160"}};
    for (const Case& c : cases) {
        // Each case chooses its nominal first, so the limit lists start from that nominal and not
        // only from the previous case's result.
        choose(nominal, c.nominal);
        choose(c.list, c.chosen);
        EXPECT_EQ(c.list->currentText(), QLatin1String(c.shown)) << c.nominal << " " << c.chosen;
    }
    // A nominal above the maximum pulls the maximum up with it.
    choose(maximum, "96");
    // The maximum is 96 here, and a nominal of 128 above it raises the maximum to 128.
    choose(nominal, "128");
    EXPECT_EQ(maximum->currentText(), QStringLiteral("128"));
}

TEST(EncoderSettingsFrames, SplitTimeIsStoredInSecondsAndSizeShownInWholeMegabytes)
{
    const ConfigDocPtr section = emptySection();
    // The stand-alone sink reads SplitSize straight from the section it is given, not from a
    // FileSink subsection.
    section->WriteInteger("SplitSize", 3000000);
    TfrmFileSink sink;
    sink.Load(*section);
    // 3000000 bytes divided by 1048576 is about 2.86, and the box shows the whole part, 2.
    EXPECT_EQ(childOf<QSpinBox>(&sink, "eSize")->value(), 2);
    EXPECT_EQ(splitOptions(sink), 5);
    // The box counts minutes: 90 is stored below as 5400 seconds, 90 times 60.
    childOf<QSpinBox>(&sink, "eTime")->setValue(90);
    sink.Save(*section);
    EXPECT_EQ(section->ReadInteger("SplitInterval", 0), 5400);
    // The size is written back from the shown whole megabytes, 2 times 1048576 = 2097152, so the
    // original 3000000 is not kept.
    EXPECT_EQ(section->ReadInteger("SplitSize", 0), 2 * 1048576);
}

// Stored sections of every server, so that a load shows whichever is there.
ConfigDocPtr mp3Section()
{
    // Each server's section carries one distinctive value, so the test can tell which page loaded
    // which section.
    const ConfigDocPtr section = emptySection();
    section->GetSection("Streamer0")->WriteString("host", "shout.example");
    section->GetSection("Streamer1")->WriteString("username", "member7");
    section->GetSection("Streamer2")->WriteString("mount", "/rock.mp3");
    // ServerType 2 is stored, yet all three pages still load their own sections.
    section->WriteInteger("ServerType", 2);
    return section;
}

TEST(EncoderSettingsFrames, NoServerWritesNoStreamerSectionButLoadingFillsAllThree)
{
    const ConfigDocPtr section = mp3Section();
    TfrmEncoder_mp3_plain frame;
    frame.Load(*section);
    // Streamer0 fills the host on the frmShoutCast1 page.
    EXPECT_EQ(childOf<QWidget>(&frame, "frmShoutCast1")->findChild<QLineEdit*>("eHost")->text(),
              QStringLiteral("shout.example"));
    EXPECT_EQ(childOf<QLineEdit>(&frame, "eUsername")->text(), QStringLiteral("member7"));
    // Streamer2 fills the mount on the frmIceCast1 page.
    EXPECT_EQ(childOf<QWidget>(&frame, "frmIceCast1")->findChild<QLineEdit*>("eMount")->text(),
              QStringLiteral("/rock.mp3"));
    const auto types = childOf<QWidget>(&frame, "eServerType")->findChildren<QRadioButton*>();
    // Four server choices; the fourth, index 3, is no server and is stored as ServerType 3.
    ASSERT_EQ(types.size(), 4);
    types[3]->click();

    // Saving into a fresh section proves that nothing from the loaded one is carried over.
    const ConfigDocPtr saved = emptySection();
    frame.Save(*saved);
    EXPECT_EQ(saved->ReadInteger("ServerType", -1), 3);
    for (const char* streamer : {"Streamer0", "Streamer1", "Streamer2"})
        EXPECT_FALSE(saved->HasSection(QLatin1String(streamer))) << streamer;
    EXPECT_TRUE(saved->HasSection("FileSink"));

    // Saving again into the same section with the first server chosen adds only Streamer0;
    // Streamer2 appears in neither save, so only the chosen server's section is written.
    types[0]->click();
    frame.Save(*saved);
    EXPECT_TRUE(saved->HasSection("Streamer0"));
    EXPECT_FALSE(saved->HasSection("Streamer2"));
}

TEST(EncoderSettingsFrames, PlainMp3FormatsAndTheSeparatorThatChangesNothing)
{
    const ConfigDocPtr section = emptySection();
    TfrmEncoder_mp3_plain frame;
    frame.Load(*section);
    auto* format = childOf<QComboBox>(&frame, "eFormat");
    // The first format's label reads 22.1kHz while the save below stores 22050 as the sample rate.
    EXPECT_EQ(format->itemText(0), QStringLiteral("64kb/s, 22.1kHz, Stereo"));
    EXPECT_EQ(format->itemText(1), QStringLiteral("-----------------------"));
    EXPECT_GT(format->count(), 10);
    // The byte rate is the bit rate divided by 8: 64 kb/s gives 8.0 KBytes/s.
    EXPECT_EQ(childOf<QLabel>(&frame, "lbBitrate")->text(),
              QStringLiteral("64 kb/s, (8.0 KBytes/s)"));
    EXPECT_EQ(childOf<QLabel>(&frame, "lbSamplerate")->text(), QStringLiteral("22.1 kHz"));

    // Choosing the separator row keeps the previous format, so the save still stores 64000 and
    // 22050.
    format->setCurrentIndex(1);
    emit format->activated(1);
    frame.Save(*section);
    EXPECT_EQ(value(section, "Converter/BitRate"), QStringLiteral("64000"));
    EXPECT_EQ(value(section, "Converter/SampleRate"), QStringLiteral("22050"));

    // Index 2 is a real format, so the stored bit rate changes away from 64000.
    format->setCurrentIndex(2);
    emit format->activated(2);
    frame.Save(*section);
    EXPECT_NE(value(section, "Converter/BitRate"), QStringLiteral("64000"));

    auto* quality = childOf<QComboBox>(&frame, "eQuality");
    EXPECT_TRUE(childOf<QLabel>(&frame, "lbHQ")->isHidden());
    // Quality index 1 shows the lbHQ label, and the save stores that index as "1".
    quality->setCurrentIndex(1);
    EXPECT_FALSE(childOf<QLabel>(&frame, "lbHQ")->isHidden());
    frame.Save(*section);
    EXPECT_EQ(value(section, "Converter/Quality"), QStringLiteral("1"));
}

TEST(EncoderSettingsFrames, StoredDataOptionsAreMadeConsistent)
{
    struct Case
    {
        // The two stored flags, and the radio button Load should check for them.
        bool dataStream;
        bool embed;
        const char* checked;
    };
    // Embedding wins whenever EmbedID3v2 is set, whatever DataStream says; DataStream alone gives
    // eAllowData, and neither gives eNone.
    for (const Case& c : {Case{true, true, "eEmbedID3v2"}, Case{true, false, "eAllowData"},
                          Case{false, false, "eNone"}, Case{false, true, "eEmbedID3v2"}}) {
        const ConfigDocPtr section = emptySection();
        section->WriteBool("DataStream", c.dataStream);
        section->WriteBool("EmbedID3v2", c.embed);
        // Scripting is set in every case, so the gScripting group must be shown each time.
        section->WriteBool("Scripting", true);
        TfrmEncoder_mp3_plain frame;
        frame.Load(*section);
        EXPECT_TRUE(childOf<QRadioButton>(&frame, c.checked)->isChecked()) << c.checked;
        EXPECT_FALSE(childOf<QWidget>(&frame, "gScripting")->isHidden());
        frame.Save(*section);
        // Whatever the stored pair was, the saved section never has both flags true, because a
        // single radio choice is written back.
        EXPECT_FALSE(section->ReadBool("DataStream", true) &&
                     section->ReadBool("EmbedID3v2", true));
    }
}

// Title updates go one way or the other: the Live365 page's two choices are
// radio buttons, and what they store is read back.
TEST(EncoderSettingsFrames, Live365TitleChoicesAreRadioButtons)
{
    const ConfigDocPtr section = emptySection();
    TfrmEncoder_mp3_plain frame;
    frame.Load(*section);
    // The server page named frmLive3651 holds its own eMetaData and eAddSongData buttons, looked
    // up within that page.
    auto* live365 = childOf<QWidget>(&frame, "frmLive3651");
    auto* metadata = live365->findChild<QRadioButton*>(QStringLiteral("eMetaData"));
    auto* songData = live365->findChild<QRadioButton*>(QStringLiteral("eAddSongData"));
    ASSERT_TRUE(metadata && songData);
    // An empty section starts with the song-data choice.
    EXPECT_FALSE(metadata->isChecked());
    EXPECT_TRUE(songData->isChecked());
    // The two buttons are exclusive, so checking one unchecks the other.
    metadata->click();
    EXPECT_FALSE(songData->isChecked());
    // The second server is chosen because only the chosen server's section is saved, and this page
    // stores under Streamer1.
    childOf<QWidget>(&frame, "eServerType")->findChildren<QRadioButton*>()[1]->click();
    frame.Save(*section);
    // Booleans are written as -1 for true and 0 for false.
    EXPECT_EQ(value(section, "Streamer1/metadata"), QStringLiteral("-1"));
    EXPECT_EQ(value(section, "Streamer1/songdata"), QStringLiteral("0"));

    // A new frame loaded from the saved section shows that the stored choice is read back.
    TfrmEncoder_mp3_plain reopened;
    reopened.Load(*section);
    EXPECT_TRUE(childOf<QWidget>(&reopened, "frmLive3651")
                    ->findChild<QRadioButton*>(QStringLiteral("eMetaData"))
                    ->isChecked());
}

TEST(EncoderSettingsFrames, Mp3ProListsTheDriversFormatsAndRefusesWithoutTheDriver)
{
    const ConfigDocPtr section = emptySection();
    {
        TfrmEncoder_mp3_PRO frame(kDrivers);
        frame.Load(*section);
        auto* format = childOf<QComboBox>(&frame, "eFormat");
        // The stored mp3PRO format reads as what the driver makes of it.
        EXPECT_EQ(format->itemText(0), QStringLiteral("MP3: 64 kb/s, 44.1 kHz, Stereo"));
        // The codec label names what the driver makes of the stored format.
        EXPECT_EQ(childOf<QLabel>(&frame, "lbCodec")->text(), QStringLiteral("MP3"));
        // Asserting the count first keeps itemText(2) from reading a row that is not there.
        ASSERT_GT(format->count(), 2);
        // The driver's own formats follow in its order.
        EXPECT_TRUE(format->itemText(2).contains(QLatin1String(" kb/s, 44.1 kHz, ")))
            << format->itemText(2).toStdString();
        EXPECT_EQ(childOf<QComboBox>(&frame, "eQuality")->currentText(), QStringLiteral("Medium"));
        frame.Save(*section);
        // This frame's key is "bitRate", spelled apart from the plain MP3 frame's "BitRate".
        EXPECT_EQ(value(section, "Converter/bitRate"), QStringLiteral("64000"));
        EXPECT_EQ(value(section, "Converter/mp3PROmode"), QStringLiteral("1"));
        EXPECT_EQ(value(section, "Converter/Quality"), QStringLiteral("1"));
        // An empty section saves the first server type, and the caption template default is
        // written into that server's section.
        EXPECT_EQ(value(section, "ServerType"), QStringLiteral("0"));
        EXPECT_EQ(value(section, "Streamer0/captiontemplate"), QStringLiteral("$combine$"));
    }
    // The suite root holds no driver, so construction must throw Error; reaching ADD_FAILURE means
    // it did not.
    try {
        TfrmEncoder_mp3_PRO frame(test::suiteRoot());
        ADD_FAILURE() << "made without its driver";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Unable to open MP3 Pro driver"));
    }
}

} // namespace
} // namespace kelvo
