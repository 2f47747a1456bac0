#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/ExclusiveHolds.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/MemoFile.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/files/RowStore.h"
#include "platform/dbase/index/IndexSave.h"
#include "platform/dbase/index/KeyOrder.h"
#include "platform/dbase/index/ProductionIndex.h"
#include "platform/dbase/search/SearchColumnFields.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace kelvo {
class MdxReader;
}

namespace kelvo::dbase {

class IndexOrderLoad;

enum class OpenMode
{
    Shared,
    Exclusive
};

class RowPredicate;
class SearchColumns;

// One open .dbf file of this process. Every cursor of the process on that
// file shares it, so a post through one cursor is seen by the others at once.
// Rows are read in place from the file (RowStore), never copied as a whole;
// writes go through to the file at once under open-file-description locks,
// so other processes see them when they refresh. Orders by a field are built
// once, from the production index while it is current, and kept.
class Table
{
public:
    // Throws kelvo::Error for a file that is missing or not a table, and
    // TableInUse when the requested mode conflicts with another user. holds:
    // where this program's exclusive holds are told, so that its index saves
    // name the holder they meet (a Session's tables share one). openWaitMs:
    // how long the open waits for another program's append lock (0: one try,
    // for a caller that must never stall and tries again later); TableLocked
    // when it does not come.
    Table(const QString& path, OpenMode mode, const Clock& clock,
          std::shared_ptr<ExclusiveHolds> holds = {}, std::int64_t openWaitMs = kLockWaitMs);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a new empty table (and its .dbt when a field is a memo) atomically;
    // with tags, its empty production index first and the header flags naming it.
    // Its text is in codePage (the header's language driver names it), its
    // memo file made of blocks (buildHeader()).
    static void create(const QString& path, const FieldDefs& fields, const Clock& clock,
                       const IndexTags& tags = {},
                       const CodePage& codePage = CodePage::windows1252(),
                       MemoBlocks blocks = MemoBlocks::AsFieldsNeed);

