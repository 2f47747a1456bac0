/*
 * Tests checkMdx by writing hand-built index and table bytes into the suite directory and checking
 * the report it returns. Each test builds an index with HandMdx (tags, leaf and interior pages,
 * roots) and a table with handDbf. It then expects either ok() with the right tag summary, or at
 * least one problem of a given kind. The broken-tree cases all start from one valid two-level tree
 * and change a single thing, either in the parts before building or in the bytes after. The
 * numeric, date and unique tests write the table once and rewrite only the index on each run.
 */
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include "platform/dbase/tests/mdxcheck/HandBuiltFiles.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::HandField;
using test::HandItem;
using test::HandMdx;
using test::HandRecord;

// Width of the ARTIST field and of its tag key; both the field list and every ARTIST tag take it,
// so the two stay equal unless a case changes one on purpose.
constexpr int kArtistLength = 10;

// Key bytes for a name at the field width, as test::charKey forms them, so hand-written leaf keys
// compare equal to the keys the checker derives from the records.
QByteArray artist(const QByteArray& name)
{
    return test::charKey(name, kArtistLength);
}

// Six records, the fifth deleted. In ARTIST order the live ones run
// Abba (2), Abba (4), Cream (3), Doors (6), Zappa (1).
QList<HandRecord> artistRecords()
{
    // Record numbers are the 1-based positions in this list, which is how the leaf items below
    // refer to them; the true flag marks Byrds (5) as deleted, so no valid tag may contain it.
    return {{{"Zappa"}}, {{"Abba"}}, {{"Cream"}}, {{"Abba"}}, {{"Byrds"}, true}, {{"Doors"}}};
}

// One character field; the 'C' here is the type letter that ReadsALowerCaseTypeLetterAsUpperCase
// replaces with 'c'.
const QList<HandField> kArtistFields = {{"ARTIST", 'C', kArtistLength, 0, true}};

class MdxCheckerTest : public ::testing::Test
{
protected:
    // Every file lands in the suite root, so each check overwrites the previous test's files
    // instead of piling them up.
    QString path(const QString& name) const { return QDir(test::suiteRoot()).filePath(name); }

    // Writes both files before calling checkMdx, so the two always come from the same case; the
    // index name and the table name differ only in letter case.
    MdxCheckReport check(const QByteArray& mdx, const QByteArray& dbf)
    {
        test::writeFile(path("LYODAT.mdx"), mdx);
        test::writeFile(path("LyoDat.dbf"), dbf);
        return checkMdx(path("LYODAT.mdx"), path("LyoDat.dbf"));
    }
};

// All five live keys fit on one leaf page, so the tree has depth 1 and one page, and keyCount 5 is
// the six records less the deleted Byrds.
TEST_F(MdxCheckerTest, AcceptsOneLeafTagAndDescribesIt)
{
    HandMdx mdx("LYODAT");
    const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength});
    mdx.setRoot(tag, mdx.addLeaf({{2, artist("Abba")},
                                  {4, artist("Abba")},
                                  {3, artist("Cream")},
                                  {6, artist("Doors")},
                                  {1, artist("Zappa")}}));

    const MdxCheckReport report = check(mdx.bytes(), test::handDbf(kArtistFields, artistRecords()));

    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    ASSERT_EQ(report.tags.size(), 1);
    const MdxTagSummary& t = report.tags[0];
    EXPECT_EQ(t.name, "ARTIST");
    EXPECT_EQ(t.expression, "ARTIST");
    EXPECT_EQ(t.keyType, 'C');
    EXPECT_EQ(t.keyLength, kArtistLength);
    EXPECT_FALSE(t.unique);
    EXPECT_FALSE(t.descending);
    EXPECT_EQ(t.keyCount, 5);
    EXPECT_EQ(t.depth, 1);
    EXPECT_EQ(t.pageCount, 1);
}

// Some writers store the field's type letter in lower case; the table layer
// reads it as upper case, so the checker must too.
TEST_F(MdxCheckerTest, ReadsALowerCaseTypeLetterAsUpperCase)
{
    HandMdx mdx("LYODAT");
    const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength});
    mdx.setRoot(tag, mdx.addLeaf({{2, artist("Abba")},
                                  {4, artist("Abba")},
                                  {3, artist("Cream")},
                                  {6, artist("Doors")},
                                  {1, artist("Zappa")}}));
    // Same table as the passing test apart from the lower-case letter, so any reported problem can
    // only come from how the letter is read.
    const QList<HandField> lowerCase = {{"ARTIST", 'c', kArtistLength, 0, true}};

    const MdxCheckReport report = check(mdx.bytes(), test::handDbf(lowerCase, artistRecords()));

    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    EXPECT_EQ(report.tags.value(0).keyCount, 5);
}

