#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/MemoFile.h"
#include "platform/dbase/PosixFile.h"
#include "platform/dbase/ProductionIndex.h"
#include "platform/dbase/RowBuffer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace kelvo::dbase {

enum class OpenMode
{
    Shared,
    Exclusive
};

// One open .dbf file of this process. Every cursor of the process on that
// file shares it, so a post through one cursor is seen by the others at once.
// Rows are kept in memory as their stored bytes; writes go through to the
// file at once under open-file-description locks, so other processes see
// them when they refresh.
class Table
{
public:
    // Throws kelvo::Error for a file that is missing or not a table, and
    // TableInUse when the requested mode conflicts with another user.
    Table(const QString& path, OpenMode mode, const Clock& clock);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a new empty table (and its .dbt when a field is a memo) atomically;
    // with tags, its empty production index first and the header flags naming it.
    static void create(const QString& path, const FieldDefs& fields, const Clock& clock,
                       const IndexTags& tags = {});

    const QString& path() const { return m_path; }
    QString fileName() const;
    OpenMode mode() const { return m_mode; }
    bool isWritable() const { return m_writable; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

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
    std::uint32_t recordCount() const { return m_rowCount; }
    const char* recordData(std::uint32_t recno) const;
    bool isDeleted(std::uint32_t recno) const { return *recordData(recno) == kDeletedFlag; }

    // A field's value as text: trailing blanks removed (numbers trimmed on
    // both sides), memo fields read from the .dbt.
    QString fieldText(const char* record, int field) const;
    QByteArray fieldBytes(const char* record, int field) const;
    // Stores text into a record buffer: character fields cut to the field's
    // width in bytes, numbers right-aligned (too long is an error), memo text
    // written to new .dbt blocks.
    void putFieldText(QByteArray& record, int field, const QString& text);
    void putFieldBytes(QByteArray& record, int field, const QByteArray& bytes) const;
    QByteArray blankRecord() const;

    void writeRecord(std::uint32_t recno, const QByteArray& record);
    // Appends at the true end of the file as other processes left it; returns the new row's number.
    std::uint32_t appendRecord(const QByteArray& record);
    void setDeleted(std::uint32_t recno, bool deleted);

    // Rereads the header and every row from the file.
    void reload();
    // Rereads only when the file changed since this process last read or wrote it.
    void reloadIfChanged();
    // Bumped whenever a row of this table object changes (own writes or reloads).
    std::uint64_t changeCount() const { return m_changeCount; }

    // Empty when the file is whole; otherwise says what was found, for the user.
    const QString& damageReport() const { return m_damageReport; }

    // The tags of the production index; empty when the table has none.
    const IndexTags& indexTags() const { return m_indexTags; }
    const QString& indexPath() const { return m_indexPath; }
    // The field an index tag orders by: the tag of the production index with
    // that name, or, for a table without one, the character field of that
    // name. Throws NotFound for an unknown tag and kelvo::Error for a tag
    // cursors cannot follow (descending, or not over a character field).
    int indexTagField(const QString& tag) const;
    // Record numbers in the order of a character field: bytes of the
    // blank-padded key, ties by record number. Cached until the rows change.
    const std::vector<std::uint32_t>& indexOrder(int field);

    // Rewrites the production index when rows of this process changed its
    // keys since it was last written; the destructor does it at the latest.
    void saveIndex();
    // Rebuilds every tag from the rows. Needs the table to itself: throws
    // TableInUse while another program or another open of it has it open.
    void reindex();
    // Removes the deleted rows and rebuilds every tag, replacing the table
    // and its index through temporary files; needs the table to itself like
    // reindex(). Memo blocks stay where they are, so rows keep their memos.
    void pack();

private:
    class ExclusiveUse;
    void loadIndexTags();
    void recoverInterruptedPack();
    void applyIndexFlags(QByteArray& header) const;
    void markIndexDirty(const char* oldRecord, const QByteArray& newRecord);
    void writeIndexOfRows();
    void reloadUnlocked();
    void loadRowsUnlocked(std::uint32_t headerCount);
    void requireWritable() const;
    void loadRows(std::uint32_t headerCount);
    void rememberSignature();
    bool fileChanged() const;
    void touchHeaderDate();
    QDate today() const;
    MemoFile& memo() const;

    QString m_path;
    OpenMode m_mode;
    const Clock& m_clock;
    PosixFile m_file;
    bool m_writable = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    DbfHeader m_header;
    const CodePage* m_codePage = &CodePage::windows1252();
    RowBuffer m_rows;
    std::uint32_t m_rowCount = 0;
    QString m_damageReport;
    mutable std::unique_ptr<MemoFile> m_memo;
    std::uint64_t m_changeCount = 0;
    off_t m_signatureSize = -1;
    std::int64_t m_signatureMtimeNs = -1;

    struct CachedOrder
    {
        std::uint64_t changeCount = 0;
        std::vector<std::uint32_t> rows;
    };
    std::map<int, CachedOrder> m_orders;

    QString m_indexPath;
    IndexTags m_indexTags;
    std::vector<int> m_indexedFields;
    bool m_indexDirty = false;
};

} // namespace kelvo::dbase
