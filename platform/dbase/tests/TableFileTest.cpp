/*
 * Tests of the dBASE table file format. Each test builds a table in a DataFolder, often patches
 * its bytes or its .dbt memo file through writeFileAtomically, then opens it through a Cursor. It
 * checks both what the cursor reads and the bytes left on disk. Several tests compare memo texts
 * with what python's dbfread reads, so the files must stay readable by another dBASE reader. The
 * memo tests cover dBASE III and dBASE IV block layouts, block numbers that no longer fit their
 * field or 32 bits, and damaged memo headers, and they require that a refused write leaves both
 * files byte for byte unchanged.
 */
#include "TestTables.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/TableCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kelvo::dbase {
namespace {

using test::DataFolder;
using test::visitForward;

// Reads the whole file at path; a short name over readWholeFile for the checks below.
QByteArray readFile(const QString& path)
{
    return readWholeFile(path);
}

// The memo texts of every row as python's dbfread reads the table (in the
// code page its header names), the padding it takes from a dBASE IV block
// dropped.
QStringList dbfreadMemos(const QString& path, const QString& field)
{
    // Runs python3 with the table path as argv[1] and the field name as argv[2]; a null memo
    // becomes '' so every row yields one string, and the list is printed as JSON on stdout.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, dbfread\n"
                                 "print(json.dumps([r[sys.argv[2]] or '' "
                                 "for r in dbfread.DBF(sys.argv[1])]))"),
                  path, field});
    // Waits up to 60 seconds. A timeout or a nonzero exit is recorded as a test failure with
    // python's stderr, but the function still returns what it can parse, which is an empty list if
    // stdout held no JSON array.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QStringList memos;
    for (const QJsonValue& value :
         QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QString memo = value.toString();
        // Only trailing NUL characters are removed, so a memo with NULs inside it keeps them.
        while (memo.endsWith(QChar(0)))
            memo.chop(1);
        memos << memo;
    }
    return memos;
}

