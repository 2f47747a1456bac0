#pragma once

#include "database_tools/ledgerton/engine/Progress.h"

#include <QString>

namespace kelvo {

namespace dbase {
class Session;
} // namespace dbase

// Replaces, in every character and memo field of every row of the table,
// the first case-sensitive occurrence of search by replacement. Rows are
// walked in physical order by a cursor of its own, so a change of an indexed
// field neither skips nor repeats a row, and each field is looked at once per
// row. Each changed field is posted on its own; a text that does not fit its
// field stops the walk with an error, and rows posted before stay changed.
// An empty search text matches nothing. Returns the number of fields changed.
int searchAndReplace(dbase::Session& session, const QString& tablePath, const QString& search,
                     const QString& replacement, const Progress& progress = {});

} // namespace kelvo
