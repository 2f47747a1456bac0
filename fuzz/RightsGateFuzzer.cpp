// The rights store as the administration tool (or anyone) may have left it:
// the gate reads it and decides, never more.
#include "database_tools/ledgerton/engine/RightsGate.h"
#include "fuzz/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    const QString path = scratch.path(QStringLiteral("rights.ini"));
    scratch.put(QStringLiteral("rights.ini"),
                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    kelvo::RightsGate(path).mayStart();
    return 0;
}
