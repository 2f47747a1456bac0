/*
 * Drives the playlist editor window. Handlers check that startup reached Ready and that editing is
 * allowed, then work on the playlist table through the shared data services, keep the slider
 * values in step with the current row and recompute the time shown. Work runs inside guarded,
 * which turns any std::exception into a message for the operator, so a failing step leaves the
 * window usable. The rehearsal player is told of table replacements, deletions and exchanges, and
 * is suspended around loading and saving. The playlist name and the autofill rotation memory are
 * read on activation and written on close.
 */
#include "playlist_editor/engine/PlaylistEditorEngine.h"

#include "library_search/engine/SearchEngine.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FileNames.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "playlist_editor/engine/EditorDialogs.h"
#include "playlist_editor/engine/PlaylistWalks.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/Prompter.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/TimeText.h"

#include <QFileInfo>

namespace kelvo {
namespace {

constexpr char kPlaylistNameFile[] = "Playlist.ini";
constexpr char kRotationFile[] = "rotation.dat";
const QString kZeroTime = QStringLiteral("00:00:00");

int secondsOrZero(const QString& text)
{
    // An empty position means no cue point and gives 0.
    return text.isEmpty() ? 0 : editorSeconds(text);
}

int numberOrZero(const QString& text)
{
    // Blank means unset and gives 0; any other text that is not a whole number throws, and guarded
    // reports it.
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

PlaylistEditorEngine::PlaylistEditorEngine(Services services)
    : m_s(services), m_startup(StudioProgram::Runorder, services.root, services.session,
                               services.data, services.notifier),
      m_rehearsal(services.players, services.notifier), m_guard(services.notifier)
{
}

PlaylistEditorEngine::~PlaylistEditorEngine() = default;

dbase::Cursor& PlaylistEditorEngine::table() const
{
    return *m_s.data.NPlaylistTable();
}

dbase::Cursor& PlaylistEditorEngine::library() const
{
    return *m_s.data.MPDATA();
}

dbase::Cursor* PlaylistEditorEngine::working() const
{
    // Null until FormActivate has seen startup become ready, so handlers that check it do nothing
    // before then.
    return m_started ? m_s.data.NPlaylistTable() : nullptr;
}

QString PlaylistEditorEngine::dataFile(const char* name) const
{
    return dbase::entryPathIgnoringCase(dataFolder(), QString::fromLatin1(name));
}

void PlaylistEditorEngine::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        // Cleared so that syncSlidersWithRow, which returns early while busy, is not left blocked
        // after a failure.
        m_busy = false;
        m_s.notifier.error(QString::fromUtf8(e.what()));
    }
}

StudioStartup::Outcome PlaylistEditorEngine::FormActivate()
{
    const StudioStartup::Outcome outcome = m_startup.activate();
    // Any other outcome leaves m_started false, so working() stays null and the table is not
    // touched.
    if (outcome != StudioStartup::Outcome::Ready)
        return outcome;
    m_started = true;
    const SuitePaths& paths = m_startup.paths();
    m_rehearsal.attach(&table(), QStringList(paths.audioFolders.begin(), paths.audioFolders.end()));
    guarded([&] {
        // Trailing rows are stripped before the cursor goes to the first row.
        stripTrailerRows(table());
        table().first();
    });
    // A file that cannot be read, or is too large to be what its name says,
    // is told and leaves the other one read.
    guarded([&] { loadPlaylistName(); });
    guarded([&] { m_rotation.load(dataFile(kRotationFile)); });
    guarded([&] { syncSlidersWithRow(); });
    return outcome;
}

QStringList PlaylistEditorEngine::itemTypes() const
{
    return readItemTypes(dataFile(library::kTypesFileName), AutofillSetup::builtInTypes());
}

void PlaylistEditorEngine::loadPlaylistName()
{
    const QString path = dataFile(kPlaylistNameFile);
    if (QFileInfo::exists(path)) {
        const QStringList lines = linefile::read(path);
        // An empty file gives an empty name; a missing file gets the default name, which is
        // written at once.
        m_name = lines.isEmpty() ? QString() : lines.first();
    } else {
        m_name = QStringLiteral("New Playlist");
        savePlaylistName();
    }
}

void PlaylistEditorEngine::savePlaylistName() const
{
    linefile::write(dataFile(kPlaylistNameFile), {m_name});
}

void PlaylistEditorEngine::syncSlidersWithRow()
{
    if (m_busy || !m_started)
        return;
    const dbase::Cursor& t = table();
    if (t.isEmpty()) {
        m_sliders = Sliders{};
        return;
    }
    const AudioItem row = readAudioItem(t);
    const PlaylistRowKind kind = playlistRowKind(row.artist);
    // Marker rows and rows without a time get length 1; a length of 0 leaves the previous cue
    // maximum in place.
    const int length = (kind == PlaylistRowKind::EndMarker ||
                        kind == PlaylistRowKind::CreatedMarker || row.time.isEmpty())
                           ? 1
                           : editorSeconds(row.time);
    if (length != 0)
        m_sliders.cueMaximum = length;
    // Cue out comes from FADEOUTPOS and cue in from FADEINPOS; the fade lengths come from FADEINSP
    // and FADEOUTSP.
    m_sliders.cueOut = secondsOrZero(row.fadeOutPos);
    m_sliders.fadeIn = numberOrZero(row.fadeInSp);
    m_sliders.fadeOut = numberOrZero(row.fadeOutSp);
    m_sliders.cueIn = secondsOrZero(row.fadeInPos);
}

void PlaylistEditorEngine::setRowField(const char* field, const QString& text)
{
    dbase::Cursor& t = table();
    // Each call puts the record in edit, sets one field and posts it.
    t.edit();
    t.setFieldText(QString::fromLatin1(field), text);
    t.post();
}

void PlaylistEditorEngine::setCueIn(int seconds)
{
    setCuePoint(seconds, m_sliders.cueIn, "FADEINPOS");
}

void PlaylistEditorEngine::setCueOut(int seconds)
{
    setCuePoint(seconds, m_sliders.cueOut, "FADEOUTPOS");
}

void PlaylistEditorEngine::setCuePoint(int seconds, int& slider, const char* field)
{
    guarded([&] {
        if (!working() || jobRunning() || table().isEmpty())
            return;
        const QString time = table().fieldText(QStringLiteral("TIME"));
        // A row without a known length takes no cue point.
        if (time.isEmpty() || time == kZeroTime)
            return;
        // The maximum is refreshed from the row before clamping: with TIME 00:03:00 it becomes
        // 180, and a request of 200 is stored as 180 seconds in editor time text.
        m_sliders.cueMaximum = editorSeconds(time);
        slider = std::clamp(seconds, 0, m_sliders.cueMaximum);
        setRowField(field, editorTimeText(slider));
    });
}

void PlaylistEditorEngine::setFadeInLength(int seconds)
{
    setFadeLength(seconds, m_sliders.fadeIn, "FADEINSP");
}

void PlaylistEditorEngine::setFadeOutLength(int seconds)
{
    setFadeLength(seconds, m_sliders.fadeOut, "FADEOUTSP");
}

void PlaylistEditorEngine::setFadeLength(int seconds, int& slider, const char* field)
{
    guarded([&] {
        // A fade is changed only on rows whose field already holds a value.
        if (!working() || jobRunning() || table().isEmpty() ||
            table().fieldText(QString::fromLatin1(field)).isEmpty())
            return;
        // Fades run from 0 to 20 seconds; 25 is written as "20".
        slider = std::clamp(seconds, 0, 20);
        setRowField(field, QString::number(slider));
    });
}

void PlaylistEditorEngine::setLiveBreakSlider(int position)
{
    m_liveBreakSlider = std::clamp(position, 1, kLiveBreakSteps);
}

QString PlaylistEditorEngine::liveBreakLength() const
{
    // Each slider step is 10 s: position 6 gives 60 seconds as editor time text.
    return editorTimeText(m_liveBreakSlider * 10);
}

void PlaylistEditorEngine::gotoRow(std::uint32_t recno)
{
    guarded([&] {
        // Moving the cursor is refused while rehearsing or while a job runs; going to the current
        // row does nothing.
        if (!working() || m_rehearsal.running() || jobRunning() || recno == table().recNo())
            return;
        table().gotoBookmark({recno});
        syncSlidersWithRow();
    });
}

void PlaylistEditorEngine::StartNewPlaylist()
{
    emptyPlaylist(table(), dataFolder());
    // The rehearsal player must drop the table that was replaced.
    m_rehearsal.tableReplaced();
    m_name = QStringLiteral("New Playlist");
}

void PlaylistEditorEngine::VrDemoNewClick()
{
    // Confirmed before the guarded work, so declining changes nothing.
    if (!working() || !editable() || !m_s.prompter.confirm())
        return;
    guarded([&] {
        StartNewPlaylist();
        m_time.clear();
        syncSlidersWithRow();
    });
}

void PlaylistEditorEngine::loadPlaylist(const QString& path)
{
    if (!working() || !editable())
        return;
    // Suspended outside guarded so the resume below still runs when loading fails, since guarded
    // does not rethrow.
    m_rehearsal.setSuspended(true);
    guarded([&] {
        m_name = kelvo::loadPlaylist(table(), path);
        m_rehearsal.tableReplaced();
        m_timeCaption = QStringLiteral("Full Time");
        m_time = fullTimeWalk(table());
        table().first();
        syncSlidersWithRow();
    });
    m_rehearsal.setSuspended(false);
}

void PlaylistEditorEngine::saveAs(const QString& path)
{
    if (!working() || !editable())
        return;
    m_rehearsal.setSuspended(true);
    guarded([&] {
        // The time is recomputed inside the callback, and the callback's text is handed to
        // savePlaylistAs.
        savePlaylistAs(table(), dataFolder(), path, m_name, [&] {
            m_timeCaption = QStringLiteral("Full Time");
            m_time = fullTimeWalk(table());
            return m_time.text();
        });
        syncSlidersWithRow();
    });
    m_rehearsal.setSuspended(false);
}

std::uint32_t PlaylistEditorEngine::appendRow(const AudioItem& row)
{
    dbase::Cursor& t = table();
    t.last();
    t.insert();
    writeAudioItem(t, row);
    t.post();
    // The new row's record number, read after post.
    return t.recNo();
}

std::uint32_t PlaylistEditorEngine::rowBeforeInsertion()
{
    dbase::Cursor& t = table();
    const std::uint32_t current = t.recNo();
    // Without a current row there is nothing to place after.
    if (current == 0)
        return 0;
    // Moves the cursor on. A row after the current one means an insertion in the middle, and the
    // current row is returned to place after; on the last row 0 is returned, since appending
    // already puts the item there.
    t.next();
    return t.eof() ? 0 : current;
}

void PlaylistEditorEngine::measureCurrentRow()
{
    m_rehearsal.StartLengthMeasurement(1);
}

void PlaylistEditorEngine::VrDemoNewItemClick()
{
    if (!working() || !editable())
        return;
    guarded([&] {
        const std::uint32_t after = rowBeforeInsertion();
        // After OK, the library's current row is the chosen item.
        if (!m_s.dialogs.pickLibraryItem())
            return;
        const std::uint32_t row = appendRow(readAudioItem(library()));
        // A middle insertion is recorded as a pending placement after that row; an insertion at
        // the end is selected, shown on the sliders and measured at once.
        if (after != 0) {
            m_placeAfter = after;
            m_placeRow = row;
            m_jobPlace = true;
        } else {
            table().last();
            syncSlidersWithRow();
            measureCurrentRow();
        }
    });
}

void PlaylistEditorEngine::VrDemoRemoveClick()
{
    if (!working() || !editable())
        return;
    try {
        const std::uint32_t recno = table().recNo();
        if (recno == 0)
            return;
        table().deleteRecord();
        // The rehearsal player is told the deleted record number before the table is refreshed.
        m_rehearsal.rowDeleted(recno);
        table().refresh();
    } catch (const Error&) {
        // Removing from an empty playlist does nothing.
    }
    guarded([&] { syncSlidersWithRow(); });
}

std::uint32_t PlaylistEditorEngine::exchange(bool up)
{
    const std::uint32_t moved = table().recNo();
    // The neighbour's record number, or 0 when no rows were exchanged; only a real exchange
    // reaches the rehearsal player.
    const std::uint32_t neighbour = up ? moveRowUp(table()) : moveRowDown(table());
    if (neighbour != 0)
        m_rehearsal.rowsExchanged(moved, neighbour);
    return neighbour;
}

void PlaylistEditorEngine::VrDemoMUpClick()
{
    if (working() && editable())
        guarded([&] {
            exchange(true);
            syncSlidersWithRow();
        });
}

void PlaylistEditorEngine::VrDemoMDownClick()
{
    if (working() && editable())
        guarded([&] {
            exchange(false);
            syncSlidersWithRow();
        });
}

void PlaylistEditorEngine::VrDemoDJBreakClick()
{
    if (!working() || !editable())
        return;
    const std::optional<QString> comment = m_s.prompter.liveBreakComment();
    // Cancelling the comment adds no row.
    if (!comment)
        return;
    guarded([&] {
        const std::uint32_t after = rowBeforeInsertion();
        dbase::Cursor& t = table();
        t.last();
        t.insert();
        writeLiveBreakRow(t, *comment, liveBreakLength());
        t.post();
        // Placed like a new item: a pending placement when the cursor was not on the last row.
        if (after != 0) {
            m_placeAfter = after;
            m_placeRow = t.recNo();
            m_jobPlace = true;
        }
        syncSlidersWithRow();
    });
}

void PlaylistEditorEngine::VrDemoRecalculateClick()
{
    if (working() && editable())
        guarded([&] {
            m_timeCaption = QStringLiteral("Full Time");
            m_time = fullTimeWalk(table());
            syncSlidersWithRow();
        });
}

void PlaylistEditorEngine::VrDemoButtonCurrentClick()
{
    if (working() && editable())
        guarded([&] {
            m_timeCaption = QStringLiteral("Current");
            m_time = currentTimeWalk(table());
        });
}

std::vector<ResultRow> PlaylistEditorEngine::printRows()
{
    std::vector<ResultRow> rows;
    if (!working() || !editable())
        return rows;
    guarded([&] {
        m_timeCaption = QStringLiteral("Full Time");
        m_time = fullTimeWalk(table());
        // A separate cursor, opened once on the same table, so reading the report does not move
        // the editor's cursor.
        if (!m_printTable) {
            m_printTable =
                std::make_unique<dbase::Cursor>(m_s.session, QString::fromLatin1(library::kAlias),
                                                QString::fromLatin1(playlist::kNewPlaylist));
            m_printTable->open();
        }
        dbase::Cursor& report = *m_printTable;
        // Load and New put a new file in the table's place; the report
        // follows it instead of reading the one it opened.
        report.reopen();
        report.first();
        // Rows read before a failure are still returned.
        while (!report.isEmpty() && !report.eof()) {
            rows.push_back({report.fieldText(QStringLiteral("ARTIST")),
                            report.fieldText(QStringLiteral("TITLE")),
                            report.fieldText(QStringLiteral("TIME")),
                            report.fieldText(QStringLiteral("TYPE"))});
            report.next();
        }
        syncSlidersWithRow();
    });
    return rows;
}

void PlaylistEditorEngine::VrDemoButtonStartClick()
{
    if (working() && !jobRunning())
        guarded([&] { m_rehearsal.VrDemoButtonStartClick(); });
}

void PlaylistEditorEngine::VrDemoButtonStopClick()
{
    // Stopping is always allowed; starting needs a working table and no running job.
    guarded([&] { m_rehearsal.VrDemoButtonStopClick(); });
}

bool PlaylistEditorEngine::VrDemoButtonExitClick()
{
    // False when the operator declines, so the window stays open.
    if (!m_s.prompter.confirm())
        return false;
    closeWithoutAsking();
    return true;
}

void PlaylistEditorEngine::closeWithoutAsking()
{
    // Nothing is written unless startup completed, so an aborted start leaves the files as they
    // were.
    if (m_started) {
        guarded([&] {
            savePlaylistName();
            m_rotation.save(dataFile(kRotationFile));
        });
    }
}

void PlaylistEditorEngine::FormClose()
{
    m_rehearsal.stopAll();
}

void PlaylistEditorEngine::TimerFadeTimer()
{
    if (!m_started)
        return;
    // Remembered so the sliders are resynced only when the rehearsal timer moved the cursor to
    // another row.
    const std::uint32_t before = table().recNo();
    m_guard.run([&] {
        m_rehearsal.TimerFadeTimer();
        if (table().recNo() != before)
            syncSlidersWithRow();
    });
}

} // namespace kelvo
