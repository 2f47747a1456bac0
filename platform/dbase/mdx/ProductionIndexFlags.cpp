/*
 * Sets a dBASE table's production-index byte and its per-field index bytes, either in a header
 * held in memory or in the table file itself. writeProductionIndexFlags opens the file through
 * Descriptor, reads the fixed 32-byte prefix to learn the header length, then reads the whole
 * header. It lets applyProductionIndexFlags rewrite the flags and writes the same number of bytes
 * back from offset 0, so record data is never touched.
 */
#include "platform/dbase/mdx/ProductionIndexFlags.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/core/ReadFully.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr int kIndexFlagAt = 28;
// Offset of the 16-bit little-endian header length. Field descriptors then run in 32-byte slots
// from offset 32 until the terminator byte.
constexpr int kHeaderLengthAt = 8;
constexpr int kFieldsAt = 32;
constexpr int kFieldLength = 32;
constexpr int kFieldNameLength = 11;
constexpr int kFieldIndexFlagAt = 31;
constexpr char kFieldsEnd = 0x0d;

class Descriptor
{
public:
    // Opens read-write. A failed open throws, so the destructor only ever closes a descriptor that
    // was opened.
    explicit Descriptor(const QString& path) : m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            fail();
    }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Always reads from the start of the file. A short file gives fewer bytes rather than an
    // error, so callers must check the size.
    QByteArray read(qsizetype length)
    {
        QByteArray bytes(length, '\0');
        const qsizetype n = preadFully(m_fd, 0, bytes.data(), length);
        if (n < 0)
            fail();
        bytes.truncate(n);
        return bytes;
    }

    void write(const QByteArray& bytes)
    {
        // A short write counts as a failure, just as an error return does.
        if (::pwrite(m_fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        // errno is read here, so nothing may run between the failing call and fail() that could
        // change it.
        throw Error(QStringLiteral("Cannot update %1: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }

    QString m_path;
    int m_fd = -1;
};

} // namespace

void applyProductionIndexFlags(QByteArray& header, bool hasIndex, const QStringList& indexedFields)
{
    // At least one byte past the fixed prefix is required, so the terminator test on the first
    // descriptor slot stays in range.
    if (header.size() <= kFieldsAt)
        throw Error(QStringLiteral("The table header is too short."));
    header[kIndexFlagAt] = char(hasIndex ? 1 : 0);
    // Stops at the terminator, or when a whole 32-byte descriptor no longer fits, so a cut header
    // is never read past its end.
    for (qsizetype at = kFieldsAt; at + kFieldLength <= header.size() && header[at] != kFieldsEnd;
         at += kFieldLength) {
        const char* nameBytes = header.constData() + at;
        // A name shorter than 11 bytes ends at its first NUL. A name filling all 11 bytes has
        // none.
        const void* end = std::memchr(nameBytes, '\0', kFieldNameLength);
        const QString name = QString::fromLatin1(
            nameBytes, end ? static_cast<const char*>(end) - nameBytes : kFieldNameLength);
        // With hasIndex false, every field flag is cleared, whatever indexedFields holds.
        const bool indexed =
            hasIndex && indexedFields.contains(name.trimmed(), Qt::CaseInsensitive);
        header[at + kFieldIndexFlagAt] = char(indexed ? 1 : 0);
    }
}

void writeProductionIndexFlags(const QString& dbfPath, bool hasIndex,
                               const QStringList& indexedFields)
{
    Descriptor file(dbfPath);
    const QByteArray start = file.read(kFieldsAt);
    if (start.size() < kFieldsAt)
        throw Error(QStringLiteral("%1 is not a dBASE table.").arg(dbfPath));
    const qsizetype headerLength = readLe16(start, kHeaderLengthAt);
    // Reads at least 33 bytes so that applyProductionIndexFlags accepts it. A table with two
    // fields has 32 + 2 × 32 + 1 = 97 header bytes, and all 97 are written back.
    QByteArray header = file.read(std::max<qsizetype>(headerLength, kFieldsAt + 1));
    applyProductionIndexFlags(header, hasIndex, indexedFields);
    file.write(header);
}

} // namespace kelvo