TEST(TableFileTest, NewTableHasTheDbaseLayout)
{
    DataFolder data;
    // The clock is fixed so the last-update date the header carries in bytes 1 to 3 can be checked
    // exactly.
    data.clock.setWallTime(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
    data.makeTable("T.dbf", {{"A", "B", "C"}});
    const QByteArray b = readFile(data.path("T.dbf"));
    // Expected size: the 32-byte header, three 32-byte field descriptors, the 0x0D terminator, one
    // 73-byte record with its deletion flag, and the closing 0x1A end mark.
    ASSERT_EQ(b.size(), 32 + 3 * 32 + 1 + 73 + 1);
    // 0x03 is the dBASE III version byte of a table without memo fields.
    EXPECT_EQ(b.at(0), 0x03);
    EXPECT_EQ(QByteArray(b.constData() + 1, 3), QByteArray("\x7E\x03\x07", 3));
    EXPECT_EQ(b.at(4), 1) << "record count";
    EXPECT_EQ(b.at(29), char(0x57)) << "Windows ANSI language driver";
    EXPECT_EQ(b.at(32 + 3 * 32), 0x0D);
    EXPECT_EQ(b.back(), 0x1A);
    // The row starts with a blank deletion flag followed by its first field, "A", padded with
    // spaces.
    EXPECT_EQ(b.mid(32 + 3 * 32 + 1, 4), QByteArray(" A  "));
}

TEST(TableFileTest, UninterpretedHeaderBytesArePreserved)
{
    DataFolder data;
    data.makeTable("T.dbf", {{"A", "B", "C"}});
    QByteArray b = readFile(data.path("T.dbf"));
    b[28] = 0x01; // production index flag
    // A byte the code does not interpret gets a nonzero value, so the rewrite must carry it over
    // rather than zero it.
    b[30] = 0x42;
    b[32 + 31] = 0x01; // per-field index flag of ARTIST
    writeFileAtomically(data.path("T.dbf"), b);

    // Editing an existing row and appending another both rewrite the header. The test requires
    // every flag to survive both, and the record count at byte 4 to go from 1 to 2.
    Cursor c(data.session, "KELVODATA", "T.dbf");
    c.open();
    EXPECT_EQ(c.table()->productionIndexFlag(), 0x01);
    c.setFieldText("TITLE", "Edited");
    c.append();
    c.setFieldText("ARTIST", "Added");
    c.post();
    c.close();
    const QByteArray after = readFile(data.path("T.dbf"));
    EXPECT_EQ(after.at(28), 0x01);
    EXPECT_EQ(after.at(30), 0x42);
    EXPECT_EQ(after.at(32 + 31), 0x01);
    EXPECT_EQ(after.at(4), 2);
}

TEST(TableFileTest, TornFileOpensWithItsWholeRowsAndSaysSo)
{
    DataFolder data;
    data.makeTable("T.dbf", {{"one", "", ""}, {"two", "", ""}, {"three", "", ""}});
    QByteArray b = readFile(data.path("T.dbf"));
    b.chop(40); // the end mark and part of the third row
    b[4] = 9;   // and a header that claims more
    writeFileAtomically(data.path("T.dbf"), b);

    // The header claims 9 rows, but the file holds two whole rows and part of a third. The cursor
    // shows only the whole rows and keeps a report of the damage.
    Cursor c(data.session, "KELVODATA", "T.dbf");
    c.open();
    EXPECT_EQ(visitForward(c), QStringList({"one", "two"}));
    EXPECT_EQ(c.damageReport(),
              "The table T.dbf is damaged: its header counts 9 rows but the file holds only 2 "
              "whole rows. The table was opened with those 2 rows.");
    // After appending past the torn rows and reopening, the test requires three rows and an empty
    // report, so the written header must agree with the file again.
    c.append();
    c.setFieldText("ARTIST", "mended");
    c.post();
    c.reopen();
    EXPECT_EQ(visitForward(c), QStringList({"one", "two", "mended"}));
    EXPECT_TRUE(c.damageReport().isEmpty());
}

TEST(TableFileTest, FilesThatAreNotTablesGiveClearErrors)
{
    DataFolder data;
    data.makeTable("T.dbf", {});
    QByteArray level7 = readFile(data.path("T.dbf"));
    // The version byte becomes 0x04, the one the expected message calls dBASE level 7.
    level7[0] = 0x04;
    writeFileAtomically(data.path("Seven.dbf"), level7);
    // Two bytes are too few for a header. The 200 'x' bytes are long enough, but their version
    // byte is none of the accepted ones.
    writeFileAtomically(data.path("Short.dbf"), "\x03\x01");
    writeFileAtomically(data.path("Text.dbf"), QByteArray(200, 'x'));

    const std::vector<std::pair<QString, QString>> cases = {
        {"Seven.dbf", "The table Seven.dbf is a dBASE level 7 table; only dBASE III, IV and 5 "
                      "tables can be opened."},
        {"Short.dbf", "The table Short.dbf cannot be opened: the file is too short to be a dBASE "
                      "table."},
        {"Text.dbf", "The table Text.dbf cannot be opened: it is not a dBASE III, IV or 5 table."},
    };
    for (const auto& [name, text] : cases) {
        Cursor c(data.session, "KELVODATA", name);
        try {
            c.open();
            // Reached only if open did not throw; each case must fail with exactly its own
            // message.
            ADD_FAILURE() << name.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), text);
        }
    }
}

TEST(TableFileTest, OtherFieldTypesRoundTrip)
{
    DataFolder data;
    // Character, numeric, date, logical and memo fields, each with the width its descriptor gives.
    data.makeTable("Typed.dbf", {},
                   {{"NAME", 'C', 10, 0},
                    {"COUNT", 'N', 5, 0},
                    {"WHEN", 'D', 8, 0},
                    {"OK", 'L', 1, 0},
                    {"NOTES", 'M', 10, 0}});
    Cursor c(data.session, "KELVODATA", "Typed.dbf");
    c.open();
    c.append();
    // é and € check that text passes through the table's code page and back; the memo must also
    // keep its CRLF.
    c.setFieldText("NAME", "Caf\u00e9");
    c.setFieldText("COUNT", "42");
    c.setFieldText("WHEN", "20260105");
    c.setFieldText("OK", "T");
    c.setFieldText("NOTES", QString("line one\r\nline two \u20ac"));
    c.post();
    // Seven digits do not fit COUNT's width of 5, so the set is refused, and the cancel leaves the
    // posted row as it was.
    EXPECT_THROW(c.setFieldText("COUNT", "1234567"), Error);
    c.cancel();
    c.reopen();
    // Numbers are stored right-aligned in their width, here three spaces before 42, and are read
    // back trimmed.
    EXPECT_EQ(c.fieldBytes("COUNT"), "   42");
    EXPECT_EQ(c.fieldText("COUNT"), "42");
    EXPECT_EQ(c.fieldText("NAME"), "Caf\u00e9");
    EXPECT_EQ(c.fieldText("WHEN"), "20260105");
    EXPECT_EQ(c.fieldText("OK"), "T");
    EXPECT_EQ(c.fieldText("NOTES"), "line one\r\nline two \u20ac");
    // 0x83 is the dBASE III version byte of a table that has a memo file.
    EXPECT_EQ(readFile(data.path("Typed.dbf")).at(0), char(0x83));
}

