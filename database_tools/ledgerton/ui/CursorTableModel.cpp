#include "database_tools/ledgerton/ui/CursorTableModel.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

namespace kelvo {
namespace {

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
    m_rows = m_cursor.isOpen() ? m_cursor.visibleRows() : nullptr;
    endResetModel();
}

int CursorTableModel::currentRow() const
{
    if (!m_rows || !m_cursor.isOpen())
        return -1;
    const std::uint32_t recno = m_cursor.recNo();
    const auto it = std::find(m_rows->begin(), m_rows->end(), recno);
    return it == m_rows->end() ? -1 : int(it - m_rows->begin());
}

void CursorTableModel::moveCursorTo(int row)
{
    if (m_rows && row >= 0 && row < int(m_rows->size()) &&
        m_cursor.recNo() != (*m_rows)[std::size_t(row)])
        m_cursor.gotoBookmark({(*m_rows)[std::size_t(row)]});
}

int CursorTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

int CursorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_cursor.isOpen() ? 0 : m_cursor.fieldCount();
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || (role != Qt::DisplayRole && role != Qt::EditRole) ||
        index.row() >= int(m_rows->size()))
        return {};
    const dbase::Table* table = m_cursor.table();
    const char type = table->fields()[std::size_t(index.column())].type;
    const QString kind = kindOf(type);
    if (!kind.isEmpty())
        return kind;
    try {
        return table->rowFieldText((*m_rows)[std::size_t(index.row())], index.column());
    } catch (const Error&) {
        return {};
    }
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_cursor.isOpen())
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_cursor.fieldDefs()[std::size_t(section)].name;
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_cursor.isOpen() && m_cursor.table()->isWritable() &&
        kindOf(m_cursor.fieldDefs()[std::size_t(index.column())].type).isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

bool CursorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_rows)
        return false;
    try {
        moveCursorTo(index.row());
        m_cursor.setFieldText(index.column(), value.toString());
        m_cursor.post();
    } catch (const Error& e) {
        m_cursor.cancel();
        emit editFailed(e.text());
        return false;
    }
    emit dataChanged(index, index);
    emit posted();
    return true;
}

} // namespace kelvo
