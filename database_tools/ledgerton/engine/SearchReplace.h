#pragma once

#include "database_tools/ledgerton/engine/Progress.h"

#include <QString>

namespace kelvo {

namespace dbase {
class Session;
} // namespace dbase

// Replaces, in every field of every row of the table (binary and picture
// fields apart), the first case-sensitive occurrence of search in the
// field's text (dates as the grid shows them) by replacement. Rows are
// walked in physical order by a cursor of its own, so a change of an indexed
// field neither skips nor repeats a row, and each field is looked at once per
// row. Each changed field is posted on its own; a text its field cannot take
// (too long, or no longer a number, date or logical) stops the walk with the
// table's error, and rows posted before stay changed.
// An empty search text matches nothing. Returns the number of fields changed.
int searchAndReplace(dbase::Session& session, const QString& tablePath, const QString& search,
                     const QString& replacement, const Progress& progress = {});

} // namespace kelvo
