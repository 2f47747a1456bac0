// Any bytes as the end of an MP3 file: a tag that was read must write back
// into a block that reads as the same tag.
#include "audio_manager/engine/Id3v1Tag.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    kelvo::Id3v1Tag tag;
    tag.readFromStream(buffer, buffer.size());
    if (tag.present() != (size >= 128 && bytes.right(128).startsWith("TAG")))
        std::abort();
    if (!tag.present())
        return 0;
    const QByteArray block = tag.toBuffer();
    if (block.size() != kelvo::Id3v1Tag::kSize)
        std::abort();
    kelvo::Id3v1Tag again;
    again.loadFromBuffer(block);
    if (again.title() != tag.title() || again.artist() != tag.artist() ||
        again.album() != tag.album() || again.year() != tag.year() ||
        again.comment() != tag.comment() || again.genre() != tag.genre() ||
        again.track() != tag.track() || again.version11() != tag.version11())
        std::abort();
    return 0;
}
