/*
 * Serializes audio and script-command objects into an ASF stream. The header functions build the
 * header object and the data object's own header from AsfHeaderInfo. addObject cuts each object
 * into payloads packed into fixed-size packets, and closePacket turns those payloads into bytes
 * queued for takePackets. The packet count, the duration and the object starts recorded while
 * packing feed finalHeader and simpleIndex. So flush and setDuration must come before those two
 * calls.
 */
#include "platform/winmedia/AsfMuxer.h"

#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {

// GUIDs of the ASF objects we write, as text; stored with the first three
// fields little-endian.
const char* const kHeaderObject = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
const char* const kFilePropertiesObject = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
const char* const kStreamPropertiesObject = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
const char* const kHeaderExtensionObject = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
const char* const kHeaderExtensionReserved = "ABD3D211-A9BA-11CF-8EE6-00C00C205365";
const char* const kContentDescriptionObject = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
const char* const kExtendedContentObject = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
const char* const kStreamBitrateObject = "7BF875CE-468D-11D1-8D82-006097C9A2B2";
const char* const kBitrateExclusionObject = "D6E229DC-35DA-11D1-9034-00A0C90349BE";
const char* const kBitrateExclusionType = "D6E22A01-35DA-11D1-9034-00A0C90349BE";
const char* const kDataObject = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
const char* const kSimpleIndexObject = "33000890-E5B1-11CF-89F4-00A0C90349CB";
const char* const kAudioMedia = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
const char* const kCommandMedia = "59DACFC0-59E6-11D0-A3AC-00A0C90348F6";
const char* const kAudioSpread = "BFC3CD50-618F-11CF-8BB2-00AA00B4E220";
const char* const kNoErrorCorrection = "20FB5700-5B55-11CF-A8FD-00805F5C442B";

// 3 bytes of error correction, 1 length-type flags, 1 property flags, 2 padding, 4 send time, 2
// duration and 1 payload flags: every byte closePacket writes before the payloads.
constexpr int kPacketFixedBytes =
    14; // error correction 3, flags 2, padding 2, times 6, payload flags 1
// Stream 1, object number 1, offset 4, replicated-data length 1, replicated data 8 (object size
// and presentation time), payload length 2.
constexpr int kPayloadHeaderBytes = 17;
// The payload count shares the payload-flags byte with the 0x80 length-type bit, so it must fit in
// six bits.
constexpr int kMaxPayloads = 63;
constexpr std::uint64_t kIndexInterval = 10000000; // one second in 100 ns

// Appends little-endian fields to one growing buffer; objects nest by calling begin and end in
// stack order.
class Bytes
{
public:
    QByteArray data;

    void u8(std::uint8_t v) { data.append(char(v)); }
    void u16(std::uint16_t v) { appendLe16(data, v); }
    void u32(std::uint32_t v) { appendLe32(data, v); }
    void u64(std::uint64_t v) { appendLe64(data, v); }
    void raw(const QByteArray& bytes) { data.append(bytes); }
    // The first field's four bytes are reversed and the next two pairs swapped, so
    // "AABBCCDD-EEFF-..." is written DD CC BB AA FF EE, followed by the last eight bytes as they
    // read.
    void guid(const char* text)
    {
        const QByteArray hex = QByteArray(text).replace('-', "");
        const QByteArray b = QByteArray::fromHex(hex);
        for (int i : {3, 2, 1, 0, 5, 4, 7, 6})
            data.append(b[i]);
        data.append(b.mid(8, 8));
    }
    // Starts an object; end() fills in its size.
    qsizetype begin(const char* guidText)
    {
        // Every object starts with a 16-byte GUID and an 8-byte size, hence the +16 in end().
        const qsizetype start = data.size();
        guid(guidText);
        u64(0);
        return start;
    }
    // The size counts the whole object from its GUID, its own header included.
    void end(qsizetype start) { writeLe64(data, start + 16, std::uint64_t(data.size() - start)); }
};

