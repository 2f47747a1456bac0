/*
 * Writes indexes with MdxWriter, reads them back with MdxReader, and checks both the keys and the
 * exact bytes dBASE tools look at. Keys are collected into an MdxKeyList per tag and handed to
 * addTag. The built file is read from memory, from disk or block by block, and expectedOrder gives
 * the order each tag must come back in. The tests cover header and tag-table fields, tree shape at
 * 20, 100, 200 and 10,000 keys, unique and descending tags, the stamp, and the definitions the
 * writer refuses.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxKeyCodec.h"
#include "platform/dbase/mdx/MdxLayout.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/mdx/MdxWriter.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace kelvo;

namespace {

// Used as both creation and update date, so both header dates must equal it.
const QDate kToday(2026, 12, 14);

// An ascending tag that allows duplicates. The fifth field is unique and the sixth is descending,
// as the tests below set them.
MdxTagDefinition artistTag(int width = 30)
{
    return {QStringLiteral("ARTIST"),
            QStringLiteral("ARTIST"),
            MdxKeyType::Character,
            width,
            false,
            false};
}

// Reads a little-endian 32-bit value: the loop starts at the highest byte and shifts each byte
// upward.
quint32 get32(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(bytes[at + i]);
    return v;
}

// Keys sorted the way the index must hold them: bytes, then record number.
std::vector<MdxKey> expectedOrder(const MdxKeyList& keys)
{
    std::vector<MdxKey> expected;
    for (qsizetype i = 0; i < keys.size(); ++i)
        expected.push_back({keys.key(i).toByteArray(), keys.recordNumber(i)});
    // QByteArray's operator< compares bytes as unsigned, so names starting above 0x7f sort after
    // ASCII ones. Equal keys fall back to record number.
    std::sort(expected.begin(), expected.end(), [](const MdxKey& a, const MdxKey& b) {
        return a.key != b.key ? a.key < b.key : a.recordNumber < b.recordNumber;
    });
    return expected;
}

// An index of the ARTIST tag alone.
QByteArray artistIndex(const MdxKeyList& keys)
{
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(artistTag(), keys);
    return writer.build();
}

// The reader uses the name given here in its error texts.
MdxReader roundTrip(const MdxWriter& writer)
{
    return MdxReader(writer.build(), QStringLiteral("TEST.MDX"));
}

// The library's artists, many sharing a name, appended in record order.
MdxKeyList libraryArtists(int rows, unsigned seed)
{
    // The empty name, and stems repeated with a suffix from 0 to 49, give many duplicate keys. The
    // fixed seed makes each test's rows the same on every run.
    const char* artists[] = {
        "ABBA",   "Abba", "Beatles, The", "Bj\xf6rk",     "Caf\xe9 del Mar", "\x80uro Band",
        "Zz Top", "",     "a-ha",         "\xc4rzte, Die"};
    std::mt19937 random(seed);
    MdxKeyList keys(artistTag());
    for (int row = 1; row <= rows; ++row) {
        QByteArray name = artists[random() % std::size(artists)];
        name += QByteArray::number(int(random() % 50));
        keys.appendField(name, quint32(row));
    }
    return keys;
}

} // namespace

TEST(MdxRoundTrip, HeaderAndTagTableComeBackAsWritten)
{
    const MdxTagDefinition tags[] = {
        artistTag(),
        {QStringLiteral("TITLE"), QStringLiteral("TITLE"), MdxKeyType::Character, 40, false, true},
        {QStringLiteral("LENGTH"), QStringLiteral("LENGTH"), MdxKeyType::Numeric, 0, true, false},
        {QStringLiteral("ADDED"), QStringLiteral("ADDED"), MdxKeyType::Date, 0, false, false},
    };
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    for (const MdxTagDefinition& tag : tags)
        writer.addTag(tag, MdxKeyList(tag));
    const QByteArray file = writer.build();
    const MdxReader reader(file);

    const MdxHeader& header = reader.header();
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.dataFileName, QStringLiteral("LYODAT"));
    EXPECT_EQ(header.created, kToday);
    EXPECT_EQ(header.updated, kToday);
    EXPECT_EQ(header.pagesPerBlock, 2);
    EXPECT_EQ(header.blockSize, 1024);
    EXPECT_TRUE(header.production);
    EXPECT_EQ(qsizetype(header.pageCount) * 512, file.size());
    EXPECT_EQ(header.firstFreePage, 0u);

    ASSERT_EQ(reader.tags().size(), std::size(tags));
    for (size_t i = 0; i < std::size(tags); ++i) {
        const MdxTagInfo& info = reader.tags()[i];
        MdxTagDefinition expected = tags[i];
        // Numeric and date tags are defined with length 0, and the writer stores the type's own
        // length instead. The item holding the key is padded to a multiple of 4.
        expected.keyLength = mdxkey::storedLength(expected.keyType, expected.keyLength);
        EXPECT_EQ(info.definition, expected) << i;
        EXPECT_EQ(info.keyItemLength, mdxlayout::keyItemLength(expected.keyLength));
        EXPECT_EQ(info.keyItemLength % 4, 0);
    }
    EXPECT_EQ(reader.tags()[0].headerPage, 4u);
    // Tag names are looked up ignoring case, and an unknown name gives -1.
    EXPECT_EQ(reader.tagIndex(QStringLiteral("length")), 2);
    EXPECT_EQ(reader.tagIndex(QStringLiteral("GENRE")), -1);

    // Tag threads: a binary tree by name in the order of creation, ARTIST at its root.
    const auto entry = [&](int tag, int at) { return int(quint8(file[544 + tag * 32 + at])); };
    EXPECT_EQ(entry(0, 17), 2); // TITLE > ARTIST
    EXPECT_EQ(entry(1, 16), 3); // LENGTH < TITLE
    EXPECT_EQ(entry(2, 18), 2);
    EXPECT_EQ(entry(0, 16), 4); // ADDED < ARTIST
    EXPECT_EQ(entry(3, 18), 1);
    EXPECT_EQ(entry(0, 18), 0);
}

TEST(MdxRoundTrip, HeaderBytesAreThoseDBaseToolsExpect)
{
    MdxTagDefinition length{
        QStringLiteral("LENGTH"), QStringLiteral("LENGTH"), MdxKeyType::Numeric, 0, true, false};
    MdxKeyList artists = libraryArtists(100, 2);
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(artistTag(), artists);
    writer.addTag(length, MdxKeyList(length));
    const QByteArray file = writer.build();
    const auto byte = [&](qsizetype at) { return int(quint8(file[at])); };

    // Creation and update dates both come from kToday, so the same three bytes appear at offset 1
    // and at offset 44.
    EXPECT_EQ(file.mid(1, 3), QByteArray("\x7e\x0c\x0e"));
    EXPECT_EQ(file.mid(44, 3), QByteArray("\x7e\x0c\x0e"));
    EXPECT_EQ(file.mid(4, 16), QByteArray("LYODAT").leftJustified(16, '\0'));
    // Pages per block sit in the low 16 bits and the block size, 1024, in the high 16.
    EXPECT_EQ(get32(file, 20), 2u | 1024u << 16);
    EXPECT_EQ(byte(24), 1);
    EXPECT_EQ(byte(25), 48);
    EXPECT_EQ(byte(26), 32);
    EXPECT_EQ(byte(28), 2);
    EXPECT_EQ(byte(30), 2);
    EXPECT_EQ(byte(31), 0x1b);
    EXPECT_EQ(get32(file, 36), 0u);
    EXPECT_EQ(get32(file, 40), 0u);
    EXPECT_EQ(byte(529), 1);
    for (int tag = 0; tag < 2; ++tag) {
        EXPECT_EQ(byte(544 + tag * 32 + 15), 0x10);
        EXPECT_EQ(byte(544 + tag * 32 + 19), 0x02);
    }
    // Names in the tag table are NUL-padded to 11 bytes. Byte 20 of each entry is the key type
    // letter.
    EXPECT_EQ(file.mid(544 + 4, 11), QByteArray("ARTIST").leftJustified(11, '\0'));
    EXPECT_EQ(byte(544 + 20), 'C');
    EXPECT_EQ(byte(576 + 20), 'N');

    // ARTIST: 100 keys over 4 leaves at pages 6..12, root at 14.
    const qsizetype artist = 4 * 512;
    // ARTIST's header is at page 4, with root page 14 at +0. 100 keys in leaves of at most 28 make
    // 4 leaves of 25, in the 2-page blocks 6, 8, 10 and 12.
    EXPECT_EQ(get32(file, artist + 0), 14u);
    EXPECT_EQ(get32(file, artist + 4), 10u);
    EXPECT_EQ(byte(artist + 8), 0x10);
    EXPECT_EQ(byte(artist + 9), 'C');
    EXPECT_EQ(byte(artist + 11), 0x1b);
    // Key length 30 and at most 28 keys per node. Each 36-byte item is the 30-byte key plus a
    // 4-byte pointer, padded to a multiple of 4.
    EXPECT_EQ(get32(file, artist + 12), 30u | 28u << 16);
    EXPECT_EQ(get32(file, artist + 16), 0u | 36u << 16);
    EXPECT_EQ(byte(artist + 20), 1);
    EXPECT_EQ(byte(artist + 23), 0);
    EXPECT_EQ(file.mid(artist + 24, 7), QByteArray("ARTIST\0", 7));
    EXPECT_EQ(byte(artist + 246), 1);
    // Offsets 248 and 252 hold the first and last leaf pages. For LENGTH's single root leaf, both
    // are 18.
    EXPECT_EQ(get32(file, artist + 248), 6u);
    EXPECT_EQ(get32(file, artist + 252), 12u);
    EXPECT_EQ(file.mid(artist + 257, 3), QByteArray("\x7e\x0c\x0e"));
    EXPECT_EQ(byte(artist + 480), 1);
    // Leaves point back to the leaf before them.
    EXPECT_EQ(get32(file, 6 * 512 + 4), 0u);
    EXPECT_EQ(get32(file, 8 * 512 + 4), 6u);

    // LENGTH: unique numeric tag without keys, one empty root right after its header.
    const qsizetype lengthTag = 16 * 512;
    // The second tag-table entry points at page 16, the block right after ARTIST's root.
    EXPECT_EQ(get32(file, 544 + 32), 16u);
    EXPECT_EQ(get32(file, lengthTag + 0), 18u);
    EXPECT_EQ(get32(file, lengthTag + 4), 2u);
    // 0x50 rather than 0x10, because this tag is unique.
    EXPECT_EQ(byte(lengthTag + 8), 0x50);
    // Numeric keys are 12 bytes, giving 16-byte items and at most 63 items per node.
    EXPECT_EQ(get32(file, lengthTag + 12), 12u | 63u << 16);
    EXPECT_EQ(get32(file, lengthTag + 16), 0u | 16u << 16);
    EXPECT_EQ(byte(lengthTag + 23), 1);
    EXPECT_EQ(byte(lengthTag + 246), 0);
    EXPECT_EQ(get32(file, lengthTag + 248), 18u);
    EXPECT_EQ(get32(file, lengthTag + 252), 18u);
    // The header's page count at offset 32 covers everything written: 20 pages, or 10,240 bytes.
    EXPECT_EQ(get32(file, 32), 20u);
    EXPECT_EQ(file.size(), 20 * 512);
}

TEST(MdxRoundTrip, KeysComeBackInOrderWithTiesByRecordNumber)
{
    MdxKeyList keys(artistTag(8));
    const std::pair<const char*, quint32> rows[] = {
        {"Zappa", 1}, {"ABBA", 9}, {"Muse", 3}, {"ABBA", 2}, {"abba", 4}, {"ABBA", 7}, {"", 5}};
    for (const auto& [artist, record] : rows)
        keys.appendField(artist, record);
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(artistTag(8), keys);

    // Each key is padded to width 8, so the empty name becomes eight spaces and sorts first.
    // Upper-case ABBA sorts before lower-case abba by byte value. The three ABBA rows come back as
    // records 2, 7, 9, though they were appended as 9, 2, 7.
    const std::vector<MdxKey> expected = {{"        ", 5}, {"ABBA    ", 2}, {"ABBA    ", 7},
                                          {"ABBA    ", 9}, {"Muse    ", 3}, {"Zappa   ", 1},
                                          {"abba    ", 4}};
    EXPECT_EQ(roundTrip(writer).keys(0), expected);
}

TEST(MdxRoundTrip, WindowsCodePageBytesSortAsUnsignedBytes)
{
    const MdxKeyList keys = libraryArtists(500, 7);
    const std::vector<MdxKey> read = MdxReader(artistIndex(keys)).keys(0);
    EXPECT_EQ(read, expectedOrder(keys));
    // Bytes above 0x7f come after every plain ASCII name: the euro sign, then "\xc4".
    const auto firstEuro = std::find_if(read.begin(), read.end(),
                                        [](const MdxKey& k) { return quint8(k.key[0]) == 0x80; });
    ASSERT_NE(firstEuro, read.end());
    // The names just before the first euro-sign byte start with 'a', which is the highest plain
    // first byte in the list, from "a-ha".
    EXPECT_EQ(quint8(std::prev(firstEuro)->key[0]), quint8('a'));
    EXPECT_EQ(quint8(read.back().key[0]), 0xc4);
}

TEST(MdxRoundTrip, NumericAndDateTagsOrderByValue)
{
    const MdxTagDefinition length{
        QStringLiteral("LENGTH"), QStringLiteral("LENGTH"), MdxKeyType::Numeric, 0, false, false};
    const MdxTagDefinition added{
        QStringLiteral("ADDED"), QStringLiteral("ADDED"), MdxKeyType::Date, 0, false, false};
    const char* lengths[] = {" 215.5", "  -3", "   0", "1000", "   9", "  10", "     ", "0.25"};
    const char* dates[] = {"20261214", "19991231", "        ", "20000101",
                           "20261214", "19700101", "20250630", "19991231"};
    MdxKeyList lengthKeys(length);
    MdxKeyList addedKeys(added);
    for (quint32 i = 0; i < std::size(lengths); ++i) {
        lengthKeys.appendField(lengths[i], i + 1);
        addedKeys.appendField(dates[i], i + 1);
    }
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(length, lengthKeys);
    writer.addTag(added, addedKeys);
    const MdxReader reader = roundTrip(writer);

    QStringList readLengths;
    std::vector<quint32> lengthRecords;
    for (const MdxKey& key : reader.keys(0)) {
        readLengths << mdxkey::numericText(key.key);
        lengthRecords.push_back(key.recordNumber);
    }
    // Values order numerically, so 10 follows 9 and 1000 comes last. The blank field reads as 0
    // and ties with record 3's "0", and the two are ordered by record number, 3 then 7.
    EXPECT_EQ(readLengths, QStringList({"-3", "0", "0", "0.25", "9", "10", "215.5", "1000"}));
    EXPECT_EQ(lengthRecords, (std::vector<quint32>{2, 3, 7, 8, 5, 6, 1, 4}));

    std::vector<std::pair<QDate, quint32>> readDates;
    for (const MdxKey& key : reader.keys(1))
        readDates.emplace_back(mdxkey::dateValue(key.key), key.recordNumber);
    // The blank date reads back as an invalid QDate and sorts first. Equal dates come back in
    // record order.
    const std::vector<std::pair<QDate, quint32>> expectedDates = {{QDate(), 3},
                                                                  {QDate(1970, 1, 1), 6},
                                                                  {QDate(1999, 12, 31), 2},
                                                                  {QDate(1999, 12, 31), 8},
                                                                  {QDate(2000, 1, 1), 4},
                                                                  {QDate(2025, 6, 30), 7},
                                                                  {QDate(2026, 12, 14), 1},
                                                                  {QDate(2026, 12, 14), 5}};
    EXPECT_EQ(readDates, expectedDates);
}

TEST(MdxRoundTrip, UniqueTagsKeepTheFirstRecordAndDescendingTagsRunBackwards)
{
    MdxTagDefinition unique = artistTag(6);
    unique.name = QStringLiteral("ARTISTU");
    unique.unique = true;
    MdxTagDefinition descending = artistTag(6);
    descending.name = QStringLiteral("ARTISTD");
    descending.descending = true;
    MdxKeyList uniqueKeys(unique);
    MdxKeyList descendingKeys(descending);
    const std::pair<const char*, quint32> rows[] = {
        {"Muse", 4}, {"ABBA", 3}, {"Muse", 1}, {"Cher", 2}};
    for (const auto& [artist, record] : rows) {
        uniqueKeys.appendField(artist, record);
        descendingKeys.appendField(artist, record);
    }
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(unique, uniqueKeys);
    writer.addTag(descending, descendingKeys);
    const MdxReader reader = roundTrip(writer);

    // The unique tag keeps one key per value, the one with the lowest record number. Muse comes
    // back as record 1, though record 4 was appended first.
    EXPECT_EQ(reader.keys(0), (std::vector<MdxKey>{{"ABBA  ", 3}, {"Cher  ", 2}, {"Muse  ", 1}}));
    // The descending tag reverses the key order but not the order of ties, so Muse 1 still comes
    // before Muse 4.
    EXPECT_EQ(reader.keys(1),
              (std::vector<MdxKey>{{"Muse  ", 1}, {"Muse  ", 4}, {"Cher  ", 2}, {"ABBA  ", 3}}));
}

TEST(MdxRoundTrip, AnEmptyTableHasAnEmptyLeafAsRoot)
{
    const QByteArray file = artistIndex(MdxKeyList(artistTag()));
    const MdxReader reader(file);
    EXPECT_TRUE(reader.keys(0).empty());
    const quint32 root = reader.tags()[0].rootPage;
    // With no keys, the root is one empty leaf in the block right after the tag header at page 4,
    // so the file ends after page 7.
    EXPECT_EQ(root, 6u);
    EXPECT_EQ(get32(file, root * 512), 0u);
    EXPECT_EQ(file.size(), 8 * 512);
    EXPECT_EQ(reader.header().pageCount, 8u);
}

TEST(MdxRoundTrip, AFewKeysFitOneLeaf)
{
    const MdxKeyList keys = libraryArtists(20, 3);
    const QByteArray file = artistIndex(keys);
    const MdxReader reader(file);
    EXPECT_EQ(reader.keys(0), expectedOrder(keys));
    const quint32 root = reader.tags()[0].rootPage;
    EXPECT_EQ(root, 6u);
    // 20 keys fit within the 28-key limit, so the root is itself a leaf.
    EXPECT_EQ(get32(file, root * 512), 20u);
    // A leaf: no child pointer after its last key.
    EXPECT_EQ(get32(file, root * 512 + 8 + 20 * 36), 0u);
    EXPECT_EQ(reader.tags()[0].maxKeysPerNode, 28);
}

TEST(MdxRoundTrip, TenThousandRowsMakeAThreeLevelTree)
{
    const MdxKeyList keys = libraryArtists(10000, 11);
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    writer.addTag(artistTag(), keys);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("LYODAT.MDX"));
    // Goes through disk, so the reader opens the written file rather than bytes held in memory.
    writer.write(path);
    const MdxReader reader = MdxReader::open(path);
    const std::vector<MdxKey> read = reader.keys(0);
    EXPECT_EQ(read, expectedOrder(keys));
    std::set<quint32> records;
    for (const MdxKey& key : read)
        records.insert(key.recordNumber);
    // Every record number appears exactly once, so no key was lost or doubled.
    EXPECT_EQ(records.size(), 10000u);

    // Down the leftmost path: 10,000 keys at 28 to a leaf need two interior levels.
    const QByteArray file = readWholeFile(path);
    int interiorLevels = 0;
    // A node is interior while the pointer slot after its last item is nonzero. The walk follows
    // each node's first child down to a leaf.
    for (qsizetype node = qsizetype(reader.tags()[0].rootPage) * 512;
         get32(file, node + 8 + get32(file, node) * 36) != 0;
         node = qsizetype(get32(file, node + 8)) * 512)
        ++interiorLevels;
    // At 28 keys per leaf, 10,000 keys need at least 358 leaves, too many for one interior node,
    // so two interior levels are needed to reach them.
    EXPECT_EQ(interiorLevels, 2);
    EXPECT_EQ(qsizetype(reader.header().pageCount) * 512, file.size());
}

// A reader handed one block at a time, each in the same reused buffer, as a
// table reads a large index, walks the same keys as one given the whole file.
TEST(MdxRoundTrip, AReaderFedBlockByBlockWalksTheSameKeys)
{
    const MdxKeyList keys = libraryArtists(10000, 5);
    const QByteArray file = artistIndex(keys);
    // One 4096-byte buffer is overwritten on every call, so each view the reader receives is only
    // good until its next read.
    QByteArray block(4096, '\0');
    int reads = 0;
    const MdxReader reader(
        [&](qint64 offset, qint64 length) {
            ++reads;
            // Past the end of the file, the length clamps to 0 and an empty view comes back.
            const qint64 n = std::clamp<qint64>(file.size() - offset, 0, length);
            std::memcpy(block.data(), file.constData() + offset, size_t(n));
            return QByteArrayView(block.constData(), n);
        },
        QStringLiteral("TEST.MDX"));
    EXPECT_EQ(reader.keys(0), expectedOrder(keys));
    EXPECT_GT(reads, 100) << "the tree was read block by block";
}

TEST(MdxRoundTrip, TheStampSaysWhatTheTableLookedLikeAndToolsSkipIt)
{
    const MdxKeyList keys = libraryArtists(40, 9);
    MdxWriter stamped(QStringLiteral("LYODAT"), kToday);
    stamped.addTag(artistTag(), keys);
    // The stamp's three values are stored as given and compared whole when read back.
    stamped.setStamp({7, 45, 40});
    const QByteArray file = stamped.build();
    const MdxReader reader(file);
    ASSERT_TRUE(reader.header().stamp);
    EXPECT_EQ(*reader.header().stamp, (MdxStamp{7, 45, 40}));
    EXPECT_EQ(reader.keys(0), expectedOrder(keys));
    // In the unused rest of the first page: everything else is as without it.
    QByteArray plain = artistIndex(keys);
    EXPECT_FALSE(MdxReader(plain).header().stamp);
    // The stamp lives in bytes 48..63 of the first page, and everything before and after it
    // matches the unstamped file.
    EXPECT_EQ(file.left(48), plain.left(48));
    EXPECT_EQ(file.mid(64), plain.mid(64));
}

TEST(MdxRoundTrip, InteriorKeysAreTheLastKeysOfTheirChildren)
{
    const QByteArray file = artistIndex(libraryArtists(200, 5));
    const MdxReader reader(file);
    const qsizetype root = qsizetype(reader.tags()[0].rootPage) * 512;
    const quint32 count = get32(file, root);
    ASSERT_GT(count, 0u);
    for (quint32 i = 0; i < count; ++i) {
        // Items start 8 bytes into a node and are 36 bytes each. A key's 30 bytes follow its
        // 4-byte pointer.
        const qsizetype item = root + 8 + i * 36;
        const qsizetype child = qsizetype(get32(file, item)) * 512;
        const quint32 childCount = get32(file, child);
        // Each child of the root holds at least one key, so childCount - 1 names its last item.
        const qsizetype lastItem = child + 8 + (childCount - 1) * 36;
        EXPECT_EQ(file.mid(item + 4, 30), file.mid(lastItem + 4, 30)) << i;
    }
    // Leaves 200 keys over 8 leaves of 25: evenly, none left nearly empty.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(get32(file, qsizetype(get32(file, root + 8)) * 512), 25u);
}

TEST(MdxRoundTrip, DefinitionsDBaseCannotStoreAreRefused)
{
    MdxWriter writer(QStringLiteral("LYODAT"), kToday);
    MdxTagDefinition tooLong = artistTag(101);
    // Refused in turn: a key longer than dBASE stores, a name with a space, a second tag named
    // ARTIST, keys built for a 30-byte definition handed to a 40-byte one, and a key with record
    // number 0.
    EXPECT_THROW(writer.addTag(tooLong, MdxKeyList(tooLong)), Error);
    MdxTagDefinition badName = artistTag();
    badName.name = QStringLiteral("ARTIST NAME");
    EXPECT_THROW(writer.addTag(badName, MdxKeyList(badName)), Error);
    writer.addTag(artistTag(), MdxKeyList(artistTag()));
    // The duplicate is refused even though the first ARTIST was accepted a line earlier.
    EXPECT_THROW(writer.addTag(artistTag(), MdxKeyList(artistTag())), Error);
    MdxTagDefinition title = artistTag(40);
    title.name = QStringLiteral("TITLE");
    EXPECT_THROW(writer.addTag(title, MdxKeyList(artistTag(30))), Error);
    MdxKeyList noRecord(title);
    noRecord.appendField("x", 0);
    EXPECT_THROW(writer.addTag(title, noRecord), Error);
}
