#include "library_search/engine/SearchEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "playlist_editor/engine/EditorDialogs.h"
#include "playlist_editor/engine/PlaylistEditorEngine.h"
#include "playlist_editor/engine/PlaylistWalks.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/TMP3Data.h"

#include <utility>
namespace kelvo {
namespace {

const QString kZeroRowTime = QStringLiteral("00:00:00");

AudioItem unresolvedImportRow(const ImportRecord& record)
{
    const QString error = QStringLiteral("Error");
    const QString notAvailable = QStringLiteral("Import not available");
    AudioItem row;
    row.artist = record.artist;
    row.title = record.title;
    row.time = row.intro1 = row.fadeInPos = row.fadeOutPos = kZeroRowTime;
    row.type = row.mpname = row.album = row.year = error;
    row.comment = row.informat = notAvailable;
    row.endType = QStringLiteral("C");
    row.fadeInSp = row.fadeOutSp = QStringLiteral("0");
    // The row holds what its columns hold, as the engine cut it: YEAR keeps
    // "Erro", a longer imported artist or title its first characters. The
    // table refuses a text too long for its column.
    auto values = row.values();
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i].truncate(kAudioItemWidths[i]);
    return AudioItem::fromValues(values);
}

// Why the playlist cannot hold the row (a byte its code page leaves
// undefined, say), or empty.
QString refusal(const dbase::Cursor& playlist, const AudioItem& row)
{
    const auto values = row.values();
    try {
        for (std::size_t i = 0; i < values.size(); ++i)
            playlist.checkFieldText(
                playlist.table()->requireField(QString::fromLatin1(kAudioItemFields[i])),
                values[i]);
    } catch (const Error& error) {
        return error.text();
    }
    return {};
}

} // namespace

bool PlaylistEditorEngine::jobPending() const
{
    return m_jobAutofill || m_jobPlace || m_jobImport || m_jobEvent || jobRunning() ||
           m_rehearsal.measuring();
}

void PlaylistEditorEngine::TimerBlinkTimer()
{
    // A modal dialog inside a job lets the timer fire again: one pass at a time.
    if (!m_started || m_pumping)
        return;
    m_pumping = true;
    // Each mark is cleared before its job runs, so a failing job runs once.
    guarded([&] {
        if (m_rehearsal.finishLengthMeasurement())
            syncSlidersWithRow();
    });
    if (m_jobAutofill) {
        m_jobAutofill = false;
        guarded([&] { runAutofill(); });
    }
    if (m_jobPlace) {
        m_jobPlace = false;
        guarded([&] { placeNewRow(); });
    }
    if (m_jobImport) {
        m_jobImport = false;
        guarded([&] { runImport(); });
    }
    if (m_jobEvent) {
        m_jobEvent = false;
        guarded([&] { runEvent(); });
    }
    m_busy = jobRunning();
    m_pumping = false;
}

void PlaylistEditorEngine::continueJob()
{
    // A question asked at the end of an import opens its own event loop.
    if (!m_started || m_pumping || !jobRunning())
        return;
    m_pumping = true;
    runJobSlice();
    m_pumping = false;
}

std::optional<PlaylistEditorEngine::Progress> PlaylistEditorEngine::progress() const
{
    if (m_fill)
        return Progress{m_time.seconds(), m_fill->target()};
    if (m_importing)
        return Progress{m_importNext, m_importing->recordCount()};
    return std::nullopt;
}

void PlaylistEditorEngine::runJobSlice()
{
    guarded([&] {
        try {
            const std::int64_t deadline = m_s.clock.nowMs() + kSliceMs;
            bool done = false;
            for (int i = 0; i < kSliceSteps && !done && m_s.clock.nowMs() < deadline; ++i)
                done = jobStep();
            if (done && m_fill)
                finishAutofill();
            else if (done && m_importing)
                finishImport();
        } catch (...) {
            m_fill.reset();
            m_importing.reset();
            throw;
        }
    });
    m_busy = jobRunning();
}

