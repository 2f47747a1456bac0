/*
 * Declares reportLines and includes AudioItem.h, so includers also see audioItems and
 * tableRecords.
 */
#pragma once

#include "studio_common/AudioItem.h"

namespace fx {
int reportLines();
}
