/*
 * Declares tableRecords and includes DbfHeader.h, so includers also see DbfHeader.
 */
#pragma once

#include "platform/dbase/DbfHeader.h"

namespace fx {
int tableRecords();
}
