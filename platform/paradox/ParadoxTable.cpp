#include "platform/paradox/ParadoxTable.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/dbase/CodePage.h"
#include "platform/paradox/BlobFile.h"
#include "platform/paradox/PxDocument.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/StoredValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kelvo::paradox {
namespace {

[[noreturn]] void refuse(const QString& name, const QString& why)
{
    throw Error(QStringLiteral("%1 is not a Paradox table that can be read: %2").arg(name, why));
}

// The fixed fields of the header: type, block size, version, sizes, password.
void checkFixedFields(const QByteArray& head, const QString& name, qint64 fileSize)
{
    const quint32 recordSize = readLe16(head, 0x00);
    const quint32 headerSize = readLe16(head, 0x02);
    const quint8 fileType = quint8(head[0x04]);
    const quint8 blockKb = quint8(head[0x05]);
    const quint32 fileBlocks = readLe16(head, 0x0C);
    const quint32 fieldCount = readLe16(head, 0x21);
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        refuse(name, QStringLiteral("it is not a table file."));
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 &&
        blockKb != 16 && blockKb != 32)
        refuse(name, QStringLiteral("its block size is not valid."));
    // Versions 3.0 (3) to 7 (12); the library misreads the header of any other.
    const quint8 version = quint8(head[0x39]);
    if (version < 3 || version > 12)
        refuse(name, QStringLiteral("its version is not one of Paradox 3 to 7."));
    if (recordSize == 0 || fieldCount == 0 || fieldCount > 255 || headerSize < 0x78 ||
        recordSize > quint32(blockKb) * 1024 - 6)
        refuse(name, QStringLiteral("its header is damaged."));
    // The library decrypts with whatever key the header holds and then
    // follows garbage: a table with a password is refused before it reads.
    // Tables of version 4 and later keep the key in their second header and
    // a fixed pattern in the first; the library decrypts with either.
    const quint32 firstKey = readLe32(head, 0x25);
    const quint32 secondKey = readLe32(head, 0x5C);
    const bool laterVersion = version >= 5;
    if ((laterVersion && (secondKey != 0 || (firstKey != 0 && firstKey != 0xFF00FF00u))) ||
        (!laterVersion && firstKey != 0))
        refuse(name, QStringLiteral("it is protected by a password."));
    const qint64 blockSize = qint64(blockKb) * 1024;
    if (qint64(headerSize) + qint64(fileBlocks) * blockSize > fileSize)
        refuse(name, QStringLiteral("the file is shorter than its header says."));
}

// The library follows the chain of data blocks without a bound: a chain that
// loops or leaves the file would hold it for ever. It also looks for rows the
// header counts beyond the last block.
void checkBlockChain(QFile& file, const QByteArray& head, const QString& name)
{
    const quint32 recordSize = readLe16(head, 0x00);
    const quint32 headerSize = readLe16(head, 0x02);
    const qint64 blockSize = qint64(quint8(head[0x05])) * 1024;
    const quint32 fileBlocks = readLe16(head, 0x0C);
    QSet<quint32> visited;
    qint64 rowsInBlocks = 0;
    for (quint32 block = readLe16(head, 0x0E); block != 0;) {
        if (block > fileBlocks || visited.contains(block))
            refuse(name, QStringLiteral("its chain of data blocks is damaged."));
        visited.insert(block);
        file.seek(headerSize + qint64(block - 1) * blockSize);
        const QByteArray blockHead = file.read(6);
        const qint16 lastOffset = qint16(readLe16(blockHead, 4));
        if (blockHead.size() < 6 || lastOffset >= blockSize - 6 || lastOffset < -qint16(recordSize))
            refuse(name, QStringLiteral("its chain of data blocks is damaged."));
        if (lastOffset >= 0)
            rowsInBlocks += lastOffset / qint64(recordSize) + 1;
        block = readLe16(blockHead, 0);
    }
    const quint32 rowCount = readLe32(head, 0x06);
    if (rowCount > rowsInBlocks)
        refuse(name, QStringLiteral("it counts more rows than its blocks hold."));
}

// The parts of the fixed header the library trusts without checking.
void checkHeader(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("The table %1 cannot be opened: %2").arg(name, file.errorString()));
    const QByteArray head = file.read(0x78);
    if (head.size() < 0x78)
        refuse(name, QStringLiteral("the file is too short."));
    checkFixedFields(head, name, file.size());
    checkBlockChain(file, head, name);
}

} // namespace

