/*
 * Tests the import of fixed-width text records into the playlist. An ImportStructure (name, record
 * length, artist start and end, title start and end) is validated before any byte is read. Each
 * record is then looked up in the catalogue, and after all records are looked up the user is asked
 * about the unknown ones. Dialog answers are queued ahead with answerImport, answerPick and
 * expectError, and the engine consumes them in order while pump runs the job. Saved playlists are
 * read back by Python's dbfread to show that an outside reader accepts the files.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "playlist_editor/engine/ImportStructure.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;
using Answer = EditorDialogs::ImportAnswer;

// kShow uses 60-byte records, with the artist in columns 1–30 and the title in columns 31–60,
// which matches what record() writes.
const ImportStructure kShow{"Show", 60, 1, 30, 31, 60};

QByteArray record(const QByteArray& artist, const QByteArray& title)
{
    // Each value is padded with spaces to 30 bytes, and a newline ends the line. leftJustified
    // does not cut longer values, so a value over 30 bytes shifts the title.
    return artist.leftJustified(30, ' ') + title.leftJustified(30, ' ') + '\n';
}

// ARTIST|TITLE|TIME of every row, as python's dbfread reads the file.
QStringList dbfreadRows(const QString& path)
{
    QProcess python;
    // This needs python3 with dbfread installed. The TIME field is joined as read, so an empty
    // time leaves a trailing "|".
    python.start("/usr/bin/python3", {"-c",
                                      "import sys\nfrom dbfread import DBF\n"
                                      "for r in DBF(sys.argv[1], encoding='cp1252'):\n"
                                      "    print('|'.join([r['ARTIST'], r['TITLE'], r['TIME']]))\n",
                                      path});
    // EXPECT rather than ASSERT lets the helper still return whatever output it got.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class Import : public ::testing::Test
{
protected:
    Import()
        : fixture({EditorFixture::item("O'Brien", "Rock", "00:03:00"),
                   EditorFixture::item("Band", "Song", "00:02:00"),
                   EditorFixture::item("Toto", "Africa", "00:04:00"),
                   EditorFixture::item("Toto*", "Star", "00:01:00")})
    {
        fixture.start();
    }

    QString importFile(const QByteArray& bytes)
    {
        // Every call writes the same show.txt, replacing the previous content.
        const QString path = QDir(fixture.playlistFolder()).filePath("show.txt");
        test::writeFile(path, bytes);
        return path;
    }

    EditorFixture fixture;
};

// A long list is looked up in slices that show how far the import is; its
// unknown records are asked about once all are in.
TEST_F(Import, ALongListIsImportedInSlicesThatShowHowFarItIs)
{
    QByteArray bytes;
    // There are 600 records, and only the last one (index 599) is unknown.
    for (int i = 0; i < 600; ++i)
        bytes += i == 599 ? record("Nobody", "Unknown") : record("Band", "Song");
    fixture.engine->requestImport(kShow, importFile(bytes));
    // The blink timer runs the first slice. Progress then reads {kSliceSteps, 600}, and the table
    // stays locked while the job runs.
    fixture.engine->TimerBlinkTimer();
    ASSERT_TRUE(fixture.engine->jobRunning());
    EXPECT_EQ(fixture.engine->progress(),
              (PlaylistEditorEngine::Progress{PlaylistEditorEngine::kSliceSteps, 600}));
    EXPECT_FALSE(fixture.engine->editable());
    fixture.engine->continueJob();
    EXPECT_EQ(fixture.engine->progress(),
              (PlaylistEditorEngine::Progress{2 * PlaylistEditorEngine::kSliceSteps, 600}));
    // Unknown records are asked about only when the lookup is complete, so the answer is queued
    // before the continueJob call that finishes the job.
    fixture.editorDialogs.answerImport(Answer::Delete);
    fixture.engine->continueJob();
    EXPECT_FALSE(fixture.engine->jobRunning());
    EXPECT_EQ(fixture.editorDialogs.asked, QStringList{"Nobody - Unknown"});
    EXPECT_EQ(fixture.rows().size(), 599);
    // 599 rows of 2:00 each total 1198 minutes, which is 19:58:00.
    EXPECT_EQ(fixture.engine->fullTime(), "19:58:00");
}

TEST_F(Import, UnknownItemsAreMarkedLeftAndSavedWithTheTrailer)
{
    // The literal is split because "\xB4B" would otherwise read as a single, longer hex escape.
    // The test expects the byte to become an apostrophe, so the record matches "O'Brien". "ROCK"
    // and "band"/"song" show that the lookup ignores case.
    const QString file = importFile(record("O\xB4"
                                           "Brien",
                                           "ROCK") +
                                    record("Nobody", "Unknown") + record("band", "song"));
    fixture.engine->requestImport(kShow, file);
    fixture.editorDialogs.answerImport(Answer::LeaveMarked);
    fixture.pump();
    ASSERT_EQ(fixture.editorDialogs.asked.size(), 1);
    EXPECT_TRUE(fixture.editorDialogs.asked.at(0).startsWith("Nobody"));
    // Row 1 is the unknown record that was left in place. It is marked with TYPE Error and the two
    // texts.
    fixture.select(1);
    dbase::Cursor& t = *fixture.engine->working();
    EXPECT_EQ(t.fieldText("TYPE"), "Error");
    EXPECT_EQ(t.fieldText("COMMENT"), "Import not available");
    EXPECT_EQ(t.fieldText("INFORMAT"), "Import not available");
    // Imported rows take the catalogue's spelling, not the spelling from the file.
    EXPECT_EQ(fixture.artists().at(0), "O'Brien");
    EXPECT_EQ(fixture.artists().at(2), "Band");
    // The known rows add 3:00 + 2:00, and the marked row adds nothing, giving 00:05:00.
    EXPECT_EQ(fixture.engine->fullTime(), "00:05:00");

    fixture.engine->setPlaylistName("Show One");
    const QString saved = QDir(fixture.playlistFolder()).filePath("Show1.dbf");
    fixture.engine->saveAs(saved);
    const QStringList rows = dbfreadRows(saved);
    // saveAs appends two trailer rows to the three playlist rows: an End of Playlist marker and a
    // Created row holding the name and the total time.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(3), "End of Playlist||");
    EXPECT_EQ(rows.at(4), "Created|Show One|00:05:00");
    // The working NewPlaylist.dbf in the data folder keeps only the three rows, without the
    // trailer.
    EXPECT_EQ(dbfreadRows(QDir(fixture.dataFolder()).filePath("NewPlaylist.dbf")).size(), 3);

    // Confirming discards the playlist. The empty playlist is then saved as only the trailer, with
    // the default name and zero time.
    fixture.dialogs.answerConfirm(true);
    fixture.engine->VrDemoNewClick();
    fixture.engine->saveAs(saved);
    EXPECT_EQ(dbfreadRows(saved),
              (QStringList{"End of Playlist||", "Created|New Playlist|00:00:00"}));
}

// A record holding a byte Windows-1252 leaves undefined ("\u0141" of a UTF-8
// file is C5 81) gets no row and is named once the import is over; the
// records after it are imported, and outside readers read the playlist.
TEST_F(Import, ARecordThePlaylistCannotHoldIsNamedAndTheOthersImported)
{
    // Padded to its field of the record, as the record holds it.
    const QString artist = (QString::fromLatin1("\xC5") + QChar(0x81) +
                            QString::fromLatin1("\xC3\xB3"
                                                "d"
                                                "\xC5\xBA"))
                               .leftJustified(30);
    fixture.dialogs.expectError(
        "Record 2: The value \"" + artist +
        "\" does not fit the field ARTIST of NewPlaylist.dbf: its code page, Windows-1252, has "
        "no character \"\u0081\" (U+0081).");
    // The middle record holds the UTF-8 bytes of the name. The expected artist above reads those
    // bytes one character per byte, padded to the 30-byte field.
    fixture.engine->requestImport(
        kShow, importFile(record("Band", "Song") +
                          record(QString::fromUtf8("\u0141\u00f3d\u017a").toUtf8(), "Song") +
                          record("Toto", "Africa")));
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"Band", "Toto"}));
    // The working file holds only the two rows that fit, and dbfread reads them.
    EXPECT_EQ(dbfreadRows(QDir(fixture.dataFolder()).filePath("NewPlaylist.dbf")),
              (QStringList{"Band|Song|00:02:00", "Toto|Africa|00:04:00"}));
}

TEST_F(Import, AnswersDeleteRowsReplaceThemOrEndTheCheck)
{
    // All four records are unknown. In order, the answers delete both Gone rows and ask for an
    // alternative for Alt. The empty pick cancels that search, so Alt is asked about again, and
    // "Africa" then replaces it with Toto. CancelCheck leaves Late and asks nothing more, which
    // makes five questions in all.
    const QByteArray file = record("Gone", "One") + record("Gone", "One") + record("Alt", "Two") +
                            record("Late", "Three");
    fixture.engine->requestImport(kShow, importFile(file));
    // Two identical unknown rows are both asked about.
    fixture.editorDialogs.answerImport(Answer::Delete);
    fixture.editorDialogs.answerImport(Answer::Delete);
    fixture.editorDialogs.answerImport(Answer::Alternative);
    fixture.editorDialogs.answerPick({});
    fixture.editorDialogs.answerImport(Answer::Alternative);
    fixture.editorDialogs.answerPick("Africa");
    fixture.editorDialogs.answerImport(Answer::CancelCheck);
    fixture.pump();
    EXPECT_EQ(fixture.artists(), (QStringList{"Toto", "Late"}));
    EXPECT_EQ(fixture.editorDialogs.asked.size(), 5);
}

TEST_F(Import, LookUpsAreExactSoAStarMatchesOnlyItself)
{
    // Toto* is found because it matches exactly. Tot* is not treated as a pattern, so it stays
    // unknown with time 00:00:00.
    fixture.engine->requestImport(kShow,
                                  importFile(record("Toto*", "Star") + record("Tot*", "Star")));
    fixture.editorDialogs.answerImport(Answer::LeaveMarked);
    fixture.pump();
    EXPECT_EQ(fixture.rows().at(0), "Toto*|Star|00:01:00|00:00:00|0");
    EXPECT_EQ(fixture.rows().at(1), "Tot*|Star|00:00:00|00:00:00|0");
}

TEST_F(Import, StructuresAreCheckedBeforeAnythingIsRead)
{
    struct Case
    {
        ImportStructureTexts texts;
        bool valid;
    };
    // The failing cases, in order: a record length of 0, an artist start of 0, an artist start of
    // 31 after its end of 30, a title end of 61 past a record of 60, and a non-numeric artist end.
    const Case cases[] = {
        {{"Show", "60", "1", "30", "31", "60"}, true}, {{"s", "0", "1", "1", "1", "1"}, false},
        {{"s", "60", "0", "30", "31", "60"}, false},   {{"s", "60", "31", "30", "31", "60"}, false},
        {{"s", "60", "1", "30", "31", "61"}, false},   {{"s", "60", "1", "x", "31", "60"}, false},
    };
    for (const Case& c : cases) {
        if (c.valid)
            EXPECT_EQ(c.texts.parse(), kShow);
        else
            EXPECT_THROW(c.texts.parse(), Error) << c.texts.recordLength.toStdString();
    }
    const QString pst = QDir(fixture.playlistFolder()).filePath("Show.pst");
    writeImportStructure(pst, ImportStructureTexts::from(kShow));
    // The .pst file holds the six values in field order, one per line, each ending in CRLF, and it
    // parses back equal.
    EXPECT_EQ(readWholeFile(pst), "Show\r\n60\r\n1\r\n30\r\n31\r\n60\r\n");
    EXPECT_EQ(readImportStructure(pst).parse(), kShow);

    fixture.dialogs.expectError("The title positions must lie within the record: 1 <= start <= end "
                                "<= 60.");
    // A title end of 90 lies past the 60-byte record. The error comes before the file is read, so
    // no row is added.
    fixture.engine->requestImport({"s", 60, 1, 30, 31, 90}, importFile(record("Band", "Song")));
    fixture.pump();
    EXPECT_TRUE(fixture.rows().isEmpty());
}

// A record length near the largest int overflowed the slot arithmetic.
TEST_F(Import, ARecordLongerThanAnyImportFileIsRefusedBeforeAnyArithmetic)
{
    const QString tooLong = "The record length must be at most 16777216.";
    try {
        // 2147483647 is rejected in parsing by the same cap that limits import files.
        ImportStructureTexts{"s", "2147483647", "1", "1", "1", "1"}.parse();
        ADD_FAILURE() << "parsed";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), tooLong);
    }
    const QString path = importFile(record("Band", "Song") + record("Toto", "Africa"));
    // The ImportFile constructor refuses a structure over the cap on its own. requestImport
    // reports the refusal through the dialog.
    EXPECT_THROW(ImportFile(path, {"s", 2147483647, 1, 1, 1, 1}), Error);
    fixture.dialogs.expectError(tooLong);
    fixture.engine->requestImport({"s", 2147483647, 1, 30, 31, 60}, path);
    fixture.pump();
    EXPECT_TRUE(fixture.rows().isEmpty());

    // The longest record there may be: no whole record in a short file.
    const ImportFile longest(path, {"s", 16777216, 1, 30, 16777215, 16777216});
    EXPECT_EQ(longest.recordCount(), 0);
    EXPECT_FALSE(longest.preview(0).has_value());
    EXPECT_FALSE(longest.preview(1).has_value());
    EXPECT_EQ(longest.record(0, true).artist.trimmed(), "Band");
    // Title columns from 16777215 onward lie past the file, and record 1 starts past it too, so
    // the title is empty.
    EXPECT_EQ(longest.record(1, true).title, "");
}

TEST_F(Import, AFileLargerThanAnImportFileIsRefusedWithItsSize)
{
    const QString path = QDir(fixture.playlistFolder()).filePath("huge.txt");
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize extends the empty file with zeros to one byte over the cap, without writing any data.
    ASSERT_TRUE(huge.resize(kImportFileCap.maxBytes + 1));
    huge.close();
    const QString refusal = "Cannot read " + path +
                            ": at 16777217 bytes it is too large for an import file (at most "
                            "16777216 bytes).";
    fixture.dialogs.expectError(refusal);
    fixture.engine->requestImport(kShow, path);
    fixture.pump();
    EXPECT_TRUE(fixture.rows().isEmpty());
    // The size is refused before a job starts.
    EXPECT_FALSE(fixture.engine->jobRunning());
}

TEST_F(Import, PreviewNeedsTwoWholeRecordsAndTextsStopAtTheEnd)
{
    // tiny uses 4-byte records, with the artist in columns 1–2 and the title in columns 3–4.
    const ImportStructure tiny{"t", 4, 1, 2, 3, 4};
    struct Case
    {
        QByteArray bytes;
        int records;
        bool second;
    };
    // Case 1 holds one record with no newline. Case 2 adds a partial "ef", which is not counted.
    // Case 3 counts "efgh" as a record but gives no preview of it until a newline follows, as in
    // case 4.
    const Case cases[] = {
        {"abcd", 1, false},
        {"abcd\nef", 1, false},
        {"abcd\nefgh", 2, false},
        {"abcd\nefgh\n", 2, true},
    };
    for (const Case& c : cases) {
        const ImportFile file(importFile(c.bytes), tiny);
        EXPECT_EQ(file.recordCount(), c.records) << c.bytes.constData();
        EXPECT_EQ(file.preview(1).has_value(), c.second) << c.bytes.constData();
        EXPECT_EQ(file.preview(0)->artist, "ab");
    }
    const ImportFile shortFile(importFile("ab\xB4"), ImportStructure{"t", 3, 1, 2, 2, 3});
    // The title takes columns 2–3, "b\xB4". With true the byte becomes an apostrophe, and with
    // false it becomes the acute accent U+00B4. Record 1 lies past the 3-byte file and is empty.
    EXPECT_EQ(shortFile.record(0, true).title, "b'");
    EXPECT_EQ(shortFile.record(0, false).title, QString::fromUtf8("b\u00B4"));
    EXPECT_EQ(shortFile.record(1, true).artist, "");
}

} // namespace
} // namespace kelvo
