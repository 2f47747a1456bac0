#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/TableCopy.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/mdx/MdxLayout.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

const FieldDefs kFields = {{QStringLiteral("ARTIST"), 'C', 30, 0},
                           {QStringLiteral("TITLE"), 'C', 30, 0},
                           {QStringLiteral("NOTES"), 'M', 10, 0}};

MdxTagDefinition tag(const QString& name, const QString& field, bool descending = false)
{
    return {name, field, MdxKeyType::Character, 30, false, descending};
}

const IndexTags kArtistTag = {tag(QStringLiteral("ARTIST"), QStringLiteral("ARTIST"))};

// Many rows share an artist, so ties by record number matter; a few carry
// Windows-1252 letters that sort above plain ASCII.
QByteArray artistOf(std::uint32_t i)
{
    return (i % 11 == 0 ? QByteArray("Caf\xe9 ") : QByteArray("Artist ")) +
           QByteArray::number((i * 7919) % 613);
}

struct IndexedTable : test::DataFolder
{
    QString table = path(QStringLiteral("LyoDat.dbf"));
    QString index = path(QStringLiteral("LYODAT.mdx"));

    // rows rows; row i (from 1) is deleted when deleted(i) says so, and has a memo when i % 3 == 0.
    void create(std::uint32_t rows, const std::function<bool(std::uint32_t)>& deleted = {},
                const IndexTags& tags = kArtistTag)
    {
        session.createTable(table, kFields, tags);
        Table t(table, OpenMode::Shared, clock);
        for (std::uint32_t i = 1; i <= rows; ++i)
            t.appendRecord(record(t, i));
        if (deleted)
            for (std::uint32_t i = 1; i <= rows; ++i)
                if (deleted(i))
                    t.setDeleted(i, true);
    }

    static QByteArray record(Table& t, std::uint32_t i)
    {
        QByteArray r = t.blankRecord();
        t.putFieldBytes(r, 0, artistOf(i));
        t.putFieldText(r, 1, QStringLiteral("Title %1").arg(i));
        if (i % 3 == 0)
            t.putFieldText(r, 2, QStringLiteral("notes of %1").arg(i));
        return r;
    }

    MdxCheckReport check() const { return checkMdx(index, table); }
};

QByteArray bytesOf(const QString& path)
{
    return readWholeFile(path);
}

// The index apart from its stamp, which names the table's change counter: a
// table that had rows edited and one that got them appended differ there only.
QByteArray keysOf(const QString& indexPath)
{
    return bytesOf(indexPath).replace(48, 16, QByteArray(16, '\0'));
}

// Every write of an index renames a new file into place.
ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

TEST(ProductionIndexTest, TenThousandRowsRoundTripThroughTheIndependentChecker)
{
    IndexedTable t;
    t.create(10000, [](std::uint32_t i) { return i % 10 == 0; });

    const MdxCheckReport report = t.check();
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    ASSERT_NE(report.tagNamed("ARTIST"), nullptr);
    EXPECT_EQ(report.tagNamed("ARTIST")->keyCount, 9000);

    // The cursor's working order is the order the file holds.
    std::vector<quint32> stored;
    const MdxReader reader = MdxReader::open(t.index);
    for (const MdxKey& key : reader.keys(0))
        stored.push_back(key.recordNumber);
    Cursor c(t.session, QString(), t.table);
    c.setIndexName(QStringLiteral("artist"));
    c.open();
    std::vector<quint32> visited;
    for (c.first(); !c.eof(); c.next())
        visited.push_back(c.recNo());
    EXPECT_EQ(visited, stored);
}

