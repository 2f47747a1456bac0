// A Paradox table as another program may have left it: the .DB and its
// .MB come from one input (parts split by the mark). The table is opened
// as the database utility opens it and every value of every row is read.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "platform/paradox/ParadoxTable.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;

    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    const QStringList names{QStringLiteral("FUZZ.DB"), QStringLiteral("FUZZ.MB")};
    scratch.putParts(names, parts);
    try {
        const kelvo::paradox::ParadoxTable table(scratch.path(names[0]));
        // A header may claim any number of rows; the first that cannot be read ends the walk.
        for (int row = 0; row < table.rowCount(); ++row)
            table.row(row);
    } catch (const kelvo::Error&) {
        // A file that is not a readable table is refused with a message: the sound outcome.
    }
    return 0;
}
