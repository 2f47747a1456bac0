/*
 * Runs BatchImport against a real dBASE library and a GStreamer player, then reads the table back
 * through python dbfread to see the rows another reader would. Each test copies generated fixtures
 * under audio1 and drives the import by calling tick, as the window's 10 ms timer does. The
 * fixture is also the import's listener, recording path failures and the finish count.
 * MessageBoxes collects every shown message and runs a few ticks beneath each one. Every test
 * starts from a one-row library holding the Dynamic item z.wav, so imported rows follow that row.
 */
#include "audio_manager/engine/BatchImport.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"
#include "platform/media/GstMediaPlayer.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "testsupport/SmallFileSystem.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

// Takes the import's messages as the window's boxes do: the 10 ms pump
// goes on underneath a box, so a few ticks run before it returns.
class MessageBoxes final : public Notifier
{
public:
    // Set by the fixture to call the import's tick; while it is empty, error only records the
    // text.
    std::function<void()> tickUnderneath;
    QStringList shown;

    // No test here expects a connection error, so any call fails the test.
    void connectionError() override { ADD_FAILURE() << "unexpected connection error"; }
    // Records the text, then runs three ticks beneath it, as the pump does under a modal box. An
    // error raised inside one of those ticks comes back here nested. m_depth stops the ticking
    // once three calls are nested, so the recursion ends.
    void error(const QString& text) override
    {
        shown << text;
        if (m_depth > 2 || !tickUnderneath)
            return;
        ++m_depth;
        for (int i = 0; i < 3; ++i)
            tickUnderneath();
        --m_depth;
    }

private:
    // How many error calls are currently ticking beneath their box.
    int m_depth = 0;
};

