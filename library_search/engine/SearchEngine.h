#pragma once

#include "library_search/engine/CartSlotFill.h"
#include "library_search/engine/LibraryRowsModel.h"
#include "library_search/engine/SearchFilters.h"
#include "library_search/engine/SearchSettings.h"
#include "studio_common/AudioItem.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

namespace dbase {
class Cursor;
}

// The library search form without its widgets. The filter, its switch and
// its case option live on the library cursor the program shares (MPDATA),
// so they outlive every showing and the host sees them; the form keeps only
// the type combo, the search text, the Artist/Title choice and the counter.
class SearchEngine
{
public:
    // The counter shows at most this.
    static constexpr int kCounterMaximum = 100000;

    // dataFolder: the host's data folder (its DirectoryEditData), asked at
    // every activation. cartHost: the host's cart slots, for the programs
    // whose Select fills one (Pomwall, Tessaly); may be null otherwise.
    SearchEngine(const SearchSettings& settings, dbase::Cursor& library,
                 std::function<QString()> dataFolder, CartSlotHost* cartHost = nullptr);

    const SearchSettings& settings() const { return m_settings; }
    dbase::Cursor& library() const { return m_library; }

    // The form became the program's active window: the library's rows as
    // other programs left them, Artist on, the type list from the data
    // folder's Types.ini (when there is one), the counter.
    void activate();

    void letterClicked(QChar letter);
    // Every change of the type combo's text, picked or typed.
    void typeTextChanged(const QString& text);
    void searchClicked();
    // Closes and reopens the library so other programs' rows are seen.
    void resetClicked();
    // The caller then closes the form with the result Cancel.
    void cancelClicked();
    // Select and a double-click on the grid; tells how the form closes.
    SearchSettings::SelectResult selectClicked();

    const QStringList& typeList() const { return m_typeList; }
    const QString& typeText() const { return m_typeText; }
    const QString& filterText() const { return m_filterText; }
    void setFilterText(const QString& text) { m_filterText = text; }
    SearchField searchField() const { return m_searchField; }
    void setSearchField(SearchField field) { m_searchField = field; }
    int counter() const { return m_counter; }
    // The rows the grid shows, reloaded with the counter.
    LibraryRowsModel& rows() { return m_rows; }

    // The operator moved the grid to one of its rows: it becomes the
    // library's current row.
    void gridRowChosen(int row);

    // What the hidden data-aware edits show: the library's current row, as
    // it is now, whether the form is on screen or not.
    AudioItem currentItem() const;

    // Recounts the rows in force and reloads the grid's rows; while the
    // library's order is still being read, or its search file is being built
    // and the filter would mean a long pass over a large library, the form
    // waits instead: no rows, and the counter and grid come when that is
    // done (pollSearchBuild()).
    void updateRecordCount();
    bool waiting() const { return m_waiting; }
    // How far what the form waits for is, 0..1.
    double buildProgress() const;
    // Asked on a timer while waiting: true when the wait ended and the
    // counter and rows are new.
    bool pollSearchBuild();

private:
    void clearFilter();

    SearchSettings m_settings;
    dbase::Cursor& m_library;
    std::function<QString()> m_dataFolder;
    CartSlotHost* m_cartHost;
    QStringList m_typeList;
    QString m_typeText;
    QString m_filterText;
    SearchField m_searchField = SearchField::Artist;
    int m_counter = 0;
    bool m_waiting = false;
    LibraryRowsModel m_rows;
};

} // namespace kelvo
