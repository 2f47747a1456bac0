#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

namespace dbase {
class Cursor;
class VisibleRows;
} // namespace dbase

// The rows of the library cursor that pass its filter, in its order, with
// the columns ARTIST, TITLE, TIME and TYPE: what the search form's grid
// shows. It holds the cursor's list of record numbers, which is made only
// as far as the grid reads it, and reads a row's texts only when the grid shows it.
class LibraryRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LibraryRowsModel(dbase::Cursor& cursor, QObject* parent = nullptr);

    // Takes the cursor's visible rows, found by one pass over the table; the
    // cursor does not move.
    void reload();
    // No rows, until the next reload().
    void clear();

    std::uint32_t recnoAt(int row) const;
    // -1 when the row is not among them.
    int rowOf(std::uint32_t recno) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    dbase::Cursor& m_cursor;
    std::shared_ptr<const dbase::VisibleRows> m_rows;
    std::vector<int> m_fields;
};

} // namespace kelvo
