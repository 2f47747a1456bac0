/*
 * Collects a tag's keys in stored form in one flat byte buffer, key i starting at i * keyLength,
 * with the record numbers in a parallel vector whose length is the key count. The byte buffer is
 * grown ahead of use, so its size is room rather than content. Each append first takes room with
 * grow and only then pushes the record number, which is what advances size().
 */
#include "platform/dbase/mdx/MdxKeyList.h"

#include "platform/core/Error.h"
#include "platform/dbase/mdx/MdxKeyCodec.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

MdxKeyList::MdxKeyList(const MdxTagDefinition& tag)
    : m_type(tag.keyType), m_keyLength(mdxkey::storedLength(tag.keyType, tag.keyLength))
{
}

void MdxKeyList::reserve(qsizetype count)
{
    // Resizes rather than reserves, because grow measures the room left by m_keys.size(). It never
    // shrinks the buffer.
    if (size_t(count * m_keyLength) > m_keys.size())
        m_keys.resize(size_t(count * m_keyLength));
    m_recordNumbers.reserve(size_t(count));
}

char* MdxKeyList::grow()
{
    const auto at = size_t(size() * m_keyLength);
    if (at + size_t(m_keyLength) > m_keys.size())
        m_keys.resize(std::max(2 * m_keys.size(), at + size_t(64 * m_keyLength)));
    return m_keys.data() + at;
}

void MdxKeyList::appendField(QByteArrayView fieldBytes, quint32 recordNumber)
{
    if (m_type == MdxKeyType::Character) {
        // Padding in place keeps the million-row build free of temporary arrays.
        char* at = grow();
        const qsizetype copied = std::min<qsizetype>(m_keyLength, fieldBytes.size());
        std::memcpy(at, fieldBytes.data(), size_t(copied));
        std::memset(at + copied, ' ', size_t(m_keyLength - copied));
        m_recordNumbers.push_back(recordNumber);
        return;
    }
    appendKey(mdxkey::fromField(m_type, fieldBytes, m_keyLength), recordNumber);
}

void MdxKeyList::appendKey(QByteArrayView key, quint32 recordNumber)
{
    if (key.size() != m_keyLength)
        throw Error(QStringLiteral("An index key of %1 bytes does not fit a tag of %2-byte keys.")
                        .arg(key.size())
                        .arg(m_keyLength));
    std::memcpy(grow(), key.data(), size_t(m_keyLength));
    m_recordNumbers.push_back(recordNumber);
}

QByteArrayView MdxKeyList::key(qsizetype i) const
{
    return QByteArrayView(keyData(i), m_keyLength);
}

} // namespace kelvo
