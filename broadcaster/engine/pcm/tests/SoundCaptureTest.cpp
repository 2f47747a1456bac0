/*
 * Tests TfoSoundCapture against a ManualSource and a ManualMainLoop. Blocks, overruns and failures
 * reach the capture only when the test pushes them, and they reach OnData only when the loop runs.
 * The fixture's factory records each requested device number and keeps a pointer to the newest
 * source. The tests cover sample-size rounding, refusing changes while active, reloading settings,
 * dropping blocks from an earlier opening, and recovering after errors.
 */
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class SoundCaptureTest : public testing::Test
{
protected:
    // The capture is declared last, so loop, devices, log and received exist before it is built
    // and its callbacks can use them.
    SoundCaptureTest()
        : capture(
              loop,
              [this](int deviceId) {
                  devices.push_back(deviceId);
                  auto source = std::make_unique<ManualSource>();
                  // The capture owns the source; this raw pointer only lets the test drive the
                  // newest one.
                  this->source = source.get();
                  return source;
              },
              [this](const QString& text) { log << text; })
    {
        capture.OnData = [this](const std::uint8_t* data, std::int32_t size) {
            received.append(QByteArray(reinterpret_cast<const char*>(data), size));
        };
    }

    ManualMainLoop loop;
    ManualSource* source = nullptr;
    std::vector<int> devices;
    QStringList log;
    QList<QByteArray> received;
    TfoSoundCapture capture;
};

TEST_F(SoundCaptureTest, SampleSizeIsKeptToWholeFrames)
{
    // Sizes are rounded down to whole 4-byte frames: 8821 becomes 8820, 7 becomes 4, and 3 becomes
    // 0.
    const std::pair<int, int> cases[] = {{8821, 8820}, {8820, 8820}, {8192, 8192}, {7, 4}, {3, 0}};
    for (auto [asked, stored] : cases) {
        capture.SetSampleSize(asked);
        EXPECT_EQ(capture.GetSampleSize(), stored) << asked;
    }
}

TEST_F(SoundCaptureTest, SampleSizeBelowOneFrameIsRefusedAtStart)
{
    capture.SetSampleSize(3);
    // A zero sample size is refused before the factory is asked for any device.
    EXPECT_THROW(capture.Start(), Error);
    EXPECT_FALSE(capture.GetActive());
    EXPECT_TRUE(devices.empty()) << "no device was opened";

    capture.SetSampleSize(8820);
    capture.Start();
    EXPECT_TRUE(capture.GetActive());
    EXPECT_EQ(source->settings().blockBytes, 8820);
}

TEST(WaveInBuffers, CountCoversTheTotalSize)
{
    // The count is the total divided by the sample size, rounded up and never below one: 176400 /
    // 8192 is about 21.5, giving 22, and 1000 / 8820 still gives 1.
    const struct
    {
        int total, sample, count;
    } cases[] = {{176400, 8820, 20}, {176400, 8192, 22}, {176400, 32768, 6}, {1000, 8820, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TACMWaveIn::bufferCount(c.total, c.sample), c.count) << c.sample;
}

TEST_F(SoundCaptureTest, OpensOnceAndDeliversOnTheMainThreadInOrder)
{
    capture.SetSampleSize(8820);
    capture.SetDeviceID(2);
    capture.SetActive(true);
    // A second SetActive(true) while already active opens nothing new.
    capture.SetActive(true);
    ASSERT_EQ(devices, std::vector<int>{2});
    EXPECT_EQ(source->settings().bufferCount, 20);
    EXPECT_EQ(source->settings().format.sampleRate, 44100);

    source->push(QByteArray(8820, 'a'));
    source->push(QByteArray(8820, 'b'));
    // Pushed blocks are not passed on to OnData until the main loop runs.
    EXPECT_TRUE(received.isEmpty()) << "nothing before the main loop runs";
    loop.runPending();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QByteArray(8820, 'a'));
    EXPECT_EQ(received[1], QByteArray(8820, 'b'));
}

TEST_F(SoundCaptureTest, BlocksOfAnEarlierOpeningAreDropped)
{
    capture.SetSampleSize(8820);
    capture.Start();
    source->push(QByteArray(8820, 'o'));
    // The 'o' block is still queued when Stop and a second Start open a new source, so when the
    // loop runs it belongs to the earlier opening and is discarded.
    capture.Stop();
    capture.Start();
    source->push(QByteArray(8820, 'n'));
    loop.runPending();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QByteArray(8820, 'n'));
}

TEST_F(SoundCaptureTest, SettingsCannotChangeWhileActive)
{
    capture.SetSampleSize(8820);
    capture.Start();
    try {
        capture.SetSampleSize(4096);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Sound capture: Can not change sample size while active");
    }
    try {
        capture.SetDeviceID(1);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Sound capture: Can not change DeviceID while active");
    }
    EXPECT_EQ(capture.GetSampleSize(), 8820);
    // The device ID stays at -1, the value it had before Start.
    EXPECT_EQ(capture.GetDeviceID(), -1);
}

TEST_F(SoundCaptureTest, LoadRestartsAnActiveCaptureWithTheNewSettings)
{
    capture.SetSampleSize(8820);
    capture.Start();
    TConfigDoc_XML section{QString()};
    section.WriteInteger(QStringLiteral("SampleSize"), 8193);
    section.WriteInteger(QStringLiteral("DeviceID"), 1);
    // Load restarts the active capture with SampleSize rounded down to 8192 and DeviceID 1, so the
    // factory has seen -1 and then 1.
    capture.Load(section);
    EXPECT_TRUE(capture.GetActive());
    EXPECT_EQ(devices, (std::vector<int>{-1, 1}));
    EXPECT_EQ(source->settings().blockBytes, 8192);
}

TEST_F(SoundCaptureTest, OverrunsAreCountedAndLogged)
{
    capture.SetSampleSize(8820);
    capture.Start();
    source->overrun();
    source->overrun();
    loop.runPending();
    EXPECT_EQ(capture.overruns(), 2);
    ASSERT_EQ(log.size(), 2);
    // Two overruns give two log lines, and the second one's text names the overrun.
    EXPECT_TRUE(log[1].contains("overrun")) << log[1].toStdString();
    source->push(QByteArray(8820, 'x'));
    loop.runPending();
    EXPECT_EQ(received.size(), 1) << "recording goes on";
}

TEST_F(SoundCaptureTest, DeviceFailureIsLoggedAndAllowsAFreshStart)
{
    capture.SetSampleSize(8820);
    capture.Start();
    source->fail("No such device");
    loop.runPending();
    ASSERT_EQ(log.size(), 1);
    // A source failure is reported through the log with the Sound capture prefix rather than
    // thrown.
    EXPECT_EQ(log[0], "Sound capture: Recording stopped: No such device");
    capture.Stop();
    capture.Start();
    // Stop followed by Start asks the factory for a fresh source after the failure.
    EXPECT_EQ(devices.size(), 2u);
}

TEST_F(SoundCaptureTest, FailedOpenLeavesTheCaptureInactive)
{
    TfoSoundCapture failing(
        loop,
        [](int) -> std::unique_ptr<CaptureSource> {
            throw Error(
                "Problem creating record handle (Error# 16). Recording device might be in use.");
        },
        [](const QString&) {});
    failing.SetSampleSize(8820);
    // An exception from the factory passes out of Start, and the capture stays inactive.
    EXPECT_THROW(failing.Start(), Error);
    EXPECT_FALSE(failing.GetActive());
}

} // namespace
} // namespace kelvo