    const QString& path() const { return m_path; }
    QString fileName() const;
    OpenMode mode() const { return m_mode; }
    bool isWritable() const { return m_writable; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    int fileDescriptor() const { return m_file.fd(); }
    // Whether the path no longer names the file this table has open: a table
    // copied over it (a new file renamed into its place), or none there.
    bool replacedOnDisk() const;
    // Throws TableReplaced then. Writes check it under the append lock, which
    // a copy over the table holds while it renames, so none slips in after it.
    void requireInPlace() const;
    bool onNetworkFileSystem() const { return m_file.onNetworkFileSystem(); }

    const DbfHeader& header() const { return m_header; }
    const FieldDefs& fields() const { return m_header.fields; }
    // -1 when the table has no such field (names compare without regard to case).
    int fieldIndex(const QString& name) const;
    // Throws NotFound naming the field and the table.
    int requireField(const QString& name) const;
    int fieldOffset(int field) const { return m_header.offsets[std::size_t(field)]; }
    int recordLength() const { return m_header.recordLength; }
    // The production-index flag byte of the header, kept as stored.
    unsigned char productionIndexFlag() const { return m_header.productionIndexFlag(); }
    // The code page the language-driver byte names.
    const CodePage& codePage() const { return *m_codePage; }

    // Physical rows, deleted ones included; record numbers run from 1.
    std::uint32_t recordCount() const { return m_store.rowCount(); }
    // A copy of the row as stored; a deleted blank row once the file lost it.
    QByteArray record(std::uint32_t recno) const { return m_store.row(recno); }
    bool isDeleted(std::uint32_t recno) const { return m_store.isDeleted(recno); }
    // Rows that are not deleted.
    std::uint32_t liveRowCount();
    // Rows read from the file since it was opened (each visit of a row by a
    // pass, an order or a copy counts), so tests can see what a refresh read.
    std::uint64_t rowsRead() const { return m_store.rowsRead(); }

    // A field's value as text: trailing blanks removed (numbers trimmed on
    // both sides), memo fields read from the .dbt.
    QString fieldText(const char* record, int field) const;
    QByteArray fieldBytes(const char* record, int field) const;
    // The same for a row of the file, reading only that field.
    QString rowFieldText(std::uint32_t recno, int field) const;
    // The bytes a memo, binary or OLE field (M, B, G) keeps in the .dbt, as
    // stored; empty when the field names no block.
    QByteArray blobBytes(const char* record, int field) const;

    // The filter pass: sets bit recno - 1 of visible for every row that is
    // not deleted and passes predicate (null: every such row); returns how
    // many. Answered from the search column file when the table keeps one
    // for every field predicate tests, else in one pass over the rows.
    std::uint32_t markVisible(const RowPredicate* predicate, std::vector<std::uint64_t>& visible);
    bool isVisible(std::uint32_t recno, const RowPredicate* predicate) const;
    // Calls use(recno, row bytes) for the rows from..to that are not deleted,
    // in file order, on copies read a slice at a time, so use may do anything.
    template <class Use> void forEachLiveRow(std::uint32_t from, std::uint32_t to, Use&& use) const
    {
        m_store.forEachCopied(from, to, [&](std::uint32_t recno, const char* row) {
            if (*row != kDeletedFlag)
                use(recno, row);
        });
    }

    // Stores text into a record buffer, checked against the field's type
    // (FieldValue.h): a value that does not fit throws and leaves the buffer
    // as it was. Memo text is written to new .dbt blocks; one the memo file
    // cannot give back whole (requireWholeMemo()) is refused naming the row,
    // recno (0: a row not yet appended).
    void putFieldText(QByteArray& record, int field, const QString& text, std::uint32_t recno = 0);
    // Throws as putFieldText() would for a value that does not fit; stores nothing.
    void checkFieldText(int field, const QString& text, std::uint32_t recno = 0) const;
    void putFieldBytes(QByteArray& record, int field, const QByteArray& bytes) const;
    // Stores bytes in new .dbt blocks for a memo, binary or OLE field, refused
    // as putFieldText() refuses a memo; empty bytes leave the field naming no block.
    void putBlobBytes(QByteArray& record, int field, const QByteArray& bytes,
                      std::uint32_t recno = 0);
    QByteArray blankRecord() const;

    // Writes wait for other programs' appends and edits at most kLockWaitMs
    // (then TableLocked, with nothing written), are refused with TableReplaced
    // once another file took the table's path, and check every step: on a
    // network file system the data is flushed before the lock is let go, so
    // a write the server refused is reported here, not lost later.
    void writeRecord(std::uint32_t recno, const QByteArray& record);
    // Appends at the true end of the file as other processes left it; returns the new row's number.
    std::uint32_t appendRecord(const QByteArray& record);
    void setDeleted(std::uint32_t recno, bool deleted);

    // Keeps a narrow copy of these fields in a file beside the table
    // (SearchColumns) and answers filter passes over them from it.
    void keepSearchColumns(const SearchColumnFields& fields);
    // Null until keepSearchColumns().
    const SearchColumns* searchColumns() const { return m_searchColumns.get(); }
    SearchColumns* searchColumns() { return m_searchColumns.get(); }
    // Whether a filter pass with predicate would now go over every row of a
    // large table because its search column file is being built: a window
    // asks first and waits for the build (SearchColumns::buildProgress()).
    bool searchPassWaits(const RowPredicate& predicate);

    // Reads what changed in the file since this table last read or wrote it:
    // the header, rows other programs appended, and the rows they changed in
    // place (all rows' orders are rebuilt when more changed than the file's
    // change journal remembers). Nothing when nothing changed. waitMs: how
    // long it waits for another program's append lock (0: one try); the
    // table's own wait when unset.
    void reload(std::optional<std::int64_t> waitMs = std::nullopt);

    // Holds the append lock across several reads and writes of this
    // process, so that no other program takes it between them, and the
    // table's own locks inside wait for nothing. waitMs: how long it waits
    // for the lock (0: one try, for a caller that must never stall);
    // TableLocked when it does not come, with nothing held.
    class WriteHold
    {
    public:
        WriteHold(Table& table, std::int64_t waitMs);
        ~WriteHold();
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;

    private:
        Table& m_table;
        ScopedRangeLock m_lock;
    };
    // Bumped whenever a row of this table object changes (own writes or reloads).
    std::uint64_t changeCount() const { return m_changeCount; }

    // Empty when the file is whole; otherwise says what was found, for the user.
    const QString& damageReport() const { return m_damageReport; }

    // Empty while the production index the header names can be read (or the
    // table has none); otherwise says that it is damaged or missing, for the
    // user. reindex() and pack() rebuild it.
    const QString& indexDamage()
    {
        takeIndexLoad();
        return m_indexDamage;
    }

    // The tags of the production index; empty when the table has none.
    const IndexTags& indexTags() const { return m_indexTags; }
    const QString& indexPath() const { return m_indexPath; }
    // The field an index tag orders by: the tag of the production index with
    // that name, or, for a table without one, the character field of that
    // name. Throws NotFound for an unknown tag and kelvo::Error for a tag
    // cursors cannot follow (descending, or not over a character field).
    int indexTagField(const QString& tag) const;
    // The live rows in the order of a character field: bytes of the
    // blank-padded key, ties by record number. Built once and kept current.
    KeyOrder::Rows indexOrder(int field);
    // While the orders of the production index are still being read (on a
    // thread of their own, from the open on): the first row of the order
    // of field and how many rows it holds, told by the index itself;
    // nullopt once read, or when the index cannot tell.
    std::optional<std::uint32_t> pendingOrderFirst(int field) const;
    std::optional<std::uint32_t> pendingOrderSize(int field) const;
    // Share of the orders read so far while they are being read (nullopt
    // once they are done: taking them then costs nothing).
    std::optional<double> indexLoadProgress() const;
    // Where row recno stands, or would stand, among rows in that order.
    std::size_t lowerBound(const std::vector<std::uint32_t>& rows, int field,
                           std::uint32_t recno) const;

    // Rewrites the production index when rows of this process changed its
    // keys since it was last written, and waits for it; the destructor does
    // it at the latest. The index is built outside the table's locks from
    // the rows as they stand and swapped in under a short lock only when no
    // row moved meanwhile (IndexSave.h); such a save is tried again a few times.
    void saveIndex();
    // The same once this process has written no row of the table for idleMs
    // by the clock, so that the index on disk is current at the end of each
    // batch of changes rather than for every row. It runs on a thread of its
    // own: each call starts it when due or takes what it gave once done. A
    // save whose rows moved meanwhile is tried again after another idleMs;
    // after a failed one the next waits kIndexRetryMs. Throws what kept the
    // index from being written.
    void saveIndexWhenIdle(std::int64_t idleMs);
    static constexpr std::int64_t kIndexRetryMs = 30000;
    // Waits for a save under way and takes what it gave, as saveIndexWhenIdle().
    void finishIndexSave();
    bool indexSaveRunning() const { return m_indexSave != nullptr; }
    // What the last save that finished gave, with how long it held the table.
    const IndexSaveResult& lastIndexSave() const { return m_lastIndexSave; }
    // For a program that closes the table without waiting for its index:
    // the save the destructor would make (or the one under way), handed
    // over on its thread; null when none is due. The table saves nothing more.
    std::unique_ptr<BackgroundIndexSave> handOffIndexSave();
    // Whether rows of this process changed keys the index on disk lacks.
    bool indexPending() const { return m_indexDirty; }
    // Rebuilds every tag from the rows. Needs the table to itself: throws
    // TableInUse while another program or another open of it has it open.
    // A tag that cannot be built (a character key over 100 bytes, no field
    // of the table) is left out and its field's flag cleared; the text
    // returned names it and says why (empty when every tag was built).
    QString reindex();
    // Removes the deleted rows and rebuilds every tag, replacing the table
    // and its index through temporary files; needs the table to itself like
    // reindex(), and leaves out and names the same tags.
    // Memo blocks stay where they are, so rows keep their memos.
    QString pack();

private:
    friend class SearchColumns;
    class ExclusiveUse;
    void loadIndex();
    QString indexDamageText() const;
    void recoverIndexTags();
    // Starts reading the orders of a current index; false when the index
    // does not speak for every row of the table.
    bool startIndexLoad(const MdxReader& reader);
    // Waits for the orders being read and takes them.
    void takeIndexLoad();
    // Rows that moved while orders are being read: the index's first row
    // and count no longer hold, and the rows move once the orders are taken.
    void noteMovedWhileLoading(const std::vector<std::uint32_t>& recnos);
    void recoverInterruptedPack();
    // tagsDropped: tags were left out, so the flags are written even when no tag is left.
    void applyIndexFlags(QByteArray& header, bool tagsDropped = false) const;
    // Leaves out the tags no index can hold; what was left out and why, or empty.
    QString dropRefusedTags();
    bool movesRow(const QByteArray& oldRecord, const QByteArray& newRecord) const;
    std::vector<MdxKeyList> indexKeys(std::uint32_t& live) const;
    IndexSaveJob indexSaveJob() const;
    void startIndexSave();
    // Waits for the save under way and takes its outcome; throws a failure.
    void takeIndexSave();
    void writeIndexOfRows();
    std::uint32_t writePackedRows(const QString& path, QByteArray& header,
                                  std::vector<MdxKeyList>& keys) const;
    void writeHeaderBytes(const QByteArray& stamped);
    // Builds the search column file beside the table now, for the fields
    // this table keeps or else those the present file names; with
    // onlyWhenUnsound, only when it is missing or does not describe the rows.
    void rebuildSearchFile(bool onlyWhenUnsound);
    void reloadUnlocked();
    // The lock that serialises appends and header updates between programs;
    // waitMs overrides the table's own wait.
    ScopedRangeLock appendLock(LockKind kind, std::optional<std::int64_t> waitMs = std::nullopt);
    // Flushes written data where the file system needs it before the lock
    // goes; when that fails the rows are read again from the file.
    void flushWrites();
    bool changedSince(const QByteArray& prefix) const;
    void resetRows(std::uint32_t count);
    void catchUp(const QByteArray& prefix, std::uint32_t count);
    void requireWritable() const;
    void requireRow(std::uint32_t recno) const;
    void rememberSignature();
    QDate today() const;
    MemoFile& memo() const;
    // Stores bytes in new .dbt blocks; returns the field's text naming the
    // first. Throws, with nothing written, when the memo file cannot give
    // the bytes back whole or that number does not fit the field.
    QByteArray appendMemo(int field, const QByteArray& bytes, std::uint32_t recno);
    // "row 3 of X.DBF", or "a new row of X.DBF" for recno 0.
    QString rowPlace(std::uint32_t recno) const;

    QString m_path;
    OpenMode m_mode;
    const Clock& m_clock;
    std::shared_ptr<ExclusiveHolds> m_holds;
    PosixFile m_file;
    bool m_writable = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    DbfHeader m_header;
    bool m_loaded = false;
    const CodePage* m_codePage = &CodePage::windows1252();
    RowStore m_store;
    // The file's change counter as this table last read or wrote it.
    std::uint32_t m_changeCounter = 0;
    std::optional<std::uint32_t> m_liveRows;
    QString m_damageReport;
    mutable std::unique_ptr<MemoFile> m_memo;
    std::uint64_t m_changeCount = 0;
    // A lock wait ran out and the lock was not had since: waits are short.
    bool m_lockStalled = false;
    // WriteHolds under way: the append lock is held already.
    int m_writeHolds = 0;
    off_t m_signatureSize = -1;
    std::int64_t m_signatureMtimeNs = -1;

    std::map<int, KeyOrder> m_orders;
    std::unique_ptr<IndexOrderLoad> m_indexLoad;
    std::map<int, std::uint32_t> m_pendingFirst;
    // Rows that moved in an order while the orders were read: the index
    // knew them as they were, so they take their place anew once read.
    std::vector<std::uint32_t> m_movedWhileLoading;

    QString m_indexPath;
    IndexTags m_indexTags;
    QString m_indexDamage;
    std::vector<int> m_indexedFields;
    bool m_indexDirty = false;
    // When this process last changed a key the index on disk lacks (an index
    // found stale on opening waits for the close), and when an idle save may
    // run again.
    std::optional<std::int64_t> m_lastKeyChangeMs;
    std::int64_t m_nextIndexTryMs = 0;
    // Counts this process's key changes, so a save knows whether it covers them all.
    std::uint64_t m_keyChanges = 0;
    std::unique_ptr<BackgroundIndexSave> m_indexSave;
    // Told to the holds while the table is opened exclusively.
    std::unique_ptr<ExclusiveHolds::Hold> m_exclusiveHold;
    IndexSaveResult m_lastIndexSave;

    std::unique_ptr<SearchColumns> m_searchColumns;
};

} // namespace kelvo::dbase
