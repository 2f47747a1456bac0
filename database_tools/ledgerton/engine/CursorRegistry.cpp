/*
 * add appends an entry without looking for the same cursor, and remove drops every entry that
 * holds it, so a cursor added twice is reopened twice. reopenOthers walks a copy of the list. It
 * skips the changed cursor, the closed cursors and the cursors on another table, and it reopens
 * each of the rest before calling that cursor's callback.
 */
#include "database_tools/ledgerton/engine/CursorRegistry.h"

#include "platform/dbase/Cursor.h"

#include <algorithm>

namespace kelvo {

void CursorRegistry::add(dbase::Cursor* cursor, std::function<void()> reopened)
{
    m_entries.push_back({cursor, std::move(reopened)});
}

void CursorRegistry::remove(dbase::Cursor* cursor)
{
    std::erase_if(m_entries, [cursor](const Entry& e) { return e.cursor == cursor; });
}

void CursorRegistry::reopenOthers(const dbase::Cursor& changed)
{
    // Copied: an owner told of its reopen may close its window.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& e : entries) {
        if (e.cursor == &changed || !e.cursor->isOpen() || e.cursor->table() != changed.table())
            continue;
        e.cursor->reopen();
        if (e.reopened)
            e.reopened();
    }
}

} // namespace kelvo
