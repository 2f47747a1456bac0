/*
 * Runs the capture path end to end through ALSA with no sound card. The suite setup makes a
 * two-second stereo tone with sox and writes an ALSA configuration whose file PCM reads that tone.
 * The tests then record through TfoSoundCapture, list the capture devices, and check the error
 * texts for missing or busy devices. Every test in the fixture relies on ALSA_CONFIG_PATH being
 * set in SetUpTestSuite, so that setup must run before anything in the process loads ALSA.
 */
#include "broadcaster/engine/pcm/TVUMeter.h"
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "platform/capture/AlsaSource.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/CaptureSourceFactory.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

// Capture through the real ALSA code with no sound card: ALSA's file plugin
// reads a sox-made tone in front of a null device. It is unpaced, so the
// tone arrives as fast as it is read, then silence.
class AlsaCaptureTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Held on the heap for the whole suite; deleting it in TearDownTestSuite removes the
        // directory with the tone and the configuration.
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(s_folder->isValid());
        s_tone = s_folder->filePath("tone.raw");
        // 440 Hz left at -6 dB, 1 kHz right at -12 dB, 2 s, no dither so the
        // peaks are exact.
        const int status = QProcess::execute(
            "sox", {"-D",   "-n",    "-r",         "44100",          "-b",  "16",
                    "-c",   "2",     "-e",         "signed-integer", "-t",  "raw",
                    s_tone, "synth", "2",          "sine",           "440", "sine",
                    "1000", "remix", "1v0.501187", "2v0.251189"});
        // Any status other than zero means there is no tone to test with, whether sox failed or
        // could not be started at all.
        ASSERT_EQ(status, 0) << "sox could not make the tone";
        QFile asoundrc(s_folder->filePath("asoundrc"));
        ASSERT_TRUE(asoundrc.open(QIODevice::WriteOnly));
        // Defines a PCM named kelvotone whose file plugin reads raw samples from the tone as
        // capture input and sends anything played to the null slave; the hint supplies the
        // description that captureDevices reports.
        asoundrc.write(QStringLiteral("pcm.kelvotone {\n"
                                      "  type file\n"
                                      "  slave.pcm \"null\"\n"
                                      "  file \"/dev/null\"\n"
                                      "  infile \"%1\"\n"
                                      "  format \"raw\"\n"
                                      "  hint { show on description \"Kelvo test tone\" }\n"
                                      "}\n")
                           .arg(s_tone)
                           .toUtf8());
        asoundrc.close();
        // Read before ALSA first loads its configuration in this process.
        qputenv("ALSA_CONFIG_PATH",
                QFile::encodeName("/usr/share/alsa/alsa.conf:" + asoundrc.fileName()));
    }

    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static QByteArray tone()
    {
        QFile file(s_tone);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static QTemporaryDir* s_folder;
    static QString s_tone;
};

QTemporaryDir* AlsaCaptureTest::s_folder = nullptr;
QString AlsaCaptureTest::s_tone;

