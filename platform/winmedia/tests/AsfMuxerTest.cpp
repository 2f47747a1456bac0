/*
 * Tests the ASF muxer from objects in to bytes out. Objects tagged with a stream number and time
 * go in through addObject; flush and takePackets hand back fixed-size packets; simpleIndex and
 * finalHeader complete the file. One test writes header, packets and index to disk and has ffprobe
 * read the payloads back. One pins the header's bytes by SHA-256 before and after data, and one
 * counts how small objects are packed. The call order is always addObject, setDuration, flush,
 * then takePackets, simpleIndex and finalHeader.
 */
#include "platform/winmedia/AsfMuxer.h"

#include "platform/winmedia/tests/WmWriterTestTools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// One script stream, number 1 at 1000 bit/s, with a fixed file identity so repeated runs give
// identical bytes.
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
    // Times are in 100 ns, so 0, 10000000 and 20000000 are 0 s, 1 s and 2 s, which the pts_time
    // checks below expect within 0.01 s.
    muxer.addObject(1, 0, 0, small);
    muxer.addObject(1, 10000000, 0, large);
    muxer.addObject(1, 20000000, 0, small);
    muxer.setDuration(20000000);
    muxer.flush();
    const std::vector<AsfPacket> packets = muxer.takePackets();
    // The 4000-character command cannot fit in one 3200-byte packet, so the three objects spread
    // over three packets, and every packet comes out at the full 3200 bytes.
    ASSERT_EQ(packets.size(), 3u);
    QByteArray body;
    for (const AsfPacket& packet : packets) {
        EXPECT_EQ(packet.bytes.size(), 3200);
        body += packet.bytes;
    }
    const QByteArray index = muxer.simpleIndex();
    const QByteArray header = muxer.finalHeader(std::uint64_t(index.size()));
    // The final header, written once the index size is known, must keep the live header's size so
    // the packets after it stay at the same offsets.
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
    // ffprobe must find three payloads again, with the large command joined back whole, as the
    // byte comparison proves.
    ASSERT_EQ(read.size(), 3);
    const QByteArray expected[] = {small, large, small};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject packet = read[i].toObject();
        EXPECT_EQ(test::bytesOfHexDump(packet[QLatin1String("data")].toString()), expected[i]);
        EXPECT_NEAR(packet[QLatin1String("pts_time")].toString().toDouble(), i, 0.01);
    }
}

// Every header object the muxer writes, each filled in.
AsfHeaderInfo everyObject()
{
    AsfHeaderInfo info;
    for (std::uint16_t number : {1, 2}) {
        AsfStream audio;
        audio.number = number;
        // Streams 1 and 2 differ in rate: 8000 and 16000 bytes a second, which are their 64000 and
        // 128000 bit/s divided by eight.
        audio.wave = WmWaveFormat{
            0x161, 2, 44100, 8000u * number, 1487, 16, QByteArray::fromHex("881100001700")};
        audio.bitrate = 64000 * number;
        info.streams.push_back(audio);
    }
    info.streams.push_back(scriptOnly().streams.front());
    info.streams.back().number = 3;
    info.bitrateExclusions = {{1, 2}};
    info.attributes = {{QStringLiteral("Title"), QStringLiteral("Morning Show")},
                       {QStringLiteral("WM/Genre"), QStringLiteral("Talk")},
                       {QStringLiteral("Author"), QStringLiteral("Studio \u00e9")},
                       {QStringLiteral("Copyright"), QStringLiteral("2026")},
                       {QStringLiteral("Station"), QString()}};
    info.prerollMs = 2500;
    info.fileId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    return info;
}

// The header's bytes are what every reader parses: any change to them is a
// change of format, never a side effect of tidying the writer.
TEST(AsfMuxerTest, HeaderBytesStayAsTheyWere)
{
    AsfMuxer muxer(everyObject());
    const auto sha = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    };
    const QByteArray live = muxer.header();
    EXPECT_EQ(live.size(), 794);
    EXPECT_EQ(sha(live), "14323efc042c57c77ac8533cc189b8a2848651720fd866f42423303a8b2a41d6");
    // The 40 objects of 700 bytes cycle over streams 1, 2 and 3 every 0.2 s (2000000 × 100 ns), so
    // the last one starts at 7.8 s and ends at 8 s, the duration set below.
    for (int i = 0; i < 40; ++i)
        muxer.addObject(std::uint16_t(1 + i % 3), i * 2000000LL, 2000000, QByteArray(700, char(i)));
    muxer.setDuration(80000000);
    muxer.flush();
    const QByteArray final = muxer.finalHeader(1234);
    EXPECT_EQ(final.size(), live.size());
    EXPECT_EQ(sha(final), "4e063d49f938700fcb2bdc91d2cb45317410f2a45bbe87146d25cca3b6eeba65");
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
    // Byte 13 of a packet holds its payload count ORed with 0x80.
    EXPECT_EQ(std::uint8_t(packets[0].bytes[13]), 0x80 | 63);
    EXPECT_EQ(std::uint8_t(packets[3].bytes[13]), 0x80 | (200 - 3 * 63));
    // Packet 1 starts with object 63, sent at 63 × 100000 × 100 ns = 630 ms.
    EXPECT_EQ(packets[1].sendTimeMs, 63 * 10u);
}

} // namespace
} // namespace kelvo