ParadoxTable::ParadoxTable(const QString& path) : m_path(path)
{
    const QString name = QFileInfo(path).fileName();
    checkHeader(path);
    m_doc = std::make_unique<PxDocument>();
    if (PX_open_file(m_doc->get(), QFile::encodeName(path).constData()) < 0)
        throw Error(QStringLiteral("%1 is not a Paradox table that can be read: %2")
                        .arg(name, m_doc->lastError()));
    m_doc->setOpen();
    const pxhead_t* head = m_doc->get()->px_head;
    m_codePage = head->px_doscodepage;
    m_text = &dbase::CodePage::forNumber(m_codePage);
    m_keyed = head->px_filetype == pxfFileTypIndexDB || head->px_primarykeyfields > 0;
    m_recordSize = head->px_recordsize;
    m_rowCount = head->px_numrecords;
    int offset = 0;
    for (int i = 0; i < head->px_numfields; ++i) {
        const pxfield_t& f = head->px_fields[i];
        if (!isKnown(quint8(f.px_ftype)))
            throw Error(QStringLiteral("%1 has a field of a type unknown here (%2).")
                            .arg(name)
                            .arg(int(quint8(f.px_ftype))));
        Field field{m_text->decode(QByteArray(f.px_fname ? f.px_fname : "")),
                    FieldType(quint8(f.px_ftype)), f.px_flen, f.px_fdc};
        const int fixed = fixedLength(field.type);
        if ((fixed && field.length != fixed) || field.length <= 0 ||
            (isBlob(field.type) && field.length <= 10))
            throw Error(QStringLiteral("%1 is not a Paradox table that can be read: the field %2 "
                                       "has a size its type cannot have.")
                            .arg(name, field.name));
        m_fields.push_back(field);
        m_offsets.push_back(offset);
        offset += field.length;
    }
    if (offset != m_recordSize)
        throw Error(QStringLiteral("%1 is not a Paradox table that can be read: its fields do "
                                   "not fill its records.")
                        .arg(name));
}

ParadoxTable::~ParadoxTable() = default;

QByteArray ParadoxTable::blob(quint32 pointer, quint32 size, FieldType type) const
{
    if (!m_blobs) {
        const QString mb = blobFileOf(m_path);
        if (mb.isEmpty())
            throw Error(QStringLiteral("The memo file of %1 is missing.")
                            .arg(QFileInfo(m_path).fileName()));
        m_blobs = std::make_unique<BlobFile>(mb);
    }
    return m_blobs->read(pointer, size, type);
}

Row ParadoxTable::row(int index) const
{
    QByteArray record(m_recordSize, '\0');
    m_doc->clearError();
    if (index < 0 || index >= m_rowCount || !PX_get_record(m_doc->get(), index, record.data()))
        throw Error(QStringLiteral("Row %1 of %2 cannot be read: %3")
                        .arg(index + 1)
                        .arg(QFileInfo(m_path).fileName(), m_doc->lastError()));
    const auto blobs = [this](quint32 pointer, quint32 size, FieldType type) {
        return blob(pointer, size, type);
    };
    Row row;
    row.reserve(m_fields.size());
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        row.push_back(
            stored::decode(record.constData() + m_offsets[f], m_fields[f], *m_text, blobs));
    return row;
}

namespace {

QStringList siblings(const QString& tablePath, const QRegularExpression& suffix)
{
    const QFileInfo info(tablePath);
    QStringList found;
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files)) {
        const QFileInfo other(entry);
        if (other.completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0 &&
            suffix.match(other.suffix()).hasMatch())
            found << dir.filePath(entry);
    }
    return found;
}

} // namespace

QStringList indexFilesOf(const QString& tablePath)
{
    static const QRegularExpression suffix(
        QStringLiteral("^(PX|X[0-9A-F]{2}|Y[0-9A-F]{2}|XG[0-9A-F]|YG[0-9A-F]|VAL)$"),
        QRegularExpression::CaseInsensitiveOption);
    return siblings(tablePath, suffix);
}

QString blobFileOf(const QString& tablePath)
{
    static const QRegularExpression suffix(QStringLiteral("^MB$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return siblings(tablePath, suffix).value(0);
}

} // namespace kelvo::paradox
