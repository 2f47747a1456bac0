#include "audio_manager/engine/AudioInfo.h"

#include "audio_manager/tests/ManagerFixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

const QByteArray kHeader128("\xFF\xFB\x90\x00", 4);

// Frames of 417 bytes (128 kbit/s, 44.1 kHz, no padding) filling size bytes.
QByteArray cbrFrames(qsizetype size)
{
    QByteArray frame = kHeader128 + QByteArray(417 - 4, '\0');
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += frame;
    bytes.truncate(size);
    return bytes;
}

QByteArray tagBlock()
{
    QByteArray tag(128, '\0');
    tag.replace(0, 8, "TAGTitle");
    return tag;
}

// A first frame whose side information is followed by a Xing header.
QByteArray xingFile(bool framesFlag, quint32 frames)
{
    QByteArray bytes = cbrFrames(417 * 4);
    QByteArray xing("Xing\0\0\0\0", 8);
    xing[7] = framesFlag ? '\x01' : '\0';
    for (int shift = 24; shift >= 0; shift -= 8)
        xing.append(char((frames >> shift) & 0xFF));
    bytes.replace(4 + 32, xing.size(), xing);
    return bytes;
}

QByteArray id3v2(qint64 bodySize, const QByteArray& body)
{
    QByteArray head("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        head.append(char((bodySize >> shift) & 0x7F));
    QByteArray padded = body;
    padded.resize(bodySize, '\0');
    return head + padded;
}

AudioInfo analyse(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AudioInfo info;
    info.loadFromStream(buffer, buffer.size());
    return info;
}

TEST(AudioInfoTest, ConstantBitrateDurationFromTheSizeLessTheTag)
{
    const AudioInfo info = analyse(cbrFrames(4000000) + tagBlock());
    EXPECT_TRUE(info.header().valid());
    EXPECT_EQ(info.firstFrame(), 0);
    EXPECT_FALSE(info.isVbr());
    EXPECT_TRUE(info.tag().present());
    EXPECT_EQ(info.tag().title(), QStringLiteral("Title"));
    EXPECT_EQ(info.durationMs(), 250000);
}

TEST(AudioInfoTest, XingHeaderGivesItsFrameCountInWholeSeconds)
{
    struct Case
    {
        bool framesFlag;
        quint32 frames;
        qint64 durationMs;
    };
    // 1152 samples a frame at 44.1 kHz: 100 frames are 2.61 s.
    for (const Case& c : {Case{true, 100, 3000}, Case{false, 100, 0}, Case{true, 0, 0}}) {
        const AudioInfo info = analyse(xingFile(c.framesFlag, c.frames));
        EXPECT_TRUE(info.isVbr());
        EXPECT_EQ(info.durationMs(), c.durationMs) << c.frames;
    }
}

TEST(AudioInfoTest, LeadingId3v2TagIsSkippedBySize)
{
    // The tag's body holds bytes that look like a frame header; the real
    // frames lie beyond the search limit from the start of the file.
    const QByteArray body = QByteArray(100, '\0') + kHeader128 + QByteArray(300, '\x55');
    const QByteArray tag = id3v2(20000, body);
    const AudioInfo info = analyse(tag + cbrFrames(160000));
    EXPECT_TRUE(info.header().valid());
    EXPECT_EQ(info.firstFrame(), tag.size());
    EXPECT_EQ(info.durationMs(), 10000);
}

TEST(AudioInfoTest, LeadingId3v2TagsOneAfterAnotherAreAllSkipped)
{
    // The second tag's picture holds a header whose next frame is not one.
    const QByteArray first = id3v2(200, "TIT2");
    const QByteArray second = id3v2(3000, QByteArray(50, '\x11') + kHeader128 + "JPEG data");
    const AudioInfo info = analyse(first + second + cbrFrames(160000));
    EXPECT_TRUE(info.header().valid());
    EXPECT_EQ(info.firstFrame(), first.size() + second.size());
    EXPECT_EQ(info.durationMs(), 10000);
    // A tag claiming to run past the end of the file is not trusted.
    const QByteArray bogus = id3v2(1, {}).left(6) + QByteArray("\x7F\x7F\x7F\x7F", 4);
    EXPECT_EQ(analyse(bogus + cbrFrames(16000)).firstFrame(), bogus.size());
}

TEST(AudioInfoTest, DurationIsEstimatedFromTheHeaderValidOrNot)
{
    QByteArray forbiddenBitrate;
    for (int i = 0; i < 3000; ++i)
        forbiddenBitrate += QByteArray("\xFF\xFB\xF0\x00", 4);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool valid;
        qint64 firstFrame;
        qint64 durationMs;
    };
    const QList<Case> cases = {
        // A first frame whose follower is no header: invalid, yet its
        // bitrate estimates 500 004 bytes as 31 s.
        {"unconfirmed", kHeader128 + QByteArray(500000, '\0'), false, 0, 31000},
        {"short unconfirmed", kHeader128 + QByteArray(5000, '\0'), false, 0, 0},
        {"free format", QByteArray("\xFF\xFB\x00\x00", 4) + QByteArray(4000, '\0'), true, 0, 0},
        // No frame: the last pair tried had bitrate index 15 (-1 kbit/s)
        // over the 12 001 bytes from position -1.
        {"forbidden bitrate", forbiddenBitrate, false, -1, -96000},
        // Frames only beyond the search limit and nothing sync-like before.
        {"late frames", QByteArray(12000, '\0') + cbrFrames(16000), false, -1, 0},
        {"text", QByteArray(20000, 'x'), false, -1, 0},
        {"two bytes", QByteArray("\xFF\xFB"), false, -1, 0},
        {"empty", QByteArray(), false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioInfo info = analyse(c.bytes);
        EXPECT_EQ(info.header().valid(), c.valid);
        EXPECT_EQ(info.firstFrame(), c.firstFrame);
        EXPECT_EQ(info.durationMs(), c.durationMs);
    }
}

TEST(AudioInfoTest, LameFilesConstantAndVariable)
{
    struct Case
    {
        QString name;
        QStringList options;
        bool vbr;
    };
    const QList<Case> cases = {
        {QStringLiteral("cbr.mp3"), {QStringLiteral("-b"), QStringLiteral("128")}, false},
        {QStringLiteral("vbr.mp3"), {QStringLiteral("-V"), QStringLiteral("4")}, true},
    };
    for (const Case& c : cases) {
        const QString path = test::mp3Fixture(c.name, 5, c.options);
        AudioInfo info;
        info.loadFromFile(path);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(info.header().valid());
        EXPECT_EQ(info.isVbr(), c.vbr);
        EXPECT_EQ(info.fileSize(), QFileInfo(path).size());
        EXPECT_EQ(info.durationMs(), 5000);
    }
}

} // namespace
} // namespace kelvo
