#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

// One ID3v2 frame: a 10-byte header (identifier, content size, flags) and
// its content. Texts are written in encoding 0 as Windows-1252 bytes, with
// no terminating zero.
class TBaseFrame
{
public:
    explicit TBaseFrame(const QByteArray& identifier) : m_identifier(identifier) {}
    virtual ~TBaseFrame() = default;
    TBaseFrame(const TBaseFrame&) = delete;
    TBaseFrame& operator=(const TBaseFrame&) = delete;

    QByteArray identifier() const { return m_identifier; }
    // 3: the content size is a plain big-endian number; 4: sync-safe.
    void setVersion(int version) { m_version = version; }
    // Appends header and content; returns the content size plus 10.
    std::int32_t WriteTo(QByteArray& stream) const;

    virtual QByteArray content() const = 0;

protected:
    virtual QByteArray flagBytes() const { return QByteArray(2, '\0'); }

private:
    QByteArray m_identifier;
    int m_version = 3;
};

// Byte 0, then the text.
class TStringFrame : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
    QByteArray content() const override;
    QString text;
};

// Byte 0, then the number in decimal.
class TNumberFrame : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
    QByteArray content() const override;
    std::int64_t number = 0;
};

// Raw bytes, written with the two flag bytes they came with.
class TDataFrame : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
    QByteArray content() const override { return data; }
    QByteArray data;
    QByteArray flags = QByteArray(2, '\0');

protected:
    QByteArray flagBytes() const override { return flags.leftJustified(2, '\0', true); }
};

// A described text; with a language: byte 0, the language ("eng"), the
// description, byte 0, the text; without one the language is left out.
class TTextDescFrame1 : public TBaseFrame
{
public:
    TTextDescFrame1(const QByteArray& identifier, bool withLanguage = true);
    QByteArray content() const override;
    QString language;
    QString description;
    QString text;

private:
    bool m_withLanguage;
};

class TTextDescFrame2 : public TTextDescFrame1
{
public:
    explicit TTextDescFrame2(const QByteArray& identifier) : TTextDescFrame1(identifier, false) {}
};

// The owner identifier, byte 0, the data.
class TPrivateFrame : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
    QByteArray content() const override;
    QString owner;
    QByteArray data;
};

// Byte 0, the MIME type, byte 0, the picture type, the description, byte 0,
// the picture.
class TPictureFrame : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
    QByteArray content() const override;
    QString mimeType;
    std::uint8_t pictureType = 3;
    QString description;
    QByteArray picture;
};

// The frame class for an identifier (upper-cased first), empty.
std::unique_ptr<TBaseFrame> CreateFrame(const QString& identifier);

} // namespace kelvo
