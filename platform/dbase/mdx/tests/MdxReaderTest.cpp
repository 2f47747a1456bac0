/*
 * Builds a small index byte by byte, without MdxWriter, and checks that MdxReader reads back its
 * header, its tag and its keys. This tests the reader against the file format rather than against
 * the writer's own output.
 */
#include "platform/dbase/mdx/MdxReader.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// A same-length replace, which overwrites bytes in place without changing the file size.
void put(QByteArray& file, qsizetype at, QByteArrayView bytes)
{
    file.replace(at, bytes.size(), bytes.toByteArray());
}

void putReaderLe32(QByteArray& file, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = char(value >> (8 * i));
}

void putItem(QByteArray& file, qsizetype node, int item, quint32 pointer, QByteArrayView key)
{
    // Items start 8 bytes into a node and here are 8 bytes each: a 4-byte pointer, then the 4-byte
    // key.
    const qsizetype at = node + 8 + item * 8;
    putReaderLe32(file, at, pointer);
    put(file, at + 4, key);
}

// An index laid out byte by byte, not by our writer: tag NAME with 4-byte keys in
// 8-byte items, two leaves under one interior root, blocks of 1024 bytes.
QByteArray handMadeIndex()
{
    QByteArray file(12 * 512, '\0');
    // Version 2. Bytes 1..3 and 44..46 hold the creation and update dates the test expects back.
    file[0] = 2;
    put(file, 1, "\x60\x05\x1f");
    put(file, 4, "PEOPLE");
    file[20] = 2;
    // The block size is little-endian at bytes 22..23, giving 1024. Byte 20 is pages per block,
    // and byte 28 is the tag count.
    file[22] = 0x00;
    file[23] = 0x04;
    file[24] = 1;
    file[25] = 48;
    file[26] = 32;
    file[28] = 1;
    // Page count 12, matching the 12 pages allocated above.
    putReaderLe32(file, 32, 12);
    put(file, 44, "\x7e\x01\x02");

    // The first tag-table entry: its header is at page 4, its name follows, and its key type sits
    // at the entry's byte 20.
    putReaderLe32(file, 544, 4);
    put(file, 548, "NAME");
    file[544 + 20] = 'C';

    const qsizetype tag = 4 * 512;
    putReaderLe32(file, tag, 10);
    // 0x10 is the flag byte the writer puts on a plain tag. Adding 0x08 is what makes the reader
    // report the tag as descending.
    file[tag + 8] = 0x10 | 0x08;
    file[tag + 9] = 'C';
    // Key length 4 at +12, at most 2 keys per node at +14, item length 8 at +18, and the
    // expression at +24.
    file[tag + 12] = 4;
    file[tag + 14] = 2;
    file[tag + 18] = 8;
    put(file, tag + 24, "NAME");

    const qsizetype leftLeaf = 6 * 512;
    putReaderLe32(file, leftLeaf, 2);
    // In a leaf, the pointer is the record number, so ANNA is record 3.
    putItem(file, leftLeaf, 0, 3, "ANNA");
    putItem(file, leftLeaf, 1, 1, "BERT");
    const qsizetype rightLeaf = 8 * 512;
    putReaderLe32(file, rightLeaf, 1);
    putItem(file, rightLeaf, 0, 2, "CARL");
    const qsizetype root = 10 * 512;
    putReaderLe32(file, root, 1);
    // The root's single key is the last key of its left child. The pointer in the slot after it,
    // at item 1, leads to the right leaf at page 8.
    putItem(file, root, 0, 6, "BERT");
    putReaderLe32(file, root + 8 + 8, 8);
    return file;
}

} // namespace

TEST(MdxReader, ReadsAnIndexLaidOutByHand)
{
    const MdxReader reader(handMadeIndex());
    EXPECT_EQ(reader.header().version, 2);
    EXPECT_EQ(reader.header().created, QDate(1996, 5, 31));
    EXPECT_EQ(reader.header().updated, QDate(2026, 1, 2));
    EXPECT_EQ(reader.header().dataFileName, QStringLiteral("PEOPLE"));
    EXPECT_EQ(reader.header().blockSize, 1024);
    EXPECT_EQ(reader.header().pageCount, 12u);

    ASSERT_EQ(reader.tags().size(), 1u);
    const MdxTagInfo& tag = reader.tags()[0];
    EXPECT_EQ(tag.definition.name, QStringLiteral("NAME"));
    EXPECT_EQ(tag.definition.expression, QStringLiteral("NAME"));
    EXPECT_EQ(tag.definition.keyType, MdxKeyType::Character);
    EXPECT_EQ(tag.definition.keyLength, 4);
    EXPECT_TRUE(tag.definition.descending);
    EXPECT_FALSE(tag.definition.unique);
    EXPECT_EQ(tag.rootPage, 10u);

    // Keys come back in leaf order, left leaf then right leaf, each with its record number.
    const std::vector<MdxKey> expected = {{"ANNA", 3}, {"BERT", 1}, {"CARL", 2}};
    EXPECT_EQ(reader.keys(0), expected);
}