TEST(ProductionIndexTest, IndexAfterAppendsEditsAndDeletesEqualsAFreshBuild)
{
    IndexedTable t;
    t.create(600);
    const ino_t written = inodeOf(t.index);
    {
        Cursor editor(t.session, QString(), t.table);
        editor.open();
        editor.setFieldText(QStringLiteral("TITLE"), QStringLiteral("not a key"));
        editor.post();
    }
    EXPECT_EQ(inodeOf(t.index), written);

    {
        Table table(t.table, OpenMode::Shared, t.clock);
        for (std::uint32_t i = 601; i <= 650; ++i)
            table.appendRecord(IndexedTable::record(table, i));
        for (std::uint32_t i = 5; i <= 600; i += 20) {
            QByteArray r = table.record(i);
            table.putFieldBytes(r, 0, "Edited " + QByteArray::number(i % 7));
            table.writeRecord(i, r);
        }
        for (std::uint32_t i = 3; i <= 650; i += 16)
            table.setDeleted(i, true);
    }
    const MdxCheckReport afterSession = t.check();
    ASSERT_TRUE(afterSession.ok()) << afterSession.text().toStdString();
    const QByteArray written1 = bytesOf(t.index);

    {
        Table table(t.table, OpenMode::Shared, t.clock);
        table.reindex();
    }
    EXPECT_EQ(bytesOf(t.index), written1);

    // The same rows written into a new table of the same name.
    test::DataFolder fresh(QStringLiteral("fresh"));
    const QString freshTable = fresh.path(QStringLiteral("LyoDat.dbf"));
    fresh.session.createTable(freshTable, kFields, kArtistTag);
    {
        const Table source(t.table, OpenMode::Shared, t.clock);
        Table copy(freshTable, OpenMode::Shared, fresh.clock);
        for (std::uint32_t i = 1; i <= source.recordCount(); ++i)
            copy.appendRecord(source.record(i));
    }
    EXPECT_EQ(keysOf(fresh.path(QStringLiteral("LYODAT.mdx"))), keysOf(t.index));
}

TEST(ProductionIndexTest, PackRemovesDeletedRowsKeepsMemosAndRebuildsTheIndex)
{
    IndexedTable t;
    t.create(300, [](std::uint32_t i) { return i % 4 == 0; });
    const QByteArray memoBefore = bytesOf(t.path(QStringLiteral("LyoDat.dbt")));

    Table table(t.table, OpenMode::Shared, t.clock);
    table.pack();
    ASSERT_EQ(table.recordCount(), 225u);
    for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        const QByteArray record = table.record(recno);
        const char* row = record.constData();
        ASSERT_FALSE(table.isDeleted(recno));
        const int original = table.fieldText(row, 1).mid(6).toInt();
        EXPECT_NE(original % 4, 0);
        EXPECT_EQ(table.fieldBytes(row, 0).trimmed(), artistOf(std::uint32_t(original)));
        EXPECT_EQ(table.fieldText(row, 2),
                  original % 3 == 0 ? QStringLiteral("notes of %1").arg(original) : QString());
    }
    EXPECT_EQ(bytesOf(t.path(QStringLiteral("LyoDat.dbt"))), memoBefore);
    const MdxCheckReport packed = t.check();
    ASSERT_TRUE(packed.ok()) << packed.text().toStdString();
    EXPECT_EQ(packed.tagNamed("ARTIST")->keyCount, 225);
    EXPECT_FALSE(QFileInfo::exists(t.table + ".kelvo-pack"));
    EXPECT_FALSE(QFileInfo::exists(t.index + ".kelvo-pack"));

    // The packed table is shared again and keeps its index up to date.
    Table other(t.table, OpenMode::Shared, t.clock);
    table.appendRecord(IndexedTable::record(table, 301));
    table.saveIndex();
    const MdxCheckReport appended = t.check();
    EXPECT_TRUE(appended.ok()) << appended.text().toStdString();
    EXPECT_EQ(appended.tagNamed("ARTIST")->keyCount, 226);
}

