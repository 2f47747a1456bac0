/*
 * Reads a dBASE table file wholly into memory and decodes only its header, field descriptors and
 * fixed-length records. load must succeed before any other call. It fills the field list with each
 * field's offset in the record, and it checks that the header, descriptor and record sizes agree
 * with each other and with the file. Later record and value calls therefore index into m_bytes
 * with no checks of their own.
 */
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"

#include "platform/dbase/tests/mdxcheck/LittleEndian.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>

namespace kelvo {

namespace {
constexpr int kFileHeaderLength = 32;
constexpr int kDescriptorLength = 32;
constexpr char kDescriptorEnd = 0x0D;
} // namespace

bool PlainDbf::load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    m_bytes = file.readAll();
    m_baseName = QFileInfo(path).completeBaseName().toLatin1();
    if (m_bytes.size() < kFileHeaderLength + 1) {
        error = QStringLiteral("%1 is too short for a table header").arg(path);
        return false;
    }
    const char* data = m_bytes.constData();
    // Header integers are little-endian: the record count is at byte 4, the header length at 8 and
    // the record length at 10.
    m_recordCount = le::u32(data + 4);
    m_headerLength = le::u16(data + 8);
    m_recordLength = le::u16(data + 10);
    m_productionIndexFlag = data[28] == 1;
    if (m_headerLength > m_bytes.size() || m_headerLength < kFileHeaderLength + 1) {
        error = QStringLiteral("header length %1 does not fit the file").arg(m_headerLength);
        return false;
    }

    // Offsets start at 1 because byte 0 of each record is the deletion flag. For fields of 10, 8
    // and 8 bytes the record length must be 27.
    int offset = 1;
    // Descriptors are 32 bytes each, starting at byte 32 and running until the 0x0D terminator or
    // the header's end.
    for (int at = kFileHeaderLength; at < m_headerLength && data[at] != kDescriptorEnd;
         at += kDescriptorLength) {
        if (at + kDescriptorLength > m_headerLength) {
            error = QStringLiteral("field descriptors run past the header");
            return false;
        }
        Field field;
        // The name takes at most 11 bytes and stops at the first NUL.
        field.name = QByteArray(data + at, qstrnlen(data + at, 11));
        // Some writers store the type letter in lower case; dBASE reads it either way.
        field.type = char(std::toupper(static_cast<unsigned char>(data[at + 11])));
        field.length = static_cast<unsigned char>(data[at + 16]);
        field.decimals = static_cast<unsigned char>(data[at + 17]);
        field.productionIndexFlag = data[at + 31] == 1;
        field.offset = offset;
        offset += field.length;
        m_fields.append(field);
    }
    if (offset != m_recordLength) {
        error = QStringLiteral("record length %1 differs from the fields' total %2")
                    .arg(m_recordLength)
                    .arg(offset);
        return false;
    }
    // Computed in 64 bits so that record count times record length cannot overflow before it is
    // compared with the file size.
    const qint64 needed = qint64(m_headerLength) + qint64(m_recordCount) * m_recordLength;
    if (needed > m_bytes.size()) {
        error = QStringLiteral("%1 records do not fit the file").arg(m_recordCount);
        return false;
    }
    return true;
}

const PlainDbf::Field* PlainDbf::field(const QByteArray& name) const
{
    for (const Field& f : m_fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

const char* PlainDbf::record(quint32 recordNumber) const
{
    // Record 1 starts right after the header.
    return m_bytes.constData() + m_headerLength + qint64(recordNumber - 1) * m_recordLength;
}

char PlainDbf::deletionFlag(quint32 recordNumber) const
{
    return record(recordNumber)[0];
}

bool PlainDbf::isDeleted(quint32 recordNumber) const
{
    return deletionFlag(recordNumber) == '*';
}

QByteArray PlainDbf::value(quint32 recordNumber, const Field& field) const
{
    return QByteArray(record(recordNumber) + field.offset, field.length);
}

} // namespace kelvo
