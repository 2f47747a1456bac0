/*
 * reportLines returns audioItems, which it sees through the AudioItem include in its header.
 */
#include "library_search/engine/ReportLayout.h"

namespace fx {
int reportLines()
{
    return audioItems();
}
} // namespace fx
