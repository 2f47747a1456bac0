#pragma once

#include "broadcaster/engine/tags/ID3vFrames.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace kelvo {

// What saving knows of a tag already in a file, and what it decided.
struct TagInfo
{
    QByteArray header; // the existing tag's 10 header bytes, if any
    std::int64_t fileSize = 0;
    bool needsRewrite = false;
    std::int32_t padding = 0;
};

// An ID3v2 tag (version 3 or 4): frames in identifier order, then padding
// up to MinSize.
class TID3v2Tag
{
public:
    TID3v2Tag() = default;
    virtual ~TID3v2Tag() = default;
    TID3v2Tag(const TID3v2Tag&) = delete;
    TID3v2Tag& operator=(const TID3v2Tag&) = delete;

    int Version = 3;
    std::int32_t MinSize = 4096;

    void ClearFrames() { m_frames.clear(); }
    void Clear() { ClearFrames(); }
    void Reset();
    int FrameCount() const { return int(m_frames.size()); }
    const TBaseFrame& Frame(int index) const { return *m_frames[std::size_t(index)]; }

    // The first frame of the identifier, or a new empty one; texts take the
    // value as text, numbers as an integer (0 when it is no number).
    // Throws kelvo::Error for a raw data frame.
    void SetFrameValue(const QString& identifier, const QVariant& value);
    void SetTitle(const QString& text) { SetFrameValue(QStringLiteral("TIT2"), text); }
    void SetArtist(const QString& text) { SetFrameValue(QStringLiteral("TPE1"), text); }
    void SetAlbum(const QString& text) { SetFrameValue(QStringLiteral("TALB"), text); }
    void SetArtistURL(const QString& text) { SetFrameValue(QStringLiteral("WOAR"), text); }
    void SetPaymentURL(const QString& text) { SetFrameValue(QStringLiteral("WPAY"), text); }
    void SetLength(std::int64_t ms) { SetFrameValue(QStringLiteral("TLEN"), qlonglong(ms)); }

    TTextDescFrame1* FindUserText(const QString& description);
    void SetUserText(const QString& description, const QString& text);

    // Writes the whole tag into an empty stream.
    void SaveToStream(TagInfo& info, QByteArray& stream);

protected:
    TBaseFrame* find(const QByteArray& identifier) const;
    // Kept in identifier order; a new frame goes before those of its identifier.
    TBaseFrame& add(std::unique_ptr<TBaseFrame> frame);

    std::vector<std::unique_ptr<TBaseFrame>> m_frames;
};

// The tag the MP3 encoders build: private frames, the picture file and the
// song type on top.
class TID3v2QorTag final : public TID3v2Tag
{
public:
    TPrivateFrame* FindPrivate(const QString& owner);
    void SetPrivate(const QString& owner, const QByteArray& data);
    void SetPicFile(const QString& text) { SetUserText(QStringLiteral("PicFile"), text); }
    void SetSongType(QChar type) { SetUserText(QStringLiteral("SongType"), QString(type)); }
    void SaveToStream(QByteArray& stream);
};

} // namespace kelvo
