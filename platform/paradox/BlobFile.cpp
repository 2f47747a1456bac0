#include "platform/paradox/BlobFile.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"

#include <QFileInfo>

namespace kelvo::paradox {
namespace {

constexpr quint8 kSingleBlock = 2;
constexpr quint8 kSharedBlock = 3;

} // namespace

BlobFile::BlobFile(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The memo file %1 cannot be read: %2")
                        .arg(QFileInfo(path).fileName(), m_file.errorString()));
}

void BlobFile::damaged(const QString& why) const
{
    throw Error(QStringLiteral("The memo file %1 is damaged: %2")
                    .arg(QFileInfo(m_file.fileName()).fileName(), why));
}

QByteArray BlobFile::bytesAt(qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > m_file.size())
        damaged(QStringLiteral("a value lies past its end."));
    m_file.seek(offset);
    QByteArray bytes = m_file.read(size);
    if (bytes.size() != size)
        damaged(m_file.errorString());
    return bytes;
}

QByteArray BlobFile::read(quint32 pointer, quint32 size, FieldType type)
{
    const qint64 block = pointer & 0xFFFFFF00u;
    const quint32 index = pointer & 0xFFu;
    if (block == 0)
        damaged(QStringLiteral("a record points at its header."));
    const quint8 kind = quint8(bytesAt(block, 1)[0]);
    if (kind == kSingleBlock) {
        // Type, block count, size, modification number; a graphic adds 8 bytes.
        const int head = type == FieldType::Graphic ? 17 : 9;
        if (index != 0xFF)
            damaged(QStringLiteral("a record names an entry of a single value's block."));
        if (readLe32(bytesAt(block + 3, 4), 0) != size)
            damaged(QStringLiteral("a value's size does not match its record."));
        const quint32 dataSize = type == FieldType::Graphic ? size - std::min(size, 8u) : size;
        return bytesAt(block + head, dataSize);
    }
    if (kind == kSharedBlock) {
        if (index >= 64)
            damaged(QStringLiteral("a record names an entry past the block's table."));
        // Entry: start and length in 16-byte units, modification number, length mod 16.
        const QByteArray entry = bytesAt(block + 12 + index * 5, 5);
        const quint32 start = quint8(entry[0]);
        const quint32 units = quint8(entry[1]);
        const quint32 stored = units == 0 ? 0 : (units - 1) * 16 + quint8(entry[4]);
        if (start == 0 || stored != size)
            damaged(QStringLiteral("a value's size does not match its record."));
        if (start * 16 + size > 4096)
            damaged(QStringLiteral("a value runs past its block."));
        return bytesAt(block + start * 16, size);
    }
    damaged(QStringLiteral("a record points at a free or unknown block."));
}

} // namespace kelvo::paradox
