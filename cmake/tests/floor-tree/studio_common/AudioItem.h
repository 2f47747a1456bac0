/*
 * Declares audioItems and includes Table.h, which exposes tableRecords to includers.
 */
#pragma once

#include "platform/dbase/Table.h"

namespace fx {
int audioItems();
}
