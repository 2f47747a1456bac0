#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"
#include "testsupport/SmallFileSystem.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::dbase {
namespace {

const FieldDefs kLibraryFields = {{QStringLiteral("ARTIST"), 'C', 30, 0},
                                  {QStringLiteral("TITLE"), 'C', 30, 0},
                                  {QStringLiteral("TYPE"), 'C', 12, 0},
                                  {QStringLiteral("NOTES"), 'M', 10, 0}};
const IndexTags kArtistIndex = {
    {QStringLiteral("ARTIST"), QStringLiteral("ARTIST"), MdxKeyType::Character, 30, false, false}};
const SearchColumnFields kSearchedFields = {{QStringLiteral("TYPE"), QStringLiteral("ARTIST")}, {}};

// A library-like table (index tag, memo, search columns) on a small file
// system that is then filled to its last byte.
class FullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason().toStdString();
        data.session.createTable(table, kLibraryFields, kArtistIndex);
        cursor.setSearchColumns(kSearchedFields);
        cursor.setIndexName(QStringLiteral("ARTIST"));
        cursor.open();
    }

    void append(const QString& artist)
    {
        cursor.append();
        cursor.setFieldText(QStringLiteral("ARTIST"), artist);
        cursor.setFieldText(QStringLiteral("TYPE"), QStringLiteral("Music"));
        cursor.post();
    }

    int musicRows()
    {
        cursor.setFilter(Filter::equals(QStringLiteral("TYPE"), QStringLiteral("Music")));
        cursor.setFiltered(true);
        const int count = int(cursor.recordCount());
        cursor.setFiltered(false);
        return count;
    }

    kelvo::test::SmallFileSystem disk{QStringLiteral("full")};
    test::DataFolder data{QStringLiteral("full")};
    QString table = data.path(QStringLiteral("LyoDat.dbf"));
    Cursor cursor{data.session, QString(), table};
};

TEST_F(FullDiskTest, AFailedAppendOrMemoEditLeavesEveryFileAsItWas)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"append", [&] { append(QStringLiteral("FULL")); }},
        {"memo edit",
         [&] {
             cursor.first();
             cursor.setFieldText(QStringLiteral("NOTES"), QString(6000, QLatin1Char('n')));
             cursor.post();
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        kelvo::test::SmallFileSystem::addRowsUntilTheNextBreaksOff(
            table, cursor.table()->recordLength(),
            [&](int i) { append(QStringLiteral("Row %1").arg(i)); });
        cursor.table()->saveIndex();
        const int music = musicRows();
        // The search file is built beside the table in the background.
        cursor.table()->searchColumns()->waitForBuild();
        ASSERT_TRUE(QFileInfo::exists(SearchColumns::pathFor(table)));
        const auto before = disk.snapshot();
        disk.fill();

        kelvo::test::SmallFileSystem::expectNoSpace(change);
        if (cursor.state() != Cursor::State::Browse)
            cursor.cancel();
        EXPECT_EQ(kelvo::test::SmallFileSystem::changes(before, disk.snapshot()).toStdString(), "");
        // Every reader sees the same rows: this one, another process's, dbfread, the index.
        EXPECT_EQ(musicRows(), music);
        EXPECT_EQ(kelvo::test::dbfreadColumn(table, QStringLiteral("ARTIST")).size(), music);
        const MdxCheckReport report = checkMdx(data.path(QStringLiteral("LYODAT.mdx")), table);
        EXPECT_TRUE(report.ok()) << report.text().toStdString();

        // With room again the table takes rows as before.
        disk.free();
        append(QStringLiteral("After"));
        EXPECT_EQ(musicRows(), music + 1);
    }
}

// A table copied over another (a saved playlist, a restored library) on a
// disk with room for the new index but not the new table keeps its own pair.
TEST_F(FullDiskTest, ACopyThatDoesNotFitLeavesTheTargetTableAndIndexAsTheyWere)
{
    for (int i = 0; i < 5; ++i)
        append(QStringLiteral("Target %1").arg(i));
    cursor.close();
    // The last cursor's close saves the index in the background: it is on
    // the disk before the disk fills, however busy the machine.
    ASSERT_TRUE(data.session.finishIndexSaves().isEmpty());
    const QString source = QDir(kelvo::test::suiteRoot()).filePath(QStringLiteral("Source.dbf"));
    data.session.createTable(source, kLibraryFields, kArtistIndex);
    {
        Cursor rows(data.session, QString(), source);
        rows.open();
        for (int i = 0; i < 600; ++i) {
            rows.append();
            rows.setFieldText(QStringLiteral("ARTIST"), QStringLiteral("Source %1").arg(i));
            rows.post();
        }
    }
    const auto before = disk.snapshot();
    const qint64 index = QFileInfo(QDir(kelvo::test::suiteRoot()).filePath("SOURCE.mdx")).size();
    ASSERT_LT(index + 8192, QFileInfo(source).size());
    disk.fill(index + 8192);

    EXPECT_THROW(copyTableFile(source, table), Error);
    EXPECT_EQ(kelvo::test::SmallFileSystem::changes(before, disk.snapshot()).toStdString(), "");
    const MdxCheckReport report = checkMdx(data.path(QStringLiteral("LYODAT.mdx")), table);
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

} // namespace
} // namespace kelvo::dbase
