/*
 * Builds a throwaway suite root for DJ engine tests and wires the engine to a manual clock,
 * simulated players and a fake broadcaster API that record what they are given. The constructor
 * writes the data folder, the switch file, and one small audio file per library item, each
 * registered in the player catalogue with a length read from its time text. prepare, or start,
 * which also activates, then builds session, data, start-up check and engine in that order. tick
 * moves the clock before each engine tick.
 */
#include "dj_studio/tests/DjFixture.h"

#include "dj_studio/engine/SlotRecord.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/TimeText.h"
#include "studio_common/tests/StudioTestRoot.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo::test {

DjFixture::DjFixture(std::vector<AudioItem> libraryItems, bool playLog)
    : root(suiteRoot()), items(std::move(libraryItems))
{
    writeStudioRoot(root, items, clock, playLog);
    writeBroadcasterSwitches(root, {17, 20});
    for (const AudioItem& item : items) {
        const QString path = audioFile(item.mpname);
        writeFile(path, "audio");
        SimulatedMedia media;
        // A time text that is not a time gives 0 seconds rather than failing.
        media.durationSeconds = timeTextSeconds(item.time);
        players.catalogue().add(path, media);
    }
}

// Replaces every catalogue entry, so each length reads 0 until durationDelayMs after the file is
// set, and applies one start latency to all players.
void DjFixture::lateDurationsAndStartLatency(std::int64_t durationDelayMs,
                                             std::int64_t startLatencyMs)
{
    for (const AudioItem& item : items) {
        SimulatedMedia media;
        media.durationSeconds = timeTextSeconds(item.time);
        media.durationDelayMs = durationDelayMs;
        players.catalogue().add(audioFile(item.mpname), media);
    }
    players.catalogue().setStartLatencyMs(startLatencyMs);
}

void DjFixture::damage(const QString& file, std::int64_t afterMs)
{
    damageMedia(players, audioFile(file), afterMs);
}

DjFixture::~DjFixture()
{
    // The engine goes first, since it was activated with cursors that belong to data.
    engine.reset();
    data.reset();
}

AudioItem DjFixture::item(const QString& artist, const QString& title, const QString& file,
                          double seconds)
{
    AudioItem item;
    item.artist = artist;
    item.title = title;
    // Seconds become a time text, e.g. 30 gives "00:00:30". The cue points and speeds below are
    // zero texts, so an item plays whole with no fades unless a test changes them.
    item.time = secondsToTimeText(seconds);
    item.type = "Music";
    item.mpname = file;
    item.comment = "Test";
    item.intro1 = "00:00:00";
    item.fadeInPos = "00:00:00";
    item.fadeInSp = "0";
    item.fadeOutPos = "00:00:00";
    item.fadeOutSp = "0";
    return item;
}

QString DjFixture::dataFolder() const
{
    return QDir(root.folder()).filePath("data");
}

QString DjFixture::audioFile(const QString& name) const
{
    return QDir(root.folder()).filePath("audio/" + name);
}

DjEngine& DjFixture::start()
{
    prepare();
    const auto outcome = engine->activate(*startup, data->MPDATA(), data->AnaTable());
    EXPECT_EQ(outcome, StudioStartup::Outcome::Ready);
    return *engine;
}

DjEngine& DjFixture::prepare()
{
    // A second call, as in the settings round trip, drops the old engine and data before new ones
    // are built on the same suite root.
    engine.reset();
    data.reset();
    session = std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(root.folder()),
                                               *engineClock);
    data = std::make_unique<TMP3Data>(StudioProgram::Quillon, *session);
    startup =
        std::make_unique<StudioStartup>(StudioProgram::Quillon, root, *session, *data, dialogs);
    // Each link the engine creates gets a new fake API that shares one record and the players'
    // call log, so release order can be compared with player calls.
    auto linkFactory = broadcasterLinkFactory(
        root, [this] { return std::make_unique<FakeSendrixApi>(sendrix, players.log()); });
    engine = std::make_unique<DjEngine>(*engineClock, *playerFactory, linkFactory, dialogs);
    return *engine;
}

void DjFixture::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        clock.advance(DjEngine::kTickMs);
        engine->tick();
    }
}

void DjFixture::selectLibraryRow(const QString& title)
{
    dbase::Cursor& library = *data->MPDATA();
    // Leaves the library cursor on the first matching row; with no match it records a fatal
    // failure in the calling test.
    for (library.first(); !library.eof(); library.next())
        if (library.fieldText("TITLE") == title)
            return;
    FAIL() << "no library row " << title.toStdString();
}

void DjFixture::loadSlot(int slot, const QString& title)
{
    selectLibraryRow(title);
    // The engine loads the slot from the library's current row, so the row must be selected first.
    engine->slotLeftClick(slot);
}

QStringList DjFixture::playLogRows()
{
    dbase::Cursor log(*session, QString::fromLatin1(library::kAlias), playLog::kTableName);
    log.open();
    QStringList rows;
    // The loop stops at the end of the table or when the table is empty.
    for (log.first(); !log.eof() && !log.isEmpty(); log.next())
        rows << QStringList{log.fieldText("ARTIST"), log.fieldText("TITLE"), log.fieldText("TIME"),
                            log.fieldText("TYPE")}
                    .join('|');
    return rows;
}

std::vector<int> DjFixture::volumesAfter(int player, std::int64_t fromMs) const
{
    return test::volumesAfter(players, player, fromMs);
}

} // namespace kelvo::test
