/*
 * Table model that copies the filtered rows of a dbase cursor into memory as a bookmark plus four
 * field texts each. reload rebuilds the copy inside a model reset. moveCursorTo maps a grid row
 * back onto the cursor through that bookmark. Views read only the copy, so they change only when
 * reload runs.
 */
#include "dj_studio/ui/LibraryGridModel.h"

namespace kelvo {
namespace {

const QStringList kColumns = {QStringLiteral("ARTIST"), QStringLiteral("TITLE"),
                              QStringLiteral("TIME"), QStringLiteral("TYPE")};

} // namespace

LibraryGridModel::LibraryGridModel(dbase::Cursor& library, QObject* parent)
    : QAbstractTableModel(parent), m_library(library)
{
}

// A closed cursor leaves the model empty; the begin/end reset pair makes attached views drop their
// old rows.
void LibraryGridModel::reload()
{
    beginResetModel();
    m_rows.clear();
    if (m_library.isOpen()) {
        for (m_library.first(); !m_library.isEmpty() && !m_library.eof(); m_library.next()) {
            // The bookmark is kept so that choosing a row can return the cursor to exactly this
            // record.
            Row row{m_library.bookmark(), {}};
            for (const QString& field : kColumns)
                row.texts << m_library.fieldText(field);
            m_rows.push_back(row);
        }
        // The walk ends at eof, so the cursor is put back on the first row.
        m_library.first();
    }
    endResetModel();
}

void LibraryGridModel::moveCursorTo(int row)
{
    // Out-of-range rows, including -1 for no selection, leave the cursor where it is.
    if (row >= 0 && row < int(m_rows.size()))
        m_library.gotoBookmark(m_rows[std::size_t(row)].bookmark);
}

int LibraryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LibraryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kColumns.size());
}

QVariant LibraryGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // value() returns an empty QVariant for a column past the stored texts.
    return m_rows[std::size_t(index.row())].texts.value(index.column());
}

QVariant LibraryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return kColumns.value(section);
}

} // namespace kelvo
