#pragma once

#include "platform/dbase/FieldDef.h"
#include "platform/paradox/ParadoxField.h"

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
    // The Paradox table's own fields when the rows came from one, one per
    // field; a Paradox table written from the rows keeps their types.
    paradox::Fields paradoxFields;
};

} // namespace kelvo
