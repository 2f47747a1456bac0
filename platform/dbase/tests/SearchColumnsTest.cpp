/*
 * Checks the search-column file kept beside a dBase table against a plain pass over the rows. For
 * every filter in filterCases, a cursor that keeps the file must show the same rows and count as a
 * cursor whose session keeps none. SearchFolder builds a 5000-row table of awkward values with
 * some rows deleted. buildAsAnotherProgram has a separate session build the file, and waitForBuild
 * blocks until that background build ends. The tests then damage, cut, copy, stale or update the
 * file through other sessions, and read the counters builds, checks, extensions, compactions and
 * rowsRead to tell whether the file was taken, brought up to date or built anew.
 */
#include "platform/dbase/search/SearchColumns.h"

#include "TestTables.h"
#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;

// Five character fields, so a row is 1 deletion-flag byte plus 30+30+12+80+10 = 163 bytes. The
// header is 32 bytes plus a 32-byte descriptor per field plus a terminator, 193 bytes in all; the
// byte offsets in the tests below rely on both numbers.
const FieldDefs kFields = {{"ARTIST", 'C', 30, 0},
                           {"TITLE", 'C', 30, 0},
                           {"TYPE", 'C', 12, 0},
                           {"MPNAME", 'C', 80, 0},
                           {"TIME", 'C', 10, 0}};
// Two groups of searched fields. The file holds them as columns 0 to 3 in the order TYPE, ARTIST,
// TITLE, MPNAME, and the column numbers passed to flipInPart below follow that order.
const SearchColumnFields kSearched = {{"TYPE", "ARTIST", "TITLE"}, {"MPNAME"}};

// Values that catch faults: case, Windows-1252 letters, blanks and zero
// bytes as padding, apostrophes and stars, empty fields.
QByteArray artistOf(std::uint32_t i)
{
    // Enough names for two-byte codes, and with them the rows of each name.
    if (i % 3 == 0)
        return "Band " + QByteArray::number(i % 301);
    // Multiples of 3 took the Band branch above; for example i = 303 gives Band 2, since 303 % 301
    // = 2, so each Band name recurs across many rows. The other names differ only in case, blanks,
    // trailing zero bytes or escaped high bytes, so exact and case-folded matches part ways.
    static const QByteArray names[] = {"ABBA",        "abba",
                                       "Abba ",       "\xc4-ha",
                                       "\xe4-ha",     "Caf\xe9 Noir",
                                       "CAF\xc9",     "",
                                       " Leading",    "O'Brien",
                                       "Star*",       "Beatles",
                                       "beatles\0\0", "Zappa Frank Vincent Orchestra X"};
    // The index is (i * 7) modulo the array size; for example i = 2 gives 14 % 14 = 0, ABBA.
    return names[(i * 7) % std::size(names)];
}

QByteArray typeOf(std::uint32_t i)
{
    // Seven types cycled by i % 7, mixing case and including an empty one; i = 2 gives music and i
    // = 6 gives MUSIC.
    static const QByteArray types[] = {"Music", "Music",  "music", "Jingle\0\0\0\0\0\0",
                                       "",      "Report", "MUSIC"};
    return QByteArray(types[i % std::size(types)]);
}

QByteArray titleOf(std::uint32_t i)
{
    // Nine title shapes chosen by i % 9: two spellings of an escaped first letter, B side against
    // b-side, an empty title, and t followed by the number. For example i = 25 gives t25, the
    // value the title equal filter asks for.
    switch (i % 9) {
    case 0:
        return "\xdc"
               "ber " +
               QByteArray::number(i);
    case 1:
        return "\xfc"
               "ber " +
               QByteArray::number(i);
    case 2:
        return "B side " + QByteArray::number(i);
    case 3:
        return "b-side " + QByteArray::number(i);
    case 4:
        return "";
    default:
        return "t" + QByteArray::number(i);
    }
}

QByteArray mpnameOf(std::uint32_t i)
{
    // Every eleventh row gets the lower-case path with an upper-case extension, and i / 2 makes
    // two neighbouring rows share a track number. For example i = 22 gives music\track11.MP3 and i
    // = 23 gives Music\Track11.mp3; both match the mpname other case filter when case is ignored.
    if (i % 11 == 0)
        return "music\\track" + QByteArray::number(i / 2) + ".MP3";
    return "Music\\Track" + QByteArray::number(i / 2) + ".mp3";
}