bool PlaylistEditorEngine::jobStep()
{
    if (m_fill)
        return m_fill->drawNext(m_time);
    if (m_importNext >= m_importing->recordCount())
        return true;
    const ImportRecord record = m_importing->record(m_importNext++, true);
    dbase::Cursor& lib = library();
    lib.setCaseInsensitive(true);
    lib.setFilter(dbase::Filter::both(
        dbase::Filter::group(dbase::Filter::equals(QStringLiteral("ARTIST"), record.artist)),
        dbase::Filter::group(dbase::Filter::equals(QStringLiteral("TITLE"), record.title)),
        QStringLiteral("and")));
    lib.setFiltered(true);
    const AudioItem found = lib.isEmpty() ? AudioItem{} : readAudioItem(lib);
    const AudioItem row =
        !found.artist.isEmpty() && !found.title.isEmpty() ? found : unresolvedImportRow(record);
    // Named once the import is over; the records after it go on.
    if (const QString why = refusal(table(), row); !why.isEmpty())
        m_importRefused << QStringLiteral("Record %1: %2").arg(m_importNext).arg(why);
    else
        appendRow(row);
    return m_importNext >= m_importing->recordCount();
}

void PlaylistEditorEngine::requestAutofill(AutofillRequest request)
{
    if (!working() || !editable())
        return;
    m_autofill = std::move(request);
    m_jobAutofill = true;
}

void PlaylistEditorEngine::runAutofill()
{
    StartNewPlaylist();
    m_time.clear();
    m_busy = true;
    m_fill = std::make_unique<Autofill>(
        library(), table(), m_rotation, m_s.random,
        dbase::entryPathIgnoringCase(dataFolder(), QString::fromLatin1(library::kTypesFileName)),
        m_autofill);
    runJobSlice();
}

void PlaylistEditorEngine::finishAutofill()
{
    // The rotation as the fill used it (taken from Types.ini when it was empty).
    m_autofill = m_fill->request();
    m_fill.reset();
    m_busy = false;
    table().first();
    syncSlidersWithRow();
}

// The new row goes right below the row that was current when the insertion
// began; rows are known by their record numbers, never by their texts.
void PlaylistEditorEngine::placeNewRow()
{
    dbase::Cursor& t = table();
    m_busy = true;
    try {
        t.gotoBookmark({m_placeAfter});
        const int target = rowPosition(t) + 1;
        t.gotoBookmark({m_placeRow});
        while (rowPosition(t) > target) {
            if (exchange(true) == 0)
                break;
        }
    } catch (const NotFound&) {
        // A row taken away meanwhile: the new row stays where it is.
    }
    m_busy = false;
    syncSlidersWithRow();
    measureCurrentRow();
}

void PlaylistEditorEngine::requestImport(const ImportStructure& structure, const QString& file)
{
    if (!working() || !editable())
        return;
    const QString problem = structure.problem();
    if (!problem.isEmpty()) {
        m_s.notifier.error(problem);
        return;
    }
    guarded([&] {
        StartNewPlaylist();
        m_time.clear();
        m_importStructure = structure;
        m_importFile = file;
        m_jobImport = true;
        syncSlidersWithRow();
    });
}

void PlaylistEditorEngine::runImport()
{
    m_importing = std::make_unique<ImportFile>(m_importFile, m_importStructure);
    m_importNext = 0;
    m_importRefused.clear();
    m_busy = true;
    runJobSlice();
}

void PlaylistEditorEngine::finishImport()
{
    m_importing.reset();
    m_busy = false;
    m_timeCaption = QStringLiteral("Full Time");
    m_time = fullTimeWalk(table());
    if (!m_importRefused.isEmpty())
        m_s.notifier.error(std::exchange(m_importRefused, {}).join(QLatin1Char('\n')));
    resolveImport();
    syncSlidersWithRow();
}

// Each unresolved row in turn, from the first; the rows are taken as they
// stand before any answer, so rows that look alike are all offered.
void PlaylistEditorEngine::resolveImport()
{
    dbase::Cursor& t = table();
    const auto rows = t.visibleRows();
    const std::vector<std::uint32_t> order(rows->begin(), rows->end());
    for (const std::uint32_t recno : order) {
        t.gotoBookmark({recno});
        if (!resolveRow())
            break;
    }
    t.first();
}

