#pragma once

#include "platform/dbase/CodePage.h"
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
    // The code page of the table the rows came from: a dBASE table written
    // from them takes it, so every letter they hold fits.
    const dbase::CodePage* codePage = &dbase::CodePage::windows1252();
    // The Paradox table's own fields when the rows came from one, one per
    // field; a Paradox table written from the rows keeps their types.
    paradox::Fields paradoxFields;
};

} // namespace kelvo
