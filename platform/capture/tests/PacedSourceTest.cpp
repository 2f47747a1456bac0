#include "platform/capture/CaptureSourceFactory.h"
#include "platform/capture/FileSource.h"
#include "platform/capture/ToneSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <sys/stat.h>
#include <thread>

namespace kelvo {
namespace {

// The format stays at its default of 44.1 kHz, 16-bit stereo, which is 176400 bytes a second.
CaptureSettings settings(int blockBytes)
{
    CaptureSettings s;
    s.blockBytes = blockBytes;
    s.bufferCount = 20;
    return s;
}

// Collects the blocks a source delivers on its thread.
class Collector
{
public:
    CaptureSource::Callbacks callbacks()
    {
        CaptureSource::Callbacks c;
        // Runs on the source's thread. It appends under the lock and wakes any waiting test.
        c.block = [this](QByteArray block) {
            std::lock_guard lock(m_mutex);
            m_blocks.append(std::move(block));
            m_changed.notify_all();
        };
        return c;
    }

    // Waits (bounded) until at least count blocks came.
    QList<QByteArray> waitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        waitLocked(lock, count);
        return m_blocks;
    }

    // Like waitFor, without a copy of the blocks, which the source's thread
    // may still be adding to.
    qsizetype waitForCount(int count)
    {
        std::unique_lock lock(m_mutex);
        waitLocked(lock, count);
        return m_blocks.size();
    }

private:
    void waitLocked(std::unique_lock<std::mutex>& lock, int count)
    {
        // The wait is bounded at 20 seconds, so a source that delivers too little fails its
        // assertion instead of hanging the test.
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_blocks.size() >= count; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QByteArray> m_blocks;
};

std::int16_t sampleAt(const QByteArray& block, int frame, int channel)
{
    // Frames are 4 bytes: 16-bit samples, two channels.
    return qFromLittleEndian<std::int16_t>(block.constData() + frame * 4 + channel * 2);
}

TEST(ToneSource, DeliversOneBlockPerBlockOfClockTime)
{
    ManualClock clock;
    ToneSource source(clock, 441, 882);
    Collector collector;
    // 8820 bytes are 2205 frames, or 50 ms.
    source.start(settings(8820), collector.callbacks());
    // One second makes the deadlines at 50, 100 … 1000 ms due. The 21st falls at 1050 ms, so
    // exactly 20 blocks must come.
    clock.advance(1000);
    const QList<QByteArray> blocks = collector.waitFor(20);
    EXPECT_TRUE(test::threadNames().contains(QStringLiteral("capture")));
    source.stop();
    ASSERT_EQ(blocks.size(), 20) << "50 ms blocks in one second, none ahead of time";

    // 441 Hz is 100 frames per cycle, 882 Hz 50; the phase runs on across
    // blocks.
    for (int b : {0, 7}) {
        for (int frame : {0, 25, 75}) {
            // The absolute frame index. Block 7 starts at 7 * 2205 = 15435, which checks that the
            // phase continues across blocks.
            const int n = b * 2205 + frame;
            const double t = double(n) / 44100;
            EXPECT_NEAR(sampleAt(blocks[b], frame, 0),
                        16384 * std::sin(2 * std::numbers::pi * 441 * t), 1);
            EXPECT_NEAR(sampleAt(blocks[b], frame, 1),
                        16384 * std::sin(2 * std::numbers::pi * 882 * t), 1);
        }
    }
}

// Between blocks the thread sleeps: ten blocks a second cost about ten
// wake-ups, not one every few milliseconds.
TEST(ToneSource, WakesOnceABlock)
{
    SystemClock clock;
    ToneSource source(clock, 440, 440);
    Collector collector;
    // 17640 bytes are 100 ms, ten blocks a second.
    source.start(settings(17640), collector.callbacks());
    // Waiting for one block ensures the thread runs under its name before its switches are
    // counted.
    ASSERT_GE(collector.waitForCount(1), 1);
    const std::int64_t before = test::voluntarySwitches(QStringLiteral("capture"));
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::int64_t woken = test::voluntarySwitches(QStringLiteral("capture")) - before;
    source.stop();
    // About ten wake-ups are expected. 30 leaves room for scheduling noise.
    EXPECT_LT(woken, 30);
    // waitFor(0) returns at once with everything delivered so far.
    EXPECT_GE(collector.waitFor(0).size(), 5) << "still delivers in real time";
}

TEST(ToneSource, StopsPromptlyWhileWaitingForTheClock)
{
    ManualClock clock;
    ToneSource source(clock, 440, 440);
    Collector collector;
    // The clock never moves, so the first deadline at 50 ms never comes. stop must wake the
    // waiting thread and find no block delivered.
    source.start(settings(8820), collector.callbacks());
    source.stop();
    EXPECT_TRUE(collector.waitFor(0).isEmpty());
}

class FileSourceTest : public testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QByteArray wav(int rate, int bits, int channels, const QByteArray& samples)
    {
        auto le32 = [](quint32 v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto le16 = [](quint16 v) {
            QByteArray b(2, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        const int align = channels * bits / 8;
        QByteArray fmt =
            le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
        // The 2-byte LIST chunk before fmt makes the reader skip a chunk it does not know.
        QByteArray body = "WAVE" + QByteArray("LIST") + le32(2) + "xx" + "fmt " + le32(16) + fmt +
                          "data" + le32(samples.size()) + samples;
        return "RIFF" + le32(body.size()) + body;
    }

    // The first blocks a file source plays once their time has passed.
    static QByteArray play(const QString& path, int blockBytes, int blocks)
    {
        ManualClock clock;
        FileSource source(clock, path);
        Collector collector;
        source.start(settings(blockBytes), collector.callbacks());
        // Three 2000-byte blocks are 6000 bytes, and 6000 * 1000 / 176400 = 34 ms, plus 1 gives
        // 35. The fourth deadline, 45 ms, stays in the future.
        clock.advance(std::int64_t(blocks) * blockBytes * 1000 / 176400 + 1);
        const QList<QByteArray> played = collector.waitFor(blocks);
        source.stop();
        // Only the first count blocks are joined into one byte array.
        return played.mid(0, blocks).join();
    }

    QTemporaryDir m_folder;
};

TEST_F(FileSourceTest, LoopsTheSamplesOfAWaveFile)
{
    QByteArray samples;
    for (int i = 0; i < 3000; ++i)
        samples.append(char(i % 251));
    // 3000 bytes are 750 whole frames, so three 2000-byte blocks play the samples twice with
    // nothing trimmed.
    const QByteArray joined = play(write("loop.wav", wav(44100, 16, 2, samples)), 2000, 3);
    ASSERT_EQ(joined.size(), 6000);
    EXPECT_EQ(joined.left(3000), samples);
    EXPECT_EQ(joined.mid(3000, 3000), samples) << "starts over at the end";
}

TEST_F(FileSourceTest, RawFileIsTakenAsItIs)
{
    const QByteArray raw(4000, 'r');
    // One 4000-byte block of a 4000-byte raw file returns the file unchanged.
    EXPECT_EQ(play(write("tone.raw", raw), 4000, 1), raw);
}

TEST_F(FileSourceTest, RefusesWhatItCannotPlay)
{
    ManualClock clock;
    // One channel and 22050 Hz fail the format check, an empty raw file holds no audio, and a
    // missing file fails to read.
    const QString cases[] = {write("mono.wav", wav(44100, 16, 1, QByteArray(400, 0))),
                             write("rate.wav", wav(22050, 16, 2, QByteArray(400, 0))),
                             write("empty.raw", QByteArray()), m_folder.filePath("missing.wav")};
    for (const QString& path : cases) {
        FileSource source(clock, path);
        Collector collector;
        EXPECT_THROW(source.start(settings(4000), collector.callbacks()), Error)
            << path.toStdString();
    }
}

TEST_F(FileSourceTest, RefusesAFileAboveItsCapAndWhatIsNoFileWithoutWaiting)
{
    const QString huge = m_folder.filePath("huge.raw");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the cap, 67108865, which the expected message quotes.
    ASSERT_TRUE(file.resize(FileSource::kCaptureFileCap.maxBytes + 1));
    file.close();
    // A FIFO in the file's place: opening it for reading would wait for a writer.
    const QString fifo = m_folder.filePath("fifo.raw");
    // mkfifo puts a named pipe in the file's place, so the expected message is the one for
    // something that is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        QString path;
        QString error;
    };
    const Case cases[] = {
        {huge, "Sound capture: Cannot read " + huge +
                   ": at 67108865 bytes it is too large for a capture file (at most 67108864 "
                   "bytes)."},
        {fifo, "Sound capture: Cannot open " + fifo + ": it is not a regular file."},
    };
    ManualClock clock;
    for (const Case& c : cases) {
        FileSource source(clock, c.path);
        Collector collector;
        try {
            source.start(settings(4000), collector.callbacks());
            // Reached only if start returned without throwing.
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), c.error);
        }
    }
}

TEST(CaptureSourceFactory, OverrideChoosesTheSource)
{
    ManualClock clock;
    // create opens nothing, so the file need not exist. The device number is ignored while an
    // override is set.
    EXPECT_TRUE(
        dynamic_cast<ToneSource*>(CaptureSourceFactory(clock, "tone:440,1000").create(-1).get()));
    EXPECT_TRUE(
        dynamic_cast<FileSource*>(CaptureSourceFactory(clock, "file:/tmp/x.wav").create(3).get()));
    // Covers one part only, a frequency that is not a number, a frequency that is not positive,
    // and an empty list.
    for (const char* bad : {"tone:440", "tone:440,abc", "tone:0,440", "tone:"})
        EXPECT_THROW(CaptureSourceFactory(clock, bad).create(-1), Error) << bad;
}

} // namespace
} // namespace kelvo
