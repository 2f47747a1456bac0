/*
 * Keeps a tag's frames sorted by identifier and sets their values by identifier, by user-text
 * description or by private owner. SaveToStream writes the tag as a 10-byte header, the frames and
 * zero padding. Through TagInfo it reads the header of a tag already in the file, chooses between
 * reusing that space and writing a new tag padded to MinSize, and reports the choice in the same
 * TagInfo. TID3v2QorTag adds private frames and saves with no existing tag.
 */
#include "broadcaster/engine/tags/TID3v2Tag.h"

#include "broadcaster/engine/tags/ID3v2Types.h"
#include "platform/core/Error.h"

#include <algorithm>

namespace kelvo {

namespace {

constexpr std::int32_t kHeaderBytes = 10;

// The whole size of the tag the header describes, 0 when there is none.
std::int64_t existingSize(const TagInfo& info)
{
    // Anything shorter than a header, or not starting with "ID3", is no tag.
    if (info.header.size() < kHeaderBytes || !info.header.startsWith("ID3"))
        return 0;
    // Bytes 6 to 9 hold the size without the header; a size byte with its top bit set also reads
    // as 0.
    const std::uint32_t body = SyncSafeToInt(info.header.mid(6, 4));
    if (body == 0)
        return 0;
    std::int64_t size = std::int64_t(body) + kHeaderBytes;
    // Flag bit 0x10 of byte 5 marks a footer, which adds another 10 bytes.
    if (std::uint8_t(info.header[5]) & 0x10)
        size += kHeaderBytes;
    // A size larger than the file means there is no usable tag; a fileSize of 0 skips this check.
    if (info.fileSize > 0 && info.fileSize < size)
        return 0;
    return size;
}

} // namespace

void TID3v2Tag::Reset()
{
    ClearFrames();
    Version = 3;
    MinSize = 4096;
}

TBaseFrame* TID3v2Tag::find(const QByteArray& identifier) const
{
    for (const auto& frame : m_frames)
        if (frame->identifier() == identifier)
            return frame.get();
    return nullptr;
}

TBaseFrame& TID3v2Tag::add(std::unique_ptr<TBaseFrame> frame)
{
    // lower_bound places the new frame before any frames with its identifier, so a second TXXX
    // lands ahead of the first while the list stays sorted for SaveToStream.
    const auto at = std::lower_bound(m_frames.begin(), m_frames.end(), frame->identifier(),
                                     [](const std::unique_ptr<TBaseFrame>& a,
                                        const QByteArray& id) { return a->identifier() < id; });
    // Frames are held by unique_ptr, so the returned reference stays valid when the vector later
    // grows.
    return **m_frames.insert(at, std::move(frame));
}

void TID3v2Tag::SetFrameValue(const QString& identifier, const QVariant& value)
{
    // Upper-cased so that a lower-case identifier finds the frame CreateFrame names in upper case.
    const QByteArray id = identifier.toUpper().toLatin1();
    TBaseFrame* frame = find(id);
    if (!frame)
        frame = &add(CreateFrame(identifier));
    // TTextDescFrame2 frames are caught by the TTextDescFrame1 cast below.
    if (auto* text = dynamic_cast<TStringFrame*>(frame)) {
        text->text = value.toString();
    } else if (auto* described = dynamic_cast<TTextDescFrame1*>(frame)) {
        described->text = value.toString();
    } else if (auto* number = dynamic_cast<TNumberFrame*>(frame)) {
        bool isNumber = false;
        // Surrounding spaces are trimmed, and "3:20" parses as no number and stores 0.
        const qlonglong parsed = value.toString().trimmed().toLongLong(&isNumber);
        number->number = isNumber ? parsed : 0;
    } else if (dynamic_cast<TDataFrame*>(frame)) {
        throw Error(QStringLiteral("Unable to write to a raw data frame using this method"));
    }
}

TTextDescFrame1* TID3v2Tag::FindUserText(const QString& description)
{
    for (const auto& frame : m_frames) {
        auto* described = dynamic_cast<TTextDescFrame1*>(frame.get());
        // Only TXXX frames count; a WXXX or COMM frame with the same description is passed over.
        if (described && frame->identifier() == "TXXX" && described->description == description)
            return described;
    }
    return nullptr;
}

void TID3v2Tag::SetUserText(const QString& description, const QString& text)
{
    TTextDescFrame1* frame = FindUserText(description);
    if (!frame) {
        // The cast holds because CreateFrame returns a TTextDescFrame2 for TXXX.
        frame = static_cast<TTextDescFrame1*>(&add(CreateFrame(QStringLiteral("TXXX"))));
        frame->description = description;
    }
    frame->text = text;
}

void TID3v2Tag::SaveToStream(TagInfo& info, QByteArray& stream)
{
    // Versions below 3 are written as 3.
    Version = std::max(Version, 3);
    QByteArray frames;
    std::int64_t framesSize = 0;
    for (const auto& frame : m_frames) {
        // Each frame takes the tag's version so that its size field is encoded to match.
        frame->setVersion(Version);
        framesSize += frame->WriteTo(frames);
    }
    const std::int64_t needed = framesSize + kHeaderBytes;
    const std::int64_t existing = existingSize(info);
    std::int64_t padding = 0;
    // The old tag's space is reused only if it holds the new frames plus the header and is no
    // larger than MinSize; for example, existing 4096, needed 110 and MinSize 4096 give padding
    // 3986 and no rewrite.
    if (existing >= needed && existing > 0 && MinSize >= existing) {
        info.needsRewrite = false;
        padding = existing - needed;
    } else {
        info.needsRewrite = true;
        // A rewrite pads up to MinSize; if the frames exceed it, or MinSize is 0, the padding
        // comes out negative and is clamped to 0 below.
        padding = MinSize - needed;
    }
    padding = std::max<std::int64_t>(padding, 0);
    info.padding = std::int32_t(padding);
    stream += "ID3";
    // Major version, then a revision byte of 0 and a flags byte of 0.
    stream += char(Version);
    stream += '\0';
    stream += '\0';
    // The size excludes the 10 header bytes but includes the padding.
    stream += IntToSyncSafe(std::uint32_t(framesSize + padding));
    stream += frames;
    stream += QByteArray(qsizetype(padding), '\0');
}

TPrivateFrame* TID3v2QorTag::FindPrivate(const QString& owner)
{
    for (const auto& frame : m_frames) {
        auto* priv = dynamic_cast<TPrivateFrame*>(frame.get());
        if (priv && priv->owner == owner)
            return priv;
    }
    return nullptr;
}

void TID3v2QorTag::SetPrivate(const QString& owner, const QByteArray& data)
{
    TPrivateFrame* frame = FindPrivate(owner);
    if (!frame) {
        // The cast holds because CreateFrame returns a TPrivateFrame for PRIV.
        frame = static_cast<TPrivateFrame*>(&add(CreateFrame(QStringLiteral("PRIV"))));
        frame->owner = owner;
    }
    frame->data = data;
}

void TID3v2QorTag::SaveToStream(QByteArray& stream)
{
    // An empty header means no existing tag, so the rewrite branch is taken and padding fills up
    // to MinSize.
    TagInfo info;
    TID3v2Tag::SaveToStream(info, stream);
}

} // namespace kelvo
