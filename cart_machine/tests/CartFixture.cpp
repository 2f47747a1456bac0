#include "cart_machine/tests/CartFixture.h"

#include "library_search/engine/SearchSettings.h"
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
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo::test {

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
    const QDir base(root.folder());
    // Tests of one process share the suite root: each starts from a clean one.
    for (const char* folder : {"data", "audio", "playlists"})
        QDir(base.filePath(folder)).removeRecursively();
    QDir().mkpath(dataFolder());
    QDir().mkpath(base.filePath("audio"));
    QDir().mkpath(playlistFolder());
    auto aliases = dbase::AliasStore::inSuiteRoot(root.folder());
    aliases.defineAlias(QString::fromLatin1(library::kAlias), {"PATH=" + dataFolder()});
    aliases.save();
    linefile::write(base.filePath("Kelvo.ini"), {playlistFolder(), base.filePath("audio"),
                                                 base.filePath("none2"), base.filePath("none3")});
    QStringList switches(21, "FALSE");
    switches[16] = switches[19] = "TRUE";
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
        media.durationSeconds = timeTextToSeconds(item.time).value_or(0);
        players.catalogue().add(path, media);
    }
}

CartFixture::~CartFixture()
{
    search.reset();
    engine.reset();
    data.reset();
}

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
    SimulatedMedia media;
    media.openError = QStringLiteral("Could not determine type of stream.");
    media.openErrorDelayMs = afterMs;
    players.catalogue().add(audioFile(file), media);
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
    const QString sendrixProgram = root.file("sendrix");
    const QString switchFile = root.file("Plugins.ini");
    auto linkFactory = [this, sendrixProgram, switchFile](int line) {
        BroadcasterLink::Settings settings;
        settings.switchFile = switchFile;
        settings.switchLine = line;
        settings.sendrixProgram = sendrixProgram;
        settings.createApi = [this] { return std::make_unique<RecordingSendrixApi>(songChanges); };
        return std::make_unique<BroadcasterLink>(settings);
    };
    engine =
        std::make_unique<CartEngine>(*engineClock, *playerFactory, linkFactory, dialogs, dialogs);
    CartEngine* host = engine.get();
    search = std::make_unique<SearchEngine>(
        searchSettings(StudioProgram::Pomwall), *data->MPDATA(),
        [host] { return host->dataFolder(); }, host);
    return *engine;
}

CartEngine& CartFixture::start()
{
    prepare();
    EXPECT_EQ(engine->activate(*startup, data->AnaTable()), StudioStartup::Outcome::Ready);
    tick();
    return *engine;
}

void CartFixture::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        clock.advance(CartEngine::kTickMs);
        engine->tick();
    }
}

void CartFixture::fill(int slot, const QString& title)
{
    ASSERT_EQ(engine->leftPress(slot), CartEngine::Press::ChooseItem);
    dbase::Cursor& library = *data->MPDATA();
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
    for (log.first(); !log.eof() && !log.isEmpty(); log.next())
        rows << QStringList{log.fieldText("ARTIST"), log.fieldText("TITLE"), log.fieldText("TIME"),
                            log.fieldText("TYPE"), log.fieldText("COMMENT")}
                    .join('|');
    return rows;
}

std::vector<int> CartFixture::volumesAfter(int player, std::int64_t fromMs) const
{
    std::vector<int> volumes;
    for (const auto& [atMs, volume] : players.log().volumeTrace(player))
        if (atMs > fromMs)
            volumes.push_back(volume);
    return volumes;
}

} // namespace kelvo::test