// The import on a real player: GStreamer measures each file as it plays.
class ImportTest : public testing::Test, public BatchImport::Listener
{
protected:
    // The clock is fixed at 10:00 on 9 March 2031, which is why imported rows read "Added to
    // Database: 03/09/2031" and untagged files get YEAR 2031. The table is written before the
    // cursor opens on it, and the cursor exists before BatchImport is built on it.
    ImportTest()
        : m_root(test::suiteRoot()), m_clock(QDateTime(QDate(2031, 3, 9), QTime(10, 0))),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock)
    {
        m_root.mkpath(QStringLiteral("data"));
        // The library's one row: z.wav recorded as 1 s long with a 30 s cue-out, while the file
        // copied below plays 3 s, so a remeasure visibly changes both fields.
        AudioItem dynamic;
        dynamic.artist = QStringLiteral("AAA Dynamic");
        dynamic.title = QStringLiteral("Changes");
        dynamic.time = QStringLiteral("00:00:01");
        dynamic.type = QStringLiteral("Dynamic");
        dynamic.mpname = QStringLiteral("z.wav");
        dynamic.fadeOutPos = QStringLiteral("00:00:30");
        // Written with the library's index tags, so the MDX file exists beside the table for the
        // cursor and for the index check further down.
        demo::writeItemTable(m_root.filePath(QStringLiteral("data/LyoDat.dbf")), {dynamic}, m_clock,
                             libraryIndexTags());
        m_library = std::make_unique<dbase::Cursor>(
            m_session, QString(), m_root.filePath(QStringLiteral("data/LyoDat.dbf")));
        m_library->setIndexName(QStringLiteral("ARTIST"));
        m_library->open();
        m_import = std::make_unique<BatchImport>(*m_library, m_player, m_clock, m_boxes, *this);
        // Captures this and reads m_import at call time, so the boxes tick whichever import the
        // fixture currently holds, including one built again in a test.
        m_boxes.tickUnderneath = [this] { m_import->tick(); };
        // Only the first folder is a real directory. The tests below show that a file outside
        // audio1 becomes a path failure.
        m_import->setAudioFolders({audio(), QStringLiteral("none"), QString()});
        test::copyFixture(test::wavFixture(QStringLiteral("z.wav"), 3),
                          audio(QStringLiteral("z.wav")));
    }

    // With no name this gives the audio1 folder itself; otherwise audio1/name.
    QString audio(const QString& name = {}) const
    {
        return m_root.filePath(QStringLiteral("audio1") +
                               (name.isEmpty() ? QString() : QLatin1Char('/') + name));
    }

    // Runs the 10 ms pump until the import has finished (bounded in time).
    void runImport(const QStringList& paths)
    {
        // The loop ends only when the import has stopped and importFinished has fired. The bound
        // is 6000 rounds of at least 10 ms, about a minute of real playback. On timeout, the
        // assertion below fails the test.
        m_import->start(paths);
        for (int i = 0; i < 6000 && (m_import->running() || !m_finished); ++i) {
            // As the window's timer: what a tick throws is shown.
            try {
                m_import->tick();
            } catch (const Error& error) {
                // The error goes to the boxes, which may run further ticks beneath it before the
                // loop continues.
                m_boxes.error(error.text());
            }
            // The sleep lets GStreamer play in real time between ticks; without it the
            // measurements would not advance.
            QThread::msleep(10);
        }
        ASSERT_FALSE(m_import->running());
    }

    // The rows as python3-dbfread reads them, one line each, fields joined by "|".
    QString rowsByDbfread(const QString& fields) const
    {
        // argv[2] is the comma-separated field list. Each row prints on one line with the fields
        // joined by "|", in table order.
        return test::python(QStringLiteral(R"(
import sys, dbfread
table = dbfread.DBF(sys.argv[1], encoding='cp1252')
for row in table:
    print('|'.join(row[f] for f in sys.argv[2].split(',')))
)"),
                            {m_root.filePath(QStringLiteral("data/LyoDat.dbf")), fields});
    }

    // Every failure is appended, and repeats are kept; one test expects the same path twice across
    // two runs.
    void pathFailure(const QString& path) override { m_pathFailures << path; }
    void rowsChanged() override {}
    // m_count stays -1 until the import reports its finish.
    void importFinished(int count) override
    {
        m_finished = true;
        m_count = count;
    }

    QDir m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    // The sink comes from KELVO_AUDIO_SINK. The default fakesink with sync=true discards the sound
    // but still keeps to the clock, so playing a file takes about as long as the file lasts.
    GstMediaPlayer m_player{
        qEnvironmentVariable("KELVO_AUDIO_SINK", QStringLiteral("fakesink sync=true"))};
    MessageBoxes m_boxes;
    // Declared before m_import and destroyed after it, so the cursor, the boxes and the player
    // outlive the import that refers to them.
    std::unique_ptr<dbase::Cursor> m_library;
    std::unique_ptr<BatchImport> m_import;
    QStringList m_pathFailures;
    bool m_finished = false;
    int m_count = -1;
};

