/*
 * tableRecords adds the zero records of a default header, clockNow and fileSize.
 */
#include "platform/dbase/Table.h"

#include "platform/core/Clock.h"
#include "platform/dbase/files/PosixFile.h"

namespace fx {
int tableRecords()
{
    return DbfHeader{}.records + clockNow() + fileSize();
}
} // namespace fx