TEST(TableFileTest, DbaseFourMemoBlocksAreReadAndWritten)
{
    DataFolder data;
    data.makeTable("Four.dbf", {{"first"}}, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}});
    QByteArray table = readFile(data.path("Four.dbf"));
    // Version byte 0x8B marks the table as one with dBASE IV memo blocks.
    table[0] = char(0x8B);
    // Offset 32 + 2*32 + 1 + 11 skips the header, both descriptors, the terminator, the deletion
    // flag and NAME's 10 bytes. That points row 1's 10-byte NOTES field at block 1.
    table.replace(32 + 2 * 32 + 1 + 11, 10, "         1");
    writeFileAtomically(data.path("Four.dbf"), table);
    // Header: next free block 2, block size 512 at bytes 20-21; block 1 holds one memo.
    QByteArray memo(1024, '\0');
    memo[0] = 2;
    memo[21] = 2;
    const QByteArray text = "dBASE IV memo \x1A with an end mark inside";
    // Block 1 starts at byte 512 with a four-byte mark, then a 32-bit little-endian length that
    // counts its 8 header bytes as well as the text. The text follows at byte 520.
    memo.replace(512, 8,
                 QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray(1, char(text.size() + 8)) +
                     QByteArray(3, '\0'));
    memo.replace(520, text.size(), text);
    writeFileAtomically(data.path("Four.dbt"), memo);

    Cursor c(data.session, "KELVODATA", "Four.dbf");
    c.open();
    // The whole text comes back, including the 0x1A inside it, because the block's length ends it
    // rather than an end mark.
    EXPECT_EQ(c.fieldText("NOTES"), QString::fromLatin1(text));
    // The rewritten memo must go to block 2, the next free block the header names, and that block
    // must start with the same four-byte mark as block 1.
    c.setFieldText("NOTES", "rewritten");
    c.post();
    EXPECT_EQ(c.fieldBytes("NOTES"), "         2");
    c.reopen();
    EXPECT_EQ(c.fieldText("NOTES"), "rewritten");
    EXPECT_EQ(readFile(data.path("Four.dbt")).mid(1024, 4), QByteArray("\xFF\xFF\x08\x00", 4));
}

TEST(TableFileTest, BinaryFieldsKeepEveryByteInDbaseFourBlocks)
{
    test::DataFolder d;
    const QString path = d.path(QStringLiteral("blobs.dbf"));
    d.session.createTable(path, {{QStringLiteral("NAME"), 'C', 10, 0},
                                 {QStringLiteral("DATA"), 'B', 10, 0},
                                 {QStringLiteral("NOTES"), 'M', 10, 0}});
    // Creating a table with a binary field picks the dBASE IV memo version byte.
    EXPECT_EQ(static_cast<unsigned char>(readWholeFile(path).at(0)), kVersionDbase4Memo);
    // End marks and zero bytes inside: a dBASE III block would end at the first 0x1A.
    const QByteArray bytes("\x00\x1A\x1A\x09\x0Dtail\xFF", 10);
    {
        // This cursor is scoped, so it is closed before a second cursor reads the table back from
        // its files.
        Cursor c(d.session, QString(), path);
        c.open();
        c.append();
        c.setFieldText(QStringLiteral("NAME"), QStringLiteral("one"));
        c.setBlobBytes(QStringLiteral("DATA"), bytes);
        c.setFieldText(QStringLiteral("NOTES"), QStringLiteral("memo text"));
        c.post();
        c.append();
        c.setFieldText(QStringLiteral("NAME"), QStringLiteral("empty"));
        c.post();
    }
    Cursor c(d.session, QString(), path);
    c.open();
    EXPECT_EQ(c.blobBytes(QStringLiteral("DATA")), bytes);
    EXPECT_EQ(c.blobBytes(QStringLiteral("NOTES")), QByteArray("memo text"));
    EXPECT_EQ(c.fieldText(QStringLiteral("NOTES")), QStringLiteral("memo text"));
    c.next();
    // The second row never got DATA, so its blob reads as empty.
    EXPECT_TRUE(c.blobBytes(QStringLiteral("DATA")).isEmpty());
    c.first();
    // Setting empty bytes on the first row clears the blob it held.
    c.setBlobBytes(QStringLiteral("DATA"), {});
    c.post();
    EXPECT_TRUE(c.blobBytes(QStringLiteral("DATA")).isEmpty());
}

