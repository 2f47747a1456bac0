// The directory service's answer to a station lookup, as the fetch hands it
// over (Windows-1252 text): it becomes the station list or the service's
// error, or is refused with a message; the station page then takes any
// entry the operator picks apart into number and short name.
#include "broadcaster/shell/directory/StationLookup.h"
#include "broadcaster/shell/directory/StationShortName.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kelvo::StationLookup::Answer answer;
    try {
        answer =
            kelvo::StationLookup::ParseAnswer(kelvo::cp1252::encode(kelvo::cp1252::decode(bytes)));
    } catch (const kelvo::Error&) {
        return 0;
    }
    // An error is the list's only entry.
    if (!answer.error.isEmpty() && answer.entries != QStringList{answer.error})
        std::abort();
    for (const QString& entry : answer.entries) {
        const kelvo::StationShortName picked = kelvo::StationShortName::fromText(entry);
        if (picked.shortname.size() > kelvo::StationShortName::kLongestName)
            std::abort();
        picked.text();
    }
    return 0;
}