// Puts the values row i gets in SearchFolder into a cursor's edit buffer. The caller moves or
// appends first and posts afterwards.
void putRow(Cursor& c, std::uint32_t i)
{
    c.setFieldBytes("ARTIST", artistOf(i));
    c.setFieldBytes("TITLE", titleOf(i));
    c.setFieldBytes("TYPE", typeOf(i));
    c.setFieldBytes("MPNAME", mpnameOf(i));
    // TIME ends in i % 10, so i = 12 gives 00:03:12, the value the time (rows) filter asks for.
    // TIME is in neither of kSearched's groups.
    c.setFieldText("TIME", "00:03:1" + QString::number(i % 10));
}

// One filter run with case folding on or off; name labels the trace when a comparison fails.
struct FilterCase
{
    const char* name;
    Filter filter;
    bool caseInsensitive;
};

// Returns the same 33 filters twice, 66 cases in all: first with case kept, then with case
// ignored.
std::vector<FilterCase> filterCases()
{
    using F = Filter;
    // One character longer than the 30-byte ARTIST field.
    const QString longer(31, QLatin1Char('A'));
    std::vector<FilterCase> cases;
    for (const bool folded : {false, true}) {
        // Nested groups, both/either combinations and a filter on TIME check that the file and the
        // plain pass agree on how filters combine, not only on single conditions.
        const std::vector<std::pair<const char*, Filter>> filters = {
            {"artist letter", F::group(F::group(F::beginsWith("ARTIST", "A")))},
            {"artist lower letter", F::beginsWith("ARTIST", "a")},
            {"artist begins", F::beginsWith("ARTIST", "ab")},
            {"artist many names", F::beginsWith("ARTIST", "band")},
            {"artist one of many", F::equals("ARTIST", "Band 17")},
            {"artist equal", F::equals("ARTIST", "abba")},
            {"artist equal with blank", F::equals("ARTIST", "Abba ")},
            {"artist accented", F::beginsWith("ARTIST", "\u00e4")},
            {"artist accented capital", F::compare("ARTIST", "CAF\u00c9*")},
            {"artist empty", F::equals("ARTIST", "")},
            {"artist anything", F::compare("ARTIST", "*")},
            {"artist blank first", F::beginsWith("ARTIST", " ")},
            {"artist apostrophe", F::equals("ARTIST", "O'Brien")},
            {"artist star as text", F::equals("ARTIST", "Star*")},
            {"artist zero padded", F::equals("ARTIST", "beatles")},
            {"artist longer than field", F::beginsWith("ARTIST", longer)},
            {"artist whole field", F::equals("ARTIST", "Zappa Frank Vincent Orchestra X")},
            {"title letter", F::group(F::group(F::beginsWith("TITLE", "B")))},
            {"title umlaut", F::beginsWith("TITLE", "\u00fc")},
            {"title equal", F::equals("TITLE", "t25")},
            {"title empty", F::equals("TITLE", "")},
            {"title digits", F::beginsWith("TITLE", "t1")},
            {"type", F::group(F::equals("TYPE", "Music"))},
            {"type upper", F::group(F::equals("TYPE", "MUSIC"))},
            {"type zero padded", F::group(F::equals("TYPE", "Jingle"))},
            {"type empty", F::group(F::equals("TYPE", ""))},
            {"type and letter", F::both(F::group(F::equals("TYPE", "Music")),
                                        F::group(F::group(F::beginsWith("ARTIST", "A"))))},
            {"text", F::either(F::group(F::beginsWith("ARTIST", "b")),
                               F::group(F::beginsWith("TITLE", "b")))},
            {"mpname", F::group(F::equals("MPNAME", "Music\\Track7.mp3"))},
            {"mpname other case", F::group(F::equals("MPNAME", "MUSIC\\TRACK11.MP3"))},
            {"mpname or type",
             F::either(F::equals("MPNAME", "music\\track0.MP3"), F::equals("TYPE", "Report"))},
            {"mpname begins (rows)", F::beginsWith("MPNAME", "Music")},
            {"time (rows)", F::both(F::equals("TYPE", "Music"), F::equals("TIME", "00:03:12"))},
        };
        for (const auto& [name, filter] : filters)
            cases.push_back({name, filter, folded});
    }
    return cases;
}