TEST_F(ImportTest, TaggedUntaggedAndWaveRowsAsAnotherReaderSeesThem)
{
    // x sits in a subfolder and carries an ID3v1 tag; y has no tag; w is a wave file.
    const QString x = test::copyFixture(
        test::mp3Fixture(QStringLiteral("x.mp3"), 45,
                         {QStringLiteral("-b"), QStringLiteral("64"),
                          QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                          QStringLiteral("X Title"), QStringLiteral("--ta"),
                          QStringLiteral("X Artist"), QStringLiteral("--tl"),
                          QStringLiteral("X Album"), QStringLiteral("--ty"), QStringLiteral("1999"),
                          QStringLiteral("--tc"), QStringLiteral("X note")}),
        audio(QStringLiteral("sub/x.mp3")));
    const QString y = test::copyFixture(
        test::mp3Fixture(QStringLiteral("y.mp3"), 61, {QStringLiteral("-b"), QStringLiteral("64")}),
        audio(QStringLiteral("y.mp3")));
    const QString w = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                        audio(QStringLiteral("w.wav")));
    m_import->setNewType(QStringLiteral("Music"));
    runImport({x, y, w});

    const QString fields = QStringLiteral(
        "ARTIST,TITLE,ALBUM,YEAR,COMMENT,TIME,TYPE,MPNAME,FADEOUTPOS,FADEINPOS,FADEINSP,"
        "FADEOUTSP,INTRO1,ENDTYPE,INFORMAT");
    // The 61 s y gets a cue-out ten seconds before its end, 00:00:51. The 45 s x and the 4 s w get
    // 00:00:00. MPNAME holds the path relative to the audio folder with a backslash, as in
    // sub\x.mp3, and untagged files get "New File" in their text fields.
    const QString expected = QStringLiteral(
        "AAA Dynamic|Changes||||00:00:01|Dynamic|z.wav|00:00:30||||||\n"
        "X Artist|X Title|X Album|1999|X note|00:00:45|Music|sub\\x.mp3|00:00:00|00:00:00|0|5|"
        "00:00:00|F|Added to Database: 03/09/2031\n"
        "New File|New File|New File|2031|New File|00:01:01|Music|y.mp3|00:00:51|00:00:00|0|5|"
        "00:00:00|F|Added to Database: 03/09/2031\n"
        "New File|New File|New File|2031|New File|00:00:04|Music|w.wav|00:00:00|00:00:00|0|5|"
        "00:00:00|F|Added to Database: 03/09/2031");
    EXPECT_EQ(rowsByDbfread(fields).toStdString(), expected.toStdString());
    // The window then shows the imported type.
    EXPECT_EQ(m_count, 3);
    EXPECT_EQ(m_library->fieldText(QStringLiteral("TYPE")), QStringLiteral("Music"));

    // Again, with other capitals: nothing is added or changed.
    m_finished = false;
    // Y.MP3 differs from the stored y.mp3 only in its capitals.
    const QString upper = test::copyFixture(y, audio(QStringLiteral("Y.MP3")));
    // The order is changed as well, and still no box or path failure results.
    runImport({upper, x, w});
    EXPECT_EQ(rowsByDbfread(fields).toStdString(), expected.toStdString());
    EXPECT_TRUE(m_pathFailures.isEmpty());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
}

TEST_F(ImportTest, FileBesideAnAudioFolderWithALikeNameIsAPathFailure)
{
    // "audio10" begins with the text of "audio1" but is not under it.
    test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                      audio(QStringLiteral("song.wav")));
    const QString outside = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                              m_root.filePath(QStringLiteral("audio10/song.wav")));
    // A single tick is enough to refuse the file and end the import, and the library keeps its one
    // row.
    m_import->start({outside});
    m_import->tick();
    EXPECT_EQ(m_pathFailures, QStringList{outside});
    EXPECT_FALSE(m_import->running());
    EXPECT_EQ(m_library->recordCount(), 1u);
}

TEST_F(ImportTest, PathFailureEndsTheImportAndFinishesItOnlyAfterTheLastFile)
{
    const QString inside = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                             audio(QStringLiteral("in.wav")));
    const QString outside = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                              m_root.filePath(QStringLiteral("elsewhere/out.wav")));
    // Not the last file: the import is over, the files after it are not taken.
    m_import->start({outside, inside});
    // Twenty ticks with no sleep: enough for the refusal, too fast for any playback.
    for (int i = 0; i < 20; ++i)
        m_import->tick();
    EXPECT_EQ(m_pathFailures, QStringList{outside});
    // A path failure before the last file ends the import without calling importFinished.
    EXPECT_FALSE(m_finished);
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav"));

    // The last file: the finish step shows the imported type.
    m_import->setNewType(QStringLiteral("Jingle"));
    // Now the outside file comes last: the inside file is stored first, and the finish is still
    // reported, with a count of 1.
    runImport({inside, outside});
    // The earlier failure is still in the list, so the same path appears twice.
    EXPECT_EQ(m_pathFailures, (QStringList{outside, outside}));
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(m_count, 1);
    EXPECT_EQ(m_library->fieldText(QStringLiteral("MPNAME")), QStringLiteral("in.wav"));
}

