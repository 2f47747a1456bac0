// A production index (.mdx) as another program may have left it: its header,
// its tags and every key of every tag's tree.
#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const kelvo::MdxReader reader(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)),
            QStringLiteral("FUZZ.mdx"));
        for (int index = 0; index < int(reader.tags().size()); ++index) {
            const auto& tag = reader.tags()[std::size_t(index)];
            reader.tagIndex(tag.definition.name);
            // Copying each key makes every byte of it be read.
            reader.forEachKey(index, [&tag](QByteArrayView key, quint32) {
                if (key.toByteArray().size() != tag.definition.keyLength)
                    std::abort();
            });
        }
    } catch (const kelvo::Error&) {
        // A damaged index is refused with a message: the sound outcome.
    }
    return 0;
}
