#pragma once

#include <QString>

namespace kelvo {

class Notifier;
namespace dbase {
class Cursor;
}

// The DJ studio's filter over its library grid: letter buttons (artist or
// title, optionally within the chosen type), the text search, the type
// list and "Reset && Refresh", all acting on the library cursor itself.
// Every action first reads the rows other programs added or changed.
class LibraryFilter
{
public:
    enum class LetterField
    {
        None,
        Artist,
        Title
    };

    static constexpr const char* kAllTypes = "All";

    LibraryFilter(dbase::Cursor& library, Notifier& notifier);

    void letter(QChar letter, LetterField field, const QString& typeText);
    void search(const QString& text);
    void typeChanged(const QString& typeText);
    void reset();

private:
    // A filter the table cannot take is reported; the grid keeps its rows.
    template <typename Change> void apply(Change change);

    dbase::Cursor& m_library;
    Notifier& m_notifier;
};

} // namespace kelvo
