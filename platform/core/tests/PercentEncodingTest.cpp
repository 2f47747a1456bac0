/*
 * Tests URLEncode and URLDecode: text becomes Windows-1252 bytes, every byte but letters and
 * digits is written as a %XX pair, and decoding turns only complete pairs back into bytes.
 */
#include "platform/core/PercentEncoding.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(PercentEncoding, EncodesEveryByteButLettersAndDigits)
{
    EXPECT_EQ(URLEncode(QStringLiteral("a b&c")), QStringLiteral("a%20b%26c"));
    // Even the hyphen, which URLs allow unescaped, is encoded.
    EXPECT_EQ(URLEncode(QStringLiteral("x-y")), QStringLiteral("x%2Dy"));
    // Text travels as Windows-1252 bytes.
    EXPECT_EQ(URLEncode(QString(QChar(0xC4))), QStringLiteral("%C4"));
    EXPECT_EQ(URLEncode(QString(QChar(0xE9))), QStringLiteral("%E9"));
    EXPECT_EQ(URLEncode(QString(QChar(0x20AC))), QStringLiteral("%80"));
    EXPECT_EQ(URLEncode(QString()), QString());
}

TEST(PercentEncoding, DecodesPairsAndLeavesTheRest)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // An incomplete pair or a lone percent sign is kept as written, a plus sign stays a plus sign,
    // and hex digits are read in either case.
    const Case cases[] = {
        {"a%20b", "a b"},
        {"50%", "50%"},
        {"5%2", "5%2"},
        {"%41%42", "AB"},
        {"a+b", "a+b"},
        {"%2f%2F", "//"},
        {"% 41", "\x04"
                 "1"},
        {"AC%2FDC", "AC/DC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLDecode(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // Decoded bytes are read as Windows-1252, so each pair gives one character.
    EXPECT_EQ(URLDecode(QStringLiteral("%E9t%E9")), QStringLiteral("\u00e9t\u00e9"));
}

TEST(PercentEncoding, RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // All 256 byte values survive encoding and decoding unchanged.
    EXPECT_EQ(URLDecodeBytes(URLEncodeBytes(all)), all);
}

} // namespace
} // namespace kelvo
