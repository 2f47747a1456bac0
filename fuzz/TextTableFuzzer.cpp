// An ASCII text table another program wrote: its schema (.SCH) and its rows
// (.TXT) from one input, split by the mark, read as an import reads them.
#include "database_tools/ledgerton/engine/TextTable.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    const QStringList names{QStringLiteral("fuzz.SCH"), QStringLiteral("fuzz.TXT")};
    scratch.putParts(names, parts);
    try {
        kelvo::texttable::Reader reader(scratch.path(names[1]));
        std::vector<QVariant> row;
        while (reader.next(row))
            if (row.size() != reader.fields().size())
                std::abort();
    } catch (const kelvo::Error&) {
        // A missing or unreadable schema is refused with a message.
    }
    return 0;
}
