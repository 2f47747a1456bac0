/*
 * Tests ManagerEngine, the main window's engine, on a SimulatedMediaPlayer and a real three-row
 * library table. The areas covered are marks, preview fades, remeasuring Dynamic items, the
 * new-rows filter, the item-type file and writing ID3v1 tags. Time moves only through the
 * ManualClock: tick adds 100 ms and then runs the engine's tracker, so volumes and positions come
 * out the same on every run. The catalogue gives a.wav and b.wav a length of 100 s. c.mp3 has no
 * catalogue entry and no file until a test copies one in.
 */
#include "audio_manager/engine/ManagerEngine.h"

#include "audio_manager/engine/Id3v1Tag.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/media/SimulatedMediaPlayer.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Each item gets an 8 s fade-in, a 5 s cue-in, a 3:00 cue-out and a 20 s intro.
AudioItem item(const char* artist, const char* type, const char* mpname, const char* time)
{
    AudioItem i;
    i.artist = QString::fromLatin1(artist);
    i.title = QStringLiteral("Title");
    i.type = QString::fromLatin1(type);
    i.mpname = QString::fromLatin1(mpname);
    i.time = QString::fromLatin1(time);
    i.fadeInSp = QStringLiteral("8");
    i.fadeOutSp = QStringLiteral("0");
    i.fadeInPos = QStringLiteral("00:00:05");
    i.fadeOutPos = QStringLiteral("00:03:00");
    i.intro1 = QStringLiteral("00:00:20");
    return i;
}

// The main window's engine on a simulated player and a real library table.
class ManagerEngineTest : public testing::Test
{
protected:
    // m_clock, m_catalogue and m_log are declared before m_session and m_player, so they are built
    // before the objects that are given them. m_dialogs serves both dialog roles of the engine.
    ManagerEngineTest()
        : m_root(test::suiteRoot()),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock),
          m_player(m_clock, m_catalogue, m_log)
    {
        m_root.mkpath(QStringLiteral("data"));
        m_root.mkpath(QStringLiteral("audio"));
        demo::writeItemTable(table(),
                             {item("Alpha", "Music", "a.wav", "00:01:40"),
                              item("Beta", "Dynamic", "b.wav", "00:00:01"),
                              item("Gamma", "Music", "c.mp3", "00:00:30")},
                             m_clock, libraryIndexTags());
        for (const char* name : {"a.wav", "b.wav"}) {
            // The files only need to exist; their length comes from the catalogue entry below.
            test::writeFile(audio(QString::fromLatin1(name)), QByteArray("RIFF"));
            m_catalogue.add(audio(QString::fromLatin1(name)), SimulatedMedia{100.0, {}, 0, 0, {}});
        }
        m_library = std::make_unique<dbase::Cursor>(m_session, QString(), table());
        m_library->setIndexName(QStringLiteral("ARTIST"));
        m_library->open();
        m_engine =
            std::make_unique<ManagerEngine>(*m_library, m_player, m_clock, m_dialogs, m_dialogs);
        // After activation the cursor, ordered by ARTIST, is on Alpha (a.wav, 100 s).
        m_engine->activated({audio(), QStringLiteral("none"), QString()},
                            m_root.filePath(QStringLiteral("data")));
    }

    QString table() const { return m_root.filePath(QStringLiteral("data/LyoDat.dbf")); }
    QString audio(const QString& name = {}) const
    {
        return m_root.filePath(QStringLiteral("audio") +
                               (name.isEmpty() ? QString() : QLatin1Char('/') + name));
    }
    void tick()
    {
        // 100 ms per tick: for example, ten ticks move the preview one second.
        m_clock.advance(100);
        m_engine->trackerTick();
    }

    QDir m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    SimulatedMediaPlayer m_player;
    test::ScriptedDialogs m_dialogs;
    std::unique_ptr<dbase::Cursor> m_library;
    std::unique_ptr<ManagerEngine> m_engine;
};

TEST_F(ManagerEngineTest, MarkBeyondTheLengthShowsAndIsWrittenAtTheLength)
{
    const ManagerEngine::Marks& marks = m_engine->marks();
    // Alpha's cue-out of 3:00 lies past its 100 s length, so it shows as 100, and FADEOUTPOS is
    // already rewritten as 00:01:40.
    EXPECT_EQ(marks.maximum, 100);
    EXPECT_EQ(marks.cueIn, 5);
    EXPECT_EQ(marks.cueOut, 100);
    EXPECT_EQ(marks.intro, 20);
    EXPECT_EQ(marks.gotoPosition, 80);
    EXPECT_EQ(m_library->fieldText(QStringLiteral("FADEOUTPOS")), QStringLiteral("00:01:40"));
    // 250 s lies past the end, so the stored cue-in is also cut to 00:01:40.
    m_engine->setCueIn(250);
    EXPECT_EQ(m_library->fieldText(QStringLiteral("FADEINPOS")), QStringLiteral("00:01:40"));
}