// A test table of kRows rows in a folder named after the constructor's argument. It carries its
// session, clock, table path and search-file path.
struct SearchFolder : DataFolder
{
    explicit SearchFolder(const QString& name = QStringLiteral("data")) : DataFolder(name)
    {
        // A file an earlier test left beside a table of the same rows would be taken.
        QFile::remove(columns);
        // Rows go in through a Table rather than a cursor, in order, so the row built from i
        // becomes record i + 1.
        session.createTable(table, kFields);
        Table t(table, OpenMode::Shared, clock);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            QByteArray r = t.blankRecord();
            t.putFieldBytes(r, 0, artistOf(i));
            t.putFieldBytes(r, 1, titleOf(i));
            t.putFieldBytes(r, 2, typeOf(i));
            t.putFieldBytes(r, 3, mpnameOf(i));
            t.putFieldText(r, 4, "00:03:1" + QString::number(i % 10));
            t.appendRecord(r);
        }
        // Deletes record 3 and every 17th record after it up to 4984, 294 rows in all, so deleted
        // rows are spread through the table.
        for (std::uint32_t recno = 3; recno <= kRows; recno += 17)
            t.setDeleted(recno, true);
    }

    // A program of its own: its own session and table.
    std::unique_ptr<Session> program() const
    {
        // Each call gives a new Session over the suite root's aliases, which the tests use as a
        // separate program. The caller owns it and must keep it alive as long as its cursors.
        return std::make_unique<Session>(AliasStore::inSuiteRoot(kelvo::test::suiteRoot()), clock);
    }

    // Enough rows for titles to be grouped by first letter, as in a library;
    // rows added later come as small segments of dictionaries.
    static constexpr std::uint32_t kRows = 5000;
    QString table = path(QStringLiteral("LyoDat.dbf"));
    // Derived from the table path, so each folder's table has its own search file.
    QString columns = SearchColumns::pathFor(table);
};

// The pass that finds the file missing or stale starts its build on a
// thread of its own and goes over the rows; the tests wait for the build.
void waitForBuild(Cursor& c)
{
    // Assumes the cursor's table keeps search columns: searchColumns() is dereferenced without a
    // check.
    c.table()->searchColumns()->waitForBuild();
}

// Another program that searches the table once builds its file.
void buildAsAnotherProgram(const SearchFolder& data, const Filter& filter)
{
    // The session ends when this function returns, so the finished file is left behind as another
    // program's.
    auto first = data.program();
    Cursor c(*first, QString(), data.table);
    c.setSearchColumns(kSearched);
    c.open();
    c.setFilter(filter);
    c.setFiltered(true);
    // The count forces the first filtered pass, which starts the build.
    c.recordCount();
    waitForBuild(c);
}

// Every case through the column file and over the rows by a program that keeps none.
void expectSameRows(Cursor& searched, const QString& table, const Session& plainSession)
{
    // Cursor takes a non-const Session. The plain session's cursor is given no search columns, so
    // it goes over the rows.
    Cursor plain(const_cast<Session&>(plainSession), QString(), table);
    plain.open();
    for (const FilterCase& tc : filterCases()) {
        SCOPED_TRACE(std::string(tc.name) + (tc.caseInsensitive ? " (ignoring case)" : ""));
        // Both cursors get the same case setting and filter before either is read, so each case is
        // compared on its own.
        for (Cursor* c : {&searched, &plain}) {
            c->setCaseInsensitive(tc.caseInsensitive);
            c->setFilter(tc.filter);
            c->setFiltered(true);
        }
        // visibleRows gives the record numbers that pass; both the lists and the counts must
        // match.
        EXPECT_EQ(*searched.visibleRows(), *plain.visibleRows());
        EXPECT_EQ(searched.recordCount(), plain.recordCount());
    }
    // Leaves the searched cursor unfiltered so the caller's next moves can reach any record. Case
    // folding stays as the last case set it, which is on.
    searched.setFiltered(false);
}

