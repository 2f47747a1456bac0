#include "platform/dbase/Table.h"

#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileLock.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/IndexKey.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace kelvo::dbase {
namespace {

QByteArray trimTrailing(QByteArray bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && (bytes.at(n - 1) == ' ' || bytes.at(n - 1) == '\0'))
        --n;
    bytes.truncate(n);
    return bytes;
}

QString memoPathFor(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    return entryPathIgnoringCase(info.absolutePath(),
                                 info.completeBaseName() + QStringLiteral(".dbt"));
}

} // namespace

Table::Table(const QString& path, OpenMode mode, const Clock& clock)
    : m_path(path), m_mode(mode), m_clock(clock)
{
    if (!QFileInfo::exists(path))
        throw NotFound(QStringLiteral("The table %1 does not exist.").arg(path));
    m_writable = QFileInfo(path).isWritable();
    m_file = PosixFile(path, m_writable);

    const LockKind usage = mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
    if (!tryLockRange(m_file.fd(), usage, kUsageLockOffset, 1))
        throw TableInUse(mode == OpenMode::Exclusive
                             ? QStringLiteral("The table %1 is in use by another program and "
                                              "cannot be opened exclusively.")
                                   .arg(fileName())
                             : QStringLiteral("The table %1 is opened exclusively by another "
                                              "program.")
                                   .arg(fileName()));
    m_indexPath = productionIndexPath(path);
    if (m_writable)
        recoverInterruptedPack();
    struct stat st
    {
    };
    ::fstat(m_file.fd(), &st);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    reload();
    loadIndexTags();
}

Table::~Table()
{
    try {
        saveIndex();
    } catch (const std::exception&) {
        // A destructor cannot report; the next reindex rebuilds what was not written.
    }
}

void Table::create(const QString& path, const FieldDefs& fields, const Clock& clock,
                   const IndexTags& tags)
{
    const QDate today = clock.wallTime().date();
    DbfHeader header = buildHeader(fields, today);
    if (header.hasMemoFields())
        MemoFile::create(memoPathFor(path), false);
    // The index first: a table whose header names an index must never lack it.
    if (!tags.empty()) {
        applyProductionIndexFlags(header.bytes, true, indexedFieldNames(tags));
        writeFileAtomically(productionIndexPath(path),
                            buildIndex(tags, header, nullptr, 0, path, today));
    }
    writeFileAtomically(path, header.bytes + QByteArray(1, kEndOfFile));
}

QString Table::fileName() const
{
    return QFileInfo(m_path).fileName();
}

int Table::fieldIndex(const QString& name) const
{
    const auto& f = m_header.fields;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Table::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw NotFound(QStringLiteral("The table %1 has no field %2.").arg(fileName(), name));
    return i;
}

const char* Table::recordData(std::uint32_t recno) const
{
    return m_rows.data() + qsizetype(recno - 1) * m_header.recordLength;
}

QByteArray Table::fieldBytes(const char* record, int field) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    return QByteArray(record + fieldOffset(field), f.length);
}

QString Table::fieldText(const char* record, int field) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    const QByteArray raw = fieldBytes(record, field);
    switch (f.type) {
    case 'N':
    case 'F':
    case 'D':
    case 'L':
        return QString::fromLatin1(raw).trimmed();
    case 'M': {
        const std::uint32_t block = raw.trimmed().toUInt();
        return block == 0 ? QString() : m_codePage->decode(memo().read(block));
    }
    default:
        return m_codePage->decode(trimTrailing(raw));
    }
}

void Table::putFieldBytes(QByteArray& record, int field, const QByteArray& bytes) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    QByteArray cell = bytes.left(f.length);
    cell.append(QByteArray(f.length - cell.size(), ' '));
    record.replace(fieldOffset(field), f.length, cell);
}

void Table::putFieldText(QByteArray& record, int field, const QString& text)
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    switch (f.type) {
    case 'N':
    case 'F': {
        const QByteArray digits = text.trimmed().toLatin1();
        if (digits.size() > f.length)
            throw Error(QStringLiteral("The value \"%1\" does not fit the field %2 of %3.")
                            .arg(text, f.name, fileName()));
        putFieldBytes(record, field, QByteArray(f.length - digits.size(), ' ') + digits);
        return;
    }
    case 'M': {
        if (text.isEmpty()) {
            putFieldBytes(record, field, {});
            return;
        }
        requireWritable();
        const QByteArray block = QByteArray::number(memo().append(m_codePage->encode(text)));
        putFieldBytes(record, field, QByteArray(f.length - block.size(), ' ') + block);
        return;
    }
    default:
        putFieldBytes(record, field, m_codePage->encode(text));
    }
}

