#pragma once

#include <QString>
#include <vector>

namespace kelvo::dbase {

// One field descriptor of a table. Types: C character, N numeric, F float,
// D date (YYYYMMDD), L logical, M memo (block number into the .dbt),
// B and G binary/OLE (kept as stored bytes).
struct FieldDef
{
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;

    bool operator==(const FieldDef&) const = default;
};

using FieldDefs = std::vector<FieldDef>;

} // namespace kelvo::dbase