// UTF-16LE with its terminating zero.
QByteArray wide(const QString& text)
{
    // Each QChar is one UTF-16 code unit, so an empty string becomes just the two zero bytes.
    QByteArray out;
    for (const QChar c : text)
        appendLe16(out, c.unicode());
    out.append(2, '\0');
    return out;
}

// What the header tells of the file: a finished file's packet count and
// times, or (while it is written and broadcast) none of them.
struct FileTotals
{
    bool final = false;
    std::uint64_t packets = 0;
    std::uint64_t duration = 0; // 100 ns
};

// Title, Author and Copyright have fields of their own; the rest are named.
struct Descriptions
{
    QString title, author, copyright;
    std::vector<std::pair<QString, QString>> others;
};

Descriptions sortAttributes(const std::vector<std::pair<QString, QString>>& attributes)
{
    Descriptions out;
    for (const auto& [name, value] : attributes) {
        if (name == QLatin1String("Title"))
            out.title = value;
        else if (name == QLatin1String("Author"))
            out.author = value;
        else if (name == QLatin1String("Copyright"))
            out.copyright = value;
        else
            out.others.emplace_back(name, value);
    }
    return out;
}

// Returns where the file size goes, filled in once the whole size is known.
qsizetype writeFileProperties(Bytes& b, const AsfHeaderInfo& info, const FileTotals& totals)
{
    // The file's maximum bitrate is the sum of its streams' bitrates.
    std::uint32_t totalBitrate = 0;
    for (const AsfStream& stream : info.streams)
        totalBitrate += stream.bitrate;
    const bool final = totals.final;
    const qsizetype at = b.begin(kFilePropertiesObject);
    b.raw(info.fileId);
    const qsizetype fileSizeAt = b.data.size();
    b.u64(0);                                                                   // file size, below
    b.u64(0);                                                                   // creation date
    b.u64(final ? totals.packets : 0);                                          // data packets
    // Play duration includes the preroll, converted from ms to 100 ns (3000 ms adds 30,000,000);
    // send duration does not.
    b.u64(final ? totals.duration + std::uint64_t(info.prerollMs) * 10000 : 0); // play duration
    b.u64(final ? totals.duration : 0);                                         // send duration
    // Unlike the durations, the preroll field is in milliseconds.
    b.u64(info.prerollMs);
    b.u32(final ? 0x02 : 0x01); // seekable file, or broadcast
    // Minimum and maximum data packet size are equal because every packet is padded to packetSize.
    b.u32(info.packetSize);
    b.u32(info.packetSize);
    b.u32(totalBitrate);
    b.end(at);
    return fileSizeAt;
}

void writeHeaderExtension(Bytes& b)
{
    const qsizetype at = b.begin(kHeaderExtensionObject);
    b.guid(kHeaderExtensionReserved);
    // The extension carries no objects: its data size of 0 follows the reserved word.
    b.u16(6);
    b.u32(0);
    b.end(at);
}

void writeStreamProperties(Bytes& b, const AsfStream& stream)
{
    const qsizetype at = b.begin(kStreamPropertiesObject);
    const bool audio = stream.kind == WmMediaKind::Audio;
    b.guid(audio ? kAudioMedia : kCommandMedia);
    b.guid(audio ? kAudioSpread : kNoErrorCorrection);
    b.u64(0); // time offset
    Bytes specific;
    Bytes correction;
    if (audio) {
        const WmWaveFormat& w = stream.wave;
        // Type-specific data is laid out as a wave format structure, its last word giving how many
        // codec bytes follow.
        specific.u16(w.formatTag);
        specific.u16(w.channels);
        specific.u32(w.samplesPerSec);
        specific.u32(w.avgBytesPerSec);
        specific.u16(w.blockAlign);
        specific.u16(w.bitsPerSample);
        specific.u16(std::uint16_t(w.codecData.size()));
        specific.raw(w.codecData);
        // A span of 1: the blocks are not interleaved.
        correction.u8(1);
        // Virtual packet and chunk lengths are both one block; a silence length of 1 with a single
        // zero byte ends it.
        correction.u16(w.blockAlign);
        correction.u16(w.blockAlign);
        correction.u16(1);
        correction.u8(0);
    }
    // A script stream leaves both blocks empty, so both lengths are 0.
    b.u32(std::uint32_t(specific.data.size()));
    b.u32(std::uint32_t(correction.data.size()));
    // Stream numbers occupy seven bits of the flags word.
    b.u16(stream.number & 0x7F);
    b.u32(0);
    b.raw(specific.data);
    b.raw(correction.data);
    b.end(at);
}

