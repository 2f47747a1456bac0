// Stored values outside what an encoder's settings window offers, as a hand
// or another program may have left them: each is told once with its path,
// the encoder runs on the default, the file keeps the stored text, and no
// value makes the archive write files without bound.
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/encoder/tests/StreamUntilStop.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_PRO.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace kelvo {
namespace {

enum class Kind
{
    Ogg,
    Mp3,
    Mp3Pro
};

struct OfferedCase
{
    Kind kind;
    // Below the encoder's own section, e.g. "Converter/Quality".
    const char* path;
    const char* stored;
    // What the log says is used instead.
    const char* used;
    // The encoder's format with the default in use; empty: not shown there.
    const char* format;
    // A value stored beside it that makes the case matter.
    const char* besidePath = nullptr;
    const char* besideValue = nullptr;
};

constexpr const char* kOggDefault = "(Quality 0.00), 44kHz, Stereo";
constexpr const char* kMp3Default = "MP3: 64kb/s, 44.1kHz, Stereo (Normal)";
constexpr const char* kProDefault = "MP3: 64kb/s (CBR), 44kHz, LC Stereo";

const OfferedCase kOfferedCases[] = {
    // The archive: a new file at every chunk, or every few.
    {Kind::Mp3, "FileSink/SplitInterval", "0", "3600", "", "FileSink/SplitType", "3"},
    {Kind::Mp3, "FileSink/SplitInterval", "-1", "3600", "", "FileSink/SplitType", "3"},
    {Kind::Ogg, "FileSink/SplitInterval", "0", "3600", "", "FileSink/SplitType", "3"},
    {Kind::Mp3, "FileSink/SplitInterval", "59", "3600", "", "FileSink/SplitType", "3"},
    {Kind::Mp3, "FileSink/SplitSize", "0", "62914560", "", "FileSink/SplitType", "4"},
    {Kind::Mp3, "FileSink/SplitSize", "1048575", "62914560", "", "FileSink/SplitType", "4"},
    {Kind::Mp3, "FileSink/SplitType", "5", "0", ""},
    // Ogg quality beyond the scale, and the other values of its window.
    {Kind::Ogg, "Converter/Quality", "11", "0", kOggDefault},
    {Kind::Ogg, "Converter/Quality", "1e9", "0", kOggDefault},
    {Kind::Ogg, "Converter/Quality", "nan", "0", kOggDefault},
    {Kind::Ogg, "Converter/Quality", "-5", "0", kOggDefault},
    {Kind::Ogg, "Converter/Mode", "3", "0", kOggDefault},
    {Kind::Ogg, "Converter/Samplerate", "0", "44100", kOggDefault},
    {Kind::Ogg, "Converter/Channels", "0", "2", kOggDefault},
    {Kind::Ogg, "Converter/NomBitrate", "100000", "56", "Ogg: 56kb/s (CBR), 44kHz, Stereo",
     "Converter/Mode", "2"},
    // MP3 formats the driver has no use for.
    {Kind::Mp3, "Converter/SampleRate", "0", "44100", kMp3Default},
    {Kind::Mp3, "Converter/SampleRate", "-1", "44100", kMp3Default},
    {Kind::Mp3, "Converter/Channels", "0", "2", kMp3Default},
    {Kind::Mp3, "Converter/BitRate", "2147483647", "64000", kMp3Default},
    {Kind::Mp3Pro, "Converter/bitRate", "-1", "64000", kProDefault},
    {Kind::Mp3Pro, "Converter/bitRate", "0", "64000", kProDefault},
    {Kind::Mp3Pro, "Converter/sampleRate", "0", "44100", kProDefault},
    {Kind::Mp3Pro, "Converter/channelMode", "0", "3", kProDefault},
    {Kind::Mp3Pro, "Converter/vbrMode", "1", "0", kProDefault},
    {Kind::Mp3Pro, "Converter/Quality", "3", "1", kProDefault},
    // The encoders' own numbers.
    {Kind::Mp3, "AutoReconnectTime", "0", "15", kMp3Default},
    {Kind::Ogg, "AutoStartTime", "-1", "5", kOggDefault},
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Ogg:
        return "Ogg";
    case Kind::Mp3:
        return "MP3";
    case Kind::Mp3Pro:
        return "mp3PRO";
    }
    return "";
}

std::unique_ptr<TEncoder> makeEncoder(Kind kind, const EncoderServices& services)
{
    switch (kind) {
    case Kind::Ogg:
        return std::make_unique<TEncoder_ogg>(services);
    case Kind::Mp3:
        return std::make_unique<TEncoder_mp3_plain>(services);
    case Kind::Mp3Pro:
        return std::make_unique<TEncoder_mp3_PRO>(services);
    }
    return nullptr;
}

// The value at path below the encoder's section, created as needed.
pugi::xml_node valueAt(pugi::xml_node section, const char* path)
{
    pugi::xml_node node = section;
    for (const QString& name : QString::fromLatin1(path).split(QLatin1Char('/'))) {
        const std::string key = name.toStdString();
        node = node.child(key.c_str()) ? node.child(key.c_str()) : node.append_child(key.c_str());
    }
    return node;
}

class OfferedValuesTest : public testing::Test
{
protected:
    OfferedValuesTest()
    {
        QDir(test::suiteRoot()).removeRecursively();
        QDir().mkpath(test::suiteRoot());
    }

    // The settings file as another program wrote it: no server, the case's
    // value and the one beside it.
    void writeSettings(const OfferedCase& c)
    {
        pugi::xml_document document;
        pugi::xml_node encoder = document.append_child("CONFIG").append_child("Encoder");
        valueAt(encoder, c.kind == Kind::Ogg ? "NoServer" : "ServerType")
            .text()
            .set(c.kind == Kind::Ogg ? "-1" : "3");
        if (c.besidePath)
            valueAt(encoder, c.besidePath).text().set(c.besideValue);
        valueAt(encoder, c.path).text().set(c.stored);
        ASSERT_TRUE(document.save_file(QFile::encodeName(m_path).constData()));
    }

    QString storedText(const char* path) const
    {
        pugi::xml_document saved;
        EXPECT_TRUE(saved.load_file(QFile::encodeName(m_path).constData()));
        return QString::fromUtf8(
            valueAt(saved.document_element().child("Encoder"), path).text().as_string("(none)"));
    }

    const QString m_path = test::suiteRoot() + QStringLiteral("/sendrix.xml");
};

TEST_F(OfferedValuesTest, AValueTheWindowDoesNotOfferIsToldOnceKeptAndTheDefaultEncodes)
{
    for (const OfferedCase& c : kOfferedCases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + " " + c.path + " = " + c.stored);
        writeSettings(c);
        QStringList log;
        TConfigDoc_XML settings(m_path);
        settings.SetBadValueHandler([&](const QString& text) { log << text; });
        settings.Open();
        test::ManualEncoderRig rig(QStringLiteral(KELVO_DRIVER_FOLDER));
        const std::unique_ptr<TEncoder> encoder = makeEncoder(c.kind, rig.services);
        encoder->SetLogger([&](const QString& text, const QString&, int) { log << text; });
        encoder->Load(*settings.GetSection(QStringLiteral("Encoder")));
        encoder->Start(DefaultPCMFormat);
        const QString logText = log.join('\n');

        // Every row tells its own story: no assertion ends the table.
        const QStringList told = log.filter(QStringLiteral("is outside"));
        EXPECT_EQ(told.size(), 1) << logText.toStdString();
        const QString first = told.value(0);
        EXPECT_TRUE(first.startsWith(QStringLiteral("Settings: \"%1\" in /CONFIG/Encoder/%2 ")
                                         .arg(QLatin1String(c.stored), QLatin1String(c.path))))
            << logText.toStdString();
        EXPECT_TRUE(first.endsWith(QStringLiteral("; %1 is used and the stored value is kept.")
                                       .arg(QLatin1String(c.used))))
            << logText.toStdString();
        EXPECT_TRUE(encoder->GetFormat().contains(QLatin1String(c.format)))
            << encoder->GetFormat().toStdString();
        EXPECT_EQ(encoder->GetStatus().toStdString(), "Encoding") << logText.toStdString();
        EXPECT_FALSE(logText.contains(QStringLiteral("Unable"))) << logText.toStdString();
        encoder->Stop();

        // Until staff choose a value, the file keeps what it held.
        encoder->Save(*settings.GetSection(QStringLiteral("Encoder")));
        settings.Save();
        EXPECT_EQ(storedText(c.path).toStdString(), c.stored);
    }
}

