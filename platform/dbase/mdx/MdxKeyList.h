#pragma once

#include "platform/dbase/mdx/LargeArrayAllocator.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace kelvo {

// The keys of one tag in the form it stores them, each with its record number, kept in
// one buffer so a million of them cost two allocations.
class MdxKeyList
{
public:
    explicit MdxKeyList(const MdxTagDefinition& tag);

    void reserve(qsizetype count);
    // The field's stored bytes; they become the key as the tag's type wants it.
    void appendField(QByteArrayView fieldBytes, quint32 recordNumber);
    // A key already in stored form, exactly keyLength() bytes.
    void appendKey(QByteArrayView key, quint32 recordNumber);

    MdxKeyType keyType() const { return m_type; }
    int keyLength() const { return m_keyLength; }
    qsizetype size() const { return qsizetype(m_recordNumbers.size()); }
    QByteArrayView key(qsizetype i) const;
    const char* keyData(qsizetype i) const { return m_keys.data() + i * m_keyLength; }
    quint32 recordNumber(qsizetype i) const { return m_recordNumbers[size_t(i)]; }

private:
    char* grow();

    MdxKeyType m_type;
    int m_keyLength;
    // Sized ahead of the keys in it: growing the buffer key by key costs more than the keys.
    std::vector<char, LargeArrayAllocator<char>> m_keys;
    std::vector<quint32, LargeArrayAllocator<quint32>> m_recordNumbers;
};

} // namespace kelvo
