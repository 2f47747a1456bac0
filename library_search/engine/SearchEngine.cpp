#include "library_search/engine/SearchEngine.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"

#include <QDir>
#include <algorithm>
#include <optional>

namespace kelvo {
namespace {

QStringList builtInTypes()
{
    return {QString::fromLatin1(kAllTypes), QStringLiteral("Commercial"), QStringLiteral("Jingle"),
            QStringLiteral("Music"),        QStringLiteral("Promotion"),  QStringLiteral("Report")};
}

} // namespace

SearchEngine::SearchEngine(const SearchSettings& settings, dbase::Cursor& library,
                           std::function<QString()> dataFolder, CartSlotHost* cartHost)
    : m_settings(settings), m_library(library), m_dataFolder(std::move(dataFolder)),
      m_cartHost(cartHost), m_typeList(builtInTypes()), m_typeText(QString::fromLatin1(kAllTypes)),
      m_rows(library)
{
    if (m_settings.cartFill && !m_cartHost)
        throw Error(QStringLiteral("The search form of this program needs the host's cart slots."));
    // Every keystroke filters the whole library: a narrow copy of the searched
    // fields answers it without reading the rows.
    m_library.setSearchColumns(librarySearchColumns());
}

void SearchEngine::activate()
{
    m_searchField = SearchField::Artist;
    // What other programs (the library manager, the database utility) added
    // or changed since the last showing: only those rows are read. When the
    // table cannot be read now the form shows the rows it had and says why.
    std::optional<Error> unread;
    if (m_library.isOpen()) {
        try {
            m_library.refresh();
        } catch (const Error& error) {
            unread = error;
        }
    }
    const QString folder = m_dataFolder ? m_dataFolder() : QString();
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(library::kTypesFileName));
        m_typeList = sortItemTypes(readItemTypes(path, m_typeList));
    }
    // A missing or stale search file is built while the operator looks.
    if (m_library.isOpen())
        if (dbase::SearchColumns* search = m_library.table()->searchColumns())
            search->startBuildIfNeeded();
    updateRecordCount();
    if (unread)
        throw *unread;
}

void SearchEngine::letterClicked(QChar letter)
{
    m_library.setCaseInsensitive(true);
    m_library.setFilter(letterFilter(letter, m_searchField, m_typeText));
    m_library.setFiltered(true);
    updateRecordCount();
}

void SearchEngine::typeTextChanged(const QString& text)
{
    m_typeText = text;
    if (text == QLatin1String(kAllTypes)) {
        m_library.setFiltered(false);
    } else {
        // The case option stays as the last letter or text search left it.
        m_library.setFilter(typeFilter(text));
        m_library.setFiltered(true);
    }
    updateRecordCount();
}

void SearchEngine::searchClicked()
{
    m_library.setCaseInsensitive(true);
    m_library.setFilter(textFilter(m_filterText));
    m_library.setFiltered(true);
    updateRecordCount();
}

void SearchEngine::resetClicked()
{
    m_library.reopen();
    clearFilter();
    updateRecordCount();
}

void SearchEngine::cancelClicked()
{
    clearFilter();
    if (m_settings.cancelClearsCartMark && m_cartHost)
        m_cartHost->setCartMark(QString::fromLatin1(kNoCartMark));
}

SearchSettings::SelectResult SearchEngine::selectClicked()
{
    if (m_settings.cartFill)
        fillCartSlot(*m_settings.cartFill, currentItem(), *m_cartHost);
    return m_settings.selectResult;
}

void SearchEngine::gridRowChosen(int row)
{
    if (row >= 0 && row < m_rows.rowCount())
        m_library.gotoBookmark(dbase::Bookmark{m_rows.recnoAt(row)});
}

AudioItem SearchEngine::currentItem() const
{
    // While waiting, finding the current row would be the long pass itself.
    return m_library.isOpen() && !m_waiting ? readAudioItem(m_library) : AudioItem();
}

void SearchEngine::updateRecordCount()
{
    // The grid's order is still being read, or a filter would mean a long
    // pass over the rows while the search file is built.
    m_waiting =
        m_library.isOpen() && (m_library.orderLoadProgress() || m_library.filterPassWaits());
    if (m_waiting) {
        m_rows.clear();
        m_counter = 0;
        return;
    }
    // The count is the grid's row count: both come from one pass over the library.
    m_rows.reload();
    m_counter = std::min(m_rows.rowCount(), kCounterMaximum);
}

double SearchEngine::buildProgress() const
{
    if (const std::optional<double> order = m_library.orderLoadProgress())
        return *order;
    return m_library.searchBuildProgress().value_or(1.0);
}

bool SearchEngine::pollSearchBuild()
{
    if (!m_waiting)
        return false;
    updateRecordCount();
    return !m_waiting;
}

void SearchEngine::clearFilter()
{
    m_library.setFiltered(false);
    m_typeText = QString::fromLatin1(kAllTypes);
    m_filterText.clear();
}

} // namespace kelvo
