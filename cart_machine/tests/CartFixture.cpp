/*
 * Builds a test suite root holding library rows, placeholder audio files and simulated media, then
 * creates engines and a search form over it. start() builds and activates a new engine and ticks
 * once. tick() moves the clock 100 ms before each engine tick. fill() marks a slot and selects a
 * library row through the search form. Search, engine and data are always released in that order
 * before a rebuild and at teardown.
 */
#include "cart_machine/tests/CartFixture.h"

#include "library_search/engine/SearchSettings.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/TimeText.h"
#include "studio_common/tests/StudioTestRoot.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo::test {

// Lowers the soft RLIMIT_FSIZE for the process until destruction. Writes past the limit then fail
// with "File too large". The SIGXFSZ disposition stays ignored after the limit is restored.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // The signal would end the process; the failing write is what we want.
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
}

CartFixture::CartFixture(std::vector<AudioItem> libraryItems, bool playLog)
    : root(suiteRoot()), items(std::move(libraryItems))
{
    writeStudioRoot(root, items, clock, playLog);
    writeBroadcasterSwitches(root, {16, 19});
    for (const AudioItem& item : items) {
        // Each item gets a file holding the text "audio" and a simulated duration read from its
        // time text; a time that cannot be parsed gives 0.
        const QString path = audioFile(item.mpname);
        writeFile(path, "audio");
        SimulatedMedia media;
        media.durationSeconds = timeTextToSeconds(item.time).value_or(0);
        players.catalogue().add(path, media);
    }
}

// The search form holds the engine as its host and the library cursor of data, so it goes first,
// then the engine, then data.
CartFixture::~CartFixture()
{
    search.reset();
    engine.reset();
    data.reset();
}

// The time text comes from the seconds, so 205 gives "00:03:25". Type and comment are always
// "Jingle" and "Cart".
AudioItem CartFixture::item(const QString& artist, const QString& title, const QString& file,
                            double seconds)
{
    AudioItem item;
    item.artist = artist;
    item.title = title;
    item.time = secondsToTimeText(seconds);
    item.type = "Jingle";
    item.mpname = file;
    item.comment = "Cart";
    return item;
}

// Adds each library file to the catalogue again, with its duration arriving durationDelayMs late,
// and sets one start latency for all players.
void CartFixture::lateDurationsAndStartLatency(std::int64_t durationDelayMs,
                                               std::int64_t startLatencyMs)
{
    for (const AudioItem& item : items) {
        SimulatedMedia media;
        media.durationSeconds = timeTextToSeconds(item.time).value_or(0);
        media.durationDelayMs = durationDelayMs;
        players.catalogue().add(audioFile(item.mpname), media);
    }
    players.catalogue().setStartLatencyMs(startLatencyMs);
}

void CartFixture::damage(const QString& file, std::int64_t afterMs)
{
    damageMedia(players, audioFile(file), afterMs);
}

QString CartFixture::dataFolder() const
{
    return QDir(root.folder()).filePath("data");
}

QString CartFixture::playlistFolder() const
{
    return QDir(root.folder()).filePath("playlists");
}

QString CartFixture::audioFile(const QString& name) const
{
    return QDir(root.folder()).filePath("audio/" + name);
}

QString CartFixture::defaultsFile() const
{
    return QDir(dataFolder()).filePath(kCartDefaultsFileName);
}

// Releases any earlier engine in the teardown order before building a new session, data, start-up
// and engine over the same root. The search form gets the engine as its host and a callback that
// reads the engine's data folder each time it is called.
CartEngine& CartFixture::prepare()
{
    search.reset();
    engine.reset();
    data.reset();
    session = std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(root.folder()),
                                               *engineClock);
    data = std::make_unique<TMP3Data>(StudioProgram::Pomwall, *session);
    startup =
        std::make_unique<StudioStartup>(StudioProgram::Pomwall, root, *session, *data, dialogs);
    auto linkFactory = broadcasterLinkFactory(
        root, [this] { return std::make_unique<RecordingSendrixApi>(songChanges); });
    engine =
        std::make_unique<CartEngine>(*engineClock, *playerFactory, linkFactory, dialogs, dialogs);
    CartEngine* host = engine.get();
    search = std::make_unique<SearchEngine>(
        searchSettings(StudioProgram::Pomwall), *data->MPDATA(),
        [host] { return host->dataFolder(); }, host);
    return *engine;
}

// Activation must come out Ready; one tick then follows with the clock 100 ms on.
CartEngine& CartFixture::start()
{
    prepare();
    EXPECT_EQ(engine->activate(*startup, data->AnaTable()), StudioStartup::Outcome::Ready);
    tick();
    return *engine;
}

void CartFixture::tick(int count)
{
    // Ten ticks advance the clock by one second.
    for (int i = 0; i < count; ++i) {
        clock.advance(CartEngine::kTickMs);
        engine->tick();
    }
}

void CartFixture::fill(int slot, const QString& title)
{
    // The press must find the slot empty. It also sets the cart mark that tells the search form
    // which slot to fill.
    ASSERT_EQ(engine->leftPress(slot), CartEngine::Press::ChooseItem);
    dbase::Cursor& library = *data->MPDATA();
    // The library cursor is left on the first row whose TITLE matches, and selectClicked loads
    // that row into the marked slot.
    for (library.first(); !library.eof(); library.next()) {
        if (library.fieldText("TITLE") == title) {
            search->selectClicked();
            return;
        }
    }
    FAIL() << "no library row " << title.toStdString();
}

QStringList CartFixture::playLogRows()
{
    dbase::Cursor log(*session, QString::fromLatin1(library::kAlias), playLog::kTableName);
    log.open();
    QStringList rows;
    // Each row is artist, title, time, type and comment joined by '|'. The isEmpty check stops the
    // loop on an empty table.
    for (log.first(); !log.eof() && !log.isEmpty(); log.next())
        rows << QStringList{log.fieldText("ARTIST"), log.fieldText("TITLE"), log.fieldText("TIME"),
                            log.fieldText("TYPE"), log.fieldText("COMMENT")}
                    .join('|');
    return rows;
}

std::vector<int> CartFixture::volumesAfter(int player, std::int64_t fromMs) const
{
    return test::volumesAfter(players, player, fromMs);
}

} // namespace kelvo::test