TEST(SearchColumnsTest, EveryFilterGivesTheRowsAPassOverTheRowsGives)
{
    SearchFolder data;
    auto plainProgram = data.program();
    // This program builds the file during the first comparison, then answers a covered filter
    // without reading a row, then keeps the file current through its own writes and through
    // another program's.
    Cursor c(data.session, QString(), data.table);
    c.setSearchColumns(kSearched);
    c.open();
    expectSameRows(c, data.table, *plainProgram);
    waitForBuild(c);
    ASSERT_TRUE(QFileInfo::exists(data.columns));
    // Exactly one build, although 66 cases were run.
    EXPECT_EQ(c.table()->searchColumns()->builds(), 1u);

    // Answered from the file: no row is read for a covered filter.
    const std::uint64_t before = c.table()->rowsRead();
    c.setCaseInsensitive(true);
    c.setFilter(
        Filter::either(Filter::beginsWith("ARTIST", "b"), Filter::beginsWith("TITLE", "b")));
    c.setFiltered(true);
    EXPECT_GT(c.recordCount(), 0u);
    EXPECT_EQ(c.table()->rowsRead(), before);

    // This program's own edits, deletions and appends, then another
    // program's that has the file to start with.
    c.setFiltered(false);
    // Edits six records with the values of row recno * 5 + 1; for example record 40 takes the
    // values of row 201.
    for (const std::uint32_t recno : {1u, 2u, 40u, 41u, 42u, 300u}) {
        c.gotoBookmark({recno});
        putRow(c, recno * 5 + 1);
        c.post();
    }
    c.gotoBookmark({7});
    c.deleteRecord();
    // SearchFolder deleted record 3. Undeleting it and changing its TYPE covers a row that comes
    // back with a new value.
    c.table()->setDeleted(3, false);
    c.gotoBookmark({3});
    c.setFieldBytes("TYPE", "Music");
    c.post();
    // Thirty appends, with the values of rows 1000 to 1029.
    for (std::uint32_t i = 0; i < 30; ++i) {
        c.append();
        putRow(c, 1000 + i);
        c.post();
    }
    expectSameRows(c, data.table, *plainProgram);
    {
        auto other = data.program();
        Cursor o(*other, QString(), data.table);
        o.setSearchColumns(kSearched);
        o.open();
        expectSameRows(o, data.table, *plainProgram);
        EXPECT_EQ(o.table()->searchColumns()->builds(), 0u) << "the file was brought up to date";
    }
    // This program's own writes extend the file rather than building it again.
    EXPECT_EQ(c.table()->searchColumns()->builds(), 1u);
    EXPECT_GT(c.table()->searchColumns()->extensions(), 0u);
}

// A file that does not describe the table as it is now is built anew, and
// never answers meanwhile.
TEST(SearchColumnsTest, AFileThatDoesNotDescribeTheTableIsBuiltAnew)
{
    struct Stale
    {
        const char* name;
        std::function<void(SearchFolder&)> make;
    };
    const std::vector<Stale> cases = {
        {"the table replaced by a copy with other rows",
         [](SearchFolder& data) {
             QByteArray file = readWholeFile(data.table);
             // With the 193-byte header and 163-byte rows, the + 1 skips each row's deletion flag,
             // so every row's ARTIST starts with Aaaa.
             const int header = 32 + 5 * 32 + 1;
             const int length = 1 + 30 + 30 + 12 + 80 + 10;
             for (int row = 0; row < int(SearchFolder::kRows); ++row)
                 file.replace(header + row * length + 1, 4, "Aaaa");
             writeFileAtomically(data.table, file);
         }},
        {"the file of another table",
         [](SearchFolder& data) {
             // A second folder with the same rows, except for one title changed at record 100, so
             // its file describes other data than this table.
             SearchFolder other(QStringLiteral("other"));
             {
                 Table t(other.table, OpenMode::Shared, other.clock);
                 QByteArray row = t.record(100);
                 t.putFieldBytes(row, 1, "Another title");
                 t.writeRecord(100, row);
             }
             {
                 Cursor c(other.session, QString(), other.table);
                 c.setSearchColumns(kSearched);
                 c.open();
                 c.setFilter(Filter::beginsWith("TITLE", "t"));
                 c.setFiltered(true);
                 c.recordCount();
                 waitForBuild(c);
             }
             QFile::remove(data.columns);
             // This table's file is replaced by the other table's.
             QFile::copy(other.columns, data.columns);
         }},
        {"a copy of the table with one row changed behind the file's back",
         [](SearchFolder& data) {
             QByteArray file = readWholeFile(data.table);
             const int header = 32 + 5 * 32 + 1;
             const int length = 1 + 30 + 30 + 12 + 80 + 10;
             // Row index 2500 is record 2501. Going 1 + 30 bytes in reaches the start of TITLE,
             // and + 3 reaches its fourth byte.
             file[header + 2500 * length + 1 + 30 + 3] = 'x';
             writeFileAtomically(data.table, file);
         }},
        {"more rows written than its change ring holds",
         [](SearchFolder& data) {
             auto other = data.program();
             Cursor c(*other, QString(), data.table);
             c.open();
             // kRingEntries + 5 posts, alternating between records 1 and 2, outnumber the ring's
             // entries.
             for (std::uint32_t n = 0; n < searchfile::kRingEntries + 5; ++n) {
                 c.gotoBookmark({1 + n % 2});
                 c.setFieldBytes("ARTIST", "Aardvark " + QByteArray::number(n));
                 c.post();
             }
         }},
        {"a stamp whose end lies beyond the file",
         [](SearchFolder& data) {
             QFile f(data.columns);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Drops the last 8 bytes of the file.
             ASSERT_TRUE(f.resize(f.size() - 8));
         }},
    };
    // Each case starts from a file another program built and makes it stale. This program must
    // then agree with the plain passes and build exactly once.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Stale& tc = cases[i];
        SCOPED_TRACE(tc.name);
        SearchFolder data(QStringLiteral("stale%1").arg(i));
        auto plainProgram = data.program();
        buildAsAnotherProgram(data, Filter::beginsWith("ARTIST", "A"));
        tc.make(data);
        Cursor c(data.session, QString(), data.table);
        c.setSearchColumns(kSearched);
        c.open();
        expectSameRows(c, data.table, *plainProgram);
        waitForBuild(c);
        EXPECT_EQ(c.table()->searchColumns()->builds(), 1u);
    }
}