TEST_F(ImportTest, NameLongerThanTheFieldIsRefusedAndTheNextFileTaken)
{
    // Relative to the audio folder this is 36 + 1 + 34 + 1 + 10 = 82 characters, two more than the
    // 80 the message names.
    const QString deep = QStringLiteral("a-rather-long-folder-name-for-a-show/another-long-folder-"
                                        "of-the-archive/a-song.wav");
    const QString tooLong =
        test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4), audio(deep));
    const QString fine = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                           audio(QStringLiteral("fine.wav")));
    runImport({tooLong, fine});
    // A copy is taken because QString::replace changes the string it is called on.
    QString stored = deep;
    EXPECT_EQ(m_boxes.shown,
              QStringList{QStringLiteral("This file name is longer than the library keeps (80 "
                                         "characters): ") +
                          stored.replace(QLatin1Char('/'), QLatin1Char('\\'))});
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav\nfine.wav"));
}

TEST_F(ImportTest, Mp3sWithoutAnyBitrateAreAllNamedAtTheEndAndGetNoRow)
{
    // 20000 'x' bytes and 300 zero bytes: neither file has any MP3 frame to find a bitrate in.
    test::writeFile(audio(QStringLiteral("bad.mp3")), QByteArray(20000, 'x'));
    test::writeFile(audio(QStringLiteral("worse.mp2")), QByteArray(300, '\0'));
    const QString wav = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                          audio(QStringLiteral("w.wav")));
    runImport({audio(QStringLiteral("bad.mp3")), wav, audio(QStringLiteral("worse.mp2"))});
    // Both refusals come in one box, one line each, while the wave file between them still gets
    // its row.
    EXPECT_EQ(m_boxes.shown, QStringList{QStringLiteral(
                                 "This audio file is damaged or can't be used: bad.mp3\n"
                                 "This audio file is damaged or can't be used: worse.mp2")});
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav\nw.wav"));
}

// lame's file, a tag with a picture added by mutagen, and one more tag put
// in front of both, as taggers that add rather than replace leave them.
QString twoTagMp3(const QString& path)
{
    // A 5 s, 128 kbit/s file that mutagen then gives a tag, saved with v1=0, so no ID3v1 tag is
    // written.
    test::copyFixture(test::mp3Fixture(QStringLiteral("plain5.mp3"), 5,
                                       {QStringLiteral("-b"), QStringLiteral("128")}),
                      path);
    // The APIC data comes from a generator seeded with 7, so the bytes are the same on every run.
    // The prepended header is ID3v2.3 with no flags. Its size is split into four syncsafe bytes of
    // seven bits each. The body holds the frame header (TIT2, size 7, two flag bytes), then
    // encoding 0 plus "First!", then 100 zero bytes. That is 4 + 4 + 2 + 7 + 100 = 117 bytes,
    // stored as 0, 0, 0, 117.
    test::python(QStringLiteral(R"(
import random, sys
from mutagen.id3 import ID3, APIC, TIT2
tag = ID3()
tag.add(TIT2(encoding=3, text='Second tag'))
# A picture's bytes hold pairs that look like frame headers.
rng = random.Random(7)
tag.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='cover',
             data=bytes(rng.randrange(256) for _ in range(24000))))
tag.save(sys.argv[1], v1=0)
body = b'TIT2' + (7).to_bytes(4, 'big') + b'\0\0' + b'\0First!' + bytes(100)
size = bytes((len(body) >> s) & 0x7F for s in (21, 14, 7, 0))
audio = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(b'ID3\x03\0\0' + size + body + audio)
)"),
                 {path});
    return path;
}

