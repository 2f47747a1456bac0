#pragma once

#include "platform/dbase/FieldDef.h"

#include <QVariant>
#include <vector>

namespace kelvo {

// Rows on their way between tables: the fields and, per row, one value per
// field, a QString for every field but binary and OLE ones (B, G), whose
// stored bytes are a QByteArray.
struct RowSet
{
    dbase::FieldDefs fields;
    std::vector<std::vector<QVariant>> rows;
};

} // namespace kelvo
