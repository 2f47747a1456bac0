#include "onair_studio/engine/OnAirEngine.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/TableCopy.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/Prompter.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace kelvo {

OnAirEngine::OnAirEngine(Services services)
    : m_s(std::move(services)),
      m_startup(StudioProgram::Tessaly, m_s.root, m_s.session, m_s.data, m_s.notifier),
      m_shuffle(m_s.session, m_rotation, m_shuffleTypes, m_s.random,
                [this](const QString& text) { tell(text); }),
      m_shuffleRotation(m_shuffleTypes,
                        [this](const QString& type) { return m_shuffle.titlesOfType(type); }),
      m_guard(m_s.notifier)
{
    for (auto& player : m_players) {
        player = m_s.players.createPlayer();
        player->setVolume(50);
    }
    m_carts = std::make_unique<CartBank>(
        m_s.players, [this] { return audioFolders(); },
        [this](const StartedItem& item, const QString& why) { tellSkipped(item, why); });
}

OnAirEngine::~OnAirEngine() = default;

StudioStartup::Outcome OnAirEngine::FormActivate()
{
    if (m_started)
        return StudioStartup::Outcome::Skipped;
    m_play.PlaylistBusy = true;
    const bool renewed = renewEmptyCurrentPlaylist();
    if (m_startup.activate() == StudioStartup::Outcome::EndProgram)
        return StudioStartup::Outcome::EndProgram;
    if (renewed)
        m_s.notifier.notice(
            QStringLiteral("The current playlist was an empty file, as a crash or a full disk "
                           "leaves it while it is written, and was made anew from %1. Load a "
                           "playlist to go on air.")
                .arg(QString::fromLatin1(playlist::kEmptyPlaylist)));
    try {
        const QString folder = dataFolder();
        readStartupFiles(folder);
        m_gridCursor =
            std::make_unique<dbase::Cursor>(m_s.session, QString::fromLatin1(library::kAlias),
                                            QString::fromLatin1(playlist::kCurrentPlaylist));
        m_gridCursor->open();
        m_shuffle.open(folder);
        resetStartState();

        Recovery recovery;
        readOrTell([&] {
            recovery = readRecoveryFile(m_s.root.file(QString::fromLatin1(kRecoveryFileName)));
        });
        if (recovery.resume)
            resumeAfterCrash(recovery);
        m_connectPending = true;
        m_started = true;
    } catch (const std::exception& e) {
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
    return StudioStartup::Outcome::Ready;
}

void OnAirEngine::readOrTell(const std::function<void()>& read)
{
    // A file that cannot be read, or is too large to be what its name says,
    // is told and left: the studio must start, with what the other files
    // gave and the defaults.
    try {
        read();
    } catch (const Error& e) {
        m_s.notifier.error(e.text());
    }
}

void OnAirEngine::readStartupFiles(const QString& folder)
{
    const QString shuffleFile =
        dbase::findEntryIgnoringCase(folder, QString::fromLatin1(kShuffleTypesFileName));
    if (!shuffleFile.isEmpty())
        readOrTell([&] { m_shuffleTypes = readItemTypes(shuffleFile, {}); });
    const QString typesFile =
        dbase::findEntryIgnoringCase(folder, QString::fromLatin1(library::kTypesFileName));
    if (!typesFile.isEmpty())
        readOrTell([&] { m_itemTypes = readItemTypes(typesFile, {}); });
    readOrTell([&] { m_settings = readOnAirSettings(folder); });
    readOrTell([&] {
        m_rotation.load(
            dbase::entryPathIgnoringCase(folder, QString::fromLatin1(kRotationFileName)));
    });
}

void OnAirEngine::resetStartState()
{
    m_play.EndReached = false;
    m_play.LiveBreakPending = false;
    m_play.CurrentDeck = 1;
    for (auto& deck : m_decks)
        deck.CueInPassed = false;
    m_air.AirTimesAdvanced = false;
    m_play.HoldOn = false;
    m_play.PlaylistBusy = false;
    afterMove();
}

bool OnAirEngine::renewEmptyCurrentPlaylist()
{
    try {
        m_s.session.aliases().reload();
        const QString folder = dataFolderFromAlias(
            m_s.session.aliases().parameterLines(QString::fromLatin1(library::kAlias)));
        const QString current =
            dbase::findEntryIgnoringCase(folder, QString::fromLatin1(playlist::kCurrentPlaylist));
        const QString empty =
            dbase::findEntryIgnoringCase(folder, QString::fromLatin1(playlist::kEmptyPlaylist));
        // Too short for a table's header, the file holds no row to lose.
        const QFileInfo info(current);
        if (current.isEmpty() || empty.isEmpty() || !info.isFile() ||
            info.size() >= dbase::kFilePrefixSize)
            return false;
        dbase::copyTableFile(empty, current);
        return true;
    } catch (const std::exception&) {
        // The start-up's own check and open say what is wrong.
        return false;
    }
}

bool OnAirEngine::VrDemoButtonExitClick()
{
    return m_s.prompter.confirm() && writeExitFiles();
}

bool OnAirEngine::closeRequested()
{
    // A studio that never started has nothing of its own to write.
    if (!m_started)
        return true;
    const bool busy = !idle(1) || !idle(2) || !idle(3);
    if (busy && !m_s.prompter.confirm())
        return false;
    return writeExitFiles();
}

bool OnAirEngine::writeExitFiles()
{
    try {
        m_rotation.save(
            dbase::entryPathIgnoringCase(dataFolder(), QString::fromLatin1(kRotationFileName)));
        writeRecoveryFileNo(m_s.root.file(QString::fromLatin1(kRecoveryFileName)));
        forgetOnAirRow();
        writeOnAirSettings(dataFolder(), m_settings);
    } catch (const std::exception& e) {
        // The studio stays on air rather than closing with its files half written.
        m_s.notifier.error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void OnAirEngine::FormClose()
{
    for (auto& player : m_players)
        guarded([&] { player->stop(); });
    guarded([&] { m_carts->stopAll(); });
    m_s.clock.sleepFor(150);
    m_s.broadcaster.release();
}

void OnAirEngine::setClockMode(int mode)
{
    if (mode >= 1 && mode <= 3)
        m_settings.clockMode = mode;
}

void OnAirEngine::applyFadeDefaults(int manFade, int dropFade, int dropPercent)
{
    m_settings.manFadeSecs = std::clamp(manFade, 1, 10);
    m_settings.dropFadeSecs = std::clamp(dropFade, 1, 10);
    m_settings.dropPercent = std::clamp(dropPercent, 1, 100);
    try {
        writeOnAirSettings(dataFolder(), m_settings);
    } catch (const std::exception& e) {
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
}

QString OnAirEngine::shufflePanelCaption() const
{
    return m_play.ShuffleMode ? QStringLiteral("Shuffle Mode") : QStringLiteral("Playlist Mode");
}

const QString& OnAirEngine::dataFolder() const
{
    return m_startup.dataFolder();
}

QString OnAirEngine::playlistFolder() const
{
    return m_startup.paths().playlistFolder;
}

void OnAirEngine::tell(const QString& text)
{
    constexpr qsizetype kKept = 20;
    m_message = m_s.clock.wallTime().time().toString(QStringLiteral("HH:mm:ss ")) + text;
    m_messages.append(m_message);
    if (m_messages.size() > kKept)
        m_messages.removeFirst();
}

void OnAirEngine::tellSkipped(const StartedItem& item, const QString& why)
{
    tell(QStringLiteral("Skipped \"%1\" (%2 - %3): %4")
             .arg(item.mpname, item.artist, item.title, why));
}

int OnAirEngine::nowSeconds() const
{
    const QTime time = m_s.clock.wallTime().time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

// Cursor and grid.

dbase::Cursor& OnAirEngine::table() const
{
    return *m_s.data.CPlaylistTable();
}

bool OnAirEngine::tableOpen() const
{
    return m_gridCursor && m_s.data.CPlaylistTable() && table().isOpen();
}

bool OnAirEngine::tableReady() const
{
    return tableOpen() && !table().isEmpty();
}

QString OnAirEngine::field(const char* name) const
{
    if (!m_s.data.CPlaylistTable() || !table().isOpen() || table().isEmpty())
        return {};
    return table().fieldText(QString::fromLatin1(name));
}

PlaylistRowKind OnAirEngine::rowKind() const
{
    return playlistRowKind(field("ARTIST"));
}

void OnAirEngine::moveNext()
{
    table().next();
    afterMove();
}

void OnAirEngine::movePrior()
{
    table().prior();
    afterMove();
}

void OnAirEngine::moveFirst()
{
    table().first();
    afterMove();
}

void OnAirEngine::moveLast()
{
    table().last();
    afterMove();
}

void OnAirEngine::afterMove()
{
    m_onAirArtist = field("ARTIST");
    m_onAirTitle = field("TITLE");
    reloadWorking();
    if (m_gridCursor && m_gridCursor->isOpen() && !table().isEmpty())
        gridVisit(positionOf(table().recNo()));
}

void OnAirEngine::reloadWorking()
{
    m_workCueOut = field("FADEOUTPOS");
    m_workFadeInSp = field("FADEINSP");
}

int OnAirEngine::positionOf(std::uint32_t recNo) const
{
    m_gridCursor->gotoBookmark(dbase::Bookmark{recNo});
    return -m_gridCursor->moveBy(-1000000);
}

void OnAirEngine::gridVisit(int position)
{
    if (position < m_gridTop)
        m_gridTop = position;
    if (position > m_gridTop + AirTimes::kLines - 1)
        m_gridTop = position - (AirTimes::kLines - 1);
}

std::array<OnAirEngine::GridLine, AirTimes::kLines> OnAirEngine::gridLines() const
{
    std::array<GridLine, AirTimes::kLines> lines;
    if (!m_gridCursor || !m_gridCursor->isOpen() || m_gridCursor->recordCount() == 0)
        return lines;
    m_gridCursor->first();
    if (m_gridCursor->moveBy(m_gridTop) < m_gridTop)
        return lines;
    for (auto& line : lines) {
        const auto text = [&](const char* name) {
            return m_gridCursor->fieldText(QString::fromLatin1(name));
        };
        line = {text("ARTIST"), text("TITLE"), text("FADEOUTPOS"), text("ENDTYPE"), text("INTRO1")};
        m_gridCursor->next();
        if (m_gridCursor->eof())
            break;
    }
    return lines;
}

int OnAirEngine::cursorLine() const
{
    if (!tableReady() || !m_gridCursor)
        return 0;
    return positionOf(table().recNo()) - m_gridTop + 1;
}

AirRow OnAirEngine::airRowAtGridCursor() const
{
    AirRow row;
    row.kind = playlistRowKind(m_gridCursor->fieldText(QStringLiteral("ARTIST")));
    if (row.kind != PlaylistRowKind::Item && row.kind != PlaylistRowKind::LiveBreak)
        return row;
    // The panels only show times: a bad field counts as no length rather
    // than holding up the advance that starts the next item.
    const QString cueOutText = m_gridCursor->fieldText(QStringLiteral("FADEOUTPOS"));
    const auto cueOut = timeTextToSeconds(cueOutText == QLatin1String("00:00:00")
                                              ? m_gridCursor->fieldText(QStringLiteral("TIME"))
                                              : cueOutText);
    const auto cueIn = timeTextToSeconds(m_gridCursor->fieldText(QStringLiteral("FADEINPOS")));
    row.seconds = std::max(0, cueOut.value_or(0) - cueIn.value_or(0));
    return row;
}

std::vector<AirRow> OnAirEngine::rowsFromCursor(int count) const
{
    std::vector<AirRow> rows;
    m_gridCursor->gotoBookmark(table().bookmark());
    for (int i = 0; i < count; ++i) {
        rows.push_back(airRowAtGridCursor());
        m_gridCursor->next();
        if (m_gridCursor->eof())
            break;
    }
    return rows;
}

} // namespace kelvo
