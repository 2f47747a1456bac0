#pragma once

#include "platform/dbase/Filter.h"
#include "platform/dbase/RowPredicate.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/Table.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo::dbase {

// A remembered row; valid across filter and order changes while the row exists.
struct Bookmark
{
    std::uint32_t recno = 0;
    bool isValid() const { return recno != 0; }
    bool operator==(const Bookmark&) const = default;
};

// A cursor over one table, as the studio programs' table components were:
// alias, table name, index, exclusive flag, filter and its case-insensitive
// option are properties of the cursor; open() binds it to the process's
// shared Table for the file.
//
// End rules: First sets Bof, Last sets Eof; Next on the last visible row stays
// there and sets Eof; Prior on the first stays and sets Bof; an empty view has
// both set and no current row. Deleted rows are never visible. Moving the
// cursor (and closing it) posts a pending edit first.
class Cursor
{
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    // tableName is matched without regard to case in the alias's folder.
    // With an empty alias, tableName is a path to the table file.
    Cursor(Session& session, QString alias, QString tableName);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const QString& alias() const { return m_alias; }
    const QString& tableName() const { return m_tableName; }
    void setTableName(const QString& tableName);

    // Orders the rows by an index tag; empty for natural (physical) order.
    // May be changed while open: the current row stays current.
    void setIndexName(const QString& indexName);
    const QString& indexName() const { return m_indexName; }
    void setExclusive(bool exclusive);
    bool exclusive() const { return m_exclusive; }

    // Opens the table and moves to the first visible row. Throws kelvo::Error,
    // NotFound or TableInUse with a text for the user.
    void open();
    // Posts a pending edit and releases the table.
    void close();
    bool isOpen() const { return m_table != nullptr; }
    // close() and open() again: sees a file another program replaced or wrote.
    void reopen();
    // Rereads the rows other programs changed; stays on the current row when
    // it still exists, else moves to the next visible one (or the last).
    void refresh();

    State state() const { return m_state; }
    // The shared table; null while closed.
    Table* table() const { return m_table.get(); }
    // Empty when the file was whole at open; else the report to show.
    QString damageReport() const;

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    // Moves by n visible rows (negative: backwards); returns the rows moved.
    int moveBy(int n);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_recno == 0; }
    // Physical record number of the current row (from 1); 0 when there is none.
    std::uint32_t recNo() const { return m_recno; }
    // Visible rows: not deleted and passing the filter while it is on.
    std::uint32_t recordCount() const;

    Bookmark bookmark() const { return Bookmark{m_recno}; }
    // Throws NotFound when the row no longer exists.
    void gotoBookmark(const Bookmark& bookmark);

    // Field access on the current row (or the row being edited or inserted).
    int fieldCount() const;
    const FieldDefs& fieldDefs() const;
    bool hasField(const QString& name) const;
    QString fieldText(const QString& name) const;
    QString fieldText(int field) const;
    // Puts the row into edit mode first when it is not in edit or insert mode
    // (on an empty view that starts a new row, as the engine did).
    void setFieldText(const QString& name, const QString& text);
    void setFieldText(int field, const QString& text);
    QByteArray fieldBytes(const QString& name) const;
    void setFieldBytes(const QString& name, const QByteArray& bytes);

    void edit();
    // Starts a new row; it is written at the end of the table by post().
    void append();
    // dBASE tables add rows only at their end: the same as append().
    void insert();
    // Writes the pending row. An appended row becomes current in the cursor's order.
    void post();
    void cancel();
    // Deletes the current row; the next visible row becomes current, or the new last.
    void deleteRecord();

    // Filters belong to the cursor. Switching the filter on, or changing it
    // while on, moves to the first passing row.
    void setFilter(const Filter& filter);
    const Filter& filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Apart from the filter itself and kept when the filter changes.
    void setCaseInsensitive(bool on);
    bool caseInsensitive() const { return m_caseInsensitive; }

private:
    void requireOpen() const;
    void postPending();
    void rebuildPredicate();
    void refilter(bool moveToFirst);
    bool visible(std::uint32_t recno) const;
    // The rows in the cursor's order (natural order uses no list).
    const std::vector<std::uint32_t>* order() const;
    std::size_t rowsInOrder() const;
    std::uint32_t rowAt(std::size_t position) const;
    std::size_t positionOf(std::uint32_t recno) const;
    // Position of the next/prior visible row from position (exclusive); npos when none.
    std::size_t findForward(std::size_t from) const;
    std::size_t findBackward(std::size_t from) const;
    const char* currentRecord() const;
    void settleAfterChange();

    static constexpr std::size_t npos = std::size_t(-1);

    Session& m_session;
    QString m_alias;
    QString m_tableName;
    QString m_indexName;
    bool m_exclusive = false;
    std::shared_ptr<Table> m_table;
    int m_orderField = -1;

    Filter m_filter;
    bool m_filtered = false;
    bool m_caseInsensitive = false;
    std::unique_ptr<RowPredicate> m_predicate;

    std::uint32_t m_recno = 0;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;
    QByteArray m_buffer;
};

} // namespace kelvo::dbase
