/*
 * A table model over the cursor's visible record numbers, with four text columns. reload() takes a
 * new row list and looks up the field numbers. data() then reads a field's text by record number
 * and column, so the grid reads only the rows it displays.
 */
#include "library_search/engine/LibraryRowsModel.h"

#include "platform/dbase/Cursor.h"

#include <algorithm>
#include <array>

namespace kelvo {
namespace {

constexpr std::array<const char*, 4> kColumns = {"ARTIST", "TITLE", "TIME", "TYPE"};

} // namespace

// It starts with an empty row list, so rowCount is 0 until the first reload().
LibraryRowsModel::LibraryRowsModel(dbase::Cursor& cursor, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor),
      m_rows(std::make_shared<const dbase::VisibleRows>(nullptr))
{
}

void LibraryRowsModel::reload()
{
    // The reset brackets tell attached views to drop their old indexes before the row list and
    // fields change.
    beginResetModel();
    m_rows = std::make_shared<const dbase::VisibleRows>(nullptr);
    m_fields.clear();
    if (m_cursor.isOpen()) {
        // Fields are looked up in kColumns order, so m_fields[c] belongs to model column c. While
        // the cursor is closed, m_fields stays empty.
        for (const char* name : kColumns)
            m_fields.push_back(m_cursor.table()->requireField(QString::fromLatin1(name)));
        m_rows = m_cursor.visibleRowList();
    }
    endResetModel();
}

void LibraryRowsModel::clear()
{
    beginResetModel();
    m_rows = std::make_shared<const dbase::VisibleRows>(nullptr);
    m_fields.clear();
    endResetModel();
}

// row must be within 0 to rowCount()-1; there is no range check here.
std::uint32_t LibraryRowsModel::recnoAt(int row) const
{
    return m_rows->at(std::size_t(row));
}

int LibraryRowsModel::rowOf(std::uint32_t recno) const
{
    const std::size_t row = m_rows->find(recno);
    // npos becomes -1, which the header promises for a record that is not visible.
    return row == dbase::VisibleRows::npos ? -1 : int(row);
}

int LibraryRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows->size());
}

int LibraryRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kColumns.size());
}

QVariant LibraryRowsModel::data(const QModelIndex& index, int role) const
{
    // A closed cursor yields empty cells even if a row list is still held.
    if (role != Qt::DisplayRole || !index.isValid() || !m_cursor.isOpen())
        return {};
    const dbase::Table& table = *m_cursor.table();
    const std::uint32_t recno = m_rows->at(std::size_t(index.row()));
    // Another cursor's refresh may have taken the row away since the list was made.
    if (recno > table.recordCount())
        return {};
    // The column index selects the field number that reload() stored in the same order.
    return table.rowFieldText(recno, m_fields[std::size_t(index.column())]);
}

QVariant LibraryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= int(kColumns.size()))
        return {};
    return QString::fromLatin1(kColumns[std::size_t(section)]);
}

} // namespace kelvo
