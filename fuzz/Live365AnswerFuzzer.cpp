// The Live365 service's answer text: it is read or refused with a message,
// never more.
#include "broadcaster/streaming/sources/Live365Answer.h"
#include "platform/core/Error.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        kelvo::ParseLive365Answer(
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const kelvo::Error&) {
    }
    return 0;
}
