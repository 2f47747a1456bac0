#pragma once

#include <QByteArray>
#include <cstdint>

namespace kelvo {

class TFileSink;
class VorbisLibrary;

// Feeds an Ogg Vorbis stream to a file sink page by page, so a split never
// cuts a page, and begins every file of a split archive with the header
// pages of the logical stream under way: each file decodes on its own. Pages
// that follow the copied headers are renumbered to continue them.
class OggArchive
{
public:
    OggArchive(TFileSink& sink, const VorbisLibrary& vorbis);

    // Any cut of the stream; whole pages go to the sink as they complete.
    void Write(const void* data, std::int64_t size);
    // Forget a part page and the stream under way (a new session).
    void Reset();

private:
    void writePage(QByteArray page);
    void rememberHeaderPage(const QByteArray& page);

    TFileSink& m_sink;
    const VorbisLibrary& m_vorbis;
    QByteArray m_pending;
    QByteArray m_headerPages;
    int m_headerPageCount = 0;
    int m_headerPacketsSeen = 0;
    bool m_inStream = false;
    // Added to the page sequence numbers written into the current file.
    std::int64_t m_sequenceShift = 0;
};

} // namespace kelvo