QByteArray Table::blankRecord() const
{
    return QByteArray(m_header.recordLength, ' ');
}

MemoFile& Table::memo() const
{
    if (!m_memo)
        m_memo = std::make_unique<MemoFile>(memoPathFor(m_path), m_header.usesDbase4Memo(),
                                            QFileInfo(m_path).isWritable());
    return *m_memo;
}

QDate Table::today() const
{
    return m_clock.wallTime().date();
}

void Table::touchHeaderDate()
{
    QByteArray stamped = m_header.bytes;
    stampDate(stamped, today());
    if (stamped.mid(kOffsetDate, 3) == m_header.bytes.mid(kOffsetDate, 3))
        return;
    m_file.write(kOffsetDate, stamped.constData() + kOffsetDate, 3);
    m_header.bytes = stamped;
}

void Table::requireWritable() const
{
    if (!m_writable)
        throw Error(QStringLiteral("The table %1 is read-only.").arg(fileName()));
}

void Table::writeRecord(std::uint32_t recno, const QByteArray& record)
{
    requireWritable();
    if (recno < 1 || recno > m_rowCount || record.size() != m_header.recordLength)
        throw Error(QStringLiteral("Row %1 of %2 does not exist.").arg(recno).arg(fileName()));
    const off_t at = m_header.headerLength + off_t(recno - 1) * m_header.recordLength;
    {
        ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, at, m_header.recordLength);
        m_file.write(at, record);
    }
    {
        ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, kAppendLockOffset, 1);
        touchHeaderDate();
    }
    char* row = m_rows.data() + qsizetype(recno - 1) * m_header.recordLength;
    markIndexDirty(row, record);
    std::memcpy(row, record.constData(), std::size_t(m_header.recordLength));
    ++m_changeCount;
    rememberSignature();
}

std::uint32_t Table::appendRecord(const QByteArray& record)
{
    requireWritable();
    if (record.size() != m_header.recordLength)
        throw Error(QStringLiteral("A row does not fit the table %1.").arg(fileName()));
    ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, kAppendLockOffset, 1);

    // Another process may have appended since we read the file: continue after its rows.
    const std::uint32_t headerCount = readRecordCount(m_file.read(0, kFilePrefixSize));
    const off_t dataBytes = std::max<off_t>(0, m_file.size() - m_header.headerLength);
    const auto whole = std::uint32_t(dataBytes / m_header.recordLength);
    const std::uint32_t count = std::min(headerCount, whole);
    if (count < m_rowCount) {
        loadRows(count);
    } else if (count > m_rowCount) {
        const off_t from = m_header.headerLength + off_t(m_rowCount) * m_header.recordLength;
        const QByteArray theirs =
            m_file.read(from, qsizetype(count - m_rowCount) * m_header.recordLength);
        m_rows.append(theirs.constData(), theirs.size());
        m_rowCount = count;
    }

    const off_t at = m_header.headerLength + off_t(count) * m_header.recordLength;
    m_file.write(at, record + QByteArray(1, kEndOfFile));
    stampRecordCount(m_header.bytes, count + 1);
    stampDate(m_header.bytes, today());
    m_file.write(kOffsetDate, m_header.bytes.constData() + kOffsetDate,
                 kOffsetRecordCount + 4 - kOffsetDate);
    m_header.recordCount = count + 1;
    m_rows.append(record.constData(), record.size());
    m_rowCount = count + 1;
    if (!m_indexTags.empty() && record.at(0) != kDeletedFlag)
        m_indexDirty = true;
    m_damageReport.clear();
    ++m_changeCount;
    rememberSignature();
    return m_rowCount;
}

void Table::setDeleted(std::uint32_t recno, bool deleted)
{
    if (recno < 1 || recno > m_rowCount)
        throw Error(QStringLiteral("Row %1 of %2 does not exist.").arg(recno).arg(fileName()));
    QByteArray row(recordData(recno), m_header.recordLength);
    row[0] = deleted ? kDeletedFlag : kLiveFlag;
    writeRecord(recno, row);
}

void Table::reload()
{
    ScopedRangeLock lock(m_file.fd(), LockKind::Shared, kAppendLockOffset, 1);
    reloadUnlocked();
}

void Table::reloadUnlocked()
{
    QByteArray prefix = m_file.read(0, kFilePrefixSize);
    const std::uint32_t headerLength = headerLengthFromPrefix(prefix, fileName());
    m_header = parseHeader(m_file.read(0, headerLength), fileName());
    m_codePage = &CodePage::forLanguageDriver(m_header.languageDriver());
    loadRowsUnlocked(m_header.recordCount);
}