// An empty leaf as root over a table with no records is a valid tag with zero keys.
TEST_F(MdxCheckerTest, AcceptsEmptyTagOfEmptyTable)
{
    HandMdx mdx("LYODAT");
    const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength});
    mdx.setRoot(tag, mdx.addLeaf({}));

    const MdxCheckReport report = check(mdx.bytes(), test::handDbf(kArtistFields, {}));

    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    EXPECT_EQ(report.tags.value(0).keyCount, 0);
}

// The two-level tree: a root over three leaves, the two Abba keys split
// across the first two leaves as a full page can leave them.
struct TreeLayout
{
    // Page numbers returned by HandMdx, kept so the byte edits below can find the tag header, root
    // and leaves.
    quint32 tagHeader = 0;
    quint32 root = 0;
    QList<quint32> leaves;
};

struct TreeParts
{
    // The defaults build a valid tree; each case edits a fresh copy, so one case's change never
    // reaches the next.
    QList<HandRecord> records = artistRecords();
    QList<QList<HandItem>> leaves = {{{2, artist("Abba")}},
                                     {{4, artist("Abba")}, {3, artist("Cream")}},
                                     {{6, artist("Doors")}, {1, artist("Zappa")}}};
    // separators[i] goes with leaves[i] in the root and equals that leaf's last key: Abba ends
    // leaf 0, Cream ends leaf 1; the last leaf has no separator.
    QList<QByteArray> separators = {artist("Abba"), artist("Cream")};
    // Passed through to handDbf as the table's production-index flag; the DataFile case clears it.
    bool tableIndexFlag = true;
};

struct Built
{
    QByteArray mdx;
    QByteArray dbf;
    TreeLayout layout;
};

// Pages are added in a fixed order (tag header, then leaves, then root), so layout holds the
// numbers the byte edits rely on.
Built buildTree(const TreeParts& parts)
{
    HandMdx mdx("LYODAT");
    TreeLayout layout;
    layout.tagHeader = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength});
    for (const QList<HandItem>& leaf : parts.leaves)
        layout.leaves.append(mdx.addLeaf(leaf));
    QList<HandItem> rootItems;
    // Loops over the separators, so there must be one fewer separator than leaves; with one more,
    // leaves[i] would run past the list.
    for (int i = 0; i < parts.separators.size(); ++i)
        rootItems.append({layout.leaves[i], parts.separators[i]});
    // The last leaf goes in as the trailing child, so the root holds items 0 and 1 with separators
    // and item 2 for that leaf, which is why the byte edits reach item(l.root, 2).
    layout.root = mdx.addInterior(rootItems, layout.leaves.last());
    mdx.setRoot(layout.tagHeader, layout.root);
    return {mdx.bytes(), test::handDbf(kArtistFields, parts.records, parts.tableIndexFlag), layout};
}

TEST_F(MdxCheckerTest, AcceptsTwoLevelTree)
{
    const Built built = buildTree({});

    const MdxCheckReport report = check(built.mdx, built.dbf);

    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    const MdxTagSummary* t = report.tagNamed("ARTIST");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->keyCount, 5);
    // Depth 2 is root plus leaves; pageCount 4 is the root and three leaves, so the tag header is
    // not counted.
    EXPECT_EQ(t->depth, 2);
    EXPECT_EQ(t->pageCount, 4);
}

qint64 at(quint32 page)
{
    // Page numbers count 512-byte units from the start of the file: page 3 starts at byte 1536.
    return qint64(page) * 512;
}

// Key item i of a page: pointer at +0, key at +4, items from byte 8 on.
qint64 item(quint32 page, int i)
{
    // Fixed 16-byte stride, so it only locates items of tags whose key item is 16 bytes, such as
    // ARTIST here; page 3 item 1 is at 1536 + 8 + 16 = 1560, its pointer there and its key at
    // 1564.
    return at(page) + 8 + i * 16;
}

