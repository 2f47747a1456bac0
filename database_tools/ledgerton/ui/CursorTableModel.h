#pragma once

#include "platform/dbase/index/KeyOrder.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace kelvo {

namespace dbase {
class Cursor;
} // namespace dbase

namespace ledgerton {

// The rows of a cursor in its order, for the table grid, and after them the
// new row the cursor holds while it inserts one. Memo, binary and OLE cells
// show their kind; dates and numbers show in the grid's formats
// (FieldDisplay). The grid edits the others in place through the cursor: a
// stored row is moved to, set and posted; the new row is only set, and is
// stored when it is posted. A value the field cannot take is refused with
// the table's text and changes nothing. The title of the field the cursor
// is ordered by shows a sort marker.
class CursorTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CursorTableModel(dbase::Cursor& cursor, QObject* parent = nullptr);

    // Reads the rows again (after an open, a post, a pack, an order change).
    void reload();
    // The grid row of the cursor's current row (the new row while inserting);
    // -1 when there is none.
    int currentRow() const;
    // Moves the cursor to the row shown at a grid row; nothing for the new row.
    void moveCursorTo(int row);
    // The columns whose numbers show without decimals (by field position).
    void setWholeNumbers(std::vector<bool> whole) { m_wholeNumbers = std::move(whole); }
    // The rows (record numbers, ascending) shown but never edited in place.
    void setUneditableRows(std::vector<std::uint32_t> rows) { m_uneditable = std::move(rows); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // An edit failed: the table layer's text.
    void editFailed(const QString& text);
    // An edit was posted; its row may stand elsewhere in the order now.
    void posted();

private:
    int storedRows() const;
    bool isNewRow(int row) const;
    // The field the cursor's index orders by; -1 for none.
    int orderField() const;

    dbase::Cursor& m_cursor;
    dbase::KeyOrder::Rows m_rows;
    std::vector<bool> m_wholeNumbers;
    std::vector<std::uint32_t> m_uneditable;
};

} // namespace ledgerton

} // namespace kelvo