// False when the operator ended the check.
bool PlaylistEditorEngine::resolveRow()
{
    dbase::Cursor& t = table();
    while (t.fieldText(QStringLiteral("TYPE")) == QLatin1String("Error")) {
        const QString shown =
            t.fieldText(QStringLiteral("ARTIST")) + " - " + t.fieldText(QStringLiteral("TITLE"));
        switch (m_s.dialogs.unresolvedImportRow(shown)) {
        case EditorDialogs::ImportAnswer::LeaveMarked:
            return true;
        case EditorDialogs::ImportAnswer::Delete:
            m_rehearsal.rowDeleted(t.recNo());
            t.deleteRecord();
            return true;
        case EditorDialogs::ImportAnswer::CancelCheck:
            return false;
        case EditorDialogs::ImportAnswer::Alternative:
            library().setFiltered(false);
            m_s.search.setFilterText({});
            m_s.search.typeTextChanged(QString::fromLatin1(kAllTypes));
            if (m_s.dialogs.pickLibraryItem()) {
                t.edit();
                writeAudioItem(t, readAudioItem(library()));
                t.post();
            }
            break;
        }
    }
    return true;
}

bool PlaylistEditorEngine::prepareEvent()
{
    if (!working() || !editable())
        return false;
    bool ready = false;
    guarded([&] {
        m_timeCaption = QStringLiteral("Full Time");
        m_time = fullTimeWalk(table());
        ready = !m_time.capped();
        syncSlidersWithRow();
    });
    return ready;
}

void PlaylistEditorEngine::requestEvent(const AudioItem& event, int seconds)
{
    if (!working() || !editable() || event.artist.isEmpty())
        return;
    m_event = event;
    m_eventAt = seconds;
    m_eventEnd = m_time.seconds();
    m_jobEvent = true;
}

// Moves the event row X up from the end until the row R above it is the one
// that is playing when the event is due; returns R's start, nothing when X
// stays at the end or no row above it plays at that time. An event due
// exactly where a row starts goes before that row, which then plays whole.
std::optional<int> PlaylistEditorEngine::placeEvent(int eventAt, int end)
{
    dbase::Cursor& t = table();
    int start = end;
    int x = rowPosition(t);
    while (start > eventAt && x > 0) {
        moveToPosition(t, x - 1);
        start -= rowLengthSeconds(readAudioItem(t));
        if (start < eventAt)
            return start;
        moveToPosition(t, x);
        exchange(true);
        --x;
    }
    return std::nullopt;
}

void PlaylistEditorEngine::runEvent()
{
    dbase::Cursor& t = table();
    const int eventAt = m_eventAt;
    const int end = m_eventEnd;
    m_busy = true;
    appendRow(m_event);
    const std::optional<int> start = placeEvent(eventAt, end);
    if (start) {
        // The current row is R: cut it to end where the event begins.
        const QString cueIn = t.fieldText(QStringLiteral("FADEINPOS"));
        const int cueOut = eventAt - *start + (cueIn.isEmpty() ? 0 : editorSeconds(cueIn));
        const bool hadCueOut = t.fieldText(QStringLiteral("FADEOUTPOS")) != kZeroRowTime;
        t.edit();
        t.setFieldText(QStringLiteral("FADEOUTPOS"), editorTimeText(cueOut));
        if (!hadCueOut)
            t.setFieldText(QStringLiteral("FADEOUTSP"), QStringLiteral("5"));
        t.post();
    }
    const QString time = t.fieldText(QStringLiteral("TIME"));
    const QString cueOut = t.fieldText(QStringLiteral("FADEOUTPOS"));
    if (!time.isEmpty() && !cueOut.isEmpty() && editorSeconds(cueOut) > editorSeconds(time)) {
        t.edit();
        t.setFieldText(QStringLiteral("FADEOUTPOS"), kZeroRowTime);
        t.setFieldText(QStringLiteral("FADEOUTSP"), QStringLiteral("0"));
        t.post();
    }
    if (start)
        t.next();
    m_busy = false;
    syncSlidersWithRow();
    measureCurrentRow();
}

} // namespace kelvo
