// A profile text from settings or a ".prx" file: the reader takes it or
// refuses it with WmFailure, and whatever it takes is written back and read
// again unchanged.
#include "platform/winmedia/WmProfileXml.h"
#include "platform/winmedia/WmResult.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readWriteRead(const QString& text)
{
    kelvo::WmProfile profile;
    try {
        profile = kelvo::readWmProfileXml(text);
    } catch (const kelvo::WmFailure&) {
        return;
    }
    const QString written = kelvo::writeWmProfileXml(profile);
    if (kelvo::readWmProfileXml(written) != profile)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    readWriteRead(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    // Files hold the text as UTF-16LE.
    readWriteRead(QString::fromUtf16(reinterpret_cast<const char16_t*>(data),
                                     static_cast<qsizetype>(size / 2)));
    return 0;
}