TEST_F(ManagerEngineTest, PreviewFadesInFromTheCueInInRoundedSteps)
{
    m_engine->start();
    std::vector<int> volumes;
    for (int i = 0; i < 3; ++i) {
        // No clock advance here: each tracker tick alone takes one fade step.
        m_engine->trackerTick();
        volumes.push_back(m_engine->volume());
    }
    // Eight seconds: 100 / 8 = 12.5 rounds to 12.
    EXPECT_EQ(volumes, (std::vector<int>{12, 24, 36}));
    // The player's volume differs from the engine's 36 at this point.
    EXPECT_EQ(m_player.volume(), 3);
    // 90 ticks are 9 s, past the 8 s fade, which ends at full volume, 1000.
    for (int i = 0; i < 90; ++i)
        tick();
    EXPECT_EQ(m_engine->volume(), 1000);
}

TEST_F(ManagerEngineTest, FadeOutAtTheCueOutStopsThePreview)
{
    // A 2 s fade-out from the 10 s cue-out, with no fade-in, so the preview starts at 1000.
    m_engine->setFadeOutLength(2);
    m_engine->setCueOut(10);
    m_engine->setFadeInLength(0);
    m_engine->start();
    int ticks = 0;
    do
        tick();
    while (m_engine->volume() == 1000 && ++ticks < 100);
    // The fade begins once the tracker shows the cue-out, 5 s after the cue-in.
    EXPECT_EQ(m_engine->trackerText(), QStringLiteral("00:00:10"));
    // The fade loses 50 per 100 ms tick: 1000 over 2 s of 20 ticks. The first tick gives 950, and
    // 19 more reach 0 and stop the preview.
    EXPECT_EQ(m_engine->volume(), 950);
    EXPECT_TRUE(m_engine->playing());
    for (int i = 0; i < 19; ++i)
        tick();
    EXPECT_FALSE(m_engine->playing());
    EXPECT_EQ(m_engine->volume(), 0);
}

TEST_F(ManagerEngineTest, NavigationMeasuresDynamicItemsAgain)
{
    // Beta is Dynamic, so moving onto it starts a new measurement.
    m_engine->next();
    EXPECT_EQ(m_library->fieldText(QStringLiteral("ARTIST")), QStringLiteral("Beta"));
    EXPECT_TRUE(m_engine->import().dynamicMeasuring());
    for (int i = 0; i < 10 && m_engine->import().dynamicMeasuring(); ++i) {
        m_clock.advance(10);
        m_engine->import().tick();
    }
    // The catalogue's 100 s replaces the stored 00:00:01, and the cue-out is cleared.
    EXPECT_EQ(m_library->fieldText(QStringLiteral("TIME")), QStringLiteral("00:01:40"));
    EXPECT_EQ(m_library->fieldText(QStringLiteral("FADEOUTPOS")), QStringLiteral("00:00:00"));
    EXPECT_FALSE(m_engine->playing());
}

TEST_F(ManagerEngineTest, FilterNewWithoutNewRowsShowsZeroOverTheWholeLibrary)
{
    m_engine->filterNew();
    // With no new rows the count shows 0, no filter is applied, and all three rows stay visible.
    EXPECT_EQ(m_engine->itemCount(), 0);
    EXPECT_FALSE(m_library->filtered());
    EXPECT_EQ(m_library->recordCount(), 3u);
}

// "Filter New Files" on a large library without its search file waits for
// the build (the view stays, the window says why) instead of a pass over
// every row; the tick after the build applies it.
TEST_F(ManagerEngineTest, FilterNewOnALargeLibraryWaitsForItsSearchFile)
{
    m_library->close();
    // 100001 rows, written while the cursor is closed, then reopened.
    demo::writeLargeLibrary(table(), 100001, m_clock);
    m_library->open();
    tick();
    // rowsRead gives a baseline for proving that filterNew reads no row.
    const std::uint64_t before = m_library->table()->rowsRead();
    m_engine->filterNew();
    EXPECT_FALSE(m_library->filtered());
    EXPECT_TRUE(m_engine->searchWaitText().startsWith("Preparing the library search: "));
    EXPECT_EQ(m_library->table()->rowsRead(), before) << "no pass over the rows";

    // After the build, one tick applies the waiting filter, and there is still only one build.
    m_library->table()->searchColumns()->waitForBuild();
    tick();
    EXPECT_TRUE(m_engine->searchWaitText().isEmpty());
    EXPECT_EQ(m_engine->itemCount(), 0) << "no new rows: the whole library again";
    EXPECT_FALSE(m_library->filtered());
    EXPECT_EQ(m_library->table()->searchColumns()->builds(), 1u);
}

