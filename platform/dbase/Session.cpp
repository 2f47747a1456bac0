/*
 * Keeps one Table per file for the process. openTable() maps the absolute path to a weak pointer,
 * so a Table lives as long as some cursor holds it. Its last release runs a deleter that moves any
 * pending index save into a list shared with the session. saveIdleIndexes() prunes dead entries
 * and gathers finished saves; finishIndexSaves() and the destructor wait for the rest.
 */
#include "platform/dbase/Session.h"

#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kelvo::dbase {

Session::Session(AliasStore aliases, const Clock& clock)
    : m_aliases(std::move(aliases)), m_clock(clock)
{
}

QString Session::tablePath(const QString& alias, const QString& tableName) const
{
    const QString folder = m_aliases.folder(alias);
    const QString path = findEntryIgnoringCase(folder, tableName);
    if (path.isEmpty())
        throw NotFound(QStringLiteral("The table %1 does not exist in %2.").arg(tableName, folder));
    return path;
}

std::shared_ptr<Table> Session::openTable(const QString& path, OpenMode mode,
                                          std::int64_t openWaitMs)
{
    // The absolute path is the key, so two spellings of one path share a Table.
    const QString key = QFileInfo(path).absoluteFilePath();
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(key).constData(), &st) != 0)
        throw NotFound(QStringLiteral("The table %1 does not exist.").arg(key));

    // operator[] adds an empty entry for a new path, and lock() on it gives null.
    if (auto existing = m_open[key].lock()) {
        // Another device or inode means the file was replaced, and a new Table takes over the
        // entry below.
        if (existing->device() == st.st_dev && existing->inode() == st.st_ino) {
            if (mode == OpenMode::Exclusive || existing->mode() == OpenMode::Exclusive)
                throw TableInUse(
                    QStringLiteral("The table %1 is already open.").arg(existing->fileName()));
            existing->reload(openWaitMs);
            return existing;
        }
    }
    // The last cursor to close it closes it on a window's thread: a save of
    // its index runs on, here, instead of holding that thread.
    const std::weak_ptr<ClosedSaves> closedSaves = m_closedSaves;
    auto table = std::shared_ptr<Table>(
        new Table(key, mode, m_clock, m_holds, openWaitMs), [closedSaves](Table* t) {
            if (const std::shared_ptr<ClosedSaves> saves = closedSaves.lock()) {
                try {
                    if (std::unique_ptr<BackgroundIndexSave> save = t->handOffIndexSave())
                        saves->push_back(std::move(save));
                } catch (const std::exception&) {
                    // No thread to be had: the destructor saves.
                }
            }
            delete t;
        });
    m_open[key] = table;
    return table;
}

Session::~Session()
{
    for (const std::unique_ptr<BackgroundIndexSave>& save : *m_closedSaves)
        save->wait();
}

QString Session::failureOf(const IndexSaveResult& result)
{
    // Only Failed and Busy carry a failure text; every other outcome gives an empty string.
    return result.outcome == IndexSaveOutcome::Failed || result.outcome == IndexSaveOutcome::Busy
               ? result.failure
               : QString();
}

QStringList Session::finishIndexSaves()
{
    QStringList failures;
    // Expired entries are skipped here and pruned by saveIdleIndexes().
    for (auto& [path, weak] : m_open) {
        if (const std::shared_ptr<Table> table = weak.lock()) {
            try {
                table->finishIndexSave();
            } catch (const Error& error) {
                failures << error.text();
            }
        }
    }
    for (const std::unique_ptr<BackgroundIndexSave>& save : *m_closedSaves)
        if (const QString failure = failureOf(save->wait()); !failure.isEmpty())
            failures << failure;
    // Every closed save has been waited for, so the list is emptied.
    m_closedSaves->clear();
    return failures;
}

QStringList Session::saveIdleIndexes()
{
    QStringList failures;
    for (auto it = m_open.begin(); it != m_open.end();) {
        const std::shared_ptr<Table> table = it->second.lock();
        if (!table) {
            it = m_open.erase(it);
            continue;
        }
        try {
            table->saveIndexWhenIdle(kIndexIdleMs);
        } catch (const Error& error) {
            failures << error.text();
        }
        ++it;
    }
    // A closed table's save that found its rows moved is not tried again:
    // whoever moved them saves the index too.
    std::erase_if(*m_closedSaves, [&](const std::unique_ptr<BackgroundIndexSave>& save) {
        // A save still running stays in the list for a later tick.
        if (!save->finished())
            return false;
        if (const QString failure = failureOf(save->wait()); !failure.isEmpty())
            failures << failure;
        return true;
    });
    return failures;
}

void Session::createTable(const QString& path, const FieldDefs& fields, const IndexTags& tags,
                          const CodePage& codePage, MemoBlocks blocks) const
{
    // Delegates to Table::create with the session's clock, so the header's date comes from it.
    Table::create(path, fields, m_clock, tags, codePage, blocks);
}

} // namespace kelvo::dbase