// A server type no streamer belongs to refuses the settings, whole: the list
// shows the entry disabled. Never cut to a type that has a streamer.
TEST_F(OfferedValuesTest, AServerTypeNoStreamerBelongsToIsRefusedNotCutToOne)
{
    for (const char* stored : {"4", "4294967298", "-4294967294"}) {
        SCOPED_TRACE(stored);
        TConfigDoc_XML settings{QString()};
        const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder"));
        section->WriteString(QStringLiteral("ServerType"), QLatin1String(stored));
        test::ManualEncoderRig rig(QStringLiteral(KELVO_DRIVER_FOLDER));
        TEncoder_mp3_plain encoder(rig.services);
        EXPECT_THROW(encoder.Load(*section), Error);
    }
}

struct SplitCase
{
    int type;
    const char* key;
    const char* stored;
};

// Ten minutes of 100 ms chunks: with the default of 60 minutes or 60 MB,
// one file.
TEST_F(OfferedValuesTest, NoStoredSplitMakesTheArchiveWriteMoreThanAFilePerDefaultInterval)
{
    const SplitCase cases[] = {
        {TFileSink::kNewFileEveryInterval, "SplitInterval", "0"},
        {TFileSink::kNewFileEveryInterval, "SplitInterval", "-1"},
        {TFileSink::kNewFileEverySize, "SplitSize", "0"},
    };
    constexpr int kChunks = 10 * 60 * 10;
    const QByteArray chunk(4096, 'x');
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        const QString folder =
            test::suiteRoot() +
            QStringLiteral("/archive-%1%2").arg(QLatin1String(c.key), QLatin1String(c.stored));
        TConfigDoc_XML settings{QString()};
        const ConfigDocPtr section = settings.GetSection(QStringLiteral("FileSink"));
        section->WriteInteger(QStringLiteral("SplitType"), c.type);
        section->WriteString(QLatin1String(c.key), QLatin1String(c.stored));
        section->WriteString(QStringLiteral("Filename"), QStringLiteral("take.mp3"));
        ManualClock clock;
        TFileSink sink(clock, folder);
        sink.Load(*section);
        sink.Open();
        for (int i = 0; i < kChunks; ++i) {
            sink.Write(chunk.constData(), chunk.size());
            clock.advance(100);
        }
        sink.Close();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    }
}

} // namespace
} // namespace kelvo