TEST(ProductionIndexTest, ADamagedOrMissingIndexIsReportedAndReindexRebuildsIt)
{
    const std::pair<const char*, std::function<void(const QString&)>> damages[] = {
        {"missing", [](const QString& index) { QFile::remove(index); }},
        {"garbage", [](const QString& index) { writeFileAtomically(index, QByteArray(700, 'x')); }},
        {"cut short",
         [](const QString& index) { writeFileAtomically(index, bytesOf(index).left(1100)); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        IndexedTable t;
        t.create(40, [](std::uint32_t i) { return i % 5 == 0; });
        damage(t.index);

        Table table(t.table, OpenMode::Shared, t.clock);
        EXPECT_TRUE(table.indexDamage().contains(QStringLiteral("LYODAT.mdx")))
            << table.indexDamage().toStdString();
        table.reindex();
        EXPECT_TRUE(table.indexDamage().isEmpty());
        const MdxCheckReport report = t.check();
        ASSERT_TRUE(report.ok()) << report.text().toStdString();
        ASSERT_NE(report.tagNamed("ARTIST"), nullptr);
        EXPECT_EQ(report.tagNamed("ARTIST")->keyCount, 32);
        EXPECT_TRUE(Table(t.table, OpenMode::Shared, t.clock).indexDamage().isEmpty());
    }

    // A table without a production index has nothing to report.
    IndexedTable plain;
    plain.create(3, {}, {});
    EXPECT_TRUE(Table(plain.table, OpenMode::Shared, plain.clock).indexDamage().isEmpty());
}

// A cursor in index order starts before the order is read: its first row
// and its count come from the index's first leaf and stamp, while the whole
// order is read on a thread of its own and then gives every live row in key
// order. A tree damaged past its first leaf is told once that read finds
// it, and the rows are then sorted.
TEST(ProductionIndexTest, TheFirstRowAndCountComeBeforeTheOrderIsRead)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged past the first leaf" : "sound");
        IndexedTable t;
        const auto deleted = [](std::uint32_t i) { return i % 7 == 0; };
        t.create(3000, deleted);
        if (damaged) {
            // The last leaf claims more keys than a node holds.
            QByteArray file = bytesOf(t.index);
            const auto u32 = [&](qsizetype at) {
                return qFromLittleEndian<std::uint32_t>(file.constData() + at);
            };
            const qsizetype tagHeader = qsizetype(u32(mdxlayout::kTagTableAt)) * 512;
            file[qsizetype(u32(tagHeader + mdxlayout::kLastLeafAt)) * 512 + 1] = '\x7f';
            writeFileAtomically(t.index, file);
        }
        std::vector<std::pair<QByteArray, std::uint32_t>> keys;
        for (std::uint32_t i = 1; i <= 3000; ++i)
            if (!deleted(i))
                keys.emplace_back(artistOf(i).leftJustified(30, ' '), i);
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint32_t> expected;
        for (const auto& key : keys)
            expected.push_back(key.second);

        Cursor c(t.session, QString(), t.table);
        c.setIndexName(QStringLiteral("ARTIST"));
        c.open();
        Table& table = *c.table();
        const int field = table.fieldIndex(QStringLiteral("ARTIST"));
        EXPECT_EQ(c.recNo(), expected.front());
        EXPECT_EQ(c.recordCount(), expected.size());
        EXPECT_TRUE(table.pendingOrderFirst(field)) << "the whole order is not read yet";
        EXPECT_EQ(*c.visibleRows(), expected);
        EXPECT_FALSE(table.pendingOrderFirst(field));
        c.next();
        EXPECT_EQ(c.recNo(), expected[1]);
        EXPECT_EQ(table.indexDamage().isEmpty(), !damaged);
    }
}

// The header flags a field no tag can cover (keys are at most 100 bytes):
// the tag is left out and named, the table then says it has no index, so
// that no open warns of one again; no row changes.
TEST(ProductionIndexTest, AReindexLeavesOutATagNoKeyCanHoldAndSaysSo)
{
    test::DataFolder data;
    data.makeTable("Wide.dbf", {{"one"}}, {{QStringLiteral("NAME"), 'C', 120, 0}});
    QByteArray header = bytesOf(data.path("Wide.dbf"));
    header[28] = 1;      // a production index
    header[32 + 31] = 7; // with a tag over NAME, flagged by a program that writes any non-zero byte
    writeFileAtomically(data.path("Wide.dbf"), header);
    QByteArray expected = header;
    expected[28] = 0;
    expected[32 + 31] = 0;

    Table table(data.path("Wide.dbf"), OpenMode::Shared, data.clock);
    EXPECT_FALSE(table.indexDamage().isEmpty());
    EXPECT_EQ(table.reindex(), QStringLiteral("WIDE.mdx was rebuilt without the tag NAME. Index "
                                              "tag NAME: a character key is 1 to 100 bytes long."));
    EXPECT_TRUE(table.indexDamage().isEmpty());
    EXPECT_EQ(bytesOf(data.path("Wide.dbf")), expected);
    Table again(data.path("Wide.dbf"), OpenMode::Shared, data.clock);
    EXPECT_TRUE(again.indexDamage().isEmpty());
    EXPECT_TRUE(again.indexTags().empty());
}

