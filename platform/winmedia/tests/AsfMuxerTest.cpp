#include "platform/winmedia/AsfMuxer.h"

#include "platform/winmedia/tests/WmWriterTestTools.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

AsfHeaderInfo scriptOnly()
{
    AsfHeaderInfo info;
    AsfStream stream;
    stream.number = 1;
    stream.kind = WmMediaKind::Script;
    stream.bitrate = 1000;
    info.streams.push_back(stream);
    info.fileId = QByteArray(16, '\x5a');
    return info;
}

TEST(AsfMuxerTest, ObjectsLargerThanAPacketAreSplitAndJoinedAgain)
{
    if (!test::haveFfprobe())
        GTEST_SKIP() << "ffprobe is needed";
    AsfMuxer muxer(scriptOnly());
    // A command longer than a packet between small ones, at their times.
    const QByteArray small = test::scriptSample(QStringLiteral("CAPTION"), QStringLiteral("a"));
    const QByteArray large =
        test::scriptSample(QStringLiteral("data"), QString(4000, QLatin1Char('x')));
    muxer.addObject(1, 0, 0, small);
    muxer.addObject(1, 10000000, 0, large);
    muxer.addObject(1, 20000000, 0, small);
    muxer.setDuration(20000000);
    muxer.flush();
    const std::vector<AsfPacket> packets = muxer.takePackets();
    ASSERT_EQ(packets.size(), 3u);
    QByteArray body;
    for (const AsfPacket& packet : packets) {
        EXPECT_EQ(packet.bytes.size(), 3200);
        body += packet.bytes;
    }
    const QByteArray index = muxer.simpleIndex();
    const QByteArray header = muxer.finalHeader(std::uint64_t(index.size()));
    EXPECT_EQ(header.size(), muxer.header().size());

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("script.asf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(header + body + index);
    out.close();
    const QJsonArray read =
        test::ffprobeJson({QStringLiteral("-show_packets"), QStringLiteral("-show_data")},
                          file)[QLatin1String("packets")]
            .toArray();
    ASSERT_EQ(read.size(), 3);
    const QByteArray expected[] = {small, large, small};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject packet = read[i].toObject();
        EXPECT_EQ(test::bytesOfHexDump(packet[QLatin1String("data")].toString()), expected[i]);
        EXPECT_NEAR(packet[QLatin1String("pts_time")].toString().toDouble(), i, 0.01);
    }
}

TEST(AsfMuxerTest, ManySmallObjectsSharePackets)
{
    AsfMuxer muxer(scriptOnly());
    for (int i = 0; i < 200; ++i)
        muxer.addObject(1, i * 100000, 0, QByteArray(10, 'x'));
    muxer.flush();
    const std::vector<AsfPacket> packets = muxer.takePackets();
    // 27 bytes each; no more than 63 payloads a packet.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(std::uint8_t(packets[0].bytes[13]), 0x80 | 63);
    EXPECT_EQ(std::uint8_t(packets[3].bytes[13]), 0x80 | (200 - 3 * 63));
    EXPECT_EQ(packets[1].sendTimeMs, 63 * 10u);
}

} // namespace
} // namespace kelvo