void writeBitrateExclusion(Bytes& b, const std::vector<std::uint16_t>& group)
{
    const qsizetype at = b.begin(kBitrateExclusionObject);
    b.guid(kBitrateExclusionType);
    b.u16(std::uint16_t(group.size()));
    for (std::uint16_t number : group)
        b.u16(number);
    b.end(at);
}

void writeContentDescription(Bytes& b, const Descriptions& d)
{
    const qsizetype at = b.begin(kContentDescriptionObject);
    // Description and rating are always written empty, each as its two-byte terminator.
    const QByteArray texts[] = {wide(d.title), wide(d.author), wide(d.copyright), wide({}),
                                wide({})};
    // All five byte lengths, terminator included, come before any of the texts.
    for (const QByteArray& text : texts)
        b.u16(std::uint16_t(text.size()));
    for (const QByteArray& text : texts)
        b.raw(text);
    b.end(at);
}

void writeExtendedContent(Bytes& b, const std::vector<std::pair<QString, QString>>& others)
{
    const qsizetype at = b.begin(kExtendedContentObject);
    b.u16(std::uint16_t(others.size()));
    for (const auto& [name, value] : others) {
        const QByteArray n = wide(name);
        const QByteArray v = wide(value);
        b.u16(std::uint16_t(n.size()));
        b.raw(n);
        // Value type 0 marks a Unicode string.
        b.u16(0); // a text
        b.u16(std::uint16_t(v.size()));
        b.raw(v);
    }
    b.end(at);
}

// Returns how many objects it wrote: each only when it has something to say.
std::uint32_t writeDescriptions(Bytes& b,
                                const std::vector<std::pair<QString, QString>>& attributes)
{
    const Descriptions d = sortAttributes(attributes);
    std::uint32_t objects = 0;
    if (!d.title.isEmpty() || !d.author.isEmpty() || !d.copyright.isEmpty()) {
        writeContentDescription(b, d);
        ++objects;
    }
    if (!d.others.empty()) {
        writeExtendedContent(b, d.others);
        ++objects;
    }
    return objects;
}

void writeStreamBitrates(Bytes& b, const std::vector<AsfStream>& streams)
{
    const qsizetype at = b.begin(kStreamBitrateObject);
    b.u16(std::uint16_t(streams.size()));
    for (const AsfStream& stream : streams) {
        b.u16(stream.number & 0x7F);
        b.u32(stream.bitrate);
    }
    b.end(at);
}

// The header object with every object in it; returns where the file size goes.
qsizetype writeHeaderObject(Bytes& b, const AsfHeaderInfo& info, const FileTotals& totals)
{
    // The object count sits at top+24, after the GUID and size, and is patched once all children
    // are written.
    const qsizetype top = b.begin(kHeaderObject);
    b.u32(0); // object count, below
    // These two reserved bytes follow the count.
    b.u8(1);
    b.u8(2);
    const qsizetype fileSizeAt = writeFileProperties(b, info, totals);
    writeHeaderExtension(b);
    // Counts file properties and header extension. One audio and one script stream with only a
    // Title attribute gives 2+2+1+1 = 6.
    std::uint32_t objects = 2;
    for (const AsfStream& stream : info.streams) {
        writeStreamProperties(b, stream);
        ++objects;
    }
    for (const auto& group : info.bitrateExclusions) {
        writeBitrateExclusion(b, group);
        ++objects;
    }
    objects += writeDescriptions(b, info.attributes);
    writeStreamBitrates(b, info.streams);
    ++objects;
    b.end(top);
    writeLe32(b.data, top + 24, objects);
    return fileSizeAt;
}

} // namespace

