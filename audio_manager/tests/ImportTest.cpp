#include "audio_manager/engine/BatchImport.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/GstMediaPlayer.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The import on a real player: GStreamer measures each file as it plays.
class ImportTest : public testing::Test, public BatchImport::Listener
{
protected:
    ImportTest()
        : m_root(test::suiteRoot()), m_clock(QDateTime(QDate(2031, 3, 9), QTime(10, 0))),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock)
    {
        m_root.mkpath(QStringLiteral("data"));
        AudioItem dynamic;
        dynamic.artist = QStringLiteral("AAA Dynamic");
        dynamic.title = QStringLiteral("Changes");
        dynamic.time = QStringLiteral("00:00:01");
        dynamic.type = QStringLiteral("Dynamic");
        dynamic.mpname = QStringLiteral("z.wav");
        dynamic.fadeOutPos = QStringLiteral("00:00:30");
        demo::writeItemTable(m_root.filePath(QStringLiteral("data/LyoDat.dbf")), {dynamic}, m_clock,
                             libraryIndexTags());
        m_library = std::make_unique<dbase::Cursor>(
            m_session, QString(), m_root.filePath(QStringLiteral("data/LyoDat.dbf")));
        m_library->setIndexName(QStringLiteral("ARTIST"));
        m_library->open();
        m_import = std::make_unique<BatchImport>(*m_library, m_player, m_clock, m_dialogs, *this);
        m_import->setAudioFolders({audio(), QStringLiteral("none"), QString()});
        test::copyFixture(test::wavFixture(QStringLiteral("z.wav"), 3),
                          audio(QStringLiteral("z.wav")));
    }

    QString audio(const QString& name = {}) const
    {
        return m_root.filePath(QStringLiteral("audio1") +
                               (name.isEmpty() ? QString() : QLatin1Char('/') + name));
    }

    // Runs the 10 ms pump until the import has finished (bounded in time).
    void runImport(const QStringList& paths)
    {
        m_import->start(paths);
        for (int i = 0; i < 6000 && (m_import->running() || !m_finished); ++i) {
            m_import->tick();
            QThread::msleep(10);
        }
        ASSERT_FALSE(m_import->running());
    }

    // The rows as python3-dbfread reads them, one line each, fields joined by "|".
    QString rowsByDbfread(const QString& fields) const
    {
        return test::python(QStringLiteral(R"(
import sys, dbfread
table = dbfread.DBF(sys.argv[1], encoding='cp1252')
for row in table:
    print('|'.join(row[f] for f in sys.argv[2].split(',')))
)"),
                            {m_root.filePath(QStringLiteral("data/LyoDat.dbf")), fields});
    }

    void pathFailure() override { ++m_pathFailures; }
    void rowsChanged() override {}
    void importFinished(int count) override
    {
        m_finished = true;
        m_count = count;
    }

    QDir m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    GstMediaPlayer m_player{
        qEnvironmentVariable("KELVO_AUDIO_SINK", QStringLiteral("fakesink sync=true"))};
    test::ScriptedDialogs m_dialogs;
    std::unique_ptr<dbase::Cursor> m_library;
    std::unique_ptr<BatchImport> m_import;
    int m_pathFailures = 0;
    bool m_finished = false;
    int m_count = -1;
};

TEST_F(ImportTest, TaggedUntaggedAndWaveRowsAsAnotherReaderSeesThem)
{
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
    const QString upper = test::copyFixture(y, audio(QStringLiteral("Y.MP3")));
    runImport({upper, x, w});
    EXPECT_EQ(rowsByDbfread(fields).toStdString(), expected.toStdString());
    EXPECT_EQ(m_pathFailures, 0);
}

TEST_F(ImportTest, FileBesideAnAudioFolderWithALikeNameIsAPathFailure)
{
    // "audio10" begins with the text of "audio1" but is not under it.
    test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                      audio(QStringLiteral("song.wav")));
    const QString outside = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                              m_root.filePath(QStringLiteral("audio10/song.wav")));
    m_import->start({outside});
    m_import->tick();
    EXPECT_EQ(m_pathFailures, 1);
    EXPECT_FALSE(m_import->running());
    EXPECT_EQ(m_library->recordCount(), 1u);
}

TEST_F(ImportTest, NameLongerThanTheFieldIsRefusedAndTheNextFileTaken)
{
    const QString deep = QStringLiteral("a-rather-long-folder-name-for-a-show/another-long-folder-"
                                        "of-the-archive/a-song.wav");
    const QString tooLong =
        test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4), audio(deep));
    const QString fine = test::copyFixture(test::wavFixture(QStringLiteral("w.wav"), 4),
                                           audio(QStringLiteral("fine.wav")));
    QString stored = deep;
    m_dialogs.expectError(QStringLiteral("This file name is longer than the library keeps (80 "
                                         "characters): ") +
                          stored.replace(QLatin1Char('/'), QLatin1Char('\\')));
    runImport({tooLong, fine});
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav\nfine.wav"));
}

TEST_F(ImportTest, DamagedMp3IsReportedAtTheEndAndGetsNoRow)
{
    test::writeFile(audio(QStringLiteral("bad.mp3")), QByteArray(20000, 'x'));
    m_dialogs.expectError(QStringLiteral("This audio file is damaged or can't be used: bad.mp3"));
    runImport({audio(QStringLiteral("bad.mp3"))});
    EXPECT_EQ(rowsByDbfread(QStringLiteral("MPNAME")), QStringLiteral("z.wav"));
}

TEST_F(ImportTest, DynamicItemIsMeasuredAgainWithNoCueOut)
{
    m_library->first();
    m_import->remeasureDynamic();
    EXPECT_TRUE(m_import->dynamicMeasuring());
    for (int i = 0; i < 3000 && m_import->dynamicMeasuring(); ++i) {
        m_import->tick();
        QThread::msleep(10);
    }
    EXPECT_EQ(rowsByDbfread(QStringLiteral("TIME,FADEOUTPOS")),
              QStringLiteral("00:00:03|00:00:00"));
}

} // namespace
} // namespace kelvo
