/*
 * Exposes the working playlist to a Qt table view. reload keeps a shared snapshot of the cursor's
 * visible record numbers, and each grid row maps through that list to a table record. data fetches
 * a cell's text from the table only when the view asks for it. The ten columns and their headers
 * come from one fixed table of field names and titles. Call reload whenever the cursor's row set
 * changes; until then the model keeps the row list it was given.
 */
#include "playlist_editor/ui/PlaylistGridModel.h"

#include "platform/dbase/Cursor.h"

#include <algorithm>
#include <array>

namespace kelvo::runorder {
namespace {

struct GridColumn
{
    const char* field;
    const char* title;
};
// The array order is the grid's column order: field names select the table field and titles feed
// the header.
constexpr std::array<GridColumn, 10> kGridColumns = {{
    {"ARTIST", "ARTIST"},
    {"TITLE", "TITLE"},
    {"TIME", "TIME"},
    {"ENDTYPE", "END"},
    {"INTRO1", "INTRO"},
    {"TYPE", "TYPE"},
    {"FADEINPOS", "CUE IN"},
    {"FADEINSP", "IN"},
    {"FADEOUTPOS", "CUE OUT"},
    {"FADEOUTSP", "OUT"},
}};

} // namespace

void PlaylistGridModel::reload(dbase::Cursor* cursor)
{
    beginResetModel();
    m_cursor = cursor;
    // A null or closed cursor leaves no rows, so rowCount gives 0 and data returns nothing.
    m_rows = cursor && cursor->isOpen() ? cursor->visibleRows() : nullptr;
    endResetModel();
}

int PlaylistGridModel::rowOf(std::uint32_t recno) const
{
    if (!m_rows)
        return -1;
    // Linear search over the visible rows; for example, rows {7, 3, 9} give rowOf(9) == 2 and
    // rowOf(5) == -1.
    const auto at = std::find(m_rows->begin(), m_rows->end(), recno);
    return at == m_rows->end() ? -1 : int(at - m_rows->begin());
}

int PlaylistGridModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: only the invisible root has rows.
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

int PlaylistGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kGridColumns.size());
}

QVariant PlaylistGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !m_rows || !index.isValid())
        return {};
    const dbase::Table* table = m_cursor->table();
    const std::uint32_t recno = recnoAt(index.row());
    // A record number above the table's record count yields an empty cell.
    if (!table || recno > table->recordCount())
        return {};
    const QString field = QString::fromLatin1(kGridColumns[std::size_t(index.column())].field);
    // The field index is looked up by name on every call.
    return table->rowFieldText(recno, table->fieldIndex(field));
}

QVariant PlaylistGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return QString::fromLatin1(kGridColumns[std::size_t(section)].title);
}

} // namespace kelvo::runorder