TEST(TableFileTest, AMemoBlockClaimingMoreThanTheFileHoldsGivesTheBytesThereAre)
{
    // The threadsafe death-test style runs the child as a fresh run of the test binary, so the
    // rlimit set in the child does not reach this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DataFolder data;
    data.makeTable("Four.dbf", {{"first"}}, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}});
    QByteArray table = readFile(data.path("Four.dbf"));
    table[0] = char(0x8B);
    // Row 1's NOTES field points at block 1, as in the dBASE IV memo test above.
    table.replace(32 + 2 * 32 + 1 + 11, 10, "         1");
    writeFileAtomically(data.path("Four.dbf"), table);
    // Block 1 claims close to 4 GiB; the file ends after its first 512 bytes.
    QByteArray memo(1024, '\0');
    memo[0] = 2;
    memo[21] = 2;
    memo.replace(512, 8, QByteArray("\xFF\xFF\x08\x00\xF0\xFF\xFF\xFF", 8));
    memo.replace(520, 10, "short memo");
    writeFileAtomically(data.path("Four.dbt"), memo);

    // Under a data limit of 1 GiB, asking for what the block claims ends the process.
    const auto readUnderLimit = [&data] {
        // The child caps its data segment at 1 GiB, so allocating the claimed length fails there
        // and the child does not exit with code 0.
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        ::setrlimit(RLIMIT_DATA, &limit);
        Cursor c(data.session, "KELVODATA", "Four.dbf");
        c.open();
        const QString text = c.fieldText("NOTES");
        // Block 1 runs from byte 512 to the file's end at 1024. Minus its 8-byte header that
        // leaves 504 characters: "short memo" followed by zero padding, which is all the reader
        // may return.
        std::exit(text.startsWith("short memo") && text.size() == 512 - 8 ? 0 : 1);
    };
    EXPECT_EXIT(readUnderLimit(), ::testing::ExitedWithCode(0), "");
}

// A damaged header naming a next free block far past the end: a new memo
// goes at the file's end, not gigabytes beyond it.
TEST(TableFileTest, ANewMemoGoesAtTheEndWhateverTheHeaderClaims)
{
    DataFolder data;
    data.makeTable("Four.dbf", {{"first"}}, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}});
    QByteArray table = readFile(data.path("Four.dbf"));
    // Only the version byte changes. Row 1's NOTES field stays blank, so the memo written below is
    // new.
    table[0] = char(0x8B);
    writeFileAtomically(data.path("Four.dbf"), table);
    QByteArray memo(512, '\0');
    memo.replace(0, 4, QByteArray("\x00\x00\x00\x05", 4)); // block 83886080
    // Bytes 20-21 hold a block size of 512, as in the tests above.
    memo[21] = 2;
    writeFileAtomically(data.path("Four.dbt"), memo);

    Cursor c(data.session, "KELVODATA", "Four.dbf");
    c.open();
    c.setFieldText("NOTES", "kept near");
    c.post();
    // The new memo must land in block 1, right after the 512-byte header block, so the file grows
    // to exactly two blocks.
    EXPECT_EQ(c.fieldBytes("NOTES"), "         1");
    EXPECT_EQ(QFileInfo(data.path("Four.dbt")).size(), 1024);
    c.reopen();
    EXPECT_EQ(c.fieldText("NOTES"), "kept near");
}

