/*
 * Cuts an arbitrary byte stream into whole Ogg pages and hands them to a TFileSink one page late,
 * so the sink only ever receives complete pages. Write collects bytes in m_pending, skips to each
 * capture pattern and passes every complete page to writePage. writePage follows the logical
 * stream through its begin and end flags and saves the pages that carry the three Vorbis header
 * packets. When the sink reports a split, startNextFile marks the held page as the old file's
 * stream end, reopens the sink and writes the saved headers first. Later pages in that file are
 * renumbered and get a new checksum from the Vorbis library.
 */
#include "broadcaster/engine/ogg/OggArchive.h"

#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/ogg/VorbisLibrary.h"
#include "platform/core/ByteOrder.h"

#include <exception>

namespace kelvo {

namespace {

// Ogg page layout: a 27-byte fixed header whose byte 26 is the segment count, then one lacing byte
// per segment; the sequence number is at byte 18 and the flag byte is at byte 5.
constexpr int kPageHeaderSize = 27;
constexpr int kSequenceOffset = 18;
constexpr char kBeginsStream = 0x02;
constexpr char kEndsStream = 0x04;
// Identification, comment and setup.
constexpr int kVorbisHeaderPackets = 3;

std::uint8_t byteAt(const QByteArray& bytes, qsizetype index)
{
    // The cast to unsigned makes lacing values above 127 read as 128 to 255, not as negatives.
    return static_cast<std::uint8_t>(bytes.at(index));
}

// Length of the whole page at the start of bytes, or 0 while it is incomplete.
qsizetype pageLength(const QByteArray& bytes)
{
    // Example: with 2 segments laced 255 and 10, the page is 27 + 2 + 265 = 294 bytes; any shorter
    // buffer gives 0 and the bytes wait for the next Write.
    if (bytes.size() < kPageHeaderSize)
        return 0;
    const int segments = byteAt(bytes, 26);
    if (bytes.size() < kPageHeaderSize + segments)
        return 0;
    qsizetype length = kPageHeaderSize + segments;
    for (int i = 0; i < segments; ++i)
        length += byteAt(bytes, kPageHeaderSize + i);
    return bytes.size() >= length ? length : 0;
}

// A lacing value below 255 ends a packet and 255 carries it into the next segment, so lacing 255,
// 255, 10, 30 completes 2 packets.
int completedPackets(const QByteArray& page)
{
    int packets = 0;
    const int segments = byteAt(page, 26);
    for (int i = 0; i < segments; ++i)
        if (byteAt(page, kPageHeaderSize + i) < 255)
            ++packets;
    return packets;
}

std::uint32_t sequenceOf(const QByteArray& page)
{
    // Ogg stores the page sequence number little-endian.
    return readLe32(page, kSequenceOffset);
}

} // namespace

OggArchive::OggArchive(TFileSink& sink, const VorbisLibrary& vorbis)
    : m_sink(sink), m_vorbis(vorbis)
{
}

void OggArchive::Reset()
{
    // The held page is dropped without being written, so call Flush first if it must reach the
    // file.
    m_pending.clear();
    m_held.clear();
    m_headerPages.clear();
    m_headerPageCount = 0;
    m_headerPacketsSeen = 0;
    m_inStream = false;
    m_sequenceShift = 0;
}

void OggArchive::Write(const void* data, std::int64_t size)
{
    m_pending.append(static_cast<const char*>(data), size);
    // Every complete page is taken, also when the file refuses one: pages
    // kept back for a full disk would pile up in memory.
    std::exception_ptr failure;
    for (;;) {
        // Anything before a capture pattern is not part of a page.
        const qsizetype start = m_pending.indexOf("OggS");
        if (start < 0) {
            // Keeps 3 bytes because a capture pattern can be split across calls, for example "Ogg"
            // now and "S" in the next Write.
            m_pending = m_pending.right(3);
            break;
        }
        m_pending.remove(0, start);
        const qsizetype length = pageLength(m_pending);
        // An incomplete page stays at the front of m_pending until more bytes arrive.
        if (length == 0)
            break;
        QByteArray page = m_pending.left(length);
        m_pending.remove(0, length);
        // A failing page does not stop the loop; only the first exception is rethrown once every
        // complete page has been taken.
        try {
            writePage(std::move(page));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void OggArchive::rememberHeaderPage(const QByteArray& page)
{
    m_headerPages += page;
    ++m_headerPageCount;
    m_headerPacketsSeen += completedPackets(page);
}

void OggArchive::setSequence(QByteArray& page, std::uint32_t sequence, bool endsStream)
{
    // Changing any byte invalidates the page CRC, so the library recomputes it over the header and
    // body views below.
    writeLe32(page, kSequenceOffset, sequence);
    if (endsStream)
        page[5] = static_cast<char>(page.at(5) | kEndsStream);
    const int headerLength = kPageHeaderSize + byteAt(page, 26);
    ogg_page view{reinterpret_cast<unsigned char*>(page.data()), headerLength,
                  reinterpret_cast<unsigned char*>(page.data()) + headerLength,
                  page.size() - headerLength};
    m_vorbis.ogg_page_checksum_set(&view);
}

void OggArchive::Flush()
{
    if (m_held.isEmpty())
        return;
    m_sink.Append(m_held.constData(), m_held.size());
    m_held.clear();
}

void OggArchive::startNextFile(const QByteArray& page)
{
    // The old file's stream ends with the page before this one.
    if (!m_held.isEmpty() && !(m_held.at(5) & kEndsStream) && m_inStream &&
        m_headerPacketsSeen >= kVorbisHeaderPackets)
        setSequence(m_held, sequenceOf(m_held), true);
    Flush();
    m_sink.Reopen();
    // A page that begins a stream brings its own headers. Otherwise the saved headers open the
    // file and the shift continues their numbering: with 2 header pages and a first page numbered
    // 57, the shift is 2 - 57 = -55, so that page becomes 2.
    if (m_inStream && !(page.at(5) & kBeginsStream)) {
        m_sink.Append(m_headerPages.constData(), m_headerPages.size());
        m_sequenceShift = std::int64_t(m_headerPageCount) - sequenceOf(page);
    }
}

void OggArchive::writePage(QByteArray page)
{
    const char flags = page.at(5);
    if (flags & kBeginsStream) {
        // The page held from the previous stream goes out first. m_inStream is false during a
        // split, so the finished stream's headers are not copied in front of a stream that brings
        // its own.
        Flush();
        m_inStream = false;
        if (m_sink.SplitDue())
            startNextFile(page);
        m_headerPages.clear();
        m_headerPageCount = 0;
        m_headerPacketsSeen = 0;
        m_sequenceShift = 0;
        m_inStream = true;
    } else if (m_sink.SplitDue()) {
        startNextFile(page);
    }
    // Pages are saved until all three header packets are complete. A header packet spread over
    // several pages saves every one of them.
    if (m_inStream && m_headerPacketsSeen < kVorbisHeaderPackets)
        rememberHeaderPage(page);
    if (m_sequenceShift != 0)
        setSequence(page, static_cast<std::uint32_t>(sequenceOf(page) + m_sequenceShift), false);
    // After the end page nothing more is saved as header until the next stream begins.
    if (flags & kEndsStream)
        m_inStream = false;
    // The previous page is written now and this one is held until the next page or Flush.
    Flush();
    m_held = std::move(page);
}

} // namespace kelvo