TEST(SearchColumnsTest, ADamagedOrCutFileIsBuiltAnewAndNeverGivesAWrongRow)
{
    struct Damage
    {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    // Finds the part of the given role and column in the first segment, which starts at
    // kSegmentsAt, and flips the lowest bit of its middle byte. A failing ASSERT inside returns
    // from the lambda only.
    const auto flipInPart = [](searchfile::Part role, std::uint32_t column) {
        return [=](QByteArray& f) {
            const qint64 length =
                searchfile::segmentHeaderLength(f.constData() + searchfile::kSegmentsAt);
            ASSERT_GT(length, 0);
            const auto segment = searchfile::readSegment(f.constData() + searchfile::kSegmentsAt,
                                                         searchfile::kSegmentsAt, f.size());
            ASSERT_TRUE(segment);
            const searchfile::PartInfo* part = segment->part(role, column);
            ASSERT_TRUE(part);
            const qsizetype at = qsizetype(part->offset + part->length / 2);
            f[at] = char(f[at] ^ 0x01);
        };
    };
    // Columns in the file: TYPE, ARTIST, TITLE, then MPNAME.
    const std::vector<Damage> cases = {
        {"a dictionary code", flipInPart(searchfile::Part::Codes16, 1)},
        {"a narrow dictionary code", flipInPart(searchfile::Part::Codes8, 0)},
        {"the rows of a name", flipInPart(searchfile::Part::Postings, 1)},
        {"where the rows of a name start", flipInPart(searchfile::Part::PostingStarts, 1)},
        {"a dictionary value", flipInPart(searchfile::Part::Dictionary, 0)},
        {"a title in its group", flipInPart(searchfile::Part::BucketData, 2)},
        {"the groups of titles", flipInPart(searchfile::Part::Buckets, 2)},
        {"a hash", flipInPart(searchfile::Part::Hashes, 3)},
        {"the deleted rows", flipInPart(searchfile::Part::Deleted, 0)},
        {"the segment header",
         [](QByteArray& f) {
             // Flips one bit in the first segment's header.
             f[searchfile::kSegmentsAt + 40] = char(f[searchfile::kSegmentsAt + 40] ^ 2);
         }},
        {"cut in a segment", [](QByteArray& f) { f.truncate(searchfile::kSegmentsAt + 700); }},
        {"cut in the header", [](QByteArray& f) { f.truncate(1000); }},
        {"both stamps damaged",
         [](QByteArray& f) {
             f[searchfile::kSlotAt[0] + 9] = 'x';
             f[searchfile::kSlotAt[1] + 9] = 'x';
         }},
        {"the identity damaged", [](QByteArray& f) { f[20] = char(f[20] ^ 0x40); }},
        {"empty", [](QByteArray& f) { f.clear(); }},
        {"zeros", [](QByteArray& f) { f.fill('\0'); }},
    };
    // Each damage is written over a freshly built file. The cursor must agree with the plain pass
    // while it builds anew, and must build exactly once.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Damage& tc = cases[i];
        SCOPED_TRACE(tc.name);
        SearchFolder data(QStringLiteral("damage%1").arg(i));
        auto plainProgram = data.program();
        buildAsAnotherProgram(data, Filter::beginsWith("TITLE", "B"));
        QByteArray file = readWholeFile(data.columns);
        tc.apply(file);
        writeFileAtomically(data.columns, file);

        Cursor c(data.session, QString(), data.table);
        c.setSearchColumns(kSearched);
        c.open();
        expectSameRows(c, data.table, *plainProgram);
        waitForBuild(c);
        EXPECT_EQ(c.table()->searchColumns()->builds(), 1u);
    }
}