TEST(TableFileTest, WholeFileCopyReplacesTheTargetForTheNextOpenOnly)
{
    DataFolder data;
    data.makeTable("EmptyPlaylist.dbf", {});
    data.makeTable("CurrentPlaylist.dbf", {{"Playing", "", ""}, {"Next", "", ""}});

    // playing holds the table open while copyTableFile replaces the file under it.
    Cursor playing(data.session, "KELVODATA", "CurrentPlaylist.dbf");
    playing.open();
    copyTableFile(data.path("EmptyPlaylist.dbf"), data.path("CurrentPlaylist.dbf"));
    EXPECT_EQ(visitForward(playing), QStringList({"Playing", "Next"}))
        << "the open table keeps the file it had";
    Cursor editor(data.session, "KELVODATA", "CurrentPlaylist.dbf");
    editor.open();
    EXPECT_TRUE(editor.isEmpty()) << "a cursor opened after the copy sees the new file";
    // The cursor opened after the copy gets a table of its own. After playing reopens, both share
    // the new one.
    EXPECT_NE(editor.table(), playing.table());
    playing.reopen();
    EXPECT_EQ(editor.table(), playing.table());
    EXPECT_TRUE(playing.isEmpty());
    // Copying from a file that does not exist throws NotFound.
    EXPECT_THROW(copyTableFile(data.path("Missing.dbf"), data.path("X.dbf")), NotFound);
}

// A block number longer than its field (a header giving the pointer one
// character) is refused, and neither the row's field nor a block is written:
// cut to its leading digit it would name another row's memo.
TEST(TableFileTest, AMemoBlockNumberWiderThanItsFieldIsRefusedWithNothingWritten)
{
    // Memo and binary fields follow the same block-number rule, so both types run the same steps.
    for (const char type : {'M', 'B'}) {
        SCOPED_TRACE(type);
        DataFolder d;
        const QString path = d.path("narrow.dbf");
        // NOTES is one character wide, so its field can name only blocks 1 to 9.
        d.session.createTable(path, {{"NAME", 'C', 10, 0}, {"NOTES", type, 1, 0}});
        Cursor c(d.session, QString(), path);
        c.open();
        const auto note = [](std::uint32_t row) {
            return QStringLiteral("note of row %1").arg(row);
        };
        const auto put = [&](std::uint32_t row) {
            if (type == 'M')
                c.setFieldText("NOTES", note(row));
            else
                c.setBlobBytes("NOTES", note(row).toLatin1());
        };
        // Nine rows each take the next block, after which the memo file has no free block a single
        // digit can name.
        for (std::uint32_t row = 1; row <= 9; ++row) {
            c.append();
            put(row);
            c.post();
        }
        // A snapshot of the memo file, so the refused tenth memo can be shown to have written
        // nothing.
        const QByteArray memoBefore = readFile(d.path("narrow.dbt"));
        c.append();
        c.setFieldText("NAME", "tenth");
        try {
            put(10);
            ADD_FAILURE() << "stored";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), "The memo of the field NOTES of narrow.dbf was not stored: its "
                                "memo file has grown past block 9, the last its 1-character "
                                "field can name.");
        }
        // The refused set leaves the new row's NOTES empty.
        EXPECT_TRUE(c.blobBytes("NOTES").isEmpty());
        c.cancel();
        EXPECT_EQ(readFile(d.path("narrow.dbt")), memoBefore);
        c.reopen();
        EXPECT_EQ(c.recordCount(), 9u);
        // Each of the nine rows must still read the note of its own record number, so no field was
        // cut down to name another row's memo.
        for (c.first(); !c.eof(); c.next())
            EXPECT_EQ(c.blobBytes("NOTES"), note(c.recNo()).toLatin1());
    }
}

