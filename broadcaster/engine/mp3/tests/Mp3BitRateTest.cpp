// Stored MP3 bit rates, as another program or a hand may have left them in
// the settings file: what the log and the Encoders window say, and whether
// the server hears the stream.
#include "broadcaster/engine/encoder/tests/StreamUntilStop.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/StallingSources.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <pugixml.hpp>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kelvo {
namespace {

// At 44.1 kHz, 4410 frames are 100 ms, matching the 100 ms sleep per block below, so the audio
// arrives at about real time.
constexpr int kBlockFrames = 4410; // 100 ms
// Each case feeds audio for at most 10 s, which is 100 blocks, before checking.
constexpr int kPatienceMs = 10000;

struct BitRateCase
{
    const char* stored;
    // Whether the log names the stored text as one the setting cannot use.
    bool told;
    // The format the window shows and the log's start names.
    const char* format;
};

// Every stored value the driver cannot use falls back to 64000 and is reported once. "64000"
// itself is valid and is not reported. The format text is the same in every case.
const BitRateCase kCases[] = {
    {"-1", true, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
    {"0", true, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
    {"1", true, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
    {"320001", true, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
    {"64000", false, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
    {"4294967297", true, "MP3: 64kb/s, 44.1kHz, Stereo (Normal)"},
};

// Reads the raw text from the saved file, or "(none)" when the node is missing, so the check looks
// at the file and not at the parsed setting.
QString storedText(const QString& path)
{
    pugi::xml_document saved;
    EXPECT_TRUE(saved.load_file(QFile::encodeName(path).constData()));
    return QString::fromUtf8(
        saved.select_node("/CONFIG/Encoder/Converter/BitRate").node().text().as_string("(none)"));
}

TEST(Mp3BitRateTest, AStoredRateTheDriverCannotUseIsKeptAndTheDefaultStreams)
{
    QDir().mkpath(test::suiteRoot());
    const QString path = test::suiteRoot() + QStringLiteral("/sendrix.xml");
    for (const BitRateCase& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Each case has its own listening server, so received() counts only this case's stream.
        test::TimedSource server;
        {
            // The document goes out of scope once it is saved, before the file is opened again
            // below.
            TConfigDoc_XML written(path);
            const ConfigDocPtr section = written.GetSection(QStringLiteral("Encoder"));
            // Icecast is type 2, which is why its streamer settings go in "Streamer2".
            section->WriteInteger(QStringLiteral("ServerType"), TEncoder_mp3_base::kIcecast);
            test::streamToLoopback(*section->GetSection(QStringLiteral("Streamer2")), server.port(),
                                   QStringLiteral("/live"));
            section->GetSection(QStringLiteral("Converter"))
                ->WriteString(QStringLiteral("BitRate"), QLatin1String(c.stored));
            written.Save();
        }
        QStringList log;
        TConfigDoc_XML settings(path);
        // Complaints about bad values in the settings file go into the same log as the encoder's
        // messages, so one filter finds both.
        settings.SetBadValueHandler([&](const QString& text) { log << text; });
        settings.Open();
        test::ManualEncoderRig rig(QStringLiteral(KELVO_DRIVER_FOLDER));
        TEncoder_mp3_plain encoder(rig.services);
        encoder.SetLogger([&](const QString& text, const QString&, int) { log << text; });
        encoder.Load(*settings.GetSection(QStringLiteral("Encoder")));
        encoder.Start(DefaultPCMFormat);
        std::int64_t frames = 0;
        // Feeding stops as soon as the server has received any bytes, or when the patience runs
        // out.
        for (int waited = 0; server.received() == 0 && waited < kPatienceMs; waited += 100) {
            const QByteArray pcm = test::twoToneBlock(kBlockFrames, frames);
            frames += kBlockFrames;
            encoder.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                           std::int32_t(pcm.size()));
            QThread::msleep(100);
        }
        const QString logText = log.join('\n');

        EXPECT_GT(server.received(), 0) << "the server heard nothing\n" << logText.toStdString();
        EXPECT_EQ(encoder.GetStatus(), QStringLiteral("Encoding")) << logText.toStdString();
        EXPECT_EQ(encoder.GetFormat(), QLatin1String(c.format));
        EXPECT_EQ(log.filter(QStringLiteral("Encoder started")).join('\n'),
                  QStringLiteral("Encoder started: ") + QLatin1String(c.format))
            << logText.toStdString();
        EXPECT_FALSE(logText.contains(QStringLiteral("Unable"))) << logText.toStdString();
        // The message is looked for with the stored text in quotes, exactly as written in the
        // file.
        const QStringList told = log.filter(QStringLiteral("\"%1\" in /CONFIG/Encoder/Converter/"
                                                           "BitRate is outside")
                                                .arg(QLatin1String(c.stored)));
        EXPECT_EQ(told.size(), c.told ? 1 : 0) << logText.toStdString();
        if (c.told) {
            // The message must also name the rate used instead and say that the stored value is
            // kept.
            EXPECT_TRUE(!told.isEmpty() && told.first().endsWith(QStringLiteral(
                                               "; 64000 is used and the stored value is kept.")))
                << logText.toStdString();
        }
        encoder.Stop();
        // Until staff choose a rate, the file keeps what it held.
        encoder.Save(*settings.GetSection(QStringLiteral("Encoder")));
        settings.Save();
        // Saving after a run must write back the original text, not the 64000 that was used.
        EXPECT_EQ(storedText(path), QLatin1String(c.stored));
    }
}

} // namespace
} // namespace kelvo