// A table copied or restored with its search file (another inode) is
// checked against the file's sums of its rows, not built anew; rows another
// program changed after the file's stamp are in its change ring and read
// from the table, as in the original. Meanwhile passes go over the rows.
TEST(SearchColumnsTest, ACopyOfTheTableWithItsFileIsCheckedAndTakenWithoutABuild)
{
    SearchFolder data;
    buildAsAnotherProgram(data, Filter::beginsWith("ARTIST", "A"));
    {
        auto writer = data.program();
        Cursor w(*writer, QString(), data.table);
        w.open();
        // Written after the build, this becomes the only ARTIST beginning with Aa when case is
        // kept, so the expected rows are {77}.
        w.gotoBookmark({77});
        w.setFieldBytes("ARTIST", "Aardvark");
        w.post();
    }
    DataFolder copy(QStringLiteral("copy"));
    const QString table = copy.path(QStringLiteral("LyoDat.dbf"));
    // Removes any table and search file an earlier run left in the copy folder before copying both
    // in.
    for (const QString& file : {table, SearchColumns::pathFor(table)})
        QFile::remove(file);
    ASSERT_TRUE(QFile::copy(data.table, table));
    ASSERT_TRUE(QFile::copy(data.columns, SearchColumns::pathFor(table)));

    // The plain program reads the copy by its full path.
    auto plainProgram = data.program();
    Cursor c(copy.session, QString(), table);
    c.setSearchColumns(kSearched);
    c.open();
    c.setFilter(Filter::beginsWith("ARTIST", "Aa"));
    c.setFiltered(true);
    EXPECT_EQ(*c.visibleRows(), std::vector<std::uint32_t>{77});
    waitForBuild(c);
    const SearchColumns& search = *c.table()->searchColumns();
    // One check against the file's row sums, and no build.
    EXPECT_EQ(search.checks(), 1u);
    EXPECT_EQ(search.builds(), 0u);
    const std::uint64_t before = c.table()->rowsRead();
    c.setFilter(Filter::beginsWith("ARTIST", "Aa"));
    EXPECT_EQ(*c.visibleRows(), std::vector<std::uint32_t>{77});
    EXPECT_LT(c.table()->rowsRead() - before, 4u) << "answered from the file";
    expectSameRows(c, table, *plainProgram);
    EXPECT_EQ(search.builds(), 0u);
}

// Pack and reindex build the file as part of their own work, also in a
// program that keeps no search columns (a database tool, which takes the
// fields the file names): the next program's first pass reads it, not the rows.
TEST(SearchColumnsTest, PackAndReindexBuildTheFileForTheFieldsItNames)
{
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "pack" : "reindex");
        SearchFolder data(pack ? QStringLiteral("pack") : QStringLiteral("reindex"));
        auto plainProgram = data.program();
        buildAsAnotherProgram(data, Filter::beginsWith("ARTIST", "A"));
        {
            // Rows changed behind the file's back, as a restored copy would be.
            QByteArray file = readWholeFile(data.table);
            // Overwrites the first 4 ARTIST bytes of record 1, at offset 193 + 1, so row 0's Band
            // 0 reads Aaaa 0 and the file no longer matches the table.
            file.replace(32 + 5 * 32 + 1 + 1, 4, "Aaaa");
            writeFileAtomically(data.table, file);
            // An exclusive Table with no search columns set stands for the database tool.
            Table tool(data.table, OpenMode::Exclusive, data.clock);
            pack ? tool.pack() : tool.reindex();
        }
        auto later = data.program();
        Cursor l(*later, QString(), data.table);
        l.setSearchColumns(kSearched);
        l.open();
        const std::uint64_t before = l.table()->rowsRead();
        l.setFilter(Filter::beginsWith("ARTIST", "Aaaa"));
        l.setFiltered(true);
        // Only record 1 begins with Aaaa when case is kept, so the count is 1.
        EXPECT_EQ(l.recordCount(), 1u);
        EXPECT_LT(l.table()->rowsRead() - before, 3u) << "answered from the file";
        expectSameRows(l, data.table, *plainProgram);
        EXPECT_EQ(l.table()->searchColumns()->builds(), 0u);
    }
}

