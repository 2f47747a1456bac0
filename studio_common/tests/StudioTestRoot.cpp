/*
 * Test fixtures that lay out a suite root on disk and drive the simulated media players.
 * writeStudioRoot must run before anything opens the library. It rebuilds the folders, defines and
 * saves the library alias, and writes the line file that lists the playlists and audio folders. It
 * then writes the library table with `items`, the three playlist tables and the index, all with no
 * rows. writeBroadcasterSwitches and broadcasterLinkFactory use the same two paths under the root,
 * so each link reads the switches the former wrote.
 */
#include "studio_common/tests/StudioTestRoot.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/AliasStore.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/PlaylistTable.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QStringList>

namespace kelvo::test {

void writeStudioRoot(const SuiteRoot& root, const std::vector<AudioItem>& items, Clock& clock,
                     bool playLog)
{
    const QDir base(root.folder());
    // Tests of one process share the suite root: each starts from a clean one.
    for (const char* folder : {"data", "audio", "playlists"}) {
        QDir(base.filePath(folder)).removeRecursively();
        QDir().mkpath(base.filePath(folder));
    }
    const QString dataFolder = base.filePath("data");
    auto aliases = dbase::AliasStore::inSuiteRoot(root.folder());
    // The alias maps the library's name to the data folder, so the tables written below are the
    // ones the library opens.
    aliases.defineAlias(QString::fromLatin1(library::kAlias), {"PATH=" + dataFolder});
    // Without the save the alias exists only in this object and the programs under test never see
    // it.
    aliases.save();
    // Only the first two entries are folders created above; the last two name paths that nothing
    // here creates.
    linefile::write(base.filePath("Kelvo.ini"), {base.filePath("playlists"), base.filePath("audio"),
                                                 base.filePath("none2"), base.filePath("none3")});

    const QDir data(dataFolder);
    demo::writeItemTable(data.filePath(library::kTableName), items, clock);
    for (const char* name :
         {playlist::kNewPlaylist, playlist::kCurrentPlaylist, playlist::kEmptyPlaylist})
        demo::writeItemTable(data.filePath(name), {}, clock);
    // The index file is written with no content.
    writeFile(data.filePath(library::kIndexFileName), {});
    if (playLog)
        demo::writeTable(data.filePath(playLog::kTableName), playLogFieldDefs(), {}, clock);
}

void writeBroadcasterSwitches(const SuiteRoot& root, std::initializer_list<int> onLines)
{
    // One entry per line, 21 in all, so each index in `onLines` must be from 0 to 20; {0, 3} turns
    // on the first and fourth lines.
    QStringList switches(21, "FALSE");
    for (int line : onLines)
        switches[line] = "TRUE";
    linefile::write(root.file("Plugins.ini"), switches);
    // A shell script that does nothing when run.
    writeFile(root.file("sendrix"), "#!/bin/sh\n", true);
}

std::function<std::unique_ptr<IBroadcasterLink>(int)>
broadcasterLinkFactory(const SuiteRoot& root,
                       std::function<std::unique_ptr<ISendrixApi>()> createApi)
{
    // Both paths and `createApi` are captured by value once, so every link made for any line reads
    // the same switch file and program.
    return [sendrixProgram = root.file("sendrix"), switchFile = root.file("Plugins.ini"),
            createApi = std::move(createApi)](int line) {
        BroadcasterLink::Settings settings;
        settings.switchFile = switchFile;
        settings.switchLine = line;
        settings.sendrixProgram = sendrixProgram;
        settings.createApi = createApi;
        return std::make_unique<BroadcasterLink>(settings);
    };
}

void damageMedia(SimulatedMediaPlayerFactory& players, const QString& path, std::int64_t afterMs)
{
    SimulatedMedia media;
    media.openError = QStringLiteral("Could not determine type of stream.");
    media.openErrorDelayMs = afterMs;
    // The catalogue is keyed by path, so only opens of this exact path fail, after `afterMs` of
    // simulated time.
    players.catalogue().add(path, media);
}

std::vector<int> volumesAfter(const SimulatedMediaPlayerFactory& players, int player,
                              std::int64_t fromMs)
{
    std::vector<int> volumes;
    for (const auto& [atMs, volume] : players.log().volumeTrace(player))
        if (atMs > fromMs)
            volumes.push_back(volume);
    return volumes;
}

} // namespace kelvo::test