struct BrokenCase
{
    const char* name;
    // Either edit may be empty: editParts changes the parts before the tree is built, and
    // editBytes writes over the built index.
    std::function<void(TreeParts&)> editParts;
    std::function<void(QByteArray& mdx, const TreeLayout&)> editBytes;
    MdxProblemKind expected;
};

TEST_F(MdxCheckerTest, ReportsEveryKindOfBrokenTree)
{
    using K = MdxProblemKind;
    // Each case changes exactly one thing in the valid tree. Byte offsets in the header cases (4,
    // 22, 28, 32, 544) and in the tag header (+12, +18, +23, +24) are where HandMdx writes those
    // fields, so each edit lands on the one field its name gives.
    const BrokenCase cases[] = {
        {"keys out of order in a leaf",
         [](TreeParts& p) { std::swap(p.leaves[1][0], p.leaves[1][1]); },
         {},
         K::Order},
        {"ties in the wrong record order",
         [](TreeParts& p) {
             // Swapping the record numbers of the two Abba keys puts 4 before 2, which breaks the
             // tie order even though the keys themselves stay in order.
             p.leaves[0][0].pointer = 4;
             p.leaves[1][0].pointer = 2;
         },
         {},
         K::Order},
        {"separator below its child's last key",
         [](TreeParts& p) { p.separators[1] = artist("Bee"); },
         {},
         K::Order},
        {"live record missing",
         [](TreeParts& p) { p.leaves[2].removeFirst(); },
         {},
         K::MissingRecord},
        {"deleted record present",
         [](TreeParts& p) { p.records[2].deleted = true; },
         {},
         K::DeletedRecord},
        {"record present twice",
         [](TreeParts& p) {
             // Record 1 is already the last item of leaf 2; adding it again gives a duplicate, not
             // a missing record.
             p.leaves[2].append({1, artist("Zappa")});
         },
         {},
         K::DuplicateRecord},
        {"key differs from its record",
         [](TreeParts& p) { p.records[5].values = {"Dylan"}; },
         {},
         K::KeyMismatch},
        {"record number past the table",
         [](TreeParts& p) { p.leaves[2][1].pointer = 9; },
         {},
         K::UnknownRecord},
        {"record number zero",
         [](TreeParts& p) { p.leaves[2][1].pointer = 0; },
         {},
         K::UnknownRecord},
        {"child pointer outside the file",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, item(l.root, 1), 999); },
         K::PageStructure},
        {"child pointer into the file header",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, item(l.root, 1), 2); },
         K::PageStructure},
        {"child pointer back to the root",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, item(l.root, 2), l.root); },
         K::PageStructure},
        {"child pointer to the tag header",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, item(l.root, 0), l.tagHeader); },
         K::PageStructure},
        {"child pointer into the middle of a block",
         {},
         [](QByteArray& m, const TreeLayout& l) {
             // One 512-byte unit past the start of leaf 1, which the case counts as inside that
             // leaf's block rather than at a page start.
             test::put32(m, item(l.root, 2), l.leaves[1] + 1);
         },
         K::PageStructure},
        {"two children on one page",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, item(l.root, 1), l.leaves[0]); },
         K::PageStructure},
        {"more keys claimed than a page holds",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, at(l.leaves[0]), 500); },
         K::PageStructure},
        {"root pointer outside the file",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put32(m, at(l.tagHeader), 4000); },
         K::PageStructure},
        {"block size fields disagree",
         {},
         [](QByteArray& m, const TreeLayout&) { test::put16(m, 22, 512); },
         K::Header},
        {"page count wrong",
         {},
         [](QByteArray& m, const TreeLayout&) { test::put32(m, 32, 7); },
         K::Header},
        {"data file name wrong",
         {},
         [](QByteArray& m, const TreeLayout&) { m.replace(4, 6, "OTHERS"); },
         K::Header},
        {"key item length wrong",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put16(m, at(l.tagHeader) + 18, 14); },
         K::TagHeader},
        {"key length differs from the field",
         {},
         [](QByteArray& m, const TreeLayout& l) { test::put16(m, at(l.tagHeader) + 12, 9); },
         K::TagHeader},
        {"unique flag without the unique format bit",
         {},
         [](QByteArray& m, const TreeLayout& l) { m[at(l.tagHeader) + 23] = 1; },
         K::TagHeader},
        {"expression names no field",
         {},
         [](QByteArray& m, const TreeLayout& l) {
             // Overwrites the six bytes of "ARTIST" in the expression with "TITLE" and a
             // terminator, naming a field the table lacks.
             m.replace(at(l.tagHeader) + 24, 6, QByteArray("TITLE\0", 6));
         },
         K::TagHeader},
        {"tag table and tag header disagree on the type",
         {},
         [](QByteArray& m, const TreeLayout&) { m[544 + 20] = 'N'; },
         K::TagTable},
        {"no tags in use",
         {},
         [](QByteArray& m, const TreeLayout&) { test::put16(m, 28, 0); },
         K::TagTable},
        {"table's production index flag clear",
         [](TreeParts& p) { p.tableIndexFlag = false; },
         {},
         K::DataFile},
    };
    // Rebuilds from default parts for each case, so only that case's edit differs from the valid
    // tree.
    for (const BrokenCase& c : cases) {
        TreeParts parts;
        if (c.editParts)
            c.editParts(parts);
        Built built = buildTree(parts);
        if (c.editBytes)
            c.editBytes(built.mdx, built.layout);

        const MdxCheckReport report = check(built.mdx, built.dbf);

        // At least one, not exactly one: a single edit can raise several problems, such as a
        // removed key that also changes order or counts.
        EXPECT_GE(report.count(c.expected), 1)
            << c.name << ", expected " << problemKindName(c.expected).toStdString() << ", got:\n"
            << report.text().toStdString();
    }
}

