/*
 * fileSize returns the size of an empty TableError, which C++ makes nonzero.
 */
#include "platform/dbase/files/PosixFile.h"

#include "platform/dbase/Errors.h"

namespace fx {
int fileSize()
{
    return sizeof(TableError);
}
} // namespace fx