TEST(ProductionIndexTest, PackAndReindexRefuseWhileAnotherOpenHoldsTheTable)
{
    const std::pair<const char*, std::function<void(Table&)>> operations[] = {
        {"pack", [](Table& table) { table.pack(); }},
        {"reindex", [](Table& table) { table.reindex(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        IndexedTable t;
        t.create(40, [](std::uint32_t i) { return i % 5 == 0; });
        const QByteArray tableBefore = bytesOf(t.table);
        const QByteArray indexBefore = bytesOf(t.index);

        Table mine(t.table, OpenMode::Shared, t.clock);
        auto theirs = std::make_unique<Table>(t.table, OpenMode::Shared, t.clock);
        try {
            operation(mine);
            ADD_FAILURE() << "no TableInUse";
        } catch (const TableInUse& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("in use"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("LyoDat.dbf"))) << e.text().toStdString();
        }
        EXPECT_EQ(bytesOf(t.table), tableBefore);
        EXPECT_EQ(bytesOf(t.index), indexBefore);
        // The refused attempt left the table shared, not held.
        EXPECT_NO_THROW(Table(t.table, OpenMode::Shared, t.clock));

        theirs.reset();
        EXPECT_NO_THROW(operation(mine));
        EXPECT_TRUE(t.check().ok()) << t.check().text().toStdString();
    }
}

// A pack writes both files beside the table, then renames the table's file
// (the commit) and then the index's; whoever opens the table next finishes or
// discards what a crash left behind.
TEST(ProductionIndexTest, AnInterruptedPackLeavesTheOldTableOrTheNewOneWhole)
{
    const auto deleted = [](std::uint32_t i) { return i % 3 == 1; };
    {
        SCOPED_TRACE("crash before the table's rename");
        IndexedTable t;
        t.create(90, deleted);
        const QByteArray tableBefore = bytesOf(t.table);
        kelvo::test::writeFile(t.table + ".kelvo-pack", tableBefore.left(100));
        kelvo::test::writeFile(t.index + ".kelvo-pack", "half an index");

        Table table(t.table, OpenMode::Shared, t.clock);
        EXPECT_EQ(table.recordCount(), 90u);
        EXPECT_EQ(bytesOf(t.table), tableBefore);
        EXPECT_FALSE(QFileInfo::exists(t.table + ".kelvo-pack"));
        EXPECT_FALSE(QFileInfo::exists(t.index + ".kelvo-pack"));
        EXPECT_TRUE(t.check().ok()) << t.check().text().toStdString();
    }
    {
        SCOPED_TRACE("crash between the two renames");
        IndexedTable t;
        t.create(90, deleted);
        test::DataFolder packedFolder(QStringLiteral("packed"));
        for (const char* name : {"LyoDat.dbf", "LyoDat.dbt", "LYODAT.mdx"})
            QFile::copy(t.path(name), packedFolder.path(name));
        Table(packedFolder.path(QStringLiteral("LyoDat.dbf")), OpenMode::Shared, t.clock).pack();

        QFile::remove(t.table);
        QFile::copy(packedFolder.path(QStringLiteral("LyoDat.dbf")), t.table);
        QFile::copy(packedFolder.path(QStringLiteral("LYODAT.mdx")), t.index + ".kelvo-pack");
        EXPECT_FALSE(t.check().ok());

        Table table(t.table, OpenMode::Shared, t.clock);
        EXPECT_EQ(table.recordCount(), 60u);
        EXPECT_FALSE(QFileInfo::exists(t.index + ".kelvo-pack"));
        const MdxCheckReport repaired = t.check();
        EXPECT_TRUE(repaired.ok()) << repaired.text().toStdString();
    }
}

TEST(ProductionIndexTest, ATableCopiedOverKeepsTheIndexItBrought)
{
    IndexedTable t;
    t.create(20);
    test::DataFolder other(QStringLiteral("other"));
    IndexedTable replacement;
    replacement.table = other.path(QStringLiteral("LyoDat.dbf"));
    replacement.index = other.path(QStringLiteral("LYODAT.mdx"));
    replacement.create(7);
    {
        Table table(t.table, OpenMode::Shared, t.clock);
        table.appendRecord(IndexedTable::record(table, 21));
        copyTableFile(replacement.table, t.table);
    }
    const MdxCheckReport report = t.check();
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    EXPECT_EQ(report.tagNamed("ARTIST")->keyCount, 7);
}

TEST(ProductionIndexTest, CursorsFindTheirTagsInTheProductionIndex)
{
    IndexedTable t;
    t.create(30, {},
             {tag(QStringLiteral("BYTITLE"), QStringLiteral("TITLE")),
              tag(QStringLiteral("ARTDESC"), QStringLiteral("ARTIST"), true)});
    // The writer puts equal keys of a descending tag in ascending record order too.
    const MdxCheckReport report = t.check();
    ASSERT_TRUE(report.ok()) << report.text().toStdString();
    EXPECT_TRUE(report.tagNamed("ARTDESC")->descending);

    Cursor c(t.session, QString(), t.table);
    c.setIndexName(QStringLiteral("BYTITLE"));
    c.open();
    const QStringList titles = test::visitForward(c, QStringLiteral("TITLE"));
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(titles, sorted);
    EXPECT_EQ(titles.size(), 30);

    // The table has an index, and it has no ARTIST tag: the field's name is no tag.
    EXPECT_THROW(c.setIndexName(QStringLiteral("ARTIST")), NotFound);
    EXPECT_THROW(c.setIndexName(QStringLiteral("ARTDESC")), Error);
}

} // namespace
} // namespace kelvo::dbase

