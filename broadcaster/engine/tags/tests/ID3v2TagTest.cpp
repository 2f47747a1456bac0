/*
 * Checks the exact bytes that TID3v2QorTag::SaveToStream produces, and how frames are found,
 * ordered and filled. MinSize 0 keeps padding out of the byte comparisons; the last case saves
 * with the default of 4096.
 */
#include "broadcaster/engine/tags/TID3v2Tag.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

QByteArray saved(TID3v2QorTag& tag)
{
    QByteArray bytes;
    tag.SaveToStream(bytes);
    return bytes;
}

TEST(ID3v2TagTest, TheScriptTagIsExactlyTheseBytes)
{
    TID3v2QorTag tag;
    tag.Version = 4;
    tag.MinSize = 0;
    tag.SetPrivate(QStringLiteral("SCRIPT"), QByteArray("data\0x", 6));
    // The frame content is "SCRIPT", a zero byte and the 6 data bytes, 13 bytes (0x0D); the tag
    // body is 10 + 13 = 23 bytes (0x17).
    const QByteArray expected("ID3\x04\x00\x00\x00\x00\x00\x17"
                              "PRIV\x00\x00\x00\x0D\x00\x00"
                              "SCRIPT\x00"
                              "data\x00x",
                              33);
    // Comparing hex strings shows the differing bytes in the failure message.
    EXPECT_EQ(saved(tag).toHex(' '), expected.toHex(' '));
}

TEST(ID3v2TagTest, FrameSizesAreSyncSafeInVersion4AndPlainInVersion3)
{
    const struct
    {
        int version;
        QByteArray sizeBytes;
    } cases[] = {{4, QByteArray("\x00\x00\x01\x48", 4)}, {3, QByteArray("\x00\x00\x00\xC8", 4)}};
    for (const auto& c : cases) {
        TID3v2QorTag tag;
        tag.Version = c.version;
        tag.MinSize = 0;
        // "o", a zero byte and 198 bytes of data: 200 content bytes.
        tag.SetPrivate(QStringLiteral("o"), QByteArray(198, 'd'));
        const QByteArray bytes = saved(tag);
        ASSERT_EQ(bytes.size(), 10 + 10 + 200);
        // Bytes 14 to 17 are the frame's size field, after the 10-byte tag header and the
        // four-byte identifier.
        EXPECT_EQ(bytes.mid(14, 4).toHex(), c.sizeBytes.toHex()) << c.version;
        EXPECT_EQ(bytes.at(3), char(c.version));
    }
}

TEST(ID3v2TagTest, NumbersUserTextsOrderAndPadding)
{
    TID3v2QorTag tag;
    tag.MinSize = 0;
    // "tlen" finds or creates TLEN, and since "3:20" is not an integer the frame holds 0.
    tag.SetFrameValue(QStringLiteral("tlen"), QStringLiteral("3:20"));
    tag.SetUserText(QStringLiteral("PicFile"), QStringLiteral("a.jpg"));
    tag.SetUserText(QStringLiteral("SongType"), QStringLiteral("S"));
    // A second PicFile replaces the text of the first instead of adding a frame, leaving five
    // frames in all.
    tag.SetUserText(QStringLiteral("PicFile"), QStringLiteral("b.jpg"));
    tag.SetArtist(QStringLiteral("Artist"));
    tag.SetTitle(QStringLiteral("Title"));
    ASSERT_EQ(tag.FrameCount(), 5);
    QStringList ids;
    for (int i = 0; i < tag.FrameCount(); ++i)
        ids << QString::fromLatin1(tag.Frame(i).identifier());
    // Frames are sorted by identifier; the SongType frame sits before PicFile because a new frame
    // goes ahead of others with its identifier.
    EXPECT_EQ(ids, QStringList({"TIT2", "TLEN", "TPE1", "TXXX", "TXXX"}));
    EXPECT_EQ(tag.Frame(1).content(), QByteArray("\x00"
                                                 "0",
                                                 2));
    EXPECT_EQ(tag.FindUserText(QStringLiteral("PicFile"))->text, QStringLiteral("b.jpg"));
    EXPECT_EQ(tag.FindUserText(QStringLiteral("SongType"))->text, QStringLiteral("S"));

    TID3v2QorTag padded;
    // "p", a zero byte and 88 bytes make 90 content bytes, plus a 10-byte frame header; with the
    // tag header that is 110 bytes, padded up to 4096.
    padded.SetPrivate(QStringLiteral("p"), QByteArray(88, 'x')); // 100 bytes of frames
    EXPECT_EQ(saved(padded).size(), 4096);
    // ABCD becomes a raw data frame, which SetFrameValue refuses.
    EXPECT_THROW(padded.SetFrameValue(QStringLiteral("ABCD"), 1), std::exception);
}

} // namespace
} // namespace kelvo