void Table::loadRows(std::uint32_t headerCount)
{
    ScopedRangeLock lock(m_file.fd(), LockKind::Shared, kAppendLockOffset, 1);
    loadRowsUnlocked(headerCount);
}

void Table::loadRowsUnlocked(std::uint32_t headerCount)
{
    const off_t dataBytes = std::max<off_t>(0, m_file.size() - m_header.headerLength);
    const auto whole = std::uint32_t(dataBytes / m_header.recordLength);
    m_rowCount = std::min(headerCount, whole);
    m_damageReport = headerCount > whole
                         ? QStringLiteral("The table %1 is damaged: its header counts %2 rows but "
                                          "the file holds only %3 whole rows. The table was opened "
                                          "with those %3 rows.")
                               .arg(fileName())
                               .arg(headerCount)
                               .arg(whole)
                         : QString();
    const qsizetype wanted = qsizetype(m_rowCount) * m_header.recordLength;
    m_rows.resize(wanted);
    m_rows.resize(m_file.readInto(m_header.headerLength, m_rows.data(), wanted));
    m_rowCount = std::uint32_t(m_rows.size() / m_header.recordLength);
    ++m_changeCount;
    rememberSignature();
}

void Table::rememberSignature()
{
    struct stat st
    {
    };
    if (::fstat(m_file.fd(), &st) != 0)
        return;
    m_signatureSize = st.st_size;
    m_signatureMtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool Table::fileChanged() const
{
    struct stat st
    {
    };
    if (::fstat(m_file.fd(), &st) != 0)
        return true;
    return st.st_size != m_signatureSize ||
           std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != m_signatureMtimeNs;
}

void Table::reloadIfChanged()
{
    if (fileChanged())
        reload();
}

int Table::indexTagField(const QString& tag) const
{
    if (m_indexTags.empty()) {
        const int field = fieldIndex(tag);
        if (field < 0 || m_header.fields[std::size_t(field)].type != 'C')
            throw NotFound(QStringLiteral("The table %1 has no index %2.").arg(fileName(), tag));
        return field;
    }
    for (const MdxTagDefinition& t : m_indexTags) {
        if (t.name.compare(tag, Qt::CaseInsensitive) != 0)
            continue;
        const int field = fieldIndex(t.expression.trimmed());
        if (field < 0 || m_header.fields[std::size_t(field)].type != 'C' ||
            t.keyType != MdxKeyType::Character || t.descending)
            throw Error(QStringLiteral("The index %1 of %2 orders by \"%3\"; only ascending "
                                       "indexes over one character field can order a list.")
                            .arg(t.name, fileName(), t.expression));
        return field;
    }
    throw NotFound(QStringLiteral("The table %1 has no index %2.").arg(fileName(), tag));
}

const std::vector<std::uint32_t>& Table::indexOrder(int field)
{
    CachedOrder& cached = m_orders[field];
    if (cached.changeCount == m_changeCount && cached.rows.size() == m_rowCount)
        return cached.rows;
    // Sorting copies of the keys keeps the comparisons in cache.
    const int offset = fieldOffset(field);
    const auto length = std::size_t(m_header.fields[std::size_t(field)].length);
    const auto recordLength = std::size_t(m_header.recordLength);
    const std::size_t stride = length + sizeof(std::uint32_t);
    std::vector<char> keys(stride * m_rowCount);
    for (std::uint32_t i = 0; i < m_rowCount; ++i) {
        char* slot = keys.data() + stride * i;
        std::memcpy(slot, m_rows.data() + i * recordLength + offset, length);
        const std::uint32_t recno = i + 1;
        std::memcpy(slot + length, &recno, sizeof recno);
    }
    std::vector<const char*> sorted(m_rowCount);
    for (std::uint32_t i = 0; i < m_rowCount; ++i)
        sorted[i] = keys.data() + stride * i;
    const auto recnoOf = [length](const char* slot) {
        std::uint32_t recno = 0;
        std::memcpy(&recno, slot + length, sizeof recno);
        return recno;
    };
    std::sort(sorted.begin(), sorted.end(), [&](const char* a, const char* b) {
        return indexKeyLess(a, recnoOf(a), b, recnoOf(b), length);
    });
    cached.rows.resize(m_rowCount);
    for (std::uint32_t i = 0; i < m_rowCount; ++i)
        cached.rows[i] = recnoOf(sorted[i]);
    cached.changeCount = m_changeCount;
    return cached.rows;
}

} // namespace kelvo::dbase