AsfMuxer::AsfMuxer(AsfHeaderInfo info) : m_info(std::move(info))
{
    // fileId is copied raw into the file properties, data object and index, so a wrong length
    // would shift every field after it.
    if (m_info.fileId.size() != 16)
        m_info.fileId = QByteArray(16, '\0');
}

QByteArray AsfMuxer::header() const
{
    return buildHeader(false, 0);
}

QByteArray AsfMuxer::finalHeader(std::uint64_t trailerBytes) const
{
    return buildHeader(true, trailerBytes);
}

QByteArray AsfMuxer::buildHeader(bool final, std::uint64_t trailerBytes) const
{
    // A negative duration is treated as 0.
    const FileTotals totals{final, m_packetCount,
                            std::uint64_t(std::max<std::int64_t>(m_duration, 0))};
    Bytes b;
    const qsizetype fileSizeAt = writeHeaderObject(b, m_info, totals);
    // Taken before the data object is begun, so this is the length of the header object alone.
    const qsizetype headerBytes = b.data.size();

    // The data object's own header; its packets follow.
    const qsizetype at = b.begin(kDataObject);
    b.raw(m_info.fileId);
    // The data object's header is GUID 16, size 8, file id 16, packet count 8 and two reserved
    // bytes: the 50 used below.
    b.u64(final ? m_packetCount : 0);
    b.u8(1);
    b.u8(1);
    // Without final, the data object's size stays the 0 from begin(), as a broadcast reader
    // expects. Both variants write the same fields, so their lengths match.
    if (final) {
        // 100 packets of 3200 bytes give 50 + 320000 = 320050.
        const std::uint64_t dataBytes = 50 + m_packetCount * m_info.packetSize;
        writeLe64(b.data, at + 16, dataBytes);
        writeLe64(b.data, fileSizeAt, headerBytes + dataBytes + trailerBytes);
    }
    return b.data;
}

QByteArray AsfMuxer::simpleIndex() const
{
    Bytes b;
    const qsizetype at = b.begin(kSimpleIndexObject);
    b.raw(m_info.fileId);
    b.u64(kIndexInterval);
    // Always 1, since each entry below names exactly one packet.
    b.u32(1); // the most packets an entry spans
    // Entry i: the last packet in which an object begins at or before i s.
    const std::uint64_t endMs =
        std::uint64_t(std::max<std::int64_t>(m_duration, 0)) / 10000 + m_info.prerollMs;
    // 12.5 s of content with 3000 ms preroll gives 15500 ms and 16 entries, for 0 through 15 s.
    // Limits are in presentation ms, which include the preroll like the recorded starts.
    const std::uint32_t entries = std::uint32_t(endMs / 1000 + 1);
    b.u32(entries);
    std::size_t next = 0;
    std::uint32_t packet = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t limitMs = std::uint64_t(i) * 1000;
        // Carries the packet forward from one entry to the next; entries before the first recorded
        // start point to packet 0.
        while (next < m_objectStarts.size() && m_objectStarts[next].second <= limitMs)
            packet = m_objectStarts[next++].first;
        b.u32(packet);
        b.u16(1);
    }
    b.end(at);
    return b.data;
}

std::uint32_t AsfMuxer::presentationMs(std::int64_t time) const
{
    // Rounds 100 ns to the nearest ms, halves away from zero, then adds the preroll. 14999 gives 1
    // + 3000 = 3001; -20000 gives -2 + 3000 = 2998. Anything earlier than minus the preroll clamps
    // to 0.
    const std::int64_t ms = (time >= 0 ? time + 5000 : time - 5000) / 10000 + m_info.prerollMs;
    return std::uint32_t(std::max<std::int64_t>(ms, 0));
}

