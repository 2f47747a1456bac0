/*
 * audioItems passes on tableRecords, which ties the common items to the dBASE table.
 */
#include "studio_common/AudioItem.h"

namespace fx {
int audioItems()
{
    return tableRecords();
}
} // namespace fx