// A memo file of dBASE III (every table made here with memos but no binary
// fields) ends a memo at its first 0x1A, so a memo holding one would read
// back cut: it is refused, through text and bytes alike, in every code page,
// for a row being edited and a new one, naming the field and the row, and
// neither file changes. A dBASE IV memo file keeps the same memo whole.
TEST(TableFileTest, AMemoItsMemoFileWouldCutIsRefusedNamingTheFieldAndTheRow)
{
    DataFolder data;
    const FieldDefs fields = {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}};
    // held is three bytes with 0x1A at index 1, which the message counts as byte 2.
    const QByteArray held("m\x1An", 3);
    int n = 0;
    // Seven language drivers, each with both setFieldText and setBlobBytes, make fourteen tables,
    // cut1.dbf to cut14.dbf, each with its own memo file.
    for (const unsigned char driver : {0x57, 0x01, 0x02, 0x64, 0x65, 0xC8, 0xC9}) {
        for (const bool asBytes : {false, true}) {
            const QString name = QStringLiteral("cut%1.dbf").arg(++n);
            SCOPED_TRACE(QStringLiteral("driver %1, %2")
                             .arg(int(driver))
                             .arg(QLatin1String(asBytes ? "setBlobBytes" : "setFieldText"))
                             .toStdString());
            data.session.createTable(data.path(name), fields, {},
                                     CodePage::forLanguageDriver(driver));
            Cursor c(data.session, QString(), data.path(name));
            c.open();
            c.append();
            c.setFieldText("NAME", "first");
            c.setFieldText("NOTES", "kept");
            // A first row with a memo that is not cut gives the check an existing row to edit, and
            // gives dbfread one memo to find at the end.
            c.post();
            const QString memoPath = data.path(QStringLiteral("cut%1.dbt").arg(n));
            const QByteArray tableBefore = readFile(data.path(name));
            const QByteArray memoBefore = readFile(memoPath);
            // Row 1 is the posted row being edited, and 0 stands for a newly appended row; the
            // message names each of them differently.
            for (const std::uint32_t row : {1u, 0u}) {
                if (row == 0)
                    c.append();
                const QString place = row == 0 ? QStringLiteral("a new row of %1").arg(name)
                                               : QStringLiteral("row 1 of %1").arg(name);
                const QString refusal =
                    QStringLiteral("The memo of the field NOTES in %1 was not stored: a dBASE III "
                                   "memo ends at the byte 0x1A (the character U+001A), which it "
                                   "holds at byte 2.")
                        .arg(place);
                if (!asBytes) {
                    try {
                        // Field index 1 is NOTES. checkFieldText must refuse the text with the
                        // same message, without setting anything.
                        c.checkFieldText(1, QString::fromLatin1(held));
                        ADD_FAILURE() << "taken by the check";
                    } catch (const Error& e) {
                        EXPECT_EQ(e.text(), refusal);
                    }
                }
                try {
                    if (asBytes)
                        c.setBlobBytes("NOTES", held);
                    else
                        c.setFieldText("NOTES", QString::fromLatin1(held));
                    ADD_FAILURE() << "stored";
                } catch (const Error& e) {
                    EXPECT_EQ(e.text(), refusal);
                }
                // The post after a refused set must fail as well.
                EXPECT_THROW(c.post(), Error);
            }
            c.close();
            // After close, both files must equal their snapshots, and dbfread must see only the
            // first row's "kept".
            EXPECT_EQ(readFile(data.path(name)), tableBefore);
            EXPECT_EQ(readFile(memoPath), memoBefore);
            EXPECT_EQ(dbfreadMemos(data.path(name), "NOTES"), QStringList{"kept"});
        }
    }

    // whole.dbf starts as a dBASE III memo table. Its version byte is then set to
    // kVersionDbase4Memo, and its memo file is made again by MemoFile::create with true.
    data.session.createTable(data.path("whole.dbf"), fields);
    QByteArray table = readFile(data.path("whole.dbf"));
    table[0] = char(kVersionDbase4Memo);
    writeFileAtomically(data.path("whole.dbf"), table);
    MemoFile::create(data.path("whole.dbt"), true);
    {
        Cursor c(data.session, QString(), data.path("whole.dbf"));
        c.open();
        c.append();
        c.setFieldText("NOTES", QString::fromLatin1(held));
        c.post();
        c.append();
        c.setBlobBytes("NOTES", held);
        c.post();
    }
    Cursor c(data.session, QString(), data.path("whole.dbf"));
    c.open();
    // Both the text memo and the byte memo must come back with their 0x1A, and dbfread must read
    // both whole too.
    EXPECT_EQ(c.fieldText("NOTES"), QString::fromLatin1(held));
    c.next();
    EXPECT_EQ(c.blobBytes("NOTES"), held);
    c.close();
    EXPECT_EQ(dbfreadMemos(data.path("whole.dbf"), "NOTES"),
              QStringList({QString::fromLatin1(held), QString::fromLatin1(held)}));
}