void AsfMuxer::addObject(std::uint16_t stream, std::int64_t time, std::int64_t duration,
                         const QByteArray& data)
{
    if (data.isEmpty())
        return; // nothing a reader could tell apart from a lost payload
    // Object numbers count per stream and wrap modulo 256; every payload of one object carries the
    // same number.
    const std::uint8_t number = m_objectNumbers[stream & 0x7F]++;
    const std::uint32_t pres = presentationMs(time);
    // With the default packetSize of 3200, capacity is 3186 and a first payload can hold 3169
    // bytes.
    const int capacity = int(m_info.packetSize) - kPacketFixedBytes;
    qsizetype offset = 0;
    do {
        int room = capacity - m_used - kPayloadHeaderBytes;
        // A 5000-byte object fills one packet with 3169 bytes; the next pass finds room -17,
        // closes that packet and puts the remaining 1831 in a fresh one.
        if (room <= 0 || int(m_payloads.size()) == kMaxPayloads) {
            closePacket();
            room = capacity - kPayloadHeaderBytes;
        }
        const qsizetype take = std::min<qsizetype>(room, data.size() - offset);
        // The first payload of a packet sets its time span; later ones only widen it.
        if (m_payloads.empty()) {
            m_packetStart = time;
            m_packetEnd = time + duration;
        }
        m_packetStart = std::min(m_packetStart, time);
        m_packetEnd = std::max(m_packetEnd, time + duration);
        // Only the first object beginning in a packet is recorded, so m_objectStarts holds at most
        // one entry per packet, in packet order.
        if (offset == 0 && !m_packetHasStart) {
            m_objectStarts.emplace_back(std::uint32_t(m_packetCount), pres);
            m_packetHasStart = true;
        }
        // Each piece carries its offset and the whole object's size so a reader can reassemble
        // split objects.
        m_payloads.push_back(Payload{stream, number, std::uint32_t(offset),
                                     std::uint32_t(data.size()), pres, data.mid(offset, take)});
        m_used += kPayloadHeaderBytes + int(take);
        offset += take;
    } while (offset < data.size());
}

void AsfMuxer::flush()
{
    if (!m_payloads.empty())
        closePacket();
}

void AsfMuxer::closePacket()
{
    if (m_payloads.empty())
        return;
    // Pads every packet to exactly packetSize.
    const int padding = int(m_info.packetSize) - kPacketFixedBytes - m_used;
    // Send times never go back, though a script command may be timed before
    // audio the encoder still held.
    const std::uint32_t send =
        std::max(m_lastSendMs, std::uint32_t(std::max<std::int64_t>(m_packetStart, 0) / 10000));
    // Ms from the send time to the latest content end, never negative and capped below at the
    // 16-bit field.
    const std::int64_t spanMs = std::max<std::int64_t>(m_packetEnd / 10000 - send, 0);
    Bytes b;
    b.data.reserve(m_info.packetSize);
    // 0x82 announces two bytes of error-correction data, written as zeros.
    b.u8(0x82); // error correction data present, two bytes
    b.u8(0);
    b.u8(0);
    b.u8(0x11); // several payloads; padding length as a word
    b.u8(0x5D); // replicated data length byte, offset dword, object number byte, stream byte
    b.u16(std::uint16_t(padding));
    b.u32(send);
    b.u16(std::uint16_t(std::min<std::int64_t>(spanMs, 0xFFFF)));
    // Payload count up to 63 in the low bits.
    b.u8(std::uint8_t(0x80 | m_payloads.size())); // payload lengths as words
    for (const Payload& p : m_payloads) {
        // The 0x80 bit marks each payload as a key frame.
        b.u8(std::uint8_t(0x80 | (p.stream & 0x7F))); // every audio block and command stands alone
        b.u8(p.objectNumber);
        b.u32(p.offset);
        b.u8(8);
        b.u32(p.objectSize);
        b.u32(p.presentationMs);
        b.u16(std::uint16_t(p.data.size()));
        b.raw(p.data);
    }
    b.data.append(padding, '\0');
    m_ready.push_back(AsfPacket{b.data, send});
    m_lastSendMs = send;
    ++m_packetCount;
    m_payloads.clear();
    m_used = 0;
    // Resets the per-packet state so the next addObject starts a new packet.
    m_packetHasStart = false;
}

std::vector<AsfPacket> AsfMuxer::takePackets()
{
    // Hands over the queued packets and leaves the queue empty.
    return std::exchange(m_ready, {});
}

} // namespace kelvo
