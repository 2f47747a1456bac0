/*
 * A test database layer: aliases come from a public map, and a table opens only if a file of its
 * name is found in the alias's data folder. Every openTable call is logged as "table/index" before
 * any check, so refused opens are recorded too.
 */
#include "studio_common/tests/FolderDatabase.h"

#include "platform/core/Error.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/FolderLookup.h"

namespace kelvo::test {
namespace {

// Stands in for an opened table and only reports the name it was opened under.
class NamedTable final : public StudioTable
{
public:
    explicit NamedTable(QString name) : m_name(std::move(name)) {}
    QString tableName() const override { return m_name; }

private:
    QString m_name;
};

} // namespace

QStringList FolderDatabase::aliasParameters(const QString& alias) const
{
    // An unknown alias throws rather than giving empty parameters.
    if (!aliases.contains(alias))
        throw Error(QStringLiteral("Unknown database: %1").arg(alias));
    return aliases.value(alias);
}

std::unique_ptr<StudioTable> FolderDatabase::openTable(const QString& alias,
                                                       const QString& tableName,
                                                       const QString& indexName)
{
    openCalls.append(tableName + QLatin1Char('/') + indexName);
    const QString folder = dataFolderFromAlias(aliasParameters(alias));
    // A missing table file throws, as a real open would fail. The call is already in openCalls by
    // this point.
    if (findInFolder(folder, tableName).isEmpty())
        throw Error(QStringLiteral("Table does not exist: %1").arg(tableName));
    return std::make_unique<NamedTable>(tableName);
}

} // namespace kelvo::test
