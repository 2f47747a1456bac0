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

std::shared_ptr<Table> Session::openTable(const QString& path, OpenMode mode)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(key).constData(), &st) != 0)
        throw NotFound(QStringLiteral("The table %1 does not exist.").arg(key));

    if (auto existing = m_open[key].lock()) {
        if (existing->device() == st.st_dev && existing->inode() == st.st_ino) {
            if (mode == OpenMode::Exclusive || existing->mode() == OpenMode::Exclusive)
                throw TableInUse(
                    QStringLiteral("The table %1 is already open.").arg(existing->fileName()));
            existing->reload();
            return existing;
        }
    }
    auto table = std::make_shared<Table>(key, mode, m_clock);
    m_open[key] = table;
    return table;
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
    return failures;
}

void Session::createTable(const QString& path, const FieldDefs& fields, const IndexTags& tags,
                          const CodePage& codePage) const
{
    Table::create(path, fields, m_clock, tags, codePage);
}

} // namespace kelvo::dbase
