#include "onair_studio/engine/editing/OnAirEditor.h"

#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/Table.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/Prompter.h"
#include "studio_common/TimeText.h"

#include <algorithm>
#include <utility>

namespace kelvo {
namespace {

constexpr int kSecondsPerStep = 10;

bool sameArtistAndTitle(const AudioItem& row, const QString& artist, const QString& title)
{
    return row.artist == artist && row.title == title;
}

} // namespace

OnAirEditor::OnAirEditor(Services services) : m_s(std::move(services)), m_guard(m_s.notifier) {}

OnAirEditor::~OnAirEditor()
{
    // However the editor goes, a new row never stays behind the trailer.
    if (m_positioning && open())
        guarded([&] { placeWaitingRow(); });
}

void OnAirEditor::guarded(const std::function<void()>& work)
{
    if (m_guard.run(work))
        return;
    if (m_positioning) {
        m_positioning = false;
        m_s.studio.setEditorPlacing(false);
    }
}

bool OnAirEditor::runForWindow(const std::function<void()>& work)
{
    return m_s.studio.runForWindow(work);
}

bool OnAirEditor::open() const
{
    return m_s.cursor.isOpen();
}

bool OnAirEditor::onRow() const
{
    if (!open())
        return false;
    // A top-up takes the trailer out and writes it anew: when that took the
    // row the editor stood on, it goes to the first row instead of showing
    // nothing.
    if (m_s.cursor.isEmpty() && m_s.cursor.recordCount() > 0)
        m_s.cursor.first();
    return !m_s.cursor.isEmpty();
}

void OnAirEditor::FormActivate()
{
    guarded([&] {
        m_s.cursor.close();
        openList();
    });
}

bool OnAirEditor::openList()
{
    try {
        m_s.cursor.open(0);
    } catch (const dbase::TableLocked& e) {
        if (!std::exchange(m_listUnread, true))
            say(QStringLiteral("The list cannot be read now: %1 It is shown here as soon as it "
                               "can be read.")
                    .arg(e.text()));
        return false;
    }
    if (std::exchange(m_listUnread, false))
        m_message.clear();
    LocateOnAirRow();
    return true;
}

std::optional<QString> OnAirEditor::underListLock(const std::function<void()>& change)
{
    std::optional<dbase::Table::WriteHold> hold;
    try {
        hold.emplace(*m_s.cursor.table(), 0);
    } catch (const dbase::TableLocked& e) {
        return e.text();
    }
    change();
    return std::nullopt;
}

void OnAirEditor::changeNow(const QString& what, const std::function<void()>& change)
{
    if (!open())
        return;
    if (const std::optional<QString> why = underListLock(change))
        say(QStringLiteral("%1 was not done: %2 The list is as it was; try again once it can "
                           "be written.")
                .arg(what, *why));
    else if (!m_waitingRow)
        m_message.clear();
}

void OnAirEditor::TimerTrackerTimer()
{
    guarded([&] {
        m_tracker = m_s.studio.tracker();
        m_toCue = m_s.studio.toCue();
        if (m_listUnread && !openList())
            return;
        if (m_waitingRow && open())
            storeWaitingRow();
        if (m_positioning && open())
            placeWaitingRow();
    });
}

void OnAirEditor::VrDemoButtonBackClick()
{
    guarded([&] {
        if (!open())
            return;
        // What waits is stored before the editor lets go of the playlist,
        // when the list can take it now; else the studio's line says what
        // was not done.
        if (m_waitingRow && !storeWaitingRow()) {
            const AudioItem row = *std::exchange(m_waitingRow, std::nullopt);
            m_s.studio.tellOperator(
                QStringLiteral("\"%1 - %2\" was not inserted: the list could not be written. "
                               "Insert it again once it can.")
                    .arg(row.artist, row.title));
        }
        if (m_positioning && !placeWaitingRow())
            m_s.studio.tellOperator(m_message);
        m_s.cursor.close();
    });
}

// Reading and moving.

std::vector<AudioItem> OnAirEditor::rows() const
{
    std::vector<AudioItem> all;
    if (!onRow())
        return all;
    const dbase::Bookmark here = m_s.cursor.bookmark();
    m_s.cursor.first();
    while (!m_s.cursor.eof()) {
        all.push_back(readAudioItem(m_s.cursor));
        m_s.cursor.next();
    }
    m_s.cursor.gotoBookmark(here);
    return all;
}

AudioItem OnAirEditor::itemAt(int position) const
{
    const dbase::Bookmark here = m_s.cursor.bookmark();
    gotoPosition(position);
    AudioItem row = readAudioItem(m_s.cursor);
    m_s.cursor.gotoBookmark(here);
    return row;
}

void OnAirEditor::gotoPosition(int position) const
{
    m_s.cursor.first();
    m_s.cursor.moveBy(position);
}

int OnAirEditor::rowCount() const
{
    return open() ? int(m_s.cursor.recordCount()) : 0;
}

int OnAirEditor::selectedPosition() const
{
    if (!onRow())
        return -1;
    const dbase::Bookmark here = m_s.cursor.bookmark();
    const int position = -m_s.cursor.moveBy(-rowCount());
    m_s.cursor.gotoBookmark(here);
    return position;
}

AudioItem OnAirEditor::selected() const
{
    return onRow() ? readAudioItem(m_s.cursor) : AudioItem{};
}

std::vector<OnAirEditor::Line> OnAirEditor::lines() const
{
    std::vector<Line> result;
    for (const AudioItem& row : rows())
        result.push_back({row.artist, row.title, row.type, row.time, row.endType});
    return result;
}

QString OnAirEditor::onAirArtist() const
{
    // The studio's item on air, also when it is in no row of the list.
    return m_s.studio.field("ARTIST");
}

QString OnAirEditor::onAirTitle() const
{
    return m_s.studio.field("TITLE");
}

bool OnAirEditor::isMarker(const AudioItem& row) const
{
    const PlaylistRowKind kind = playlistRowKind(row.artist);
    return kind == PlaylistRowKind::EndMarker || kind == PlaylistRowKind::CreatedMarker;
}

std::uint32_t OnAirEditor::onAirRecord() const
{
    if (!open() || !m_s.onAir.isOpen() || m_s.onAir.isEmpty() ||
        m_s.cursor.table() != m_s.onAir.table() || m_s.studio.onAirItemOffList())
        return 0;
    return m_s.onAir.recNo();
}

std::uint32_t OnAirEditor::recordAt(int position) const
{
    const dbase::Bookmark here = m_s.cursor.bookmark();
    gotoPosition(position);
    const std::uint32_t record = m_s.cursor.recNo();
    m_s.cursor.gotoBookmark(here);
    return record;
}

bool OnAirEditor::isOnAir(int position) const
{
    if (!m_s.onAir.isOpen() || m_s.onAir.isEmpty())
        return false;
    if (const std::uint32_t record = onAirRecord())
        return recordAt(position) == record;
    return sameArtistAndTitle(itemAt(position), onAirArtist(), onAirTitle());
}

void OnAirEditor::selectRow(int position)
{
    guarded([&] {
        if (m_positioning || !onRow())
            return;
        gotoPosition(std::clamp(position, 0, rowCount() - 1));
        DBEditArtistChange();
    });
}

void OnAirEditor::DBEditArtistChange()
{
    if (m_positioning || !onRow())
        return;
    const auto artistIs = [&](const char* marker) {
        return m_s.cursor.fieldText(QStringLiteral("ARTIST")) == QLatin1String(marker);
    };
    if (artistIs(playlist::kCreatedMarkerArtist))
        m_s.cursor.prior();
    if (artistIs(playlist::kEndMarkerArtist))
        m_s.cursor.prior();
}

void OnAirEditor::LocateOnAirRow()
{
    if (!onRow())
        return;
    m_positioning = true;
    if (const std::uint32_t record = onAirRecord()) {
        try {
            m_s.cursor.gotoBookmark({record});
            m_positioning = false;
            return;
        } catch (const NotFound&) {
            // Gone since: looked for by its content.
        }
    }
    const QString artist0 = onAirArtist();
    const QString title0 = onAirTitle();
    QString artist1 = artist0;
    QString title1 = title0;
    int fallback = 0;
    if (m_s.onAir.isOpen() && !m_s.onAir.isEmpty()) {
        try {
            m_s.cursor.gotoBookmark(m_s.onAir.bookmark());
        } catch (const NotFound&) {
            // Another program deleted the row on air: no row follows it.
            m_s.cursor.first();
        }
        fallback = selectedPosition();
        m_s.cursor.next();
        if (!m_s.cursor.eof()) {
            artist1 = m_s.cursor.fieldText(QStringLiteral("ARTIST"));
            title1 = m_s.cursor.fieldText(QStringLiteral("TITLE"));
        }
    }
    // From the end upward, to the first row at most: the pair of the on-air
    // row and its follower. Without such a pair (the on-air row is the last
    // one) the on-air row itself is shown.
    const std::vector<AudioItem> all = rows();
    int found = fallback;
    for (int p = int(all.size()) - 1; p >= 1; --p) {
        if (sameArtistAndTitle(all[std::size_t(p)], artist1, title1) &&
            sameArtistAndTitle(all[std::size_t(p - 1)], artist0, title0)) {
            found = p - 1;
            break;
        }
    }
    gotoPosition(found);
    m_positioning = false;
}

// Changes.

void OnAirEditor::rememberNeighbours()
{
    m_row1 = RowKey::of(selected());
    m_row1Record = onRow() ? m_s.cursor.recNo() : 0;
    m_s.cursor.next();
    DBEditArtistChange();
    m_row2 = RowKey::of(selected());
}

void OnAirEditor::VrDemoButtonInsertClick()
{
    guarded([&] {
        if (!open() || m_positioning || waitingRefused())
            return;
        const dbase::Bookmark origin = m_s.cursor.bookmark();
        rememberNeighbours();
        const std::optional<AudioItem> chosen =
            m_s.chooseItem ? m_s.chooseItem() : std::optional<AudioItem>();
        // The chooser waits for the operator: a close meanwhile (a signal,
        // the session's end) let go of the playlist, and nothing is left to do.
        if (!open())
            return;
        if (!chosen) {
            if (origin.isValid())
                m_s.cursor.gotoBookmark(origin);
            return;
        }
        insertRow(*chosen);
    });
}

void OnAirEditor::VrDemoDJBreakClick()
{
    guarded([&] {
        if (!open() || m_positioning || waitingRefused())
            return;
        const std::optional<QString> comment = m_s.prompter.liveBreakComment();
        if (!comment || !open())
            return;
        rememberNeighbours();
        const QString none = QStringLiteral("none");
        const QString zero = QStringLiteral("00:00:00");
        const QString length = liveBreakLength();
        const QString liveBreak = QString::fromLatin1(playlist::kLiveBreakArtist);
        AudioItem row;
        row.artist = liveBreak;
        row.title = *comment;
        row.time = length;
        row.fadeOutPos = length;
        row.type = QString::fromLatin1(playlist::kLiveBreakType);
        row.mpname = row.album = row.year = none;
        row.comment = row.informat = liveBreak;
        row.endType = QStringLiteral("C");
        row.intro1 = row.fadeInPos = zero;
        row.fadeInSp = row.fadeOutSp = QStringLiteral("0");
        insertRow(row);
    });
}

void OnAirEditor::insertRow(const AudioItem& row)
{
    m_waitingRow = row;
    const std::uint32_t onAir = onAirRecord();
    m_waitingAfterOnAir = onAir != 0 && onAir == m_row1Record;
    storeWaitingRow();
}

bool OnAirEditor::storeWaitingRow()
{
    const AudioItem row = *m_waitingRow;
    const std::optional<QString> why = underListLock([&] {
        m_waitingRow.reset();
        m_message.clear();
        // Asked for after the item on air, it plays next: while it waited
        // another item may have come on air.
        const std::uint32_t onAir = onAirRecord();
        if (m_waitingAfterOnAir && onAir != 0 && onAir != m_row1Record) {
            m_s.cursor.gotoBookmark({onAir});
            rememberNeighbours();
        }
        appendRow(row);
    });
    if (!why)
        return true;
    say(QStringLiteral("\"%1 - %2\" waits to be inserted: %3 It is inserted as soon as the list "
                       "can be written.")
            .arg(row.artist, row.title, *why));
    return false;
}

bool OnAirEditor::placeWaitingRow()
{
    const std::optional<QString> why = underListLock([&] { placeNewRow(); });
    if (!why)
        return true;
    // The studio plays on meanwhile: the new row stands after the trailer,
    // where nothing plays it.
    m_s.studio.setEditorPlacing(false);
    const AudioItem row = itemAt(rowCount() - 1);
    say(QStringLiteral("\"%1 - %2\" waits at the end of the list for its place: %3 It is placed "
                       "as soon as the list can be written.")
            .arg(row.artist, row.title, *why));
    return false;
}

void OnAirEditor::appendRow(const AudioItem& item)
{
    // From the post until the row stands in its place the playlist is busy:
    // no deck logic and no shuffle top-up work on it in between.
    m_s.studio.setEditorPlacing(true);
    m_positioning = true;
    m_s.cursor.append();
    writeAudioItem(m_s.cursor, item);
    m_s.cursor.post();
    // Inserted after the last item: its place is known at once.
    if (m_row1.artist == m_row2.artist && m_row1.title == m_row2.title) {
        m_onAirRecord = onAirRecord();
        placeBeforeTrailer();
        finishChange();
    }
}

void OnAirEditor::placeNewRow()
{
    m_onAirRecord = onAirRecord();
    const std::vector<AudioItem> all = rows();
    const int last = int(all.size()) - 1;
    // The rows above the new one keep their places while it climbs: the
    // place is found first, after the selected row's record; by the
    // remembered neighbours' content only when that row is gone.
    int target = placeAfterRow1();
    for (int n = last; target < 0 && n >= 2; --n) {
        if (RowKey::of(all[std::size_t(n - 1)]) == m_row2 &&
            RowKey::of(all[std::size_t(n - 2)]) == m_row1) {
            target = n - 1;
            break;
        }
    }
    if (target < 0) {
        // The neighbours are gone: the row plays last rather than standing
        // above the row on air or after the end marker.
        placeBeforeTrailer();
    } else {
        for (int n = last; n > target; --n)
            exchangeWithAbove(n);
        gotoPosition(target);
    }
    finishChange();
}

int OnAirEditor::placeAfterRow1() const
{
    if (m_row1Record == 0)
        return -1;
    const dbase::Bookmark here = m_s.cursor.bookmark();
    int found = -1;
    int position = 0;
    for (m_s.cursor.first(); !m_s.cursor.eof(); m_s.cursor.next(), ++position) {
        if (m_s.cursor.recNo() == m_row1Record) {
            if (RowKey::of(readAudioItem(m_s.cursor)) == m_row1)
                found = position + 1;
            break;
        }
    }
    m_s.cursor.gotoBookmark(here);
    return found;
}

void OnAirEditor::placeBeforeTrailer()
{
    const std::vector<AudioItem> all = rows();
    int position = int(all.size()) - 1;
    int markers = 0;
    for (int p = position - 1; p >= 0 && isMarker(all[std::size_t(p)]); --p)
        ++markers;
    for (int step = 0; step < markers; ++step, --position)
        exchangeWithAbove(position);
    gotoPosition(position);
}

void OnAirEditor::finishChange()
{
    m_positioning = false;
    m_s.studio.RelocateOnAirRow(std::exchange(m_onAirRecord, 0));
}

void OnAirEditor::exchangeWithAbove(int position)
{
    if (position < 1)
        return;
    const AudioItem lower = itemAt(position);
    const AudioItem upper = itemAt(position - 1);
    const std::uint32_t upperRecord = recordAt(position - 1);
    const std::uint32_t lowerRecord = recordAt(position);
    // Rows alike in title, time and cue-out count as the same item: they
    // stay, and the upper one climbs on in the lower one's stead. When that
    // is the row on air, the lower one stands for it from now on, so what
    // played before it is not played again.
    if (lower.title == upper.title && lower.time == upper.time &&
        lower.fadeOutPos == upper.fadeOutPos) {
        if (m_onAirRecord != 0 && m_onAirRecord == upperRecord)
            m_onAirRecord = lowerRecord;
        return;
    }
    gotoPosition(position - 1);
    m_s.cursor.edit();
    writeAudioItem(m_s.cursor, lower);
    m_s.cursor.post();
    gotoPosition(position);
    m_s.cursor.edit();
    writeAudioItem(m_s.cursor, upper);
    m_s.cursor.post();
    // The item on air goes where its content went.
    if (m_onAirRecord != 0 && m_onAirRecord == upperRecord)
        m_onAirRecord = lowerRecord;
    else if (m_onAirRecord != 0 && m_onAirRecord == lowerRecord)
        m_onAirRecord = upperRecord;
}

void OnAirEditor::MoveRowUp()
{
    const int position = selectedPosition();
    if (position < 1 || isMarker(selected()))
        return;
    m_positioning = true;
    exchangeWithAbove(position);
    gotoPosition(position - 1);
    m_positioning = false;
}

void OnAirEditor::MoveRowDown()
{
    const int position = selectedPosition();
    if (position < 0 || position + 1 >= rowCount() || isMarker(selected()) ||
        isMarker(itemAt(position + 1)))
        return;
    m_positioning = true;
    exchangeWithAbove(position + 1);
    gotoPosition(position + 1);
    m_positioning = false;
}

void OnAirEditor::VrDemoRemoveClick()
{
    guarded([&] {
        if (m_positioning || !onRow())
            return;
        const AudioItem row = selected();
        if (isMarker(row) || isOnAir(selectedPosition()))
            return;
        const dbase::Bookmark chosen = m_s.cursor.bookmark();
        if (!m_s.prompter.confirm() || !open())
            return;
        changeNow(QStringLiteral("Remove Item"), [&] {
            // Playout went on during the question: the row may have come on air.
            m_s.cursor.gotoBookmark(chosen);
            if (readAudioItem(m_s.cursor) != row || isOnAir(selectedPosition()))
                return;
            const std::uint32_t onAir = onAirRecord();
            m_s.cursor.deleteRecord();
            m_s.cursor.refresh();
            DBEditArtistChange();
            m_s.studio.RelocateOnAirRow(onAir);
        });
    });
}

void OnAirEditor::VrDemoButtonMUpClick()
{
    guarded([&] {
        const int position = selectedPosition();
        if (m_positioning || position < 1)
            return;
        if (isMarker(selected()) || isOnAir(position) || isOnAir(position - 1))
            return;
        changeNow(QStringLiteral("Move Up Item"), [&] {
            const std::uint32_t onAir = onAirRecord();
            MoveRowUp();
            m_s.studio.RelocateOnAirRow(onAir);
        });
    });
}

void OnAirEditor::VrDemoMDownClick()
{
    guarded([&] {
        const int position = selectedPosition();
        if (m_positioning || position < 0 || position + 1 >= rowCount())
            return;
        if (isMarker(selected()) || isMarker(itemAt(position + 1)) || isOnAir(position) ||
            isOnAir(position + 1))
            return;
        changeNow(QStringLiteral("Move Down Item"), [&] {
            const std::uint32_t onAir = onAirRecord();
            MoveRowDown();
            m_s.studio.RelocateOnAirRow(onAir);
        });
    });
}

bool OnAirEditor::waitingRefused()
{
    if (!m_waitingRow)
        return false;
    // One row at a time is kept: the next tracker tick tries it again.
    say(QStringLiteral("\"%1 - %2\" still waits to be inserted: nothing more is inserted until "
                       "the list can be written.")
            .arg(m_waitingRow->artist, m_waitingRow->title));
    return true;
}

// The live-break length.

void OnAirEditor::setLiveBreakSteps(int steps)
{
    m_liveBreakSteps = std::clamp(steps, kLiveBreakMinimum, kLiveBreakMaximum);
}

QString OnAirEditor::liveBreakLength() const
{
    return secondsToTimeText(m_liveBreakSteps * kSecondsPerStep);
}

} // namespace kelvo
