#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/AliasStore.h"
#include "platform/dbase/FieldDef.h"
#include "platform/dbase/Table.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace kelvo::dbase {

// The database engine of one process: resolves tables through the alias
// store and hands every cursor on one file the same Table, so cursors of the
// process see each other's posts at once. Created once by the composition
// root and outliving every cursor.
class Session
{
public:
    Session(AliasStore aliases, const Clock& clock);

    AliasStore& aliases() { return m_aliases; }
    const AliasStore& aliases() const { return m_aliases; }
    const Clock& clock() const { return m_clock; }

    // The path of a table in the alias's folder, its name matched without
    // regard to case on disk. Throws NotFound (alias or table missing).
    QString tablePath(const QString& alias, const QString& tableName) const;

    // The process's Table for the file at path, opened when no cursor holds it.
    // A file replaced on disk since (a whole-file copy) gets a new Table.
    // Throws TableInUse when the mode conflicts with another user, and
    // TableLocked when the open (or the reread of a Table open already)
    // waited openWaitMs for another program's append lock in vain (0: one try).
    std::shared_ptr<Table> openTable(const QString& path, OpenMode mode,
                                     std::int64_t openWaitMs = kLockWaitMs);

    // Writes a new empty table from field definitions, with its production
    // index when tags are given, its text in codePage, its memo file made of
    // blocks (buildHeader()).
    void createTable(const QString& path, const FieldDefs& fields, const IndexTags& tags = {},
                     const CodePage& codePage = CodePage::windows1252(),
                     MemoBlocks blocks = MemoBlocks::AsFieldsNeed) const;

    // The timer's tick: brings the production index of every open table up
    // to date on disk once this process has written none of its rows for
    // kIndexIdleMs. Returns what kept an index from being written, for the log.
    // The saves run on threads of their own; the tick starts them and takes
    // what they gave, as well as the saves of tables closed meanwhile.
    QStringList saveIdleIndexes();
    static constexpr std::int64_t kIndexIdleMs = 2000;
    // Waits for every index save under way, closed tables' too; returns
    // what kept an index from being written.
    QStringList finishIndexSaves();

    // The saves of closed tables' indexes are waited for: none is cut short.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    // Saves that tables closed on a window's thread handed over (Table::handOffIndexSave()).
    using ClosedSaves = std::vector<std::unique_ptr<BackgroundIndexSave>>;
    // A failure, for the log; empty when the save needs no word.
    static QString failureOf(const IndexSaveResult& result);

    AliasStore m_aliases;
    const Clock& m_clock;
    std::map<QString, std::weak_ptr<Table>> m_open;
    std::shared_ptr<ClosedSaves> m_closedSaves = std::make_shared<ClosedSaves>();
    // What of this process holds a table exclusively, for its tables' index saves.
    std::shared_ptr<ExclusiveHolds> m_holds = std::make_shared<ExclusiveHolds>();
};

} // namespace kelvo::dbase
