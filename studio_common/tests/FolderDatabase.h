#pragma once

#include "studio_common/DatabaseAccess.h"

#include <QMap>
#include <QStringList>

namespace kelvo::test {

// Aliases from a map; a table opens when its file is in the alias's folder.
class FolderDatabase final : public DatabaseAccess
{
public:
    QMap<QString, QStringList> aliases;
    QStringList openCalls; // "table/index" in call order

    QStringList aliasParameters(const QString& alias) const override;
    std::unique_ptr<StudioTable> openTable(const QString& alias, const QString& tableName,
                                           const QString& indexName) override;
};

} // namespace kelvo::test