TEST_F(ManagerEngineTest, ItemTypesAreKeptSortedAndWrittenWhole)
{
    const QString file = m_root.filePath(QStringLiteral("data/Types.ini"));
    // "jingle" and "Jingle" differ only in case, and both are kept, but the repeated "Jingle" is
    // added only once.
    m_engine->addType(QStringLiteral("jingle"));
    m_engine->addType(QStringLiteral("Jingle"));
    m_engine->addType(QStringLiteral("Jingle"));
    // The confirmation is answered before removeType asks for it.
    m_dialogs.answerConfirm(true);
    m_engine->removeType(QStringLiteral("Sweeper"));
    QFile types(file);
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    // The file is rewritten as a whole in sorted order, with a CRLF after each line, Sweeper gone
    // and both spellings of jingle present.
    EXPECT_EQ(types.readAll(), QByteArray("Commercial\r\nDance\r\nDynamic\r\njingle\r\nJingle\r\n"
                                          "New\r\nPop\r\nPromotion\r\nRock\r\n"));
    // The library, its index and the list, and no temporary file beside them
    // (the search columns come and go with the filters).
    QStringList files = QDir(m_root.filePath(QStringLiteral("data"))).entryList(QDir::Files);
    // The search file is left out of the count, since it comes and goes with the filters.
    files.removeAll(QStringLiteral("LyoDat.dbf.kelvo-search"));
    EXPECT_EQ(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();

    // Twelve characters are taken as they are. Thirteen are refused, and the last accepted text is
    // returned.
    EXPECT_EQ(m_engine->acceptTypeText(QStringLiteral("Twelve chars")),
              QStringLiteral("Twelve chars"));
    EXPECT_EQ(m_engine->acceptTypeText(QStringLiteral("Thirteen char")),
              QStringLiteral("Twelve chars"));
}

// Every activation of the window rereads the file, and closing the message
// activates the window again: the refusal is told once.
TEST_F(ManagerEngineTest, ATypesFileOfAMillionLinesIsRefusedOnceAndTheListStays)
{
    const QStringList before = m_engine->types();
    const QString file = m_root.filePath(QStringLiteral("data/Types.ini"));
    QByteArray lines;
    // 1,000,000 lines of 6 bytes each are 6,000,000 bytes, far above the 65536-byte limit.
    for (int i = 0; i < 1000000; ++i)
        lines += "Type\r\n";
    test::writeFile(file, lines);
    // The suite root serves the next tests, however this one ends.
    struct RemovedAtEnd
    {
        QString path;
        // Removes the oversized file even when an assertion ends the test early.
        ~RemovedAtEnd() { QFile::remove(path); }
    } removed{file};
    m_dialogs.expectError("Cannot read " + file +
                          ": at 6000000 bytes it is too large for an item-type list (at most "
                          "65536 bytes).");
    const auto activate = [this] {
        m_engine->activated({audio(), QStringLiteral("none"), QString()},
                            m_root.filePath(QStringLiteral("data")));
    };
    activate();
    activate();
    // Two activations but one expected error: the second read of the same oversized file shows
    // nothing.
    m_dialogs.verifyAllUsed();
    EXPECT_EQ(m_engine->types(), before);

    test::writeFile(file, "Music\r\nJingle\r\n");
    activate();
    // A readable file replaces the list, sorted.
    EXPECT_EQ(m_engine->types(), (QStringList{"Jingle", "Music"}));
    test::writeFile(file, lines);
    m_dialogs.expectError("Cannot read " + file +
                          ": at 6000000 bytes it is too large for an item-type list (at most "
                          "65536 bytes).");
    // After that good read, the same oversized file is told again.
    activate();
    m_dialogs.verifyAllUsed();
}

TEST_F(ManagerEngineTest, WriteTagPutsTheRecordIntoAFileWithoutATag)
{
    const QString mp3 =
        test::copyFixture(test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                                           {QStringLiteral("-b"), QStringLiteral("128")}),
                          audio(QStringLiteral("c.mp3")));
    // The last row by ARTIST is Gamma, c.mp3, with no album or year set.
    m_library->last();
    // 30 characters, of which the tag keeps the first 28.
    m_library->setFieldText(QStringLiteral("COMMENT"),
                            QStringLiteral("123456789012345678901234567890"));
    m_engine->writeTag();
    Id3v1Tag tag;
    tag.readFromFile(mp3);
    ASSERT_TRUE(tag.present());
    EXPECT_EQ(tag.artist(), QStringLiteral("Gamma"));
    EXPECT_EQ(tag.album(), QStringLiteral("Not Set"));
    EXPECT_EQ(tag.year(), QStringLiteral("2002"));
    EXPECT_EQ(tag.comment(), QStringLiteral("1234567890123456789012345678"));
    EXPECT_EQ(tag.genre(), 0);
    // The tag is written as ID3v1.0, not 1.1, and its genre is 0.
    EXPECT_FALSE(tag.version11());
}

} // namespace
} // namespace kelvo
