/*
 * Turns the studio's letter buttons, search box and type list into dbase filters set on the shared
 * library cursor. Each action runs through apply, which first refreshes the cursor and then makes
 * the change. The two steps sit in separate try blocks, so a failed refresh still lets the filter
 * change, and each failure goes to the notifier.
 */
#include "dj_studio/engine/LibraryFilter.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Filter.h"
#include "studio_common/Notifier.h"

namespace kelvo {
namespace {

using dbase::Filter;

QString fieldName(LibraryFilter::LetterField field)
{
    // Any field other than Artist gives TITLE; letter never calls this with None.
    return field == LibraryFilter::LetterField::Artist ? QStringLiteral("ARTIST")
                                                       : QStringLiteral("TITLE");
}

Filter typeClause(const QString& type)
{
    return Filter::group(Filter::compare(QStringLiteral("TYPE"), type));
}

} // namespace

LibraryFilter::LibraryFilter(dbase::Cursor& library, Notifier& notifier)
    : m_library(library), m_notifier(notifier)
{
}

template <typename Change> void LibraryFilter::apply(Change change)
{
    // Each new look at the list shows the rows other programs added or
    // changed since; only those are read. A table that cannot be read now
    // is reported and filtered as it was read last.
    try {
        // A closed cursor is not refreshed, but the change still runs.
        if (m_library.isOpen())
            m_library.refresh();
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
    try {
        change();
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
}

void LibraryFilter::letter(QChar letter, LetterField field, const QString& typeText)
{
    apply([&] {
        m_library.setCaseInsensitive(true);
        // With None, no new filter is set, but filtering is switched on with whatever filter the
        // cursor already has.
        if (field != LetterField::None) {
            const Filter letterClause =
                Filter::group(Filter::group(Filter::beginsWith(fieldName(field), QString(letter))));
            // Any type but "All" narrows the letter match to rows of that TYPE as well.
            m_library.setFilter(typeText != QLatin1String(kAllTypes)
                                    ? Filter::both(typeClause(typeText), letterClause)
                                    : letterClause);
        }
        m_library.setFiltered(true);
    });
}

void LibraryFilter::search(const QString& text)
{
    apply([&] {
        m_library.setCaseInsensitive(true);
        // Matches rows whose artist or whose title begins with the text, ignoring the chosen type.
        m_library.setFilter(
            Filter::either(Filter::group(Filter::beginsWith(QStringLiteral("ARTIST"), text)),
                           Filter::group(Filter::beginsWith(QStringLiteral("TITLE"), text))));
        m_library.setFiltered(true);
    });
}

void LibraryFilter::typeChanged(const QString& typeText)
{
    apply([&] {
        // "All" switches filtering off instead of setting a filter.
        if (typeText != QLatin1String(kAllTypes)) {
            m_library.setFilter(typeClause(typeText));
            m_library.setFiltered(true);
        } else {
            m_library.setFiltered(false);
        }
    });
}

void LibraryFilter::reset()
{
    apply([&] {
        // Reads only what other programs changed in the file since.
        m_library.reopen();
        m_library.setFiltered(false);
    });
}

} // namespace kelvo
