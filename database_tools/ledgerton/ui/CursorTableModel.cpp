/*
 * Presents a dbase cursor's visible records as a Qt table model. reload takes a snapshot of the
 * visible record numbers, and grid row i stands for record m_rows[i]. While the cursor is
 * inserting, one extra row after the stored rows shows the record being typed, read from the
 * cursor instead of the table. An edit converts the typed text to stored form, checks it, moves
 * the cursor to the row, sets the field and posts it, except on the new row. A failure emits
 * editFailed.
 */
#include "database_tools/ledgerton/ui/CursorTableModel.h"

#include "database_tools/ledgerton/engine/FieldDisplay.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace kelvo::ledgerton {
namespace {

// Memo, blob and graphic fields show a placeholder label, and flags keeps them read-only.
QString kindOf(char type)
{
    switch (type) {
    case 'M':
        return QStringLiteral("(MEMO)");
    case 'B':
        return QStringLiteral("(BLOB)");
    case 'G':
        return QStringLiteral("(GRAPHIC)");
    default:
        return {};
    }
}

} // namespace

CursorTableModel::CursorTableModel(dbase::Cursor& cursor, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor)
{
}

void CursorTableModel::reload()
{
    beginResetModel();
    // Resetting around the swap makes views drop every cached index. A closed cursor leaves no
    // snapshot, so rowCount gives 0.
    m_rows = m_cursor.isOpen() ? m_cursor.visibleRows() : nullptr;
    endResetModel();
}

int CursorTableModel::storedRows() const
{
    return m_rows ? int(m_rows->size()) : 0;
}

bool CursorTableModel::isNewRow(int row) const
{
    // The new row sits just past the last stored row, and only while the cursor is inserting.
    return row == storedRows() && m_cursor.state() == dbase::Cursor::State::Insert;
}

int CursorTableModel::currentRow() const
{
    // Gives -1 when there is no snapshot, the cursor is closed, or the current record is not among
    // the snapshot's record numbers; the search is linear.
    if (!m_rows || !m_cursor.isOpen())
        return -1;
    if (m_cursor.state() == dbase::Cursor::State::Insert)
        return storedRows();
    const std::uint32_t recno = m_cursor.recNo();
    const auto it = std::find(m_rows->begin(), m_rows->end(), recno);
    return it == m_rows->end() ? -1 : int(it - m_rows->begin());
}

void CursorTableModel::moveCursorTo(int row)
{
    // Moves only to a stored row, and skips the move when the cursor is already on that record and
    // not inserting. For example, row 2 with records {4, 9, 12} goes to record 12.
    if (m_rows && row >= 0 && row < storedRows() &&
        (m_cursor.state() == dbase::Cursor::State::Insert ||
         m_cursor.recNo() != (*m_rows)[std::size_t(row)]))
        m_cursor.gotoBookmark({(*m_rows)[std::size_t(row)]});
}

int CursorTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rows)
        return 0;
    // For example, 3 stored rows while inserting give 4 rows.
    return storedRows() + (m_cursor.state() == dbase::Cursor::State::Insert ? 1 : 0);
}

int CursorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cursor.isOpen() ? 0 : m_cursor.fieldCount();
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || index.row() >= rowCount())
        return {};
    const dbase::FieldDef& field = m_cursor.table()->fields()[std::size_t(index.column())];
    if (role == Qt::TextAlignmentRole && (field.type == 'N' || field.type == 'F'))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QString kind = kindOf(field.type);
    if (!kind.isEmpty())
        return kind;
    try {
        // The new row's text comes from the cursor's own buffer. Stored rows are read from the
        // table by record number, so painting never moves the cursor.
        const QString stored = isNewRow(index.row())
                                   ? m_cursor.fieldText(index.column())
                                   : m_cursor.table()->rowFieldText(
                                         (*m_rows)[std::size_t(index.row())], index.column());
        const std::size_t column = std::size_t(index.column());
        return role == Qt::EditRole
                   ? fielddisplay::editText(field, stored)
                   : fielddisplay::displayText(
                         field, stored, column < m_wholeNumbers.size() && m_wholeNumbers[column]);
    } catch (const Error&) {
        // A field that fails to read shows as an empty cell instead of throwing out of the model.
        return {};
    }
}

int CursorTableModel::orderField() const
{
    // Returns the column of the active index tag, or -1 when there is no index or the lookup
    // fails.
    if (!m_cursor.isOpen() || m_cursor.indexName().isEmpty())
        return -1;
    try {
        return m_cursor.table()->indexTagField(m_cursor.indexName());
    } catch (const Error&) {
        return -1;
    }
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal && section == orderField())
        return QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
    if (role != Qt::DisplayRole || !m_cursor.isOpen())
        return {};
    if (orientation == Qt::Vertical)
        return section < storedRows() ? QVariant(section + 1) : QVariant(QStringLiteral("*"));
    return m_cursor.fieldDefs()[std::size_t(section)].name;
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // binary_search requires m_uneditable to be sorted by record number.
    const bool uneditable = m_rows && index.row() < storedRows() &&
                            std::binary_search(m_uneditable.begin(), m_uneditable.end(),
                                               (*m_rows)[std::size_t(index.row())]);
    // A cell is editable only when the cursor is open, the table is writable, the row's record is
    // not listed as uneditable and the field is not a placeholder kind.
    if (m_cursor.isOpen() && m_cursor.table()->isWritable() && !uneditable &&
        kindOf(m_cursor.fieldDefs()[std::size_t(index.column())].type).isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

bool CursorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_rows)
        return false;
    const bool newRow = isNewRow(index.row());
    try {
        const dbase::FieldDef& field = m_cursor.fieldDefs()[std::size_t(index.column())];
        const QString stored = fielddisplay::storedText(field, value.toString());
        // Refused before the row is touched: the new row keeps what was typed before.
        m_cursor.checkFieldText(index.column(), stored);
        // The cursor moves only after the check passes.
        moveCursorTo(index.row());
        m_cursor.setFieldText(index.column(), stored);
        // A stored row is posted cell by cell; the new row stays unposted and keeps collecting
        // fields.
        if (!newRow)
            m_cursor.post();
    } catch (const TableReplaced& e) {
        // The cursor now shows the file in the old one's place: so does the grid.
        emit editFailed(e.text());
        emit posted();
        return false;
    } catch (const Error& e) {
        // Cancel discards the failed change on a stored row, while the new row keeps its earlier
        // fields.
        if (!newRow)
            m_cursor.cancel();
        emit editFailed(e.text());
        return false;
    }
    emit dataChanged(index, index);
    if (!newRow)
        emit posted();
    return true;
}

} // namespace kelvo::ledgerton
