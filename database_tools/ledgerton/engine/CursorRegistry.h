#pragma once

#include <functional>
#include <vector>

namespace kelvo {

namespace dbase {
class Cursor;
} // namespace dbase

// The cursors the program holds on tables, one per database window. A pack
// renumbers the rows and a reindex rebuilds the orders under every cursor on
// that table, so after either the others are opened again on the file as it
// now stands, and their owners are told to show it.
class CursorRegistry
{
public:
    void add(dbase::Cursor* cursor, std::function<void()> reopened);
    void remove(dbase::Cursor* cursor);

    // Reopens every other open cursor on the same table as changed.
    void reopenOthers(const dbase::Cursor& changed);

private:
    struct Entry
    {
        dbase::Cursor* cursor;
        std::function<void()> reopened;
    };
    std::vector<Entry> m_entries;
};

} // namespace kelvo
