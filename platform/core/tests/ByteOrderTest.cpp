#include "platform/core/ByteOrder.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The expected values are the bytes read by hand, lowest first (or highest
// first for the big-endian reader); each is read one byte past the start of
// the buffer so that no read is aligned.
TEST(ByteOrder, ReadsTheBytesInTheirOrder)
{
    struct Case
    {
        const char* bytes;
        std::uint16_t le16;
        std::uint32_t le32;
        std::uint64_t le64;
        std::uint32_t be32;
    };
    const Case cases[] = {
        {"\x00\x00\x00\x00\x00\x00\x00\x00", 0, 0, 0, 0},
        {"\x01\x02\x03\x04\x05\x06\x07\x08", 0x0201, 0x04030201, 0x0807060504030201, 0x01020304},
        {"\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8", 0xFEFF, 0xFCFDFEFF, 0xF8F9FAFBFCFDFEFF, 0xFFFEFDFC},
        {"\x80\x00\x00\x00\x00\x00\x00\x80", 0x0080, 0x00000080, 0x8000000000000080, 0x80000000},
    };
    for (const Case& c : cases) {
        const QByteArray buffer = QByteArray(1, 'x') + QByteArray(c.bytes, 8);
        EXPECT_EQ(readLe16(buffer, 1), c.le16) << c.le16;
        EXPECT_EQ(readLe32(buffer, 1), c.le32) << c.le32;
        EXPECT_EQ(readLe64(buffer, 1), c.le64) << c.le64;
        EXPECT_EQ(readBe32(buffer, 1), c.be32) << c.be32;
        EXPECT_EQ(readLe32(buffer.constData() + 1), c.le32);

        // Written back, each number gives the same bytes, in place or appended.
        QByteArray written(9, 'x');
        writeLe64(written, 1, c.le64);
        EXPECT_EQ(written, buffer);
        written.fill('x');
        writeLe32(written, 1, c.le32);
        writeLe32(written.data() + 5, std::uint32_t(c.le64 >> 32));
        EXPECT_EQ(written, buffer);
        written.fill('x');
        writeLe16(written, 1, c.le16);
        EXPECT_EQ(written.mid(1, 2), buffer.mid(1, 2));
        EXPECT_EQ(written.mid(3), QByteArray(6, 'x')) << "a write stays in its own bytes";

        QByteArray appended(1, 'x');
        appendLe16(appended, c.le16);
        appendLe16(appended, std::uint16_t(c.le32 >> 16));
        appendLe32(appended, std::uint32_t(c.le64 >> 32));
        EXPECT_EQ(appended, buffer);
        appended.truncate(1);
        appendLe64(appended, c.le64);
        EXPECT_EQ(appended, buffer);
    }
}

TEST(ByteOrder, SignedFieldsCastTheUnsignedValue)
{
    const QByteArray bytes("\xFE\xFF\xFF\xFF", 4);
    EXPECT_EQ(std::int16_t(readLe16(bytes, 0)), -2);
    EXPECT_EQ(std::int32_t(readLe32(bytes, 0)), -2);
    QByteArray out;
    appendLe16(out, std::uint16_t(std::int16_t(-2)));
    EXPECT_EQ(out, bytes.left(2));
}

} // namespace
} // namespace kelvo