TEST_F(MdxCheckerTest, ReportsUnreadableFiles)
{
    const Built built = buildTree({});
    // Each case damages one file of an otherwise valid pair, so the File problem can only come
    // from that file.
    const struct
    {
        const char* name;
        QByteArray mdx;
        QByteArray dbf;
    } cases[] = {
        {"index shorter than its header", built.mdx.left(1500), built.dbf},
        {"table shorter than its records", built.mdx, built.dbf.left(built.dbf.size() - 20)},
        {"table without a header", built.mdx, "\x03"},
    };
    for (const auto& c : cases) {
        const MdxCheckReport report = check(c.mdx, c.dbf);
        // Exactly one File problem per case, so an unreadable file yields no further problems of
        // other kinds.
        EXPECT_EQ(report.count(MdxProblemKind::File), 1) << c.name << report.text().toStdString();
    }
    // Neither file exists; this also gives exactly one File problem, not one per file.
    EXPECT_EQ(checkMdx(path("none.mdx"), path("none.dbf")).count(MdxProblemKind::File), 1);
}

// Numeric keys, written from the published BCD layout: byte 0 is 0x34 plus
// the count of whole digits, bit 0x80 of byte 1 the sign, then one digit per
// nibble. 36 0D 20 50 is the published example for 20.50.
QByteArray bcd(std::initializer_list<quint8> bytes)
{
    // The listed bytes fill the front of a 12-byte key and the rest stay zero.
    QByteArray key(12, 0);
    int i = 0;
    for (const quint8 b : bytes)
        key[i++] = char(b);
    return key;
}

const QList<HandField> kAmountFields = {{"AMOUNT", 'N', 8, 2, true}};
// Values are stored as right-aligned text of the field's width of 8, with 2 decimals.
const QList<HandRecord> kAmountRecords = {
    {{"   20.50"}}, {{"   -3.50"}}, {{"    0.00"}}, {{"  100.00"}}, {{"    0.05"}}};
const QByteArray kTwentyFifty = bcd({0x36, 0x0D, 0x20, 0x50});
// 0x35 is 0x34 plus one whole digit, and bit 0x80 of 0x89 marks the value negative.
const QByteArray kMinusThreeFifty = bcd({0x35, 0x89, 0x35});
const QByteArray kZero = bcd({0x34, 0x01});
const QByteArray kHundred = bcd({0x37, 0x05, 0x10});
const QByteArray kFiveHundredths = bcd({0x33, 0x05, 0x50});