TEST_F(ImportTest, Mp3BehindTwoId3v2TagsIsImportedWithItsLength)
{
    const QString tagged = twoTagMp3(audio(QStringLiteral("two tags.mp3")));
    // The file must start with ID3 and hold the marker twice, once for each tag.
    EXPECT_EQ(test::python(QStringLiteral("import sys; data = open(sys.argv[1], 'rb').read(); "
                                          "print(data[:3].decode(), data.count(b'ID3'))"),
                           {tagged}),
              QStringLiteral("ID3 2"));
    runImport({tagged});
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
    // The length is found behind both tags. TITLE is "New File" because the file carries ID3v2
    // titles only.
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME,TIME,TITLE")),
              QStringLiteral("z.wav|00:00:01|Changes\ntwo tags.mp3|00:00:05|New File"));
}

TEST_F(ImportTest, FileNoPlayerCanDecodeIsNamedWithTheReasonAndGetsNoRow)
{
    // Noise holds sync-like pairs: the estimate is not 0, so the player is
    // asked, and it gives up on the file.
    std::mt19937 noise(2031);
    // The seed is fixed, so every run writes the same 40000 bytes.
    QByteArray bytes(40000, '\0');
    for (char& byte : bytes)
        byte = char(noise() & 0xFF);
    test::writeFile(audio(QStringLiteral("noise.mp3")), bytes);
    const QString wav = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                          audio(QStringLiteral("after.wav")));
    runImport({audio(QStringLiteral("noise.mp3")), wav});
    ASSERT_EQ(m_boxes.shown.size(), 1);
    const QStringList lines = m_boxes.shown.first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << m_boxes.shown.first().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("This audio file is damaged or can't be used: noise.mp3"));
    // The second line holds the player's own reason, whatever text it gives.
    EXPECT_FALSE(lines[1].trimmed().isEmpty());
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav\nafter.wav"));
}

TEST_F(ImportTest, EntriesThatAreNoFilesAndNamesTheLibraryCannotKeepAreSkipped)
{
    const QString pipe = audio(QStringLiteral("pipe.mp3"));
    const QString folder = audio(QStringLiteral("folder.mp3"));
    const QString loop = audio(QStringLiteral("loop.mp3"));
    ASSERT_TRUE(QDir().mkpath(audio()));
    // A FIFO named like an MP3. Nothing writes to it, so opening it for reading would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The link points at itself, so it never resolves to a file.
    ASSERT_EQ(::symlink("loop.mp3", QFile::encodeName(loop).constData()), 0);
    const QString mp3 = test::mp3Fixture(QStringLiteral("plain2.mp3"), 2,
                                         {QStringLiteral("-b"), QStringLiteral("128")});
    // 名前 lies outside Windows-1252, while the accented Latin letters of the next name are inside
    // it, and that file is stored.
    const QString foreign = test::copyFixture(mp3, audio(QStringLiteral("café_ünïcødé_名前.mp3")));
    const QString accented = test::copyFixture(mp3, audio(QStringLiteral("café_ünïcødé.mp3")));
    const QString wav = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                          audio(QStringLiteral("w.wav")));
    // The pipe is the last file too: nothing waits for a writer.
    runImport({pipe, folder, foreign, loop, accented, wav, pipe});

    const QString notAFile = QStringLiteral("This is a folder, a pipe or a broken link, not an "
                                            "audio file, and was skipped: ");
    // One box per refused entry, in the order of the list, and the pipe is named both times. None
    // of these is a path failure, since all lie under audio1.
    EXPECT_EQ(m_boxes.shown,
              (QStringList{notAFile + pipe, notAFile + folder,
                           QStringLiteral("This file name holds characters the library cannot "
                                          "keep (it keeps Windows-1252 only); rename the file "
                                          "and insert it again: café_ünïcødé_名前.mp3"),
                           notAFile + loop, notAFile + pipe}));
    EXPECT_TRUE(m_pathFailures.isEmpty());
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME,TIME")),
              QStringLiteral("z.wav|00:00:01\ncafé_ünïcødé.mp3|00:00:02\nw.wav|00:00:04"));
}

