#pragma once

#include "platform/dbase/Cursor.h"

#include <QAbstractTableModel>
#include <vector>

namespace kelvo {

// The library grid's rows: whatever the cursor's filter lets through, in
// its index order. Choosing a row moves the cursor there, so the slot
// loads and the item view read the row the grid shows.
class LibraryGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LibraryGridModel(dbase::Cursor& library, QObject* parent = nullptr);

    // Rereads the rows after the filter changed or the table was reopened;
    // the cursor ends on the first row.
    void reload();
    void moveCursorTo(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        dbase::Bookmark bookmark;
        QStringList texts;
    };

    dbase::Cursor& m_library;
    std::vector<Row> m_rows;
};

} // namespace kelvo