TEST_F(AlsaCaptureTest, DeliversTheInputByteForByteAndMetersItsLevels)
{
    const QByteArray input = tone();
    // Two seconds of 44100 frames, each frame two 16-bit channels or 4 bytes, gives 352800 bytes.
    ASSERT_EQ(input.size(), 2 * 44100 * 4);

    SystemClock clock;
    // The factory opens the kelvotone PCM by name rather than by a numbered device.
    CaptureSourceFactory factory(clock, "kelvotone");
    ManualMainLoop loop;
    QStringList log;
    TfoSoundCapture capture(
        loop, [&](int device) { return factory.create(device); },
        [&](const QString& text) { log << text; });
    QByteArray captured;
    int blocks = 0;
    bool wholeBlocks = true;
    // Records every delivered block and checks each is 8820 bytes, the sample size set below,
    // which is 2205 whole frames.
    capture.OnData = [&](const std::uint8_t* data, std::int32_t size) {
        wholeBlocks = wholeBlocks && size == 8820;
        ++blocks;
        captured.append(reinterpret_cast<const char*>(data), size);
        // The unpaced device never lets the main loop run dry: stop from
        // inside, as the main window's stop command would.
        if (captured.size() >= input.size())
            capture.Stop();
    };
    capture.SetSampleSize(8820);
    capture.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls the main loop until the capture stops itself or 30 s pass; when runPending runs
    // nothing, the thread sleeps briefly instead of spinning.
    while (capture.GetActive() && std::chrono::steady_clock::now() < deadline) {
        if (loop.runPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stops again in case the time-out ended the loop, then runs the loop once more so nothing
    // queued is left pending.
    capture.Stop();
    loop.runPending();

    // Capture can run past the tone into silence, so only the first input.size() bytes are
    // compared; any logged lines are joined into the failure message.
    ASSERT_GE(captured.size(), input.size()) << log.join('\n').toStdString();
    EXPECT_TRUE(wholeBlocks);
    EXPECT_TRUE(captured.left(input.size()) == input) << "the blocks' bytes equal the input";
    // An empty log means no overrun or device error was reported while recording.
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    TVUMeter meter;
    meter.Reset();
    // 352800 bytes divide into exactly 40 blocks of 8820, so the meter sees every byte of the tone
    // and none of the silence after it.
    for (qsizetype at = 0; at < input.size(); at += 8820)
        meter.Feed(captured.constData() + at, 8820);
    double left = 0;
    double right = 0;
    meter.GetLevels(left, right);
    // Exact equality holds because the tone was made without dither; the meter gives levels as
    // positive dB below full scale, matching the -6 dB left and -12 dB right channels.
    EXPECT_EQ(left, 6.0);
    EXPECT_EQ(right, 12.0);
}

TEST_F(AlsaCaptureTest, DeviceNumbersCountThePcmsThatCanRecord)
{
    // A PCM's position in this list is its device number, as the capturePcmName checks below
    // confirm.
    const QList<CaptureDevice> devices = captureDevices();
    qsizetype index = -1;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices[i].name == "kelvotone")
            index = i;
    }
    ASSERT_GE(index, 0) << "the configured PCM is listed";
    EXPECT_EQ(devices[index].description, "Kelvo test tone");
    EXPECT_EQ(capturePcmName(int(index)), "kelvotone");
    // Device -1 names ALSA's default PCM, and a number past the end of the list names nothing.
    EXPECT_EQ(capturePcmName(-1), "default");
    EXPECT_TRUE(capturePcmName(int(devices.size())).isEmpty());

    // A stored number past the list names the device it tried.
    SystemClock clock;
    // An empty PCM name makes the factory choose the device by number.
    CaptureSourceFactory factory(clock, QString());
    try {
        factory.create(int(devices.size()));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("No sound card to record from (tried device number %1).")
                                .arg(devices.size()));
    }
}

TEST_F(AlsaCaptureTest, UnknownPcmIsNoSoundCardAndNamesThePcmTried)
{
    SystemClock clock;
    CaptureSourceFactory factory(clock, "kelvo_no_such_pcm");
    ManualMainLoop loop;
    TfoSoundCapture capture(
        loop, [&](int device) { return factory.create(device); }, [](const QString&) {});
    capture.SetSampleSize(8820);
    try {
        capture.Start();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "No sound card to record from (tried \"kelvo_no_such_pcm\").");
    }
    EXPECT_FALSE(capture.GetActive());
}

TEST(AlsaOpenError, MissingDeviceIsNoSoundCardAndABusyOneMightBeInUse)
{
    struct Case
    {
        int code;
        QString text;
    };
    // All three missing-device errno values share one message naming the PCM tried, while EBUSY
    // keeps its code in the text and says the device may be in use.
    const QString noCard = QStringLiteral("No sound card to record from (tried \"default\").");
    const Case cases[] = {
        {ENODEV, noCard},
        {ENOENT, noCard},
        {ENXIO, noCard},
        {EBUSY, "Problem creating record handle (Error# 16). Recording device might be in use."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openError(c.code, "\"default\"").text(), c.text) << c.code;
}

} // namespace
} // namespace kelvo
