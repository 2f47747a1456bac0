/*
 * Checks how settings parts treat a stored number that the field meant to hold it cannot hold. The
 * part runs on its default value, writes the stored text back unchanged, and reports the value to
 * the bad-value handler on each load-and-save run. The fixture writes a settings file from kCases.
 * loadAndSave then opens it with TConfigDoc_XML, loads every part from its own section, optionally
 * runs a step, saves every part back and writes the file. savedText reads the result with pugixml
 * directly, so the program's own reader cannot hide a change. A value set through a setter after
 * the load replaces the kept text, even when it equals the default that was used instead.
 */
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/mp3/TConverter_mp3_PRO.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/engine/wma/TConverter_wma9.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/TMemberInfo.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TStation.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kelvo {
namespace {

// One stored setting: the section and key name its element under CONFIG, and stored is the raw
// text written there.
struct StoredCase
{
    const char* section;
    const char* key;
    const char* stored;
    // False means the part cannot hold the value, so the handler must report it; true means no
    // report is expected.
    bool fits;
};

// Numbers beyond what each setting holds, and a few at its very edge.
const StoredCase kCases[] = {
    {"Station", "StationID", "4294967297", false},
    {"Member", "MemberID", "-2147483649", false},
    {"Member", "Username", "dj", true},
    {"Relay", "relayID", "4294967297", false},
    {"Relay", "Bitrate", "2147483648", false},
    {"Relay", "Color", "-1", false},
    {"Relay", "OstrelID", "2147483647", true},
    {"Relays", "Color", "4294967296", false},
    {"Ogg", "MinBitrate", "4294967297", false},
    {"Ogg", "NomBitrate", "-2147483649", false},
    {"Ogg", "MaxBitrate", "9223372036854775807", false},
    {"Ogg", "Channels", "4294967298", false},
    {"Mp3", "Channels", "572", false},
    {"Mp3", "Quality", "572", false},
    {"Mp3", "SampleRate", "44100", true},
    {"Mp3Pro", "Quality", "256", false},
    {"Mp3Pro", "channelMode", "1", true},
    {"Archive", "SplitType", "4294967300", false},
    {"Archive", "SplitInterval", "4294967297", false},
    {"Archive", "SplitSize", "-2147483649", false},
    {"Capture", "SampleSize", "4294967297", false},
    {"Capture", "DeviceID", "4294967297", false},
    {"Icecast", "version", "4294967298", false},
    {"Wma", "SplitType", "257", false},
    {"Wma", "BufferWindow", "4294967296", false},
    {"Wma", "Bitrate", "-1", false},
    {"Wma", "Pull_MaxClients", "4294967301", false},
};

// The settings file as another program wrote it.
QByteArray storedFile()
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("CONFIG");
    for (const StoredCase& c : kCases) {
        // Reuses a section element that is already there, so keys of the same section share one
        // element; for example, all Relay cases land under one Relay element.
        pugi::xml_node section = root.child(c.section);
        if (!section)
            section = root.append_child(c.section);
        section.append_child(c.key).text().set(c.stored);
    }
    std::ostringstream out;
    // pugixml writes the whole document into the stream, which becomes the file bytes.
    document.save(out);
    return QByteArray::fromStdString(out.str());
}

class StoredNumbersTest : public ::testing::Test
{
protected:
    // Every test starts from a freshly written file. The folder is created first because QFile
    // does not create missing folders.
    StoredNumbersTest()
    {
        QDir().mkpath(test::suiteRoot());
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(storedFile());
    }

    // Loads every part from the file and saves them all into it again.
    void loadAndSave(const std::function<void()>& between = {})
    {
        TConfigDoc_XML document(m_path);
        // Every report of a value outside a setting's range is appended here, so the tests can
        // count the reports per key.
        document.SetBadValueHandler([this](const QString& text) { m_log << text; });
        // Open reads the file before any section is asked for, so GetSection returns the stored
        // sections rather than empty ones.
        document.Open();
        const auto section = [&](const char* name) {
            return document.GetSection(QLatin1String(name));
        };
        m_station.Load(*section("Station"));
        m_member.Load(*section("Member"));
        m_relay.Load(*section("Relay"));
        m_relays.Load(*section("Relays"));
        m_ogg.Load(*section("Ogg"));
        m_mp3.Load(*section("Mp3"));
        m_mp3Pro.Load(*section("Mp3Pro"));
        m_archive.Load(*section("Archive"));
        m_capture.Load(*section("Capture"));
        m_icecast.Load(*section("Icecast"));
        m_wma.Load(*section("Wma"));
        // The step runs after every load and before any save, so a setter called here decides what
        // is written.
        if (between)
            between();
        m_station.Save(*section("Station"));
        m_member.Save(*section("Member"));
        m_relay.Save(*section("Relay"));
        m_relays.Save(*section("Relays"));
        m_ogg.Save(*section("Ogg"));
        m_mp3.Save(*section("Mp3"));
        m_mp3Pro.Save(*section("Mp3Pro"));
        m_archive.Save(*section("Archive"));
        m_capture.Save(*section("Capture"));
        m_icecast.Save(*section("Icecast"));
        m_wma.Save(*section("Wma"));
        // Only this call writes the file; without it the saves change only the in-memory document.
        document.Save();
    }

    // The value as the file holds it, read without the program's reader.
    QString savedText(const StoredCase& c) const
    {
        pugi::xml_document saved;
        // Reads the file anew on each call; a missing element yields "(none)" instead of an empty
        // string.
        EXPECT_TRUE(saved.load_file(m_path.toStdString().c_str()));
        return QString::fromUtf8(
            saved.document_element().child(c.section).child(c.key).text().as_string("(none)"));
    }

    const QString m_path = test::suiteRoot() + QStringLiteral("/sendrix.xml");
    QStringList m_log;
    // Members are built in declaration order, so the loop, the HTTP worker, the ids, the services
    // and the clock exist before the parts that take them.
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    RelayInstanceIds m_ids;
    RelayServices m_services{m_http, m_loop, m_ids, {}};
    OggSerialNumbers m_serials{Random(3)};
    TStation m_station;
    TMemberInfo m_member;
    TRelay_OSV m_relay{m_services};
    TRelayList m_relays;
    TConverter_Ogg m_ogg{m_serials, QString()};
    TConverter_mp3_plain m_mp3{QString()};
    TConverter_mp3_PRO m_mp3Pro{QString()};
    ManualClock m_clock;
    TFileSink m_archive{m_clock, QString()};
    TfoSoundCapture m_capture{m_loop, CaptureSourceMaker{}, CaptureLog{}};
    TStreamer_Icecast m_icecast{m_clock, m_http};
    TConverter_wma9 m_wma{m_clock, QString()};
};

TEST_F(StoredNumbersTest, AStoredNumberNoSettingHoldsIsKeptAndToldOnce)
{
    // Two runs show that the kept text survives a save and is found again, and reported again, at
    // the next load.
    loadAndSave();
    loadAndSave();
    for (const StoredCase& c : kCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(savedText(c), QLatin1String(c.stored));
        // The report names the stored text and its path; filter counts every log line that holds
        // it.
        const QString told =
            QStringLiteral("\"%1\" in /CONFIG/%2/%3 is outside")
                .arg(QLatin1String(c.stored), QLatin1String(c.section), QLatin1String(c.key));
        // Once for each start of the program, each a load and a save.
        EXPECT_EQ(m_log.filter(told).size(), c.fits ? 0 : 2) << m_log.join('\n').toStdString();
    }
    // Meanwhile the settings ran on the values they had.
    EXPECT_EQ(m_station.GetStationID(), 0);
    // 0x800000 is the colour the relay ran on instead of the stored -1.
    EXPECT_EQ(m_relay.GetColor(), 0x800000u);
    EXPECT_EQ(m_mp3.configured().Channels, 2);
    EXPECT_EQ(m_archive.splitType(), TFileSink::kNewFilePerSession);
    // The stored device number did not fit, so capture stayed on device -1.
    EXPECT_EQ(m_capture.GetDeviceID(), -1);
    EXPECT_EQ(m_icecast.version(), 0);
}

TEST_F(StoredNumbersTest, AValueSetAfterTheLoadReplacesTheKeptOne)
{
    loadAndSave([&] {
        m_station.SetStationID(7);
        m_relay.SetColor(0x00FF00);
    });
    // The setter after the load wins over the kept text "4294967297".
    EXPECT_EQ(savedText({"Station", "StationID", "", false}), QStringLiteral("7"));
    EXPECT_EQ(savedText({"Relay", "Color", "", false}), QString::number(0x00FF00));
    // relayID had no setter call, so its stored text is still kept.
    EXPECT_EQ(savedText({"Relay", "relayID", "", false}), QStringLiteral("4294967297"));
}

// A value set on purpose is stored, also when it is the very value that
// stood in for the kept text, and the next start has nothing to tell.
TEST_F(StoredNumbersTest, AValueSetOnPurposeIsStoredEvenWhenItIsTheOneUsedInstead)
{
    struct SetCase
    {
        StoredCase stored;
        const char* saved;
    };
    // Each saved text is the value the part ran on; for example, Relay Color 8388608 is 0x800000
    // in decimal.
    const SetCase cases[] = {
        {{"Station", "StationID", "4294967297", false}, "0"},
        {{"Member", "MemberID", "-2147483649", false}, "0"},
        {{"Relay", "Color", "-1", false}, "8388608"},
        {{"Mp3", "Channels", "572", false}, "2"},
        {{"Ogg", "Channels", "4294967298", false}, "2"},
    };
    // Setting each value to its own current value counts as a choice, so the part drops the kept
    // text and stores the number.
    loadAndSave([&] {
        m_station.SetStationID(m_station.GetStationID());
        m_member.SetMemberID(m_member.GetMemberID());
        m_relay.SetColor(m_relay.GetColor());
        m_mp3.setConfigured(m_mp3.configured());
        // Ogg channels are set through setTargetFormat, which needs the current sample rate passed
        // along with them.
        m_ogg.setTargetFormat(m_ogg.targetFormat().SampleRate, m_ogg.targetFormat().Channels);
    });
    // Clears the log so that only the second run's reports are counted.
    m_log.clear();
    loadAndSave();
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.stored.section) + "/" + c.stored.key);
        EXPECT_EQ(savedText(c.stored), QLatin1String(c.saved));
        const QString told = QStringLiteral("/CONFIG/%1/%2 is outside")
                                 .arg(QLatin1String(c.stored.section), QLatin1String(c.stored.key));
        // Once the number is stored, the next load finds a value that fits and reports nothing.
        EXPECT_EQ(m_log.filter(told).size(), 0) << m_log.join('\n').toStdString();
    }
    // Left alone, the others are still kept.
    EXPECT_EQ(savedText({"Relay", "relayID", "", false}), QStringLiteral("4294967297"));
}

} // namespace
} // namespace kelvo