// A name or a tag holding what Windows-1252 leaves undefined (U+0081, a tag
// byte 0x9D) is refused and named like a character the library lacks: other
// readers of the library would stop at it.
TEST_F(ImportTest, NamesAndTagsWindows1252CannotHoldGetNoRowAndAreNamed)
{
    // A 2 s file whose ID3v1 artist is "Artist".
    const QString mp3 = test::mp3Fixture(QStringLiteral("tagged2.mp3"), 2,
                                         {QStringLiteral("-b"), QStringLiteral("128"),
                                          QStringLiteral("--id3v1-only"), QStringLiteral("--ta"),
                                          QStringLiteral("Artist")});
    // U+0081 is one of the positions Windows-1252 leaves undefined.
    const QString name = test::copyFixture(mp3, audio(QString::fromUtf8("odd\u0081.mp3")));
    const QString tagged = test::copyFixture(mp3, audio(QStringLiteral("tagged.mp3")));
    {
        // The artist of the ID3v1 tag in the file's last 128 bytes.
        QFile file(tagged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // An ID3v1 tag is the last 128 bytes of the file: "TAG", a 30-byte title, then the artist
        // at offset 33.
        ASSERT_TRUE(file.seek(file.size() - 128 + 33));
        file.write("Ar\x9dtist");
    }
    const QString fine = test::copyFixture(mp3, audio(QStringLiteral("fine.mp3")));
    runImport({name, tagged, fine});

    // One box for each refused file; fine.mp3 is stored without one.
    ASSERT_EQ(m_boxes.shown.size(), 2) << m_boxes.shown.join('|').toStdString();
    EXPECT_EQ(m_boxes.shown[0],
              QStringLiteral("This file name holds characters the library cannot keep (it keeps "
                             "Windows-1252 only); rename the file and insert it again: ") +
                  QString::fromUtf8("odd\u0081.mp3"));
    EXPECT_EQ(m_boxes.shown[1],
              QStringLiteral("This file's tag holds characters the library cannot keep, and the "
                             "file was skipped: tagged.mp3\nThe value \"Ar") +
                  QChar(0x9D) +
                  QStringLiteral("tist\" does not fit the field ARTIST of LyoDat.dbf: its code "
                                 "page, Windows-1252, has no character \"") +
                  QChar(0x9D) + QStringLiteral("\" (U+009D)."));
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME,ARTIST")),
              QStringLiteral("z.wav|AAA Dynamic\nfine.mp3|Artist"));
}

// dBASE tools reading the library's index while Shelfmark runs find the
// imported rows in it once the batch is over and the program idle.
TEST_F(ImportTest, TheIndexOnDiskHoldsTheBatchOnceShelfmarkIsIdle)
{
    QStringList files;
    // Three 2 s wave files.
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        files << test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 2),
                                   audio(QString::fromLatin1(name)));
    runImport(files);
    ASSERT_EQ(rowsByDbfread(QStringLiteral("MPNAME")),
              QStringLiteral("z.wav\na.wav\nb.wav\nc.wav"));
    const QString index = m_root.filePath(QStringLiteral("data/LYODAT.mdx"));
    const QString table = m_root.filePath(QStringLiteral("data/LyoDat.dbf"));
    // Right after the batch the index on disk lacks all three new rows; the checker counts each
    // one as a missing record.
    EXPECT_EQ(checkMdx(index, table).count(MdxProblemKind::MissingRecord), 3);

    // Advancing the clock by the idle period lets the session start saving the idle index.
    m_clock.advance(dbase::Session::kIndexIdleMs);
    EXPECT_TRUE(m_session.saveIdleIndexes().isEmpty());
    // The save runs on a thread of its own: the program's next ticks take it.
    EXPECT_TRUE(m_session.finishIndexSaves().isEmpty());
    // The cursor stays open through the save, and the checker then finds the index in step with
    // the table.
    ASSERT_TRUE(m_library->isOpen());
    const MdxCheckReport report = checkMdx(index, table);
    EXPECT_TRUE(report.ok()) << report.text().toStdString();
}

