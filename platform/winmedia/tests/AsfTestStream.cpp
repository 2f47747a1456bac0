/*
 * Makes a real ASF stream for tests and reads MMS-over-HTTP framing back. make has ffmpeg write a
 * WMA file, then reads the header size and the packet size from it and cuts the data object into
 * whole packets. takeMmshChunks parses chunks off the front of a growing buffer, so a reader can
 * feed it network data in any pieces.
 */
#include "platform/winmedia/tests/AsfTestStream.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kelvo::test {

namespace {

// {8CABDCA1-A947-11CF-8EE4-00C00C205365}, the file properties object.
const QByteArray kFileProperties = QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
// The data object's own header, which make keeps with the ASF header and skips before the first
// packet.
constexpr int kDataObjectHeader = 50;

std::uint64_t le64(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

std::uint32_t le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

AsfTestStream AsfTestStream::make(const QString& folder, int seconds)
{
    AsfTestStream stream;
    const QString path = folder + QStringLiteral("/live.asf");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                            QStringLiteral("sine=f=440:d=%1").arg(seconds), "-c:a",
                                            "wmav2", "-b:a", "64k", "-f", "asf", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no ASF file made";
        return stream;
    }
    const QByteArray bytes = file.readAll();

    // The header object's size follows its 16-byte identifier.
    const qsizetype headerSize = static_cast<qsizetype>(le64(bytes, 16));
    const qsizetype properties = bytes.indexOf(kFileProperties);
    if (headerSize <= 0 || properties < 0 || headerSize + kDataObjectHeader > bytes.size()) {
        ADD_FAILURE() << "not an ASF file";
        return stream;
    }
    // The maximum packet size; the minimum equals it, every packet has this size.
    stream.packetSize = le32(bytes, properties + 96);
    stream.header = bytes.left(headerSize + kDataObjectHeader);
    // The data object's size, at the same offset within it, marks where packets end; the loop
    // stops there or at the file's end, whichever is first, and drops a trailing partial packet.
    const qsizetype dataEnd = headerSize + static_cast<qsizetype>(le64(bytes, headerSize + 16));
    for (qsizetype at = headerSize + kDataObjectHeader;
         at + stream.packetSize <= std::min(dataEnd, bytes.size()); at += stream.packetSize)
        stream.packets.push_back(bytes.mid(at, stream.packetSize));
    EXPECT_FALSE(stream.packets.empty());
    // Integer play time of one packet: for example, 5 s over 40 packets gives 125 ms.
    stream.packetMs =
        stream.packets.empty() ? 0 : seconds * 1000 / static_cast<int>(stream.packets.size());
    return stream;
}

bool takeMmshChunks(QByteArray& bytes, std::vector<MmshChunk>& chunks)
{
    while (bytes.size() >= 4) {
        if (bytes[0] != '$')
            return false;
        const char type = bytes[1];
        // A chunk is '$', a type byte and a 16-bit little-endian length, then that many bytes.
        const int length = qFromLittleEndian<quint16>(bytes.constData() + 2);
        if (bytes.size() < 4 + length)
            return true;
        MmshChunk chunk;
        chunk.type = type;
        // H and D chunks carry 8 bytes before the payload and others 4, all starting with the
        // 32-bit sequence. For example, a D chunk of length 20 yields 12 payload bytes and removes
        // 24 bytes from the buffer.
        const int extra = (type == 'H' || type == 'D') ? 8 : 4;
        if (length < extra)
            return false;
        chunk.sequence = le32(bytes, 4);
        // In an H or D chunk, the 16-bit value at byte 10 must repeat the length.
        if (extra == 8 && qFromLittleEndian<quint16>(bytes.constData() + 10) != length)
            return false;
        chunk.payload = bytes.mid(4 + extra, length - extra);
        chunks.push_back(chunk);
        bytes.remove(0, 4 + length);
    }
    return true;
}

} // namespace kelvo::test
