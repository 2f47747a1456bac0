/*
 * Builds the test studio: a demo suite on the test's suite root, simulated players that know each
 * row's file, and an OnAirEngine over a fresh dbase session and TMP3Data. The library, current
 * playlist and saved playlist writers all take Row values. They first register with the player
 * catalogue each row that has a file length, then write the table. A manual clock drives
 * everything: tick moves it on 100 ms per step and calls the engine's three timer handlers, and
 * tickUntil repeats that until a condition holds. restart drops the engine, data and session and
 * builds them again on the same files, as after a crash.
 */
#include "onair_studio/tests/support/StudioFixture.h"

#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo::test {

// An empty LYODAT.mdx is written only when build left none, so an index the suite did write is
// kept as it is.
void buildDemoSuite(demo::DemoSuite& suite)
{
    suite.build();
    const QString index = QDir(suite.dataFolder()).filePath("LYODAT.mdx");
    if (!QFileInfo::exists(index))
        test::writeFile(index, {});
}

// TIME and the simulated file length both come from seconds: item("A", 20) gets a TIME of
// secondsToTimeText(20) and fileSeconds 20.0. The end type is fixed to F, and intro and fade-in
// positions are zero.
Row item(const QString& name, int seconds, const QString& fadeOutPos, const QString& fadeInSp,
         const QString& fadeOutSp)
{
    AudioItem a;
    a.artist = name + " Artist";
    a.title = name;
    a.time = secondsToTimeText(seconds);
    a.type = "Music";
    a.mpname = name + ".mp3";
    a.endType = "F";
    a.intro1 = "00:00:00";
    a.fadeInPos = "00:00:00";
    a.fadeInSp = fadeInSp;
    a.fadeOutPos = fadeOutPos;
    a.fadeOutSp = fadeOutSp;
    return {a, double(seconds)};
}

// fileSeconds stays unset, so addFiles skips this row: no audio file is written or registered for
// a live break. Its cue-out position equals its length.
Row liveBreak(const QString& length)
{
    AudioItem a;
    a.artist = playlist::kLiveBreakArtist;
    a.title = playlist::kDefaultLiveBreakComment;
    a.time = length;
    a.type = playlist::kLiveBreakType;
    a.intro1 = "00:00:00";
    a.fadeInPos = "00:00:00";
    a.fadeInSp = "0";
    a.fadeOutPos = length;
    a.fadeOutSp = "0";
    return {a, std::nullopt};
}

// m_link falls back to the fixture's own RecordingLink when no link is passed. The engine is made
// last, after the suite is written and the recovery files are removed.
Studio::Studio(IBroadcasterLink* engineLink)
    : clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0))), root(test::suiteRoot()),
      m_link(engineLink ? engineLink : &link)
{
    demo::DemoSuite suite(root.folder(), clock);
    buildDemoSuite(suite);
    dataFolder = suite.dataFolder();
    m_audioFolders = suite.audioFolders();
    // Tests of one process share the suite root: no studio before this one crashed.
    for (const char* name : {"SafeRecovery.ini", "SafeRecoveryRow.ini"})
        QFile::remove(root.file(QString::fromLatin1(name)));
    makeEngine();
}

Studio::~Studio() = default;

// The objects are built in dependency order. The session comes first, TMP3Data takes it, and the
// engine takes both together with the fixture's clock, players, link, dialogs, root and random
// members.
void Studio::makeEngine()
{
    m_session =
        std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    m_data = std::make_unique<TMP3Data>(StudioProgram::Tessaly, *m_session);
    m_engine = std::make_unique<OnAirEngine>(OnAirEngine::Services{
        clock, players, *m_link, dialogs, dialogs, root, *m_session, *m_data, random});
}

void Studio::restart()
{
    // The reset order is the reverse of construction, so the engine goes before the data and the
    // session it was built on. Nothing is saved first, which is what makes this act like a crash.
    m_engine.reset();
    m_data.reset();
    m_session.reset();
    makeEngine();
}

QString Studio::audioFolder() const
{
    // Precondition: the suite reported at least one audio folder. Every test file is placed in the
    // first one.
    return m_audioFolders.front();
}

void Studio::addFiles(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // Rows without a file length get neither a file on disk nor a catalogue entry.
        if (!row.fileSeconds)
            continue;
        const QString path = QDir(audioFolder()).filePath(row.item.mpname);
        // An existing file is not overwritten, so one written by writeDamagedFile under the same
        // name keeps its content.
        if (!QFileInfo::exists(path))
            test::writeFile(path, "audio");
        SimulatedMedia media;
        media.durationSeconds = row.fileSeconds;
        // The delay is read at the time the file is added, so useRealisticPlayers affects only
        // files added after it is called.
        media.durationDelayMs = m_durationDelayMs;
        players.catalogue().add(path, media);
    }
}