// The files are sound; the library on a full disk refuses their rows. The
// staff hear only that, once, and the library keeps every byte.
TEST_F(ImportTest, AFullDiskIsNamedOnceAndTheLibraryKeepsItsBytes)
{
    // A small filesystem named "full". The test is skipped where it cannot be mounted.
    test::SmallFileSystem disk(QStringLiteral("full"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    for (const QString& name : {QStringLiteral("LyoDat.dbf"), QStringLiteral("LYODAT.mdx")})
        ASSERT_TRUE(QFile::copy(m_root.filePath(QStringLiteral("data/") + name), disk.path(name)));
    const QString table = disk.path(QStringLiteral("LyoDat.dbf"));
    m_library = std::make_unique<dbase::Cursor>(m_session, QString(), table);
    m_library->setIndexName(QStringLiteral("ARTIST"));
    m_library->open();
    // Filler rows are added until the next one would no longer fit, leaving the table at the edge
    // of the disk.
    test::SmallFileSystem::addRowsUntilTheNextBreaksOff(
        table, m_library->table()->recordLength(), [&](int) {
            m_library->append();
            m_library->setFieldText(QStringLiteral("MPNAME"), QStringLiteral("filler.mp3"));
            m_library->post();
        });
    // Built again on the cursor that now points at the copy, with audio1 as the only folder.
    m_import = std::make_unique<BatchImport>(*m_library, m_player, m_clock, m_boxes, *this);
    m_import->setAudioFolders({audio()});
    QStringList files;
    for (const char* name : {"one.mp3", "two.mp3"})
        files << test::copyFixture(
            test::mp3Fixture(QStringLiteral("full.mp3"), 2,
                             {QStringLiteral("--tt"), QStringLiteral("Sound"),
                              QStringLiteral("--ta"), QStringLiteral("Fine")}),
            audio(QString::fromLatin1(name)));
    using test::SmallFileSystem;
    // The snapshot is taken before fill uses up the space that is left, so changes compares every
    // file byte for byte.
    const SmallFileSystem::Files before = disk.snapshot();
    disk.fill();

    runImport(files);
    // Two sound files, but the write error is shown only once, and importFinished still fires.
    EXPECT_EQ(m_boxes.shown.join('|').toStdString(),
              "Cannot write LyoDat.dbf: No space left on device");
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(SmallFileSystem::changes(before, disk.snapshot()).toStdString(), "");
    EXPECT_FALSE(test::dbfreadColumn(table, QStringLiteral("MPNAME")).contains("one.mp3"));
}

TEST_F(ImportTest, DynamicItemIsMeasuredAgainWithNoCueOut)
{
    // The cursor goes to z.wav, the one row, which plays 3 s.
    m_library->first();
    m_import->remeasureDynamic();
    EXPECT_TRUE(m_import->dynamicMeasuring());
    // Bounded at 3000 rounds of 10 ms, enough for the 3 s of real playback.
    for (int i = 0; i < 3000 && m_import->dynamicMeasuring(); ++i) {
        m_import->tick();
        QThread::msleep(10);
    }
    // TIME becomes the measured 00:00:03, and the old 00:00:30 cue-out is cleared to 00:00:00.
    EXPECT_EQ(rowsByDbfread(QStringLiteral("TIME,FADEOUTPOS")),
              QStringLiteral("00:00:03|00:00:00"));
}

} // namespace
} // namespace kelvo
