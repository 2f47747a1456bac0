/*
 * Picks library items for the rotation steps of shuffle play and writes them to the current
 * playlist through two cursors of its own. nextType moves a 1-based step round the rotation,
 * filling an empty rotation from the item types file. pickItem filters the library to the step's
 * type, or uses the whole library when the type has fewer than two titles, lets the rotation
 * memory choose a record, reads it and lifts the filter again. picksOwed and removeMarkersAfter
 * walk the playlist from the on-air bookmark, and appendTrailer closes the list with its two
 * marker rows. The top-up flag is set by requestTopUp and consumed once by takeTopUp.
 */
#include "onair_studio/engine/shuffle/ShufflePlay.h"

#include "platform/dbase/FileNames.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/RotationMemory.h"

namespace kelvo {
namespace {

const QString kArtist = QStringLiteral("ARTIST");

bool isMarker(const QString& artist)
{
    // Both marker kinds count, so removeMarkersAfter deletes the end marker and the created marker
    // alike.
    const PlaylistRowKind kind = playlistRowKind(artist);
    return kind == PlaylistRowKind::EndMarker || kind == PlaylistRowKind::CreatedMarker;
}

} // namespace

ShufflePlay::ShufflePlay(dbase::Session& session, RotationMemory& memory, QStringList& rotation,
                         Random& random, std::function<void(const QString&)> tell)
    : m_memory(memory), m_rotation(rotation), m_random(random), m_tell(std::move(tell)),
      m_library(session, QString::fromLatin1(library::kAlias),
                QString::fromLatin1(library::kTableName)),
      m_list(session, QString::fromLatin1(library::kAlias),
             QString::fromLatin1(playlist::kCurrentPlaylist))
{
    m_library.setIndexName(QString::fromLatin1(library::kIndexTag));
}

void ShufflePlay::open(const QString& dataFolder)
{
    m_typesFile =
        dbase::entryPathIgnoringCase(dataFolder, QString::fromLatin1(library::kTypesFileName));
    m_library.open();
    m_list.open();
}

bool ShufflePlay::hasRotation() const
{
    // The types file is read on each call and not kept, unlike in nextType.
    return !m_rotation.isEmpty() || !readItemTypes(m_typesFile, {}).isEmpty();
}

std::optional<QString> ShufflePlay::nextType()
{
    // The step moves before any check, so after restart (step 0) the first pick takes step 1; with
    // no types at all the step still moves.
    ++m_step;
    if (m_rotation.isEmpty())
        m_rotation = readItemTypes(m_typesFile, {});
    if (m_rotation.isEmpty())
        return std::nullopt;
    // Wraps round: with three types the steps go 1, 2, 3, then 4 becomes 1.
    if (m_step > m_rotation.size())
        m_step = 1;
    return m_rotation.at(m_step - 1);
}

int ShufflePlay::poolFor(const QString& type)
{
    m_library.refresh();
    m_library.setFilter(dbase::Filter::group(dbase::Filter::equals(QStringLiteral("TYPE"), type)));
    m_library.setFiltered(true);
    // A type with one title or none gives a filtered count of 1 or 0, so the count of the whole
    // unfiltered library is returned instead.
    if (m_library.recordCount() > 1)
        return int(m_library.recordCount());
    // Too few titles of the type: the whole library, with the step's flags.
    m_library.setFiltered(false);
    return int(m_library.recordCount());
}

int ShufflePlay::titlesOfType(const QString& type)
{
    m_library.refresh();
    m_library.setFilter(dbase::Filter::group(dbase::Filter::equals(QStringLiteral("TYPE"), type)));
    m_library.setFiltered(true);
    const int count = int(m_library.recordCount());
    // The cursor is left unfiltered, so the count does not change what the next pick sees.
    m_library.setFiltered(false);
    return count;
}

void ShufflePlay::moveLibraryTo(int record)
{
    m_library.first();
    // Record numbers are 1-based positions in the cursor as filtered now: record 1 stays on the
    // first row, record 4 moves three rows on.
    m_library.moveBy(record - 1);
}

bool ShufflePlay::pick()
{
    const std::optional<AudioItem> item = pickItem();
    if (!item)
        return false;
    m_list.append();
    writeAudioItem(m_list, *item);
    m_list.post();
    return true;
}

std::optional<AudioItem> ShufflePlay::pickItem()
{
    const std::optional<QString> type = nextType();
    if (!type)
        return std::nullopt;
    // The memory has 100 steps; a longer rotation must not spill into
    // flags it does not have.
    if (m_step > RotationMemory::kLists) {
        m_tell(QStringLiteral("Shuffle play remembers %1 rotation steps: step %2 (%3) was skipped.")
                   .arg(RotationMemory::kLists)
                   .arg(m_step)
                   .arg(*type));
        return std::nullopt;
    }
    AudioItem item;
    try {
        const int pool = poolFor(*type);
        // A pool of one or none is not told: it gives no item and the pick ends empty.
        if (pool > RotationMemory::kRecords)
            m_tell(QStringLiteral("Shuffle play remembers %1 titles per step: the %2 titles for "
                                  "step %3 (%4) are too many, the step was skipped.")
                       .arg(RotationMemory::kRecords)
                       .arg(pool)
                       .arg(m_step)
                       .arg(*type));
        if (pool > 1 && pool <= RotationMemory::kRecords) {
            const int record = m_memory.pick(
                m_step, pool,
                [&](int n) {
                    moveLibraryTo(n);
                    return m_library.fieldText(kArtist);
                },
                m_random);
            moveLibraryTo(record);
            item = readAudioItem(m_library);
        }
    } catch (...) {
        // The filter is lifted on the thrown path as on the normal one.
        m_library.setFiltered(false);
        throw;
    }
    m_library.setFiltered(false);
    // A record without artist or title, or a step that read no record, gives no item.
    if (item.artist.isEmpty() || item.title.isEmpty())
        return std::nullopt;
    return item;
}

int ShufflePlay::picksOwed(const dbase::Bookmark& onAir)
{
    m_list.gotoBookmark(onAir);
    int owed = 0;
    // Example: the end marker two rows after the on-air row (k = 2) owes 5 picks; a later end
    // marker within the window overrides an earlier one.
    for (int k = 0; k < kAhead; ++k) {
        if (playlistRowKind(m_list.fieldText(kArtist)) == PlaylistRowKind::EndMarker)
            owed = kAhead - k;
        // The list's last row is looked at once, not again for each step left.
        if (m_list.moveBy(1) == 0)
            break;
    }
    return owed;
}

void ShufflePlay::removeMarkersAfter(const dbase::Bookmark& onAir)
{
    m_list.gotoBookmark(onAir);
    // With no row after the on-air one there is nothing to remove.
    if (m_list.moveBy(1) == 0)
        return;
    const auto rows = m_list.recordCount();
    // Bounded by the row count at the start, so the walk ends even if a delete or move does not.
    for (std::uint32_t i = 0; i < rows; ++i) {
        if (isMarker(m_list.fieldText(kArtist))) {
            m_list.deleteRecord();
            // A deleted last row leaves the cursor on the new last one.
            if (m_list.isEmpty() || m_list.recNo() == onAir.recno)
                return;
        } else if (m_list.moveBy(1) == 0) {
            return;
        }
    }
}

void ShufflePlay::appendRow(const QStringList& artistTitleTime)
{
    m_list.append();
    m_list.setFieldText(kArtist, artistTitleTime.at(0));
    m_list.setFieldText(QStringLiteral("TITLE"), artistTitleTime.at(1));
    m_list.setFieldText(QStringLiteral("TIME"), artistTitleTime.at(2));
    m_list.post();
}

void ShufflePlay::appendTrailer()
{
    // The end marker comes first; picksOwed looks for it, and removeMarkersAfter takes both rows
    // out before the next trailer.
    appendRow({QString::fromLatin1(playlist::kEndMarkerArtist), QStringLiteral("Shuffle"),
               QStringLiteral("00-00-00")});
    appendRow({QString::fromLatin1(playlist::kCreatedMarkerArtist),
               QStringLiteral("Shuffle Play Mode"), QStringLiteral("Endless")});
}

bool ShufflePlay::takeTopUp(bool playlistBusy)
{
    // A busy playlist leaves the top-up due for a later call; a free one clears the flag, so each
    // request yields true once.
    if (!m_topUpDue || playlistBusy)
        return false;
    m_topUpDue = false;
    return true;
}

} // namespace kelvo
