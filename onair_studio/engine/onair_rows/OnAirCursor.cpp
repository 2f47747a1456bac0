/*
 * Tracks the current playlist's on-air row through the data module's table cursor, and reads the
 * grid through a second cursor, so scrolling, counting positions and looking ahead leave the
 * on-air row where it is. The move methods all end in afterMove(), which refreshes the remembered
 * item and working values and scrolls the seven-line window whose first row is m_gridTop. A held
 * item's values replace the table row in field() until the next move. relocate() finds the on-air
 * row again after the table is reopened, and gridLines(), gridAirRows() and rowsFromCursor() feed
 * the grid and the air times.
 */
#include "onair_studio/engine/onair_rows/OnAirCursor.h"

#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/TimeText.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

namespace kelvo {

OnAirCursor::OnAirCursor(dbase::Session& session, TMP3Data& data) : m_session(session), m_data(data)
{
}

OnAirCursor::~OnAirCursor() = default;

void OnAirCursor::open()
{
    m_gridCursor = std::make_unique<dbase::Cursor>(m_session, QString::fromLatin1(library::kAlias),
                                                   QString::fromLatin1(playlist::kCurrentPlaylist));
    m_gridCursor->open();
}

void OnAirCursor::reopenGrid()
{
    m_gridCursor->reopen();
}

bool OnAirCursor::listReplaced() const
{
    if (!tableOpen())
        return false;
    const dbase::Table& list = *table().table();
    // A file removed without a successor keeps its rows in view.
    return list.replacedOnDisk() && QFileInfo::exists(list.path());
}

void OnAirCursor::rememberItem()
{
    m_onAirArtist = field("ARTIST");
    m_onAirTitle = field("TITLE");
}

void OnAirCursor::showAhead(std::uint32_t recNo, int rows)
{
    const int position = positionOf(recNo);
    // Visits the farther row first and then the row itself, so the window shows both when they
    // fit: position 10 and 3 rows from top 0 give top 7 after the first visit, and 10 already lies
    // within 7 to 13.
    gridVisit(std::min<int>(position + rows, int(table().recordCount()) - 1));
    gridVisit(position);
}

dbase::Cursor& OnAirCursor::table() const
{
    return *m_data.CPlaylistTable();
}

bool OnAirCursor::tableOpen() const
{
    return m_gridCursor && m_data.CPlaylistTable() && table().isOpen();
}

bool OnAirCursor::tableReady() const
{
    return tableOpen() && !table().isEmpty();
}

QString OnAirCursor::field(const char* name) const
{
    if (m_held) {
        const auto values = m_held->values();
        // Names outside kAudioItemFields still come from the table row.
        for (std::size_t i = 0; i < kAudioItemFields.size(); ++i)
            if (qstrcmp(kAudioItemFields.at(i), name) == 0)
                return values.at(i);
    }
    return tableField(name);
}

QString OnAirCursor::tableField(const char* name) const
{
    if (!m_data.CPlaylistTable() || !table().isOpen() || table().isEmpty())
        return {};
    return table().fieldText(QString::fromLatin1(name));
}

PlaylistRowKind OnAirCursor::rowKind() const
{
    return playlistRowKind(field("ARTIST"));
}

void OnAirCursor::moveNext()
{
    // The row that follows the held item is already under the cursor, so only the hold is dropped.
    if (!m_held)
        table().next();
    m_held.reset();
    afterMove();
}

void OnAirCursor::movePrior()
{
    m_held.reset();
    table().prior();
    afterMove();
}

void OnAirCursor::moveFirst()
{
    m_held.reset();
    table().first();
    afterMove();
}

void OnAirCursor::moveLast()
{
    m_held.reset();
    table().last();
    afterMove();
}

void OnAirCursor::afterMove()
{
    // Callers drop the hold first, so these read the table row that was moved to.
    m_onAirArtist = field("ARTIST");
    m_onAirTitle = field("TITLE");
    reloadWorking();
    if (m_gridCursor && m_gridCursor->isOpen() && !table().isEmpty())
        gridVisit(positionOf(table().recNo()));
}

void OnAirCursor::reloadWorking()
{
    m_workCueOut = field("FADEOUTPOS");
    m_workFadeInSp = field("FADEINSP");
}

int OnAirCursor::positionOf(std::uint32_t recNo) const
{
    gridGoto(recNo);
    // Moving back as far as it can, the grid cursor reports how many rows it moved; negated, that
    // is the position from 0, so a row with four rows above it gives 4. The grid cursor is left on
    // the first row.
    return -m_gridCursor->moveBy(-1000000);
}

void OnAirCursor::gridGoto(std::uint32_t recNo) const
{
    try {
        m_gridCursor->gotoBookmark(dbase::Bookmark{recNo});
        return;
    } catch (const NotFound&) {
        // Another program deleted the row: it stood where the row after it stands now.
    }
    // The scan stops at the first row whose record is not below recNo, or at the end.
    for (m_gridCursor->first(); !m_gridCursor->eof() && m_gridCursor->recNo() < recNo;)
        m_gridCursor->next();
}

void OnAirCursor::showAtTop()
{
    if (tableReady() && m_gridCursor)
        m_gridTop = positionOf(table().recNo());
}

void OnAirCursor::gridVisit(int position)
{
    // Scrolls as little as needed: with top 0, position 9 makes top 3, so the lines show positions
    // 3 to 9.
    if (position < m_gridTop)
        m_gridTop = position;
    if (position > m_gridTop + AirTimes::kLines - 1)
        m_gridTop = position - (AirTimes::kLines - 1);
}

std::array<OnAirCursor::GridLine, AirTimes::kLines> OnAirCursor::gridLines() const
{
    std::array<GridLine, AirTimes::kLines> lines;
    if (!m_gridCursor || !m_gridCursor->isOpen() || m_gridCursor->recordCount() == 0)
        return lines;
    m_gridCursor->first();
    // With fewer rows than m_gridTop, every line stays empty; lines past the table's end keep
    // their defaults.
    if (m_gridCursor->moveBy(m_gridTop) < m_gridTop)
        return lines;
    for (auto& line : lines) {
        const auto text = [&](const char* name) {
            return m_gridCursor->fieldText(QString::fromLatin1(name));
        };
        line = {text("ARTIST"),  text("TITLE"),  text("FADEOUTPOS"),
                text("ENDTYPE"), text("INTRO1"), m_gridCursor->recNo()};
        m_gridCursor->next();
        if (m_gridCursor->eof())
            break;
    }
    return lines;
}

std::vector<AirRow> OnAirCursor::gridAirRows() const
{
    std::vector<AirRow> rows;
    if (!m_gridCursor || !m_gridCursor->isOpen() || m_gridCursor->recordCount() == 0)
        return rows;
    m_gridCursor->first();
    if (m_gridCursor->moveBy(m_gridTop) < m_gridTop)
        return rows;
    while (rows.size() < std::size_t(AirTimes::kLines)) {
        rows.push_back(airRowAtGridCursor());
        m_gridCursor->next();
        if (m_gridCursor->eof())
            break;
    }
    return rows;
}

int OnAirCursor::cursorLine() const
{
    // A held item stands on no line of the list.
    return m_held ? 0 : cursorRowLine();
}

int OnAirCursor::cursorRowLine() const
{
    if (!tableReady() || !m_gridCursor)
        return 0;
    return positionOf(table().recNo()) - m_gridTop + 1;
}

namespace {

// A row's kind and length, read by field name.
template <typename Field> AirRow airRowOf(std::uint32_t recNo, Field&& field)
{
    AirRow row;
    row.recNo = recNo;
    row.kind = playlistRowKind(field("ARTIST"));
    // Markers and other kinds that do not play keep 0 seconds.
    if (row.kind != PlaylistRowKind::Item && row.kind != PlaylistRowKind::LiveBreak)
        return row;
    // The panels only show times: a bad field counts as no length rather
    // than holding up the advance that starts the next item.
    const QString cueOutText = field("FADEOUTPOS");
    const auto cueOut =
        timeTextToSeconds(cueOutText == QLatin1String("00:00:00") ? field("TIME") : cueOutText);
    const auto cueIn = timeTextToSeconds(field("FADEINPOS"));
    row.seconds = std::max(0, cueOut.value_or(0) - cueIn.value_or(0));
    return row;
}

} // namespace

AirRow OnAirCursor::airRowAtGridCursor() const
{
    return airRowOf(m_gridCursor->recNo(), [this](const char* name) {
        return m_gridCursor->fieldText(QString::fromLatin1(name));
    });
}

std::optional<AirRow> OnAirCursor::heldAirRow() const
{
    if (!m_held)
        return std::nullopt;
    // field() reads the held values here, and kHeldItem lets AirTimes find the time startHeld
    // stored.
    return airRowOf(AirTimes::kHeldItem, [this](const char* name) { return field(name); });
}

std::vector<AirRow> OnAirCursor::rowsFromCursor(int count) const
{
    std::vector<AirRow> rows;
    // Starts on the on-air row and stops early at the table's end, so fewer than count rows may
    // come back.
    gridGoto(table().recNo());
    for (int i = 0; i < count; ++i) {
        rows.push_back(airRowAtGridCursor());
        m_gridCursor->next();
        if (m_gridCursor->eof())
            break;
    }
    return rows;
}

AudioItem OnAirCursor::onAirItem() const
{
    if (m_held)
        return *m_held;
    return tableReady() ? readAudioItem(table()) : AudioItem{};
}

bool OnAirCursor::findNear(const QString& artist, const QString& title, int position)
{
    std::uint32_t best = 0;
    int bestDistance = 0;
    int p = 0;
    // Compares the table row itself, never a held item, and a tie keeps the earlier row: matches
    // at 3 and 7 around position 5 both lie 2 away, so 3 wins. best 0 stands for no match yet.
    for (table().first(); !table().isEmpty() && !table().eof(); table().next(), ++p) {
        if (tableField("ARTIST") != artist || tableField("TITLE") != title)
            continue;
        if (best == 0 || std::abs(p - position) < bestDistance) {
            best = table().recNo();
            bestDistance = std::abs(p - position);
        }
    }
    if (best == 0) {
        table().first();
        return false;
    }
    table().gotoBookmark({best});
    return true;
}

bool OnAirCursor::relocate(std::uint32_t onAirRecord)
{
    if (m_held) {
        // What follows the held item is the list's first row, whatever the
        // editor did to the rows.
        table().reopen();
        table().refresh();
        table().first();
        return true;
    }
    const QString artist = m_onAirArtist;
    const QString title = m_onAirTitle;
    const dbase::Bookmark mark = table().bookmark();
    const auto goBack = [&] {
        try {
            table().gotoBookmark(mark);
        } catch (const NotFound&) {
            table().first();
        }
    };
    table().reopen();
    table().refresh();
    if (table().isEmpty())
        return false;
    // Rows are known by their record: the same item may stand in the list
    // more than once, and only the record tells the one on air.
    try {
        table().gotoBookmark({onAirRecord});
        // The record alone is not enough: it must still hold the remembered artist and title.
        if (field("ARTIST") == artist && field("TITLE") == title)
            return true;
    } catch (const NotFound&) {
        // Removed or rewritten: found by its content below.
    }
    // goBack falls back to the first row when the bookmarked row is gone.
    goBack();
    // An insert above the on-air row pushes it one row down: it is at the
    // bookmark or just below.
    int moves = 0;
    QString previous = field("TITLE");
    // Walks up to five rows down, counting changes of title in moves.
    for (int step = 0; step < 5; ++step) {
        table().next();
        if (table().eof())
            break;
        const QString current = field("TITLE");
        if (current != previous)
            ++moves;
        previous = current;
    }
    for (int back = 0;; ++back) {
        // No row is checked until back reaches moves - 1: with five different titles below the
        // bookmark, the first check is on the row just below it, and the walk then goes up, at
        // most to the first row.
        if (back >= moves - 1 && field("ARTIST") == artist && field("TITLE") == title)
            return true;
        table().prior();
        if (table().bof())
            break;
    }
    goBack();
    return false;
}

} // namespace kelvo
