#include "dj_studio/tests/DjFixture.h"

#include "dj_studio/engine/SlotRecord.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TimeText.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo::test {

DjFixture::DjFixture(std::vector<AudioItem> libraryItems, bool playLog)
    : root(suiteRoot()), items(std::move(libraryItems))
{
    const QDir base(root.folder());
    // Tests of one process share the suite root: each starts from a clean one.
    for (const char* folder : {"data", "audio", "playlists"})
        QDir(base.filePath(folder)).removeRecursively();
    QDir().mkpath(dataFolder());
    QDir().mkpath(base.filePath("audio"));
    QDir().mkpath(base.filePath("playlists"));
    auto aliases = dbase::AliasStore::inSuiteRoot(root.folder());
    aliases.defineAlias(QString::fromLatin1(library::kAlias), {"PATH=" + dataFolder()});
    aliases.save();
    linefile::write(base.filePath("Kelvo.ini"), {base.filePath("playlists"), base.filePath("audio"),
                                                 base.filePath("none2"), base.filePath("none3")});
    QStringList switches(21, "FALSE");
    switches[17] = switches[20] = "TRUE";
    linefile::write(base.filePath("Plugins.ini"), switches);
    writeFile(base.filePath("sendrix"), "#!/bin/sh\n", true);

    const QDir data(dataFolder());
    demo::writeItemTable(data.filePath(library::kTableName), items, clock);
    for (const char* name :
         {playlist::kNewPlaylist, playlist::kCurrentPlaylist, playlist::kEmptyPlaylist})
        demo::writeItemTable(data.filePath(name), {}, clock);
    writeFile(data.filePath(library::kIndexFileName), {});
    if (playLog)
        demo::writeTable(data.filePath(playLog::kTableName), playLogFieldDefs(), {}, clock);

    for (const AudioItem& item : items) {
        const QString path = audioFile(item.mpname);
        writeFile(path, "audio");
        SimulatedMedia media;
        media.durationSeconds = timeTextSeconds(item.time);
        players.catalogue().add(path, media);
    }
}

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
    SimulatedMedia media;
    media.openError = QStringLiteral("Could not determine type of stream.");
    media.openErrorDelayMs = afterMs;
    players.catalogue().add(audioFile(file), media);
}

DjFixture::~DjFixture()
{
    engine.reset();
    data.reset();
}

AudioItem DjFixture::item(const QString& artist, const QString& title, const QString& file,
                          double seconds)
{
    AudioItem item;
    item.artist = artist;
    item.title = title;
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
    engine.reset();
    data.reset();
    session = std::make_unique<dbase::Session>(dbase::AliasStore::inSuiteRoot(root.folder()),
                                               *engineClock);
    data = std::make_unique<TMP3Data>(StudioProgram::Quillon, *session);
    startup =
        std::make_unique<StudioStartup>(StudioProgram::Quillon, root, *session, *data, dialogs);
    const QString sendrixProgram = root.file("sendrix");
    const QString switchFile = root.file("Plugins.ini");
    auto linkFactory = [this, sendrixProgram, switchFile](int line) {
        BroadcasterLink::Settings settings;
        settings.switchFile = switchFile;
        settings.switchLine = line;
        settings.sendrixProgram = sendrixProgram;
        settings.createApi = [this] {
            return std::make_unique<FakeSendrixApi>(sendrix, players.log());
        };
        return std::make_unique<BroadcasterLink>(settings);
    };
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
    for (library.first(); !library.eof(); library.next())
        if (library.fieldText("TITLE") == title)
            return;
    FAIL() << "no library row " << title.toStdString();
}

void DjFixture::loadSlot(int slot, const QString& title)
{
    selectLibraryRow(title);
    engine->slotLeftClick(slot);
}

QStringList DjFixture::playLogRows()
{
    dbase::Cursor log(*session, QString::fromLatin1(library::kAlias), playLog::kTableName);
    log.open();
    QStringList rows;
    for (log.first(); !log.eof() && !log.isEmpty(); log.next())
        rows << QStringList{log.fieldText("ARTIST"), log.fieldText("TITLE"), log.fieldText("TIME"),
                            log.fieldText("TYPE")}
                    .join('|');
    return rows;
}

std::vector<int> DjFixture::volumesAfter(int player, std::int64_t fromMs) const
{
    std::vector<int> volumes;
    for (const auto& [atMs, volume] : players.log().volumeTrace(player))
        if (atMs > fromMs)
            volumes.push_back(volume);
    return volumes;
}

} // namespace kelvo::test
