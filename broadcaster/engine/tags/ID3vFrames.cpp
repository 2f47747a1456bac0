/*
 * Builds the content bytes of each ID3v2 frame kind and writes them behind a 10-byte frame header.
 * Texts are turned into bytes with cp1252::encode, and CreateFrame picks the frame class from the
 * identifier.
 */
#include "broadcaster/engine/tags/ID3vFrames.h"

#include "broadcaster/engine/tags/ID3v2Types.h"
#include "platform/core/Cp1252.h"

namespace kelvo {

namespace {

QByteArray bytesOf(const QString& text)
{
    return cp1252::encode(text);
}

} // namespace

std::int32_t TBaseFrame::WriteTo(QByteArray& stream) const
{
    const QByteArray body = content();
    const auto size = std::uint32_t(body.size());
    // The identifier is padded with spaces or cut to exactly four bytes.
    stream += m_identifier.leftJustified(4, ' ', true);
    // Only version 3 gets a plain size; any other version is written sync-safe.
    stream += m_version == 3 ? IntToBigEndian(size) : IntToSyncSafe(size);
    stream += flagBytes();
    stream += body;
    // The 10 is made up of 4 identifier bytes, 4 size bytes and 2 flag bytes; both flagBytes
    // versions give exactly two.
    return std::int32_t(size) + 10;
}

QByteArray TStringFrame::content() const
{
    // The leading zero is the text encoding byte.
    return QByteArray(1, '\0') + bytesOf(text);
}

QByteArray TNumberFrame::content() const
{
    // For example, 200 is written as the three characters "200".
    return QByteArray(1, '\0') + QByteArray::number(qlonglong(number));
}

TTextDescFrame1::TTextDescFrame1(const QByteArray& identifier, bool withLanguage)
    : TBaseFrame(identifier), language(QStringLiteral("eng")), m_withLanguage(withLanguage)
{
}

QByteArray TTextDescFrame1::content() const
{
    QByteArray bytes(1, '\0');
    if (m_withLanguage)
        bytes += bytesOf(language.isEmpty() ? QStringLiteral("eng") : language)
                     .leftJustified(3, ' ', true);
    // The zero after the description separates it from the text.
    return bytes + bytesOf(description) + '\0' + bytesOf(text);
}

QByteArray TPrivateFrame::content() const
{
    // Unlike the text frames, this one has no encoding byte.
    return bytesOf(owner) + '\0' + data;
}

QByteArray TPictureFrame::content() const
{
    return QByteArray(1, '\0') + bytesOf(mimeType) + '\0' + char(pictureType) +
           bytesOf(description) + '\0' + picture;
}

std::unique_ptr<TBaseFrame> CreateFrame(const QString& identifier)
{
    // Matching ignores case, so "tlen" gives a TNumberFrame named "TLEN".
    const QString upper = identifier.toUpper();
    const QByteArray id = upper.toLatin1();
    if (upper == QLatin1String("TRCK") || upper == QLatin1String("TYER") ||
        upper == QLatin1String("TBPM") || upper == QLatin1String("TLEN"))
        return std::make_unique<TNumberFrame>(id);
    if (upper == QLatin1String("TXXX") || upper == QLatin1String("WXXX"))
        return std::make_unique<TTextDescFrame2>(id);
    if (upper == QLatin1String("COMM") || upper == QLatin1String("USLT"))
        return std::make_unique<TTextDescFrame1>(id);
    if (upper == QLatin1String("PRIV"))
        return std::make_unique<TPrivateFrame>(id);
    if (upper == QLatin1String("APIC"))
        return std::make_unique<TPictureFrame>(id);
    // The prefix rule comes after the specific cases because TXXX and WXXX also begin with T and
    // W.
    if (upper.startsWith(QLatin1Char('T')) || upper.startsWith(QLatin1Char('W')))
        return std::make_unique<TStringFrame>(id);
    // Any other identifier, such as "ABCD", holds raw data.
    return std::make_unique<TDataFrame>(id);
}

} // namespace kelvo