TEST_F(MdxCheckerTest, ChecksNumericKeysByValue)
{
    test::writeFile(path("LyoDat.dbf"), test::handDbf(kAmountFields, kAmountRecords));
    const QList<HandItem> ascending = {
        {2, kMinusThreeFifty}, {3, kZero}, {5, kFiveHundredths}, {1, kTwentyFifty}, {4, kHundred}};
    QList<HandItem> descending(ascending.rbegin(), ascending.rend());

    const auto run = [&](bool descendingTag, const QList<HandItem>& items) {
        HandMdx mdx("LYODAT");
        // Numeric keys are 12 bytes whatever the field width; the sixth argument sets the tag
        // descending.
        const quint32 tag = mdx.addTag({"AMOUNT", "AMOUNT", 'N', 12, false, descendingTag});
        mdx.setRoot(tag, mdx.addLeaf(items));
        test::writeFile(path("LYODAT.mdx"), mdx.bytes());
        return checkMdx(path("LYODAT.mdx"), path("LyoDat.dbf"));
    };

    const MdxCheckReport ok = run(false, ascending);
    EXPECT_TRUE(ok.ok()) << ok.text().toStdString();
    const MdxCheckReport okDescending = run(true, descending);
    EXPECT_TRUE(okDescending.ok()) << okDescending.text().toStdString();
    EXPECT_TRUE(okDescending.tags.value(0).descending);

    // A descending tag given ascending keys must report order.
    EXPECT_GE(run(true, ascending).count(MdxProblemKind::Order), 1);

    QList<HandItem> wrongValue = ascending;
    // Changes the last nibbles from 50 to 60, giving 20.60 against a record holding 20.50.
    wrongValue[3].key = bcd({0x36, 0x0D, 0x20, 0x60});
    EXPECT_GE(run(false, wrongValue).count(MdxProblemKind::KeyMismatch), 1);

    QList<HandItem> notNormalised = ascending;
    // 0x38 claims four whole digits for 100, where kHundred uses 0x37 for three; the value is
    // alike but the bytes differ from the derived key.
    notNormalised[4].key = bcd({0x38, 0x05, 0x01, 0x00});
    EXPECT_GE(run(false, notNormalised).count(MdxProblemKind::KeyMismatch), 1);

    QList<HandItem> wrongSign = ascending;
    // Only bit 0x80 of byte 1 is gone, so record 2 keys as +3.50: its key no longer matches, and
    // 3.50 ahead of 0.00 also breaks the order.
    wrongSign[0].key = bcd({0x35, 0x09, 0x35});
    const MdxCheckReport signReport = run(false, wrongSign);
    EXPECT_GE(signReport.count(MdxProblemKind::KeyMismatch), 1);
    EXPECT_GE(signReport.count(MdxProblemKind::Order), 1);
}

TEST_F(MdxCheckerTest, ChecksDateKeysAsJulianDays)
{
    const QList<HandField> fields = {{"RELEASED", 'D', 8, 0, true}};
    test::writeFile(path("LyoDat.dbf"),
                    test::handDbf(fields, {{{"20000101"}}, {{"19991231"}}, {{""}}}));
    const auto run = [&](const QList<HandItem>& items) {
        HandMdx mdx("LYODAT");
        const quint32 tag = mdx.addTag({"RELEASED", "RELEASED", 'D', 8});
        mdx.setRoot(tag, mdx.addLeaf(items));
        test::writeFile(path("LYODAT.mdx"), mdx.bytes());
        return checkMdx(path("LYODAT.mdx"), path("LyoDat.dbf"));
    };

    // 1 January 2000 is Julian day 2451545; a blank date keys as zero.
    const MdxCheckReport ok =
        run({{3, test::dateKey(0)}, {2, test::dateKey(2451544)}, {1, test::dateKey(2451545)}});
    EXPECT_TRUE(ok.ok()) << ok.text().toStdString();

    const MdxCheckReport offByOne =
        run({{3, test::dateKey(0)}, {2, test::dateKey(2451544)}, {1, test::dateKey(2451546)}});
    // Exactly one problem: only record 1's key is wrong, and 2451546 still sorts after 2451544, so
    // no order problem is added.
    EXPECT_EQ(offByOne.count(MdxProblemKind::KeyMismatch), 1) << offByOne.text().toStdString();
}