// A table asked for dBASE IV memo blocks keeps a memo holding 0x1A whole, for
// other readers too; one without memo fields stays a plain table.
TEST(TableFileTest, ATableMadeOfDbase4MemoBlocksKeepsEveryMemoByte)
{
    DataFolder data;
    const QByteArray held("m\x1An", 3);
    // Both tables ask for MemoBlocks::Dbase4, but only any.dbf has a memo field.
    data.session.createTable(data.path("any.dbf"), {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}},
                             {}, CodePage::windows1252(), MemoBlocks::Dbase4);
    data.session.createTable(data.path("plain.dbf"), {{"NAME", 'C', 10, 0}}, {},
                             CodePage::windows1252(), MemoBlocks::Dbase4);
    EXPECT_EQ(readFile(data.path("any.dbf")).at(0), char(kVersionDbase4Memo));
    // plain.dbf has no memo field, so it gets the plain version byte and no .dbt file.
    EXPECT_EQ(readFile(data.path("plain.dbf")).at(0), char(kVersionPlain));
    EXPECT_FALSE(QFile::exists(data.path("plain.dbt")));
    {
        Cursor c(data.session, QString(), data.path("any.dbf"));
        c.open();
        c.append();
        c.setFieldText("NOTES", QString::fromLatin1(held));
        c.post();
    }
    Cursor c(data.session, QString(), data.path("any.dbf"));
    c.open();
    EXPECT_EQ(c.fieldText("NOTES"), QString::fromLatin1(held));
    c.close();
    EXPECT_EQ(dbfreadMemos(data.path("any.dbf"), "NOTES"), QStringList{QString::fromLatin1(held)});
}

// A memo file of 2^32 blocks (a sparse file standing for a damaged one):
// the block at its end no longer has a 32-bit number, so a new memo of a
// 10-character field is refused as a narrower field's is, and the memo of
// row 1 stays its own.
TEST(TableFileTest, AMemoPastTheLastBlockAMemoFileCanNumberIsRefused)
{
    DataFolder data(QStringLiteral("sparse"));
    // Removes the folder when the test ends, even when it skips or an assertion returns early, so
    // the 2 TiB sparse file does not stay behind.
    const struct Cleanup
    {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup{data.folder};
    const QString path = data.path("wide.dbf");
    const QString memoPath = data.path("wide.dbt");
    data.session.createTable(path, {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 10, 0}});
    Cursor c(data.session, QString(), path);
    c.open();
    c.append();
    c.setFieldText("NOTES", "row one");
    c.post();
    // 2^32 blocks of 512 bytes make a 2 TiB file. Its end is block 4294967296, one past the
    // largest 32-bit number.
    const qint64 blocks = qint64(1) << 32;
    if (!QFile::resize(memoPath, blocks * 512))
        GTEST_SKIP() << "this file system holds no sparse file of 2 TiB";
    const QByteArray tableBefore = readFile(path);
    // Reads only the first two blocks, the header and row 1's memo, instead of the whole sparse
    // file.
    const auto firstBlocks = [&] {
        QFile file(memoPath);
        return file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
    };
    const QByteArray memoBefore = firstBlocks();

    c.append();
    c.setFieldText("NAME", "two");
    try {
        c.setFieldText("NOTES", "row two");
        ADD_FAILURE() << "stored at block " << c.fieldBytes("NOTES").toStdString();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "The memo of the field NOTES of wide.dbf was not stored: its memo "
                            "file has grown past block 4294967295, the last a memo file can "
                            "number.");
    }
    EXPECT_THROW(c.post(), Error);
    // The refused memo must leave the memo file's size, its first two blocks and the table's bytes
    // as they were.
    EXPECT_EQ(QFileInfo(memoPath).size(), blocks * 512);
    EXPECT_EQ(firstBlocks(), memoBefore);
    EXPECT_EQ(readFile(path), tableBefore);
    c.reopen();
    EXPECT_EQ(c.recordCount(), 1u);
    // Row 1 must still point at block 1.
    EXPECT_EQ(c.fieldBytes("NOTES"), "         1");
    EXPECT_EQ(c.fieldText("NOTES"), "row one");
    c.close();
    EXPECT_EQ(dbfreadMemos(path, "NOTES"), QStringList{"row one"});
}

TEST(TableFileTest, CreationRefusesInvalidDefinitions)
{
    DataFolder data;
    // Each definition breaks one rule: no fields at all, a 12-character name, width 0, the unknown
    // type X, or two names that differ only in case.
    const std::vector<FieldDefs> bad = {
        {},
        {{"TOOLONGNAME1", 'C', 10, 0}},
        {{"A", 'C', 0, 0}},
        {{"A", 'X', 10, 0}},
        {{"A", 'C', 10, 0}, {"a", 'C', 10, 0}},
    };
    for (const auto& fields : bad)
        EXPECT_THROW(data.session.createTable(data.path("Bad.dbf"), fields), Error);
    // No refused definition may leave a file behind.
    EXPECT_FALSE(QFile::exists(data.path("Bad.dbf")));
}

} // namespace
} // namespace kelvo::dbase
