#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kelvo {

// One open table of the data module.
class StudioTable
{
public:
    virtual ~StudioTable() = default;
    virtual QString tableName() const = 0;
};

// What the data module needs of the database engine: the alias's parameter
// list and opening a table by name through the alias.
class DatabaseAccess
{
public:
    virtual ~DatabaseAccess() = default;
    // Throws kelvo::Error when the alias does not exist.
    virtual QStringList aliasParameters(const QString& alias) const = 0;
    // Throws kelvo::Error when the table cannot be opened. indexName may be
    // empty (natural order).
    virtual std::unique_ptr<StudioTable> openTable(const QString& alias, const QString& tableName,
                                                   const QString& indexName) = 0;
};

} // namespace kelvo
