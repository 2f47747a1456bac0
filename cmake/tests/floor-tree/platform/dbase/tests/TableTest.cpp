/*
 * Exits with 0 when tableRecords plus testRows, which is 3, is positive.
 */
#include "platform/dbase/Table.h"

#include "platform/dbase/tests/TestTables.h"

int main()
{
    return fx::tableRecords() + fx::testRows() > 0 ? 0 : 1;
}
