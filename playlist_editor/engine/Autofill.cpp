/*
 * Runs the autofill one draw at a time. drawNext checks the target and the count of idle draws
 * around draw. Each draw takes the rotation's next type, filters the library to it, lets the
 * rotation memory choose a record and appends that record to the working playlist. The cursors,
 * the memory and the random source are held by reference and must outlive the object. The
 * library's filter is switched off after each draw, including one that throws.
 */
#include "playlist_editor/engine/Autofill.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"

namespace kelvo {

Autofill::Autofill(dbase::Cursor& library, dbase::Cursor& working, RotationMemory& memory,
                   Random& random, QString typesFile, AutofillRequest request)
    : m_library(library), m_working(working), m_memory(memory), m_random(random),
      m_typesFile(std::move(typesFile)), m_request(std::move(request))
{
}

bool Autofill::drawNext(PlaylistTime& time)
{
    // One second short counts as reached: for one hour the fill stops at 3599 s.
    if (time.seconds() >= target() - 1)
        return true;
    int added = 0;
    try {
        added = draw(time);
    } catch (const Error&) {
        // A bad record spoils one draw, not the fill.
        m_library.setFiltered(false);
    }
    // Counts draws in a row that added nothing. With a rotation of three types, three such draws
    // end the fill; an empty rotation needs one.
    m_idleDraws = added > 0 ? 0 : m_idleDraws + 1;
    return m_idleDraws >= std::max<qsizetype>(1, m_request.rotation.size()) ||
           time.seconds() >= target() - 1;
}

void Autofill::moveLibraryTo(int record)
{
    m_library.first();
    m_library.moveBy(record - 1);
}

int Autofill::draw(PlaylistTime& time)
{
    AutofillRequest& request = m_request;
    // Steps are 1-based and advance before use, wrapping to 1 after the last type.
    ++m_step;
    if (request.rotation.isEmpty())
        request.rotation = readItemTypes(m_typesFile, {});
    if (request.rotation.isEmpty())
        return 0;
    if (m_step > request.rotation.size())
        m_step = 1;
    const QString type = request.rotation.at(m_step - 1);
    // A type missing from types gives 0 here, and list 1 is then used.
    const int list = int(request.types.indexOf(type)) + 1;

    m_library.setFilter(dbase::Filter::group(dbase::Filter::equals(QStringLiteral("TYPE"), type)));
    m_library.setFiltered(true);
    int pool = int(m_library.recordCount());
    // One record or none is too few to pick from, so the whole unfiltered library is tried
    // instead; if that is as small, the draw adds nothing.
    if (pool <= 1) {
        m_library.setFiltered(false);
        pool = int(m_library.recordCount());
        if (pool <= 1)
            return 0;
    }
    if (!request.artistSeparation)
        m_memory.forgetRecentArtists();
    const int record = m_memory.pick(
        list == 0 ? 1 : list, pool,
        [&](int n) {
            // n is a 1-based position in the filtered set: moveLibraryTo(5) goes to the first
            // record and then 4 further.
            moveLibraryTo(n);
            return m_library.fieldText(QStringLiteral("ARTIST"));
        },
        m_random);
    // Read while the filter is still on, so the number refers to the same set the memory picked
    // from.
    moveLibraryTo(record);
    const AudioItem item = readAudioItem(m_library);
    m_library.setFiltered(false);
    // An item without an artist is not added.
    if (item.artist.isEmpty())
        return 0;
    const int before = time.seconds();
    const int length = rowLengthSeconds(item);
    m_working.last();
    m_working.insert();
    writeAudioItem(m_working, item);
    m_working.post();
    time.add(length);
    // The seconds the playlist time actually grew, as time.add decided.
    return time.seconds() - before;
}

} // namespace kelvo