// A reindex changes no row: it leaves a sound file as it is (the same file,
// still current after edits it noted) and builds anew only one that no
// longer describes the rows.
TEST(SearchColumnsTest, AReindexBuildsTheFileOnlyWhenItIsDamaged)
{
    // Returns the file's inode, or 0 when stat fails.
    const auto inodeOf = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        SearchFolder data(damaged ? QStringLiteral("damaged") : QStringLiteral("sound"));
        auto plainProgram = data.program();
        buildAsAnotherProgram(data, Filter::beginsWith("ARTIST", "A"));
        {
            auto editor = data.program();
            Cursor w(*editor, QString(), data.table);
            w.open();
            // Record 12 is not among the deleted records 3, 20, 37 and so on.
            w.gotoBookmark({12});
            w.setFieldBytes("ARTIST", "Aaaa");
            w.post();
        }
        if (damaged) {
            QByteArray file = readWholeFile(data.columns);
            // Damages both slots the same way as the both stamps damaged case above.
            file[searchfile::kSlotAt[0] + 9] = 'x';
            file[searchfile::kSlotAt[1] + 9] = 'x';
            writeFileAtomically(data.columns, file);
        }
        const ino_t before = inodeOf(data.columns);
        {
            Table tool(data.table, OpenMode::Exclusive, data.clock);
            tool.reindex();
        }
        // The sound file keeps its inode; the damaged one is replaced by a new file.
        EXPECT_EQ(inodeOf(data.columns) == before, !damaged);
        auto later = data.program();
        Cursor l(*later, QString(), data.table);
        l.setSearchColumns(kSearched);
        l.open();
        l.setFilter(Filter::beginsWith("ARTIST", "Aaaa"));
        l.setFiltered(true);
        EXPECT_EQ(*l.visibleRows(), std::vector<std::uint32_t>{12});
        expectSameRows(l, data.table, *plainProgram);
        EXPECT_EQ(l.table()->searchColumns()->builds(), 0u);
    }
}

// Rows edited after the file was built, then the newer stamp, the ring's head
// and the ring's entries damaged: the older stamp stands, and a ring that was
// lost must not read as one that was never used.
TEST(SearchColumnsTest, ALostChangeRingIsNotTakenForAnUnusedOne)
{
    SearchFolder data;
    auto plainProgram = data.program();
    // Each search checks agreement and the build count. A session from data.program() passed as a
    // temporary lives until the end of the full expression that makes the call.
    const auto search = [&](Session& session, std::uint32_t expectedBuilds) {
        Cursor c(session, QString(), data.table);
        c.setSearchColumns(kSearched);
        c.open();
        c.setCaseInsensitive(true);
        c.setFilter(Filter::beginsWith("ARTIST", "a"));
        c.setFiltered(true);
        c.recordCount();
        expectSameRows(c, data.table, *plainProgram);
        waitForBuild(c);
        EXPECT_EQ(c.table()->searchColumns()->builds(), expectedBuilds);
    };
    search(*data.program(), 1);
    {
        auto writer = data.program();
        Cursor w(*writer, QString(), data.table);
        w.open();
        // Edits records 12, 22, 42, 52, 72 and 82 and deletes 32, 62 and 92: nine changes in all.
        for (std::uint32_t recno = 1; recno <= 9; ++recno) {
            if (recno % 3 == 0) {
                w.table()->setDeleted(recno * 10 + 2, true);
                continue;
            }
            w.gotoBookmark({recno * 10 + 2});
            w.setFieldBytes("ARTIST", "Zed " + QByteArray::number(recno));
            w.post();
        }
    }
    // Brings the file up to date: the ring's nine entries go into a segment
    // under a newer stamp in the other slot.
    search(*data.program(), 0);

    QByteArray file = readWholeFile(data.columns);
    // Reads the first 8 bytes of a slot as a little-endian number; the slot with the larger number
    // is taken as the newer one.
    const auto sequence = [&](int slot) {
        return qFromLittleEndian<std::uint64_t>(file.constData() + searchfile::kSlotAt[slot]);
    };
    const int newer = sequence(1) > sequence(0) ? 1 : 0;
    // Flips a bit in the newer slot, then zeroes 4 bytes of the ring's head and entries 1 to 9 of
    // the ring.
    file[searchfile::kSlotAt[newer] + 9] = char(file[searchfile::kSlotAt[newer] + 9] ^ 0x10);
    file.replace(searchfile::kRingHeadAt + 4, 4, QByteArray(4, '\0'));
    file.replace(searchfile::kRingAt + searchfile::kRingEntrySize, 9 * searchfile::kRingEntrySize,
                 QByteArray(9 * searchfile::kRingEntrySize, '\0'));
    writeFileAtomically(data.columns, file);

    // With the newer stamp unusable and the ring blanked, this program must build once rather than
    // take the older stamp with a ring that looks unused.
    search(data.session, 1);
}