namespace kelvo::dbase {
namespace {

// A save that finds the table held exclusively says who holds it: this
// program itself (here an exclusive open of the table after the one the save
// was handed over from closed, as after a pack), or another program (a lock
// no table of this program took). The save is let go only once the holder
// has the table: it waits for the shared lock of the append byte taken here.
TEST(ProductionIndexTest, ASaveThatFindsTheTableHeldExclusivelyNamesTheHolder)
{
    const struct
    {
        const char* holder;
        QString failure;
    } cases[] = {
        {"this program", QStringLiteral("The index of LyoDat.dbf was not written: the table is in "
                                        "use exclusively by this program itself (an exclusive "
                                        "open of it).")},
        {"another program", QStringLiteral("The index of LyoDat.dbf was not written: the table "
                                           "is in use exclusively by another program.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        IndexedTable t;
        t.create(20);
        std::shared_ptr<Table> table = t.session.openTable(t.table, OpenMode::Shared);
        QByteArray row = table->record(3);
        table->putFieldBytes(row, 0, "Moved");
        table->writeRecord(3, row);
        const PosixFile gate(t.table, false);
        const PosixFile other(t.table, true);
        ASSERT_TRUE(tryLockRange(gate.fd(), LockKind::Shared, kAppendLockOffset, 1));
        // The close hands its save over, which waits at the gate before its swap.
        table.reset();
        std::shared_ptr<Table> held;
        if (QByteArray(c.holder) == "this program")
            held = t.session.openTable(t.table, OpenMode::Exclusive);
        else
            ASSERT_TRUE(tryLockRange(other.fd(), LockKind::Exclusive, kUsageLockOffset, 1));
        unlockRange(gate.fd(), kAppendLockOffset, 1);
        EXPECT_EQ(t.session.finishIndexSaves(), QStringList{c.failure});
    }
}

// dBASE tools reading the index while the program runs miss no row for
// long: each batch of changes reaches the index on disk once the program
// has been idle for a while, not at every row and not only at the end.
TEST(ProductionIndexTest, EachBatchReachesTheIndexOnDiskOnceTheProgramIsIdle)
{
    IndexedTable t;
    t.create(20);
    const std::shared_ptr<Table> table = t.session.openTable(t.table, OpenMode::Shared);
    ASSERT_TRUE(t.check().ok());
    const auto batches = std::vector<std::pair<const char*, std::function<void()>>>{
        {"appends",
         [&] {
             for (std::uint32_t i = 21; i <= 34; ++i) {
                 t.clock.advance(300);
                 table->appendRecord(IndexedTable::record(*table, i));
                 t.session.saveIdleIndexes();
             }
         }},
        {"an edit of a key",
         [&] {
             QByteArray row = table->record(3);
             table->putFieldBytes(row, 0, "Moved");
             table->writeRecord(3, row);
         }},
        {"a deletion", [&] { table->setDeleted(5, true); }},
    };
    for (const auto& [what, batch] : batches) {
        SCOPED_TRACE(what);
        const ino_t written = inodeOf(t.index);
        batch();
        EXPECT_EQ(inodeOf(t.index), written) << "written in the middle of the batch";
        EXPECT_FALSE(t.check().ok());
        t.clock.advance(Session::kIndexIdleMs - 1);
        EXPECT_TRUE(t.session.saveIdleIndexes().isEmpty());
        EXPECT_FALSE(t.check().ok());
        t.clock.advance(1);
        EXPECT_TRUE(t.session.saveIdleIndexes().isEmpty());
        // The save runs on a thread of its own; the next tick takes what it gave.
        EXPECT_TRUE(table->indexSaveRunning());
        EXPECT_TRUE(t.session.finishIndexSaves().isEmpty());
        EXPECT_FALSE(table->indexPending());
        const MdxCheckReport report = t.check();
        EXPECT_TRUE(report.ok()) << report.text().toStdString();
        // Idle without changes: nothing more is written.
        const ino_t current = inodeOf(t.index);
        t.clock.advance(10 * Session::kIndexIdleMs);
        t.session.saveIdleIndexes();
        EXPECT_EQ(inodeOf(t.index), current);
    }
}

} // namespace
} // namespace kelvo::dbase

namespace kelvo::dbase {
namespace {

QStringList indexTemps(const IndexedTable& t)
{
    return QDir(t.folder).entryList({QStringLiteral("LYODAT.mdx.tmp-*")}, QDir::Files);
}

// The save reads the rows outside the table's lock; a row another program
// moves meanwhile makes what it built stale: it is not swapped in, and the
// next save builds from the rows as they now stand.
TEST(ProductionIndexTest, ASaveWhoseRowsMovedMeanwhileIsNotSwappedInButRedone)
{
    IndexedTable t;
    t.create(200);
    const std::shared_ptr<Table> table = t.session.openTable(t.table, OpenMode::Shared);
    QByteArray row = table->record(3);
    table->putFieldBytes(row, 0, "Moved");
    table->writeRecord(3, row);
    const QByteArray before = bytesOf(t.index);
    {
        // Another program in the middle of a write: the save cannot swap yet.
        PosixFile other(t.table, true);
        ASSERT_TRUE(tryLockRange(other.fd(), LockKind::Shared, kAppendLockOffset, 1));
        t.clock.advance(Session::kIndexIdleMs);
        EXPECT_TRUE(t.session.saveIdleIndexes().isEmpty());
        ASSERT_TRUE(table->indexSaveRunning());
        // Its file beside the index shows that it has read the rows.
        for (int i = 0; i < 1000 && indexTemps(t).isEmpty(); ++i)
            QThread::msleep(10);
        ASSERT_EQ(indexTemps(t).size(), 1);
        EXPECT_TRUE(indexTemps(t).front().startsWith(
            QStringLiteral("LYODAT.mdx.tmp-%1-").arg(QCoreApplication::applicationPid())));
        // Row 7 moves, as a write does it: the row, then the header's counter.
        const int headerLength = table->header().headerLength;
        other.write(headerLength + 6 * table->recordLength() + 1, QByteArray("Zzz"));
        QByteArray prefix = other.read(0, kFilePrefixSize);
        stampChange(prefix, 7);
        other.write(0, prefix);
        unlockRange(other.fd(), kAppendLockOffset, 1);
    }
    EXPECT_TRUE(t.session.finishIndexSaves().isEmpty());
    EXPECT_EQ(table->lastIndexSave().outcome, IndexSaveOutcome::Changed);
    EXPECT_EQ(bytesOf(t.index), before);
    EXPECT_TRUE(indexTemps(t).isEmpty());
    EXPECT_TRUE(table->indexPending());

    t.clock.advance(Session::kIndexIdleMs);
    EXPECT_TRUE(t.session.saveIdleIndexes().isEmpty());
    EXPECT_TRUE(t.session.finishIndexSaves().isEmpty());
    EXPECT_EQ(table->lastIndexSave().outcome, IndexSaveOutcome::Saved);
    EXPECT_FALSE(table->indexPending());
    const MdxCheckReport report = t.check();
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

// The last close of a table returns at once, even while its save waits for
// another program's lock; the session takes the save on and waits for it
// at its end.
TEST(ProductionIndexTest, AClosedTablesIndexIsSavedByTheSessionNotByTheClose)
{
    IndexedTable t;
    t.create(20);
    const QByteArray before = bytesOf(t.index);
    PosixFile other(t.table, true);
    {
        Cursor c(t.session, QString(), t.table);
        c.open();
        c.append();
        c.setFieldText(QStringLiteral("ARTIST"), QStringLiteral("Closed"));
        c.post();
        ASSERT_TRUE(tryLockRange(other.fd(), LockKind::Shared, kAppendLockOffset, 1));
    }
    EXPECT_EQ(bytesOf(t.index), before);
    unlockRange(other.fd(), kAppendLockOffset, 1);
    EXPECT_TRUE(t.session.finishIndexSaves().isEmpty());
    const MdxCheckReport report = t.check();
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

// A table this program holds to itself is saved as well: its own hold is no
// pack or reindex of another program.
TEST(ProductionIndexTest, ATableOpenedExclusivelySavesItsIndexAtTheClose)
{
    IndexedTable t;
    t.create(20);
    {
        Table table(t.table, OpenMode::Exclusive, t.clock);
        table.appendRecord(IndexedTable::record(table, 21));
    }
    const MdxCheckReport report = t.check();
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

// A save killed part way leaves its file; the next open for writing removes
// it once its lock tells that its writer is gone, whatever its pid became.
TEST(ProductionIndexTest, TemporaryFilesOfIndexWritersThatAreGoneAreRemoved)
{
    IndexedTable t;
    t.create(20);
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    struct Case
    {
        QString name;
        bool writerRuns;
        bool kept;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("LYODAT.mdx.tmp-%1-a1B2c3").arg(gone), false, false},
        // The pid is another program's now: its lock is free all the same.
        {QStringLiteral("LYODAT.mdx.tmp-1-x9Y8z7"), false, false},
        {QStringLiteral("LYODAT.mdx.tmp-%1-q1W2e3").arg(::getpid()), true, true},
        // Not a name this layer gives: whose it is cannot be told.
        {QStringLiteral("LYODAT.mdx.tmp-k3J4h5"), false, true},
    };
    std::vector<std::unique_ptr<PosixFile>> writers;
    for (const Case& c : cases) {
        writeFileAtomically(t.path(c.name), QByteArray(4096, 'x'));
        if (c.writerRuns) {
            writers.push_back(std::make_unique<PosixFile>(t.path(c.name), true));
            ASSERT_TRUE(tryLockRange(writers.back()->fd(), LockKind::Exclusive, 0, 0));
        }
    }
    {
        Table opened(t.table, OpenMode::Shared, t.clock);
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(t.path(c.name)), c.kept) << c.name.toStdString();
}

} // namespace
} // namespace kelvo::dbase
