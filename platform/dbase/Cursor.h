#pragma once

#include "platform/dbase/Filter.h"
#include "platform/dbase/RowPredicate.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/VisibleRows.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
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
//
// The cursor keeps a copy of its current row, taken when it moves there, as
// the engine's record buffer was: another program's change to that row shows
// after refresh(), a post of this process at once. Under a filter one pass
// over the table finds every passing row; it is kept until the table or the
// filter changes, and gives the count, the visible rows and the moves.
//
// A pending row is posted by a move or a close only in ordinary flow: while
// an exception unwinds (a cursor destroyed or moved by a destructor on the
// way) it is cancelled, so a row left half-filled by a failure is never stored.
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

    Session& session() const { return m_session; }
    const QString& alias() const { return m_alias; }
    const QString& tableName() const { return m_tableName; }
    void setTableName(const QString& tableName);

    // Orders the rows by an index tag; empty for natural (physical) order.
    // May be changed while open: the current row stays current.
    void setIndexName(const QString& indexName);
    const QString& indexName() const { return m_indexName; }
    void setExclusive(bool exclusive);
    bool exclusive() const { return m_exclusive; }
    // Fields whose narrow copy beside the table answers filter passes
    // (Table::keepSearchColumns); handed to the table when it opens.
    void setSearchColumns(const SearchColumnFields& fields);
    const SearchColumnFields& searchColumns() const { return m_searchColumns; }

    // Opens the table and moves to the first visible row. Throws kelvo::Error,
    // NotFound or TableInUse with a text for the user, and TableLocked when
    // another program held the table's append lock for lockWaitMs (0: one try).
    void open(std::int64_t lockWaitMs = kLockWaitMs);
    // Posts a pending edit and releases the table.
    void close();
    bool isOpen() const { return m_table != nullptr; }
    // close() and open() again: sees a file another program replaced or wrote.
    // While the same file is still in place only what changed in it is read,
    // and the move to the first row waits until the cursor is looked at.
    void reopen();
    // Rereads the rows other programs changed; stays on the current row when
    // it still exists, else moves to the next visible one (or the last).
    // When another program copied a table over the file (a new file in its
    // place), opens that one instead, on its first row, and returns true so
    // the program can say so and show it whole; a pending row is then not
    // stored (TableReplaced, as a post would throw).
    bool refresh();
    // Whether the filter in force would now be answered by a long pass over
    // the rows because the table's search column file is being built (see
    // Table::searchPassWaits()); false once the pass was made.
    bool filterPassWaits() const;
    // The same for a filter not yet set, under the cursor's case option.
    bool filterWouldWait(const Filter& filter) const;
    // How far the build of the table's search column file is, 0..1;
    // nullopt when none runs.
    std::optional<double> searchBuildProgress() const;
    // While the order of the cursor's index is still being read on its own
    // thread: how far (the first use of the whole order waits for the rest).
    std::optional<double> orderLoadProgress() const;
    // The visible rows in the cursor's order, as one list a grid can keep:
    // one ordered pass under a filter.
    KeyOrder::Rows visibleRows() const;
    // The same rows, listed only as far as they are read.
    std::shared_ptr<const VisibleRows> visibleRowList() const;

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
    bool bof() const;
    bool eof() const;
    bool isEmpty() const { return recNo() == 0; }
    // Physical record number of the current row (from 1); 0 when there is none.
    std::uint32_t recNo() const;
    // Visible rows: not deleted and passing the filter while it is on.
    std::uint32_t recordCount() const;

    Bookmark bookmark() const { return Bookmark{recNo()}; }
    // Throws NotFound when the row no longer exists.
    void gotoBookmark(const Bookmark& bookmark);

    // Field access on the current row (or the row being edited or inserted).
    int fieldCount() const;
    const FieldDefs& fieldDefs() const;
    bool hasField(const QString& name) const;
    QString fieldText(const QString& name) const;
    QString fieldText(int field) const;
    // Puts the row into edit mode first when it is not in edit or insert mode
    // (on an empty view that starts a new row, as the engine did). A value
    // the field cannot hold (Table::putFieldText) throws and changes nothing;
    // the row stays pending but is not stored until that field is set anew:
    // post() refuses it and cancels it, a move or a close cancels it.
    void setFieldText(const QString& name, const QString& text);
    void setFieldText(int field, const QString& text);
    // Throws as setFieldText() would, and changes nothing.
    void checkFieldText(int field, const QString& text) const;
    QByteArray fieldBytes(const QString& name) const;
    void setFieldBytes(const QString& name, const QByteArray& bytes);
    // The .dbt contents of a memo, binary or OLE field.
    QByteArray blobBytes(const QString& name) const;
    void setBlobBytes(const QString& name, const QByteArray& bytes);

    void edit();
    // Starts a new row; it is written at the end of the table by post().
    void append();
    // dBASE tables add rows only at their end: the same as append().
    void insert();
    // Writes the pending row. An appended row becomes current in the cursor's order.
    // A row for a file another program replaced meanwhile is not stored:
    // the cursor opens the new file and throws TableReplaced (so do
    // deleteRecord() and a move that posts).
    void post();
    void cancel();
    // Ends a pending row as a move or a close ends it: posts it, but drops a
    // new row nobody changed (as a data-aware grid leaving it does) and a
    // row a failure left unfinished (see above).
    void postPending();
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
    // The rows the cursor walks: a list of the rows visible when it was made
    // (an order, or the rows a filter passed), or natural order (rows
    // 1..size) when there is none, whose deleted rows are skipped as the
    // cursor walks.
    struct Sequence
    {
        // Held only while the cursor moves: a list no one holds changes in place.
        std::shared_ptr<const VisibleRows> rows;
        std::size_t size;
        std::uint32_t at(std::size_t p) const { return rows ? rows->at(p) : std::uint32_t(p + 1); }
    };
    // The filter pass over the table.
    struct Matches
    {
        std::uint64_t tableVersion = 0;
        std::uint64_t predicateVersion = 0;
        int orderField = -1;
        std::shared_ptr<const std::vector<std::uint64_t>> bits;
        std::uint32_t count = 0;
        std::shared_ptr<const VisibleRows> rows; // in the cursor's order, made when first asked for
    };

    void requireOpen() const;
    // The row a change goes to: the current one, 0 for a new row.
    std::uint32_t pendingRow() const;
    // Runs a change of a field of the pending row; a failure marks the field refused.
    template <typename F> void changeRow(int field, F&& change);
    enum class FileState
    {
        InPlace,
        Replaced,
        Gone
    };
    FileState fileState() const;
    // Runs a write of the table; when it finds the file replaced, the
    // pending row is dropped and the cursor opens the new file before the
    // refusal goes on to the caller.
    template <typename F> void writeInPlace(F&& write);
    void openReplacement();
    void rebuildPredicate();
    void refilter(bool moveToFirst);
    bool visible(std::uint32_t recno) const;
    Sequence sequence() const;
    const Matches& matches() const;
    const std::shared_ptr<const VisibleRows>& matchedRows() const;
    // Where recno stands in seq, or where it would stand when it is not there.
    std::size_t positionOf(const Sequence& seq, std::uint32_t recno) const;
    // Position of the next/prior visible row from position (inclusive); npos when none.
    std::size_t findForward(const Sequence& seq, std::size_t from) const;
    std::size_t findBackward(const Sequence& seq, std::size_t from) const;
    // Makes the row at position p of seq current (none for npos) and copies it.
    void place(const Sequence& seq, std::size_t p) const;
    // A move to the first row waits until the cursor is looked at: a filter
    // is often set in several steps.
    void settle() const;
    void moveFirst() const;
    const char* currentRecord() const;
    void settleAfterChange();

    static constexpr std::size_t npos = std::size_t(-1);

    Session& m_session;
    // Exceptions already in flight when the cursor was made: more at a post
    // means one is unwinding through its owner.
    const int m_uncaughtAtStart;
    QString m_alias;
    QString m_tableName;
    QString m_indexName;
    bool m_exclusive = false;
    SearchColumnFields m_searchColumns;
    std::shared_ptr<Table> m_table;
    int m_orderField = -1;

    Filter m_filter;
    bool m_filtered = false;
    bool m_caseInsensitive = false;
    std::unique_ptr<RowPredicate> m_predicate;
    std::uint64_t m_predicateVersion = 0;
    mutable std::optional<Matches> m_matches;

    mutable std::uint32_t m_recno = 0;
    mutable std::size_t m_position = npos;
    mutable bool m_bof = true;
    mutable bool m_eof = true;
    mutable bool m_firstPending = false;
    mutable QByteArray m_row;
    mutable std::uint64_t m_rowVersion = 0;
    State m_state = State::Inactive;
    QByteArray m_buffer;
    // Fields of the pending row whose last change was refused.
    std::set<int> m_refused;
    // A field of the pending row was set.
    bool m_changed = false;
};

} // namespace kelvo::dbase
