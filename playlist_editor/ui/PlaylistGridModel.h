#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

namespace dbase {
class Cursor;
}

namespace runorder {

// The rows of the working playlist in play order with the grid's ten
// columns; a row's texts are read only when the grid shows it.
class PlaylistGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    PlaylistGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Takes the cursor's rows again; null: no table yet.
    void reload(dbase::Cursor* cursor);
    std::uint32_t recnoAt(int row) const { return (*m_rows)[std::size_t(row)]; }
    // -1 when the row is not shown.
    int rowOf(std::uint32_t recno) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    dbase::Cursor* m_cursor = nullptr;
    std::shared_ptr<const std::vector<std::uint32_t>> m_rows;
};

} // namespace runorder

} // namespace kelvo
