// A line file (Windows-1252, CR LF or LF) as a user or another program may
// have written it: a rewrite must read back as the same lines.
#include "platform/core/LineFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines = kelvo::linefile::parse(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (kelvo::linefile::parse(kelvo::linefile::render(lines)) != lines)
        std::abort();
    return 0;
}
