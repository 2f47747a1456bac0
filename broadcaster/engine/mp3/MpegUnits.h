#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace kelvo {

// Cuts an MP3 stream into whole units: MPEG audio frames and the ID3v2 tags
// set between them. A file split at a unit boundary plays from its first
// byte, and no unit is shared by two files.
class MpegUnits
{
public:
    using UnitSink = std::function<void(const char* data, std::int64_t size)>;

    // Adds bytes and hands every unit now complete to sink, in order.
    void write(const char* data, std::int64_t size, const UnitSink& sink);
    // Hands over what is left: the end of the stream, whole or not.
    void finish(const UnitSink& sink);
    void clear() { m_pending.clear(); }

private:
    // The length of the unit at offset: 0 while it is incomplete, the
    // distance to the next frame header for bytes that are none.
    std::int64_t unitAt(std::int64_t offset) const;

    QByteArray m_pending;
};

} // namespace kelvo
