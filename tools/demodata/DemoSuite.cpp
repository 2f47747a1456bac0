/*
 * Builds a demo suite root from fixed tables. build creates the data folder, the playlist folder
 * and three audio folders, then writes in turn the data-path alias, Kelvo.ini and an all-FALSE
 * Plugins.ini, one sox tone file per audioFiles entry, the library table from kItems, empty and
 * saved playlists picked from those library rows, a cart set of the non-music items, an empty play
 * log and the item types. A report line is added after each step. The clock supplies the date
 * stamped on items and is passed to every table writer. Any failure throws Error and leaves what
 * was already written.
 */
#include "tools/demodata/DemoSuite.h"

#include "cart_machine/engine/CartSetFile.h"
#include "library_search/engine/CartSlotFill.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/AliasStore.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/PlaylistTable.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kelvo::demo {
namespace {

// Plugins.ini gets this many FALSE lines; line kTessalySwitchLine (19) of DemoBroadcast falls
// inside them.
constexpr int kPluginLines = 24;

// Formats seconds as HH:MM:SS with two digits each, without wrapping hours at 24. Example: 3725
// gives 01:02:05.
QString timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Adds up each item's HH:mm:ss time in whole seconds. Example: 00:00:08 and 00:00:03 give
// 00:00:11.
QString totalTime(const std::vector<AudioItem>& items)
{
    int seconds = 0;
    for (const AudioItem& item : items)
        seconds +=
            QTime::fromString(item.time, QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 1000;
    return timeText(seconds);
}

struct ItemSpec
{
    const char* artist;
    const char* title;
    const char* type;
    // libraryItems indexes with this unchecked, so it must stay below the length of audioFiles();
    // kItems uses 0 to 11.
    int file; // index into audioFiles()
};

// Several rows share an audio file: the demo needs many items, not many files.
const ItemSpec kItems[] = {
    {"Aurora Lane", "Sunrise", "Music", 0},
    {"Aurora Lane", "Blue Horizon", "Music", 1},
    {"Brass Harbour", "Tide Song", "Music", 2},
    {"Brass Harbour", "Lanterns", "Music", 3},
    {"Cedar Avenue", "Backroads", "Music", 4},
    {"Cedar Avenue", "Paper Kites", "Music", 0},
    {"Dune Theory", "Evening", "Music", 1},
    {"Dune Theory", "Glass Rain", "Music", 2},
    {"Ember & Oak", "Slow Fire", "Music", 3},
    {"Ember & Oak", "It's Late", "Music", 4},
    {"Fjord Lights", "Northbound", "Music", 0},
    {"Fjord Lights", "Caf\u00e9 Noir", "Music", 1},
    {"Station", "Top of the Hour", "Jingle", 5},
    {"Station", "Morning ID", "Jingle", 5},
    {"Station", "Evening ID", "Jingle", 6},
    {"Station", "Weekend Sweep", "Jingle", 6},
    {"Corner Bakery", "Fresh Bread", "Commercial", 7},
    {"City Garage", "Winter Tyres", "Commercial", 7},
    {"Hill Pharmacy", "Open Sundays", "Commercial", 8},
    {"Station", "Weekend Show", "Promotion", 9},
    {"Station", "Request Line", "Promotion", 9},
    {"News Desk", "Headlines", "Report", 10},
    {"News Desk", "Traffic", "Report", 10},
    {"Weather Desk", "Forecast", "Dynamic", 11},
    {"Grove Street", "Open Road", "Music", 2},
    {"Harbour Lights", "Low Tide", "Music", 3},
    {"Iris Bloom", "Petals", "Music", 4},
    {"Juniper", "Afterglow", "Music", 0},
    {"Kestrel", "Wide Skies", "Music", 1},
    {"Lumen", "Nightfall", "Music", 2},
};

// Every item that is not music, one per slot as the search form fills them.
CartSlotSet stationCarts(const std::vector<AudioItem>& items)
{
    constexpr int kCutLength = 23;
    CartSlotSet carts;
    int n = 0;
    for (const AudioItem& item : items) {
        if (item.type == QLatin1String("Music"))
            continue;
        // Slots are filled from the first in library order; kItems has 12 non-music items, at
        // positions 12 to 23.
        CartSlotTexts& slot = carts.at(std::size_t(n++));
        slot.title = shortCartTitle(item.title, kCutLength);
        slot.caption = cartCaption(slot.title, item.time, item.type);
        slot.time = item.time;
        slot.artist = item.artist;
        slot.type = item.type;
        slot.comment = item.comment;
        slot.file = item.mpname;
    }
    // The remaining slots get only an empty caption numbered from 1, so slot n shows n + 1. With
    // 12 slots filled, slot 12 gets emptyCartCaption(13).
    while (n < kCartSlotCount) {
        carts.at(std::size_t(n)).caption = emptyCartCaption(n + 1);
        ++n;
    }
    return carts;
}

} // namespace

// The root is made absolute once, so every path derived from it, including those written into the
// alias and Kelvo.ini, is absolute.
DemoSuite::DemoSuite(QString root, const Clock& clock)
    : m_root(QDir(root).absolutePath()), m_clock(clock)
{
}

QString DemoSuite::dataFolder() const
{
    return QDir(m_root).filePath(QStringLiteral("data"));
}

QString DemoSuite::playlistFolder() const
{
    return QDir(m_root).filePath(QStringLiteral("playlists"));
}

QStringList DemoSuite::audioFolders() const
{
    const QDir root(m_root);
    return {root.filePath(QStringLiteral("audio1")), root.filePath(QStringLiteral("audio2")),
            root.filePath(QStringLiteral("audio3"))};
}

// Paths use backslashes; makeAudio turns them into slashes below the audio folder that each entry
// picks.
std::vector<DemoSuite::AudioFile> DemoSuite::audioFiles()
{
    return {
        {0, QStringLiteral("Music\\Sunrise.mp3"), 8, 440},
        {0, QStringLiteral("Music\\Blue Horizon.wav"), 7, 494},
        {1, QStringLiteral("Music\\Tide Song.mp3"), 9, 523},
        {1, QStringLiteral("Music\\Lanterns.wav"), 6, 587},
        {2, QStringLiteral("Music\\Backroads.mp3"), 8, 659},
        {0, QStringLiteral("Jingles\\Top of the Hour.wav"), 3, 880},
        {0, QStringLiteral("Jingles\\Evening ID.mp3"), 4, 784},
        {1, QStringLiteral("Commercials\\Bakery.mp3"), 6, 698},
        {1, QStringLiteral("Commercials\\Pharmacy.wav"), 5, 392},
        {2, QStringLiteral("Promos\\Weekend Show.mp3"), 5, 349},
        {2, QStringLiteral("Reports\\Headlines.wav"), 10, 330},
        {2, QStringLiteral("Reports\\Forecast.mp3"), 7, 294},
    };
}

std::vector<AudioItem> DemoSuite::libraryItems() const
{
    const auto files = audioFiles();
    // The date is read from the clock once, so every item gets the same year and the same added
    // text.
    const QDate today = m_clock.wallTime().date();
    const QString added =
        QStringLiteral("Added to Database: ") + today.toString(QStringLiteral("MM/dd/yyyy"));
    std::vector<AudioItem> items;
    for (const ItemSpec& spec : kItems) {
        // Items that share a file also share its length and its path.
        const AudioFile& file = files[std::size_t(spec.file)];
        AudioItem item;
        item.artist = QString::fromUtf8(spec.artist);
        item.title = QString::fromUtf8(spec.title);
        item.time = timeText(file.seconds);
        item.type = QString::fromLatin1(spec.type);
        item.mpname = file.mpname;
        item.album = QStringLiteral("Demo Sessions");
        item.year = QString::number(today.year());
        item.comment = QStringLiteral("Demo tone");
        item.endType = QStringLiteral("F");
        item.intro1 = item.fadeInPos = QStringLiteral("00:00:00");
        item.fadeInSp = QStringLiteral("0");
        item.fadeOutPos = QStringLiteral("00:00:00");
        item.fadeOutSp = QStringLiteral("5");
        item.informat = added;
        items.push_back(item);
    }
    return items;
}

void DemoSuite::makeAudio(const AudioFile& file) const
{
    // Backslashes become slashes only for the file on disk, while mpname keeps them in the table.
    // Example: folder 1 and Music\Tide Song.mp3 give <root>/audio2/Music/Tide Song.mp3.
    const QString path =
        QDir(audioFolders()[file.folder]).filePath(QString(file.mpname).replace('\\', '/'));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // -n is sox's null input, so synth makes the whole signal: 44100 Hz, two channels, and a sine
    // at the entry's frequency for its number of seconds at volume 0.3. WAV files are also set to
    // 16 bits.
    QStringList args = {QStringLiteral("-q"),    QStringLiteral("-n"), QStringLiteral("-r"),
                        QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2")};
    if (path.endsWith(QLatin1String(".wav")))
        args << QStringLiteral("-b") << QStringLiteral("16");
    args << path << QStringLiteral("synth") << QString::number(file.seconds)
         << QStringLiteral("sine") << QString::number(file.frequency) << QStringLiteral("vol")
         << QStringLiteral("0.3");
    QProcess sox;
    sox.start(QStringLiteral("sox"), args);
    // Fails on a 60 s time-out, a crash, a non-zero exit or a missing file; the message joins
    // sox's stderr with QProcess's error text.
    if (!sox.waitForFinished(60000) || sox.exitStatus() != QProcess::NormalExit ||
        sox.exitCode() != 0 || !QFileInfo::exists(path))
        throw Error(QStringLiteral("Cannot make the demo audio file %1: %2")
                        .arg(path, QString::fromLocal8Bit(sox.readAllStandardError()).trimmed() +
                                       sox.errorString()));
}

QStringList DemoSuite::build()
{
    QStringList report;
    const QDir data(dataFolder());
    // All five folders are made up front, which also creates the root if it is missing.
    for (const QString& folder : QStringList{dataFolder(), playlistFolder()} + audioFolders())
        if (!QDir().mkpath(folder))
            throw Error(QStringLiteral("Cannot create the folder %1.").arg(folder));

    // The alias is saved before any table is written.
    auto aliases = dbase::AliasStore::inSuiteRoot(m_root);
    aliases.defineAlias(QString::fromLatin1(library::kAlias),
                        {QStringLiteral("PATH=") + dataFolder()});
    aliases.save();
    report << QStringLiteral("aliases.ini: KELVODATA -> %1").arg(dataFolder());

    // Kelvo.ini lists the playlist folder first, then the three audio folders, one path per line.
    linefile::write(QDir(m_root).filePath(QStringLiteral("Kelvo.ini")),
                    QStringList{playlistFolder()} + audioFolders());
    // Overwrites any existing Plugins.ini, so a rebuild clears switches set by earlier runs.
    linefile::write(QDir(m_root).filePath(QStringLiteral("Plugins.ini")),
                    QStringList(kPluginLines, QStringLiteral("FALSE")));
    report << QStringLiteral("Kelvo.ini and Plugins.ini (%1 lines, all FALSE)").arg(kPluginLines);

    // audioFiles() builds a new list on each call; the report calls it again only to count the
    // entries.
    for (const AudioFile& file : audioFiles())
        makeAudio(file);
    report << QStringLiteral("%1 audio files in %2")
                  .arg(audioFiles().size())
                  .arg(audioFolders().join(", "));

    const auto items = libraryItems();
    // Only the library table gets index tags.
    writeItemTable(data.filePath(QString::fromLatin1(library::kTableName)), items, m_clock,
                   libraryIndexTags());
    report << QStringLiteral("LyoDat.dbf with %1 items and its index LYODAT.mdx (tag ARTIST)")
                  .arg(items.size());

    writeItemTable(data.filePath(QString::fromLatin1(playlist::kEmptyPlaylist)), {}, m_clock);
    writeItemTable(data.filePath(QString::fromLatin1(playlist::kNewPlaylist)), {}, m_clock);
    // Picked by position in kItems: Top of the Hour, Sunrise, Fresh Bread, Tide Song and
    // Headlines, whose lengths of 3, 8, 6, 9 and 10 s give a total of 00:00:36. Reordering kItems
    // changes these playlists.
    const std::vector<AudioItem> onAir = {items[12], items[0], items[16], items[2], items[21]};
    writeSavedPlaylist(data.filePath(QString::fromLatin1(playlist::kCurrentPlaylist)), onAir,
                       QStringLiteral("Demo On Air"), totalTime(onAir), m_clock);
    // With lengths of 3, 7, 6, 5, 8, 6, 7 and 10 s, the total is 00:00:52.
    const std::vector<AudioItem> morning = {items[13], items[1],  items[3], items[19],
                                            items[4],  items[17], items[6], items[22]};
    writeSavedPlaylist(QDir(playlistFolder()).filePath(QStringLiteral("Morning Show.dbf")), morning,
                       QStringLiteral("Morning Show"), totalTime(morning), m_clock);
    report << QStringLiteral("NewPlaylist.dbf, EmptyPlaylist.dbf, CurrentPlaylist.dbf (%1 items) "
                             "and the saved playlist \"Morning Show.dbf\"")
                  .arg(onAir.size());

    // The cart set goes into the playlist folder and holds the 12 non-music items.
    writeCartSet(QDir(playlistFolder()).filePath(QStringLiteral("Station Carts.dat")),
                 stationCarts(items));
    report << QStringLiteral("the cart set \"Station Carts.dat\" for Pomwall");

    // The play log gets its fields and no rows.
    writeTable(data.filePath(QString::fromLatin1(playLog::kTableName)), playLogFieldDefs(), {},
               m_clock);
    // The types pass through sortItemTypes before they are written.
    writeItemTypes(
        data.filePath(QString::fromLatin1(library::kTypesFileName)),
        sortItemTypes({"Music", "Jingle", "Commercial", "Promotion", "Report", "Dynamic", "New"}));
    report << QStringLiteral("Analyzer.dbf and Types.ini");
    return report;
}

} // namespace kelvo::demo