void Studio::useRealisticPlayers()
{
    m_durationDelayMs = 2000;
    players.catalogue().setStartLatencyMs(800);
}

void Studio::writeLibrary(const std::vector<Row>& rows)
{
    addFiles(rows);
    std::vector<AudioItem> items;
    for (const Row& row : rows)
        items.push_back(row.item);
    // Only the library table is written with the library index tags; the playlist writers pass
    // none.
    demo::writeItemTable(QDir(dataFolder).filePath(library::kTableName), items, clock,
                         libraryIndexTags());
}

void Studio::emptyCurrentPlaylist()
{
    const QDir data(dataFolder);
    QFile::remove(data.filePath(playlist::kCurrentPlaylist));
    // ASSERT_TRUE inside a void helper returns from the helper only. The calling test carries on
    // unless it checks HasFatalFailure.
    ASSERT_TRUE(QFile::copy(data.filePath(playlist::kEmptyPlaylist),
                            data.filePath(playlist::kCurrentPlaylist)));
}

void Studio::writeDamagedFile(const QString& mpname)
{
    test::writeFile(QDir(audioFolder()).filePath(mpname),
                    QByteArray("this is no audio at all ").repeated(200));
}

void Studio::writePlaylist(const std::vector<Row>& rows, bool trailer)
{
    addFiles(rows);
    std::vector<AudioItem> items;
    for (const Row& row : rows)
        items.push_back(row.item);
    const QString path = QDir(dataFolder).filePath(playlist::kCurrentPlaylist);
    // With a trailer, the rows are written as a saved playlist named Test List with 01:00:00.
    // Without one, the file holds the item rows alone.
    if (trailer)
        demo::writeSavedPlaylist(path, items, "Test List", "01:00:00", clock);
    else
        demo::writeItemTable(path, items, clock);
}

QString Studio::writeSavedPlaylist(const QString& name, const std::vector<Row>& rows)
{
    addFiles(rows);
    std::vector<AudioItem> items;
    for (const Row& row : rows)
        items.push_back(row.item);
    // Saved playlists go into a playlists folder under the suite root, which is created when
    // missing. The full path is returned so the test can load it.
    const QString path = QDir(QDir(root.folder()).filePath("playlists")).filePath(name + ".dbf");
    QDir().mkpath(QFileInfo(path).path());
    demo::writeSavedPlaylist(path, items, name, "01:00:00", clock);
    return path;
}

void Studio::activate()
{
    // ASSERT ends the helper at the first failure, so started() is checked only when start-up
    // returned Ready.
    ASSERT_EQ(m_engine->FormActivate(), StudioStartup::Outcome::Ready);
    ASSERT_TRUE(m_engine->started());
}

// The clock moves before the handlers run, so every handler of a step sees the new time. For
// example, tick(2, {2, 0, 1}) runs fades, displays and operations at +100 ms and again at +200 ms.
// Any entry other than 0 or 1 runs the fade timer.
void Studio::tick(int count, std::array<int, 3> order)
{
    for (int i = 0; i < count; ++i) {
        clock.advance(100);
        for (int which : order) {
            if (which == 0)
                m_engine->TimerDisplaysTimer();
            else if (which == 1)
                m_engine->TimerOperationsTimer();
            else
                m_engine->TimerFadeTimer();
        }
    }
}

// The condition is checked before each tick and once more after the last one. A condition that is
// already true costs no tick, and at most maxTicks ticks (maxTicks × 100 ms) are tried.
bool Studio::tickUntil(const std::function<bool()>& condition, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (condition())
            return true;
        tick();
    }
    return condition();
}

int Studio::playingCount()
{
    // Only the three main decks count. Each playing deck adds one, so the result ranges from 0 to
    // 3.
    return int(playing(1)) + int(playing(2)) + int(playing(3));
}

std::vector<int> Studio::volumes(int player, std::size_t fromCall) const
{
    // Passing a fromCall taken from logSize() earlier keeps only the SetVolume calls made since
    // then. Values are truncated to int.
    std::vector<int> out;
    const auto& calls = players.log().calls();
    for (std::size_t i = fromCall; i < calls.size(); ++i)
        if (calls[i].player == player && calls[i].kind == SimulatedMediaCall::Kind::SetVolume)
            out.push_back(int(calls[i].value));
    return out;
}

QStringList Studio::storedColumn(const QString& field)
{
    // A session of its own reads the file as another program would.
    dbase::Session reader(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    dbase::Cursor cursor(reader, QString(), QDir(dataFolder).filePath(playlist::kCurrentPlaylist));
    cursor.open();
    QStringList values;
    // An empty table yields no values. Otherwise the loop reads a row, moves on, and stops once
    // next() reaches eof, so each row is read exactly once.
    for (cursor.first(); !cursor.isEmpty();) {
        values << cursor.fieldText(field);
        cursor.next();
        if (cursor.eof())
            break;
    }
    return values;
}

} // namespace kelvo::test
