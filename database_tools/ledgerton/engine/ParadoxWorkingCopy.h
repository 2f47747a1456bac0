#pragma once

#include "database_tools/ledgerton/engine/Progress.h"
#include "platform/dbase/FieldDef.h"
#include "platform/paradox/ParadoxField.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace kelvo {

namespace dbase {
class Session;
class Table;
} // namespace dbase
namespace paradox {
class ParadoxTable;
} // namespace paradox

// A Paradox table shown in a database window. Its rows are copied into a
// dBASE table in a private folder, which the window's cursor, grid,
// navigator and tools work on as on any table; store() writes what changed
// back to the Paradox file, whole, through temporary files. Values nobody
// changed go back exactly as they were read (to the millisecond, every
// decimal). Keyed or indexed tables and tables with fields the writer
// cannot make are shown but never written; rows holding bytes the table's
// code page lacks are shown but never changed.
class ParadoxWorkingCopy
{
public:
    // Reads the table; throws kelvo::Error naming it when it cannot be read.
    // progress hears of every row read or written.
    ParadoxWorkingCopy(dbase::Session& session, const QString& path, Progress progress = {});
    ~ParadoxWorkingCopy();
    ParadoxWorkingCopy(const ParadoxWorkingCopy&) = delete;
    ParadoxWorkingCopy& operator=(const ParadoxWorkingCopy&) = delete;

    // The Paradox file and the dBASE copy the cursor opens; the copy is
    // made anew (under another path) whenever the file is read again.
    const QString& path() const { return m_path; }
    const QString& workingPath() const { return m_workingPath; }
    // Why the table is shown read-only; empty when it may be changed.
    const QString& readOnlyReason() const { return m_readOnly; }
    // The rows (record numbers of the copy) whose text holds bytes the
    // table's code page lacks. They go back to the file as they were read
    // and refuse every change; other rows are stored as ever.
    const std::vector<std::uint32_t>& uneditableRows() const { return m_uneditable; }
    // What the operator learns once as the table opens: which rows those
    // are. Empty when there are none.
    QString uneditableNotice() const;
    // The table's own fields, one per field of the copy.
    const paradox::Fields& fields() const { return m_fields; }

    // Writes the copy's rows to the Paradox file when they changed since it
    // was read or last stored. Throws kelvo::Error when they cannot be
    // stored (read-only table, a value the field cannot take, the file
    // changed by another program, a write error); the file is then read
    // into a new copy, and the message says that the change was not stored.
    void store();
    // Writes the table whole, which packs its blocks, and reads it again
    // into a new copy. Throws kelvo::Error as store() does.
    void pack();

private:
    struct Signature
    {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        quint64 inode = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature signatureNow() const;
    void load();
    QString whyReadOnly(const paradox::ParadoxTable& table) const;
    void copyRows(const paradox::ParadoxTable& table, const dbase::FieldDefs& defs);
    void storeRows();
    // Writes the rows and returns them as stored, by record number - 1.
    std::vector<paradox::Row> write();
    // The row of the copy as it goes to the file; throws kelvo::Error when
    // it is one that may not change and did.
    paradox::Row rowToStore(std::uint32_t recno, const QByteArray& record) const;
    bool isUneditable(std::uint32_t recno) const;

    dbase::Session& m_session;
    QString m_path;
    Progress m_progress;
    QTemporaryDir m_folder;
    int m_generation = 0;
    QString m_workingPath;
    QString m_readOnly;
    paradox::Fields m_fields;
    // The rows as read and the text each value got in the copy, by record number - 1.
    std::vector<paradox::Row> m_original;
    std::vector<QStringList> m_placed;
    std::vector<std::uint32_t> m_uneditable; // ascending
    QString m_codePageName;
    std::shared_ptr<dbase::Table> m_table;
    std::uint64_t m_storedChange = 0;
    Signature m_signature;
};

} // namespace kelvo
