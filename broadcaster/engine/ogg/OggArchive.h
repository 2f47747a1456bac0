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
    // Writes the page held back (see m_held); call before the sink closes.
    void Flush();
    // Forget a part page and the stream under way (a new session).
    void Reset();

private:
    void writePage(QByteArray page);
    void rememberHeaderPage(const QByteArray& page);
    void setSequence(QByteArray& page, std::uint32_t sequence, bool endsStream);
    void startNextFile(const QByteArray& page);

    TFileSink& m_sink;
    const VorbisLibrary& m_vorbis;
    QByteArray m_pending;
    // The newest page waits for the next one, so a file that ends at a split
    // can close its stream: that page goes out marked as the stream's end.
    QByteArray m_held;
    QByteArray m_headerPages;
    int m_headerPageCount = 0;
    int m_headerPacketsSeen = 0;
    bool m_inStream = false;
    // Added to the page sequence numbers written into the current file.
    std::int64_t m_sequenceShift = 0;
};

} // namespace kelvo
