#pragma once

#include "database_tools/ledgerton/engine/Progress.h"
#include "database_tools/ledgerton/engine/TableImport.h"
#include "database_tools/ledgerton/engine/TableTransfer.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class CursorRegistry;
class ParadoxWorkingCopy;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// The state of one database window: the tables of a database (an alias's
// folder), the one table open in it and the operations on that table. Every
// operation throws kelvo::Error (TableInUse, NotFound) with the text to show.
class TableBrowser
{
public:
    static constexpr const char* kDefaultIndex = "<Default>";

    TableBrowser(dbase::Session& session, CursorRegistry& registry);
    ~TableBrowser();
    TableBrowser(const TableBrowser&) = delete;
    TableBrowser& operator=(const TableBrowser&) = delete;

    // Lists the database's tables (dBASE and Paradox files of the alias's
    // folder, by name). Only when the name differs from the current one.
    void setDatabase(const QString& name);
    const QString& database() const { return m_database; }
    // "Database: <name>", or "Database" before one is set.
    QString caption() const;
    const QStringList& tableNames() const { return m_tables; }
    // A table whose file was not there when it was last opened.
    bool isMissing(const QString& table) const { return m_missing.contains(table); }

    // Opens a table of the list in the window (closing the one before).
    // A Paradox table is opened through a working copy (see
    // ParadoxWorkingCopy), so the window's cursor works on it as on any.
    void openTable(const QString& table);
    // Writes the edits made to an open Paradox table back to its file;
    // nothing for a dBASE table. Throws kelvo::Error when they cannot be
    // stored; the window then shows the file as it is.
    void storeEdits();
    // Why the open table is shown read-only; empty when it may be changed.
    QString readOnlyReason() const;
    // Record numbers of the rows that cannot be edited (a Paradox table's
    // rows holding bytes its code page lacks), ascending.
    std::vector<std::uint32_t> uneditableRows() const;
    const QString& selectedTable() const { return m_selected; }
    dbase::Cursor& table1() { return *m_table1; }
    // Tells the owner that another window's pack or reindex moved the rows.
    void setReopenedHandler(std::function<void()> handler);
    // Hears how far the long operations (reading a Paradox table, search
    // and replace, export, import) have come.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // "<Default>" and the tags of the open table.
    QStringList indexNames() const;
    void setIndexName(const QString& name);
    // The grid's titles order the table only when it has indexes.
    bool titlesOrder() const;
    // A click on a field's title: the table is ordered by the index over
    // that field; a field without one (or an index that cannot order it)
    // gives the natural order. Memo and binary titles do nothing.
    void orderByTitle(int field);
    // Damage of the open table and of its index, for the user, and which
    // rows of a Paradox table cannot be edited.
    QStringList damageReports() const;

    // Tools of the window's table.
    int searchAndReplace(const QString& search, const QString& replacement);
    // What the table layer left out of the index and why; empty when nothing was.
    QString reindex();
    QString pack();
    // The file name an export proposes: the table's file name.
    QString proposedExportName() const;
    ExportResult exportTo(const QString& path, ExportType type, std::optional<int> firstCount);
    // Update modes match rows on the index the window shows, else on the
    // table's first tag.
    ImportResult importFrom(const QString& sourcePath, ImportMode mode, int count,
                            const QStringList& mapping);
    QStringList fieldNames() const;
    // Per field of the open table: true where the table's own type is an
    // integer one (Paradox Short, Long Integer, Autoincrement), which shows
    // without decimals; dBASE numbers are floating.
    std::vector<bool> wholeNumberFields() const;

private:
    QString tablePath() const;
    // The file the window shows: the Paradox table rather than its working copy.
    QString sourcePath() const;
    // Points the cursor at the working copy made after a failed store.
    void followWorkingCopy();
    // Closes the open table, storing a Paradox table's edits.
    void closeTable();
    // Runs an operation that needs the table to itself, then reopens it.
    template <typename F> void maintain(F&& operation);

    dbase::Session& m_session;
    CursorRegistry& m_registry;
    QString m_database;
    QStringList m_tables;
    QSet<QString> m_missing;
    QString m_selected;
    std::unique_ptr<dbase::Cursor> m_table1;
    std::unique_ptr<ParadoxWorkingCopy> m_paradox;
    std::function<void()> m_reopened;
    Progress m_progress;
};

} // namespace kelvo