// Equal keys follow ascending record numbers in descending tags as well.
TEST_F(MdxCheckerTest, DescendingTagKeepsTiesInRecordOrder)
{
    const auto run = [&](const QList<HandItem>& items) {
        HandMdx mdx("LYODAT");
        const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength, false, true});
        mdx.setRoot(tag, mdx.addLeaf(items));
        return check(mdx.bytes(), test::handDbf(kArtistFields, artistRecords()));
    };
    const HandItem zappa{1, artist("Zappa")};
    const HandItem doors{6, artist("Doors")};
    const HandItem cream{3, artist("Cream")};

    // Keys run high to low, but the two Abba ties keep record 2 before record 4.
    const MdxCheckReport ok = run({zappa, doors, cream, {2, artist("Abba")}, {4, artist("Abba")}});
    EXPECT_TRUE(ok.ok()) << ok.text().toStdString();
    // Reversing only the tie gives exactly one order problem.
    EXPECT_EQ(run({zappa, doors, cream, {4, artist("Abba")}, {2, artist("Abba")}})
                  .count(MdxProblemKind::Order),
              1);
}

TEST_F(MdxCheckerTest, UniqueTagKeepsFirstRecordOfEachValue)
{
    test::writeFile(path("LyoDat.dbf"), test::handDbf(kArtistFields, artistRecords()));
    const auto run = [&](const QList<HandItem>& items) {
        HandMdx mdx("LYODAT");
        // The fifth argument marks the tag unique.
        const quint32 tag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength, true});
        mdx.setRoot(tag, mdx.addLeaf(items));
        test::writeFile(path("LYODAT.mdx"), mdx.bytes());
        return checkMdx(path("LYODAT.mdx"), path("LyoDat.dbf"));
    };
    const HandItem cream{3, artist("Cream")};
    const HandItem doors{6, artist("Doors")};
    const HandItem zappa{1, artist("Zappa")};

    // A unique tag holds the first record of each value, so Abba appears once, as record 2.
    const MdxCheckReport ok = run({{2, artist("Abba")}, cream, doors, zappa});
    EXPECT_TRUE(ok.ok()) << ok.text().toStdString();
    EXPECT_TRUE(ok.tags.value(0).unique);

    EXPECT_GE(
        run({{4, artist("Abba")}, cream, doors, zappa}).count(MdxProblemKind::UniqueViolation), 1);
    // Both Abba records in a unique tag is also a violation.
    EXPECT_GE(run({{2, artist("Abba")}, {4, artist("Abba")}, cream, doors, zappa})
                  .count(MdxProblemKind::UniqueViolation),
              1);
}

TEST_F(MdxCheckerTest, ChecksEveryTagOfTheFile)
{
    const QList<HandField> fields = {{"ARTIST", 'C', kArtistLength, 0, true},
                                     {"TITLE", 'C', 6, 0, true}};
    // Peaches is seven letters in a six-wide field, so the record holds Peache.
    const QList<HandRecord> records = {{{"Zappa", "Peaches"}}, {{"Abba", "SOS"}}};
    HandMdx mdx("LYODAT");
    const quint32 artistTag = mdx.addTag({"ARTIST", "ARTIST", 'C', kArtistLength});
    mdx.setRoot(artistTag, mdx.addLeaf({{2, artist("Abba")}, {1, artist("Zappa")}}));
    // The key length 16 is the TITLE width 6 plus the ARTIST width 10.
    const quint32 titleTag = mdx.addTag({"BOTH", "TITLE+ARTIST", 'C', 16});
    // Each key is TITLE padded to 6 then ARTIST padded to 10, matching the expression
    // TITLE+ARTIST.
    mdx.setRoot(titleTag, mdx.addLeaf({{1, "PeacheZappa     "}, {2, "SOS   Abba      "}}));

    const MdxCheckReport ok = check(mdx.bytes(), test::handDbf(fields, records));
    EXPECT_TRUE(ok.ok()) << ok.text().toStdString();
    EXPECT_EQ(ok.tags.size(), 2);

    // YEAR has the same last flag as the indexed fields but no tag of the index covers it; the
    // checker reports that as one DataFile problem.
    QList<HandField> noTag = {fields[0], {"TITLE", 'C', 6, 0, true}, {"YEAR", 'N', 4, 0, true}};
    EXPECT_EQ(check(mdx.bytes(), test::handDbf(noTag, {{{"Zappa", "Peache", "1974"}},
                                                       {{"Abba", "SOS", "1975"}}}))
                  .count(MdxProblemKind::DataFile),
              1);
}

} // namespace
} // namespace kelvo