TEST(SearchColumnsTest, AFileCutInPlaceWhileInUseIsBuiltAnew)
{
    SearchFolder data;
    auto plainProgram = data.program();
    Cursor c(data.session, QString(), data.table);
    c.setSearchColumns(kSearched);
    c.open();
    c.setFilter(Filter::beginsWith("TITLE", "t"));
    c.setFiltered(true);
    c.recordCount();
    waitForBuild(c);
    c.setFilter(Filter::beginsWith("TITLE", "t"));
    // Count for titles beginning with t, taken from the built file.
    const std::uint32_t count = c.recordCount();
    // Cut in place under the mapping, as a careless tool would.
    ASSERT_EQ(::truncate(QFile::encodeName(data.columns).constData(), searchfile::kSegmentsAt + 64),
              0);
    c.setFilter(Filter::beginsWith("TITLE", "t1"));
    // The narrower prefix after the cut must give fewer rows, and the same rows as a pass over the
    // table.
    EXPECT_LT(c.recordCount(), count);
    expectSameRows(c, data.table, *plainProgram);
    waitForBuild(c);
    // The first build plus the one after the cut.
    EXPECT_EQ(c.table()->searchColumns()->builds(), 2u);
}

// Another program's change is noted in the file before the row changes; a
// table without the copied fields, or a program that keeps no file, still
// reads the same rows.
TEST(SearchColumnsTest, RowsWrittenByAProgramThatKeepsNoFileAreNotedForThoseThatDo)
{
    SearchFolder data;
    auto plainProgram = data.program();
    Cursor c(data.session, QString(), data.table);
    c.setSearchColumns(kSearched);
    c.open();
    c.setFilter(Filter::beginsWith("ARTIST", "Aa"));
    c.setFiltered(true);
    // Before the write, no ARTIST begins with Aa when case is kept.
    EXPECT_EQ(c.recordCount(), 0u);
    waitForBuild(c);

    auto writer = data.program();
    Cursor w(*writer, QString(), data.table);
    w.open();
    // Record 10 gets an ARTIST that matches the filter; record 11 changes only TIME, which is
    // outside the searched fields.
    w.gotoBookmark({10});
    w.setFieldBytes("ARTIST", "Aardvark");
    w.post();
    w.gotoBookmark({11});
    w.setFieldText("TIME", "00:00:01");
    w.post();

    const std::uint64_t before = c.table()->rowsRead();
    c.refresh();
    c.setFilter(Filter::beginsWith("ARTIST", "Aa"));
    EXPECT_EQ(*c.visibleRows(), std::vector<std::uint32_t>{10});
    EXPECT_LT(c.table()->rowsRead() - before, 8u) << "only the noted row is read";
    expectSameRows(c, data.table, *plainProgram);
}

// Another program adds and changes a few rows at a time, as an import does,
// between searches: the file grows by small segments, which are written anew
// as few from the file itself, never from the table's rows.
TEST(SearchColumnsTest, ManySmallChangesAreGatheredWithoutReadingTheTableAgain)
{
    SearchFolder data;
    auto plainProgram = data.program();
    Cursor c(data.session, QString(), data.table);
    c.setSearchColumns(kSearched);
    c.open();
    c.setCaseInsensitive(true);
    c.setFilter(Filter::beginsWith("TITLE", "b"));
    c.setFiltered(true);
    c.recordCount();
    waitForBuild(c);
    const SearchColumns& search = *c.table()->searchColumns();
    const std::uint64_t before = c.table()->rowsRead();

    auto importer = data.program();
    Cursor w(*importer, QString(), data.table);
    w.open();
    constexpr std::uint32_t kBatches = 40;
    // Each of the 40 batches appends 3 rows and edits record 2 + batch * 17 (2, 19, up to 665),
    // then searches. The prefix alternates between the escaped letter on even batches and b on odd
    // ones.
    for (std::uint32_t batch = 0; batch < kBatches; ++batch) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.append();
            putRow(w, 7000 + batch * 3 + i);
            w.post();
        }
        w.gotoBookmark({2 + batch * 17});
        putRow(w, 9000 + batch);
        w.post();
        c.refresh();
        c.setFilter(Filter::beginsWith("TITLE", batch % 2 ? "b" : "\u00fc"));
        c.recordCount();
    }
    // Fewer than 1200 rows read in all, 30 per batch, for four new or changed rows in each batch.
    EXPECT_LT(c.table()->rowsRead() - before, 30u * kBatches) << "only the new and changed rows";
    EXPECT_EQ(search.builds(), 1u);
    // At least one compaction gathered the small segments.
    EXPECT_GE(search.compactions(), 1u);
    expectSameRows(c, data.table, *plainProgram);

    // A later program takes the gathered file without a build.
    auto later = data.program();
    Cursor l(*later, QString(), data.table);
    l.setSearchColumns(kSearched);
    l.open();
    expectSameRows(l, data.table, *plainProgram);
    EXPECT_EQ(l.table()->searchColumns()->builds(), 0u);
}

} // namespace
} // namespace kelvo::dbase
