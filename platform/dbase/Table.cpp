#include "platform/dbase/Table.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FieldValue.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/RowPredicate.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/index/IndexKey.h"
#include "platform/dbase/index/IndexOrderLoad.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "platform/dbase/search/SearchColumns.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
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

// The header's date and record count, written together by an append.
QByteArray headerCountBytes(const QByteArray& header)
{
    return header.sliced(kOffsetDate, kOffsetRecordCount + 4 - kOffsetDate);
}

// After a lock wait ran out, later waits are short until the lock is had
// again: the other program is still stuck, and every tick that touches the
// table would otherwise stall for the whole wait.
constexpr std::int64_t kStalledLockWaitMs = 200;

// Files renamed over a table one after another while it is opened: the
// open keeps the last it found after this many.
constexpr int kOpenAttempts = 3;

QString memoPathFor(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    return entryPathIgnoringCase(info.absolutePath(),
                                 info.completeBaseName() + QStringLiteral(".dbt"));
}

} // namespace

Table::Table(const QString& path, OpenMode mode, const Clock& clock,
             std::shared_ptr<ExclusiveHolds> holds, std::int64_t openWaitMs)
    : m_path(path), m_mode(mode), m_clock(clock), m_holds(std::move(holds))
{
    if (!QFileInfo::exists(path))
        throw NotFound(QStringLiteral("The table %1 does not exist.").arg(path));
    m_writable = QFileInfo(path).isWritable();
    const LockKind usage = mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
    // A copy or a reclaim renames a new file over the table under the append
    // lock: an open that took the old file's usage byte just before sees the
    // new one here and opens that, so it never holds a file gone from its path.
    for (int attempt = 1;; ++attempt) {
        // The file renamed away is let go before the path is opened again:
        // its close may free it on disk, which can take long enough for a
        // reclaim to replace the new file too while its usage byte is not held.
        m_file = PosixFile();
        m_file = PosixFile(path, m_writable);
        if (!tryLockRange(m_file.fd(), usage, kUsageLockOffset, 1))
            throw TableInUse(mode == OpenMode::Exclusive
                                 ? QStringLiteral("The table %1 is in use by another program and "
                                                  "cannot be opened exclusively.")
                                       .arg(fileName())
                                 : QStringLiteral("The table %1 is opened exclusively by another "
                                                  "program.")
                                       .arg(fileName()));
        struct stat st
        {
        };
        ::fstat(m_file.fd(), &st);
        m_device = st.st_dev;
        m_inode = st.st_ino;
        const ScopedRangeLock settled = appendLock(LockKind::Shared, openWaitMs);
        if (attempt == kOpenAttempts || !replacedOnDisk())
            break;
    }
    m_indexPath = productionIndexPath(path);
    if (m_writable) {
        recoverInterruptedPack();
        // Index saves, copies and reclaims cut short by a kill leave their files behind.
        removeOrphanedTemps(m_indexPath);
        removeOrphanedTemps(m_path);
    }
    if (mode == OpenMode::Exclusive)
        m_exclusiveHold = std::make_unique<ExclusiveHolds::Hold>(
            m_holds, m_device, m_inode, QStringLiteral("an exclusive open of it"));
    // One lock for both, so the index is judged against the header it goes with.
    ScopedRangeLock lock = appendLock(LockKind::Shared, openWaitMs);
    reloadUnlocked();
    loadIndex();
    lock.release();
}

ScopedRangeLock Table::appendLock(LockKind kind, std::optional<std::int64_t> waitMs)
{
    // Under a WriteHold the lock is held already: taking it again as shared
    // would weaken it, and letting it go would end the hold.
    if (m_writeHolds > 0)
        return ScopedRangeLock();
    const std::int64_t wait = waitMs.value_or(m_lockStalled ? kStalledLockWaitMs : kLockWaitMs);
    try {
        ScopedRangeLock lock(m_file.fd(), kind, kAppendLockOffset, 1, {m_clock, wait, fileName()});
        m_lockStalled = false;
        return lock;
    } catch (const TableLocked&) {
        // A single try that fails says nothing of how long the holder stays.
        if (wait > 0)
            m_lockStalled = true;
        throw;
    }
}

Table::WriteHold::WriteHold(Table& table, std::int64_t waitMs)
    : m_table(table), m_lock(table.appendLock(LockKind::Exclusive, waitMs))
{
    ++m_table.m_writeHolds;
}

Table::WriteHold::~WriteHold()
{
    --m_table.m_writeHolds;
}

void Table::flushWrites()
{
    try {
        m_file.flushIfNetwork();
    } catch (const Error&) {
        // Whether the server kept what was written is unknown: read it again.
        m_loaded = false;
        m_orders.clear();
        m_liveRows.reset();
        throw;
    }
}

Table::~Table()
{
    // Orders still being read are not waited for: nothing is lost.
    m_indexLoad.reset();
    try {
        saveIndex();
    } catch (const std::exception&) {
        // A destructor cannot report; the next reindex rebuilds what was not written.
    }
}

void Table::create(const QString& path, const FieldDefs& fields, const Clock& clock,
                   const IndexTags& tags, const CodePage& codePage, MemoBlocks blocks)
{
    const QDate today = clock.wallTime().date();
    DbfHeader header = buildHeader(fields, today, codePage.languageDriver(), blocks);
    if (header.hasMemoFields())
        MemoFile::create(memoPathFor(path), header.usesDbase4Memo());
    // The index first: a table whose header names an index must never lack it.
    if (!tags.empty()) {
        applyProductionIndexFlags(header.bytes, true, indexedFieldNames(tags));
        std::vector<MdxKeyList> keys(tags.begin(), tags.end());
        writeFileAtomically(productionIndexPath(path),
                            buildIndex(tags, std::move(keys), path, today, MdxStamp{}));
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

QByteArray Table::blobBytes(const char* record, int field) const
{
    const std::uint32_t block = fieldBytes(record, field).trimmed().toUInt();
    return block == 0 ? QByteArray() : memo().read(block);
}

void Table::putBlobBytes(QByteArray& record, int field, const QByteArray& bytes,
                         std::uint32_t recno)
{
    if (bytes.isEmpty()) {
        putFieldBytes(record, field, {});
        return;
    }
    putFieldBytes(record, field, appendMemo(field, bytes, recno));
}

QString Table::rowPlace(std::uint32_t recno) const
{
    return recno == 0 ? QStringLiteral("a new row of %1").arg(fileName())
                      : QStringLiteral("row %1 of %2").arg(recno).arg(fileName());
}

QByteArray Table::appendMemo(int field, const QByteArray& bytes, std::uint32_t recno)
{
    requireWritable();
    requireInPlace();
    const FieldDef& f = m_header.fields[std::size_t(field)];
    requireWholeMemo(f, bytes, m_header.usesDbase4Memo(), rowPlace(recno));
    // A number cut to the field would point at another row's memo.
    std::uint32_t lastBlock = std::numeric_limits<std::uint32_t>::max();
    if (f.length < 10) {
        lastBlock = 0;
        for (int digit = 0; digit < f.length; ++digit)
            lastBlock = lastBlock * 10 + 9;
    }
    const std::uint32_t block = memo().append(bytes, lastBlock);
    if (block == 0)
        throw Error(QStringLiteral("The memo of the field %1 of %2 was not stored: its memo file "
                                   "has grown past block %3, the last %4.")
                        .arg(f.name, fileName(), QString::number(lastBlock),
                             f.length < 10
                                 ? QStringLiteral("its %1-character field can name").arg(f.length)
                                 : QStringLiteral("a memo file can number")));
    return QByteArray::number(block).rightJustified(f.length, ' ');
}

QString Table::rowFieldText(std::uint32_t recno, int field) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    // fieldText() wants a whole record; only the field's bytes are filled in.
    QByteArray record(fieldOffset(field), ' ');
    record += m_store.bytes(recno, fieldOffset(field), f.length);
    return fieldText(record.constData(), field);
}

void Table::putFieldBytes(QByteArray& record, int field, const QByteArray& bytes) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    QByteArray cell = bytes.left(f.length);
    cell.append(QByteArray(f.length - cell.size(), ' '));
    record.replace(fieldOffset(field), f.length, cell);
}

void Table::putFieldText(QByteArray& record, int field, const QString& text, std::uint32_t recno)
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    switch (f.type) {
    case 'M': {
        if (text.isEmpty()) {
            putFieldBytes(record, field, {});
            return;
        }
        requireStorable(f, text, *m_codePage, fileName());
        putFieldBytes(record, field, appendMemo(field, m_codePage->encode(text), recno));
        return;
    }
    case 'B':
    case 'G':
        putFieldBytes(record, field, m_codePage->encode(text));
        return;
    default:
        putFieldBytes(record, field, fieldCell(f, text, *m_codePage, fileName()));
    }
}

void Table::checkFieldText(int field, const QString& text, std::uint32_t recno) const
{
    const FieldDef& f = m_header.fields[std::size_t(field)];
    checkFieldValue(f, text, *m_codePage, fileName());
    if (f.type == 'M')
        requireWholeMemo(f, m_codePage->encode(text), m_header.usesDbase4Memo(), rowPlace(recno));
}

QByteArray Table::blankRecord() const
{
    return QByteArray(m_header.recordLength, ' ');
}

MemoFile& Table::memo() const
{
    if (!m_memo)
        m_memo = std::make_unique<MemoFile>(memoPathFor(m_path), m_header.usesDbase4Memo(),
                                            QFileInfo(m_path).isWritable(), m_clock);
    return *m_memo;
}

QDate Table::today() const
{
    return m_clock.wallTime().date();
}

void Table::requireWritable() const
{
    if (!m_writable)
        throw Error(QStringLiteral("The table %1 is read-only.").arg(fileName()));
}

bool Table::replacedOnDisk() const
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(m_path).constData(), &st) != 0 || st.st_dev != m_device ||
           st.st_ino != m_inode;
}

void Table::requireInPlace() const
{
    if (!replacedOnDisk())
        return;
    if (!QFileInfo::exists(m_path))
        throw TableReplaced(QStringLiteral("The table %1 was removed by another program since it "
                                           "was read here; the change was not stored.")
                                .arg(fileName()));
    throw TableReplaced(
        QStringLiteral("The table %1 was replaced by another program since it was read here; "
                       "the change was not stored. The table now shows the new file: check "
                       "its rows and make the change again.")
            .arg(fileName()));
}

void Table::requireRow(std::uint32_t recno) const
{
    if (recno < 1 || recno > recordCount())
        throw Error(QStringLiteral("Row %1 of %2 does not exist.").arg(recno).arg(fileName()));
}

bool Table::movesRow(const QByteArray& oldRecord, const QByteArray& newRecord) const
{
    if (oldRecord.at(0) != newRecord.at(0))
        return true;
    // Without a production index a cursor may order by any field.
    if (m_indexTags.empty())
        return oldRecord != newRecord;
    for (const int field : m_indexedFields) {
        const int offset = fieldOffset(field);
        const int length = m_header.fields[std::size_t(field)].length;
        if (QByteArrayView(oldRecord).sliced(offset, length) !=
            QByteArrayView(newRecord).sliced(offset, length))
            return true;
    }
    return false;
}

void Table::writeHeaderBytes(const QByteArray& stamped)
{
    // Only the bytes that changed: the record count may be another program's news.
    for (const auto& [from, to] : {std::pair{kOffsetDate, kOffsetDate + 3},
                                   std::pair{kOffsetChangeCount, kOffsetProductionIndex}}) {
        const QByteArrayView now = QByteArrayView(stamped).sliced(from, to - from);
        if (now != QByteArrayView(m_header.bytes).sliced(from, to - from))
            m_file.write(from, now.data(), now.size());
    }
    m_header.bytes.replace(0, kFilePrefixSize, stamped.left(kFilePrefixSize));
}

void Table::writeRecord(std::uint32_t recno, const QByteArray& record)
{
    requireWritable();
    if (record.size() != m_header.recordLength)
        throw Error(QStringLiteral("Row %1 of %2 does not exist.").arg(recno).arg(fileName()));
    ScopedRangeLock lock = appendLock(LockKind::Exclusive);
    requireInPlace();
    // Changes of others first: the change counter must not skip theirs.
    reloadUnlocked();
    requireRow(recno);
    const QByteArray old = m_store.row(recno);
    // Noted before the row changes: a crash in between leaves a note too many, never one too few.
    SearchColumns::noteRowWrite(*this, recno, old, record);
    const bool moves = movesRow(old, record);
    if (moves) {
        // Orders still being read are not waited for: the row moves once they are.
        noteMovedWhileLoading({recno});
        for (auto& [field, order] : m_orders)
            order.remove(m_store, recno, old);
    }
    const off_t at = m_header.headerLength + off_t(recno - 1) * m_header.recordLength;
    const off_t size = m_file.size();
    const QByteArray prefix = m_header.bytes.left(kFilePrefixSize);
    QByteArray stamped = m_header.bytes;
    stampDate(stamped, today());
    if (moves)
        stampChange(stamped, recno);
    try {
        m_file.write(at, record);
        writeHeaderBytes(stamped);
        flushWrites();
    } catch (const Error&) {
        // A write that failed part way leaves the row and header as they were.
        m_file.restore(size, {{at, old}, {0, prefix}});
        m_header.bytes.replace(0, kFilePrefixSize, prefix);
        rememberSignature();
        // Whether the file took them is unknown: the orders are built again.
        for (auto& [field, order] : m_orders)
            order.clear();
        throw;
    }
    m_changeCounter = readChangeCount(stamped);
    if (moves)
        for (auto& [field, order] : m_orders)
            order.insert(m_store, recno, record);
    if (m_liveRows)
        *m_liveRows += int(record.at(0) != kDeletedFlag) - int(old.at(0) != kDeletedFlag);
    if (moves && !m_indexTags.empty()) {
        m_indexDirty = true;
        m_lastKeyChangeMs = m_clock.nowMs();
        ++m_keyChanges;
    }
    ++m_changeCount;
    rememberSignature();
    lock.release();
}

std::uint32_t Table::appendRecord(const QByteArray& record)
{
    requireWritable();
    if (record.size() != m_header.recordLength)
        throw Error(QStringLiteral("A row does not fit the table %1.").arg(fileName()));
    ScopedRangeLock lock = appendLock(LockKind::Exclusive);
    requireInPlace();
    // Another process may have appended since we read the file: continue after its rows.
    reloadUnlocked();
    const std::uint32_t count = recordCount();
    const off_t end = m_header.headerLength + off_t(count) * m_header.recordLength;
    // What the row will cover (the end mark) and the file's size, so a write
    // that fails part way, as on a full disk, leaves no half row behind.
    const off_t size = m_file.size();
    const QByteArray tail =
        m_file.read(end, qsizetype(std::clamp<off_t>(size - end, 0, record.size() + 1)));
    // The count only once the row is written, in memory only once all is.
    QByteArray stamped = m_header.bytes;
    stampRecordCount(stamped, count + 1);
    stampDate(stamped, today());
    try {
        m_file.write(end, record + QByteArray(1, kEndOfFile));
        m_file.write(kOffsetDate, headerCountBytes(stamped));
        flushWrites();
    } catch (const Error&) {
        m_file.restore(size, {{end, tail}, {kOffsetDate, headerCountBytes(m_header.bytes)}});
        rememberSignature();
        throw;
    }
    m_header.bytes = stamped;
    m_header.recordCount = count + 1;
    m_store.setRowCount(count + 1);
    const bool live = record.at(0) != kDeletedFlag;
    if (m_liveRows)
        *m_liveRows += live ? 1 : 0;
    if (!m_indexTags.empty() && live) {
        m_indexDirty = true;
        m_lastKeyChangeMs = m_clock.nowMs();
        ++m_keyChanges;
    }
    m_damageReport.clear();
    ++m_changeCount;
    rememberSignature();
    lock.release();
    return count + 1;
}

void Table::setDeleted(std::uint32_t recno, bool deleted)
{
    requireRow(recno);
    QByteArray row = record(recno);
    row[0] = deleted ? kDeletedFlag : kLiveFlag;
    writeRecord(recno, row);
}

void Table::reload(std::optional<std::int64_t> waitMs)
{
    ScopedRangeLock lock = appendLock(LockKind::Shared, waitMs);
    reloadUnlocked();
    lock.release();
}

bool Table::changedSince(const QByteArray& prefix) const
{
    struct stat st
    {
    };
    if (::fstat(m_file.fd(), &st) != 0)
        return true;
    return st.st_size != m_signatureSize ||
           std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec !=
               m_signatureMtimeNs ||
           readRecordCount(prefix) != m_header.recordCount ||
           readChangeCount(prefix) != m_changeCounter;
}

void Table::reloadUnlocked()
{
    const QByteArray prefix = m_file.read(0, kFilePrefixSize);
    if (m_loaded && !changedSince(prefix))
        return;
    const std::uint32_t headerLength = headerLengthFromPrefix(prefix, fileName());
    DbfHeader header = parseHeader(m_file.read(0, headerLength), fileName());
    // Anything but the date, the record count and the change journal means another layout.
    const auto layout = [](const QByteArray& bytes) {
        return bytes.left(kOffsetDate) + bytes.sliced(kOffsetRecordCount + 4, 8) +
               bytes.sliced(kOffsetProductionIndex);
    };
    const bool sameLayout = m_loaded && layout(header.bytes) == layout(m_header.bytes);
    m_header = std::move(header);
    m_codePage = &CodePage::forLanguageDriver(m_header.languageDriver());
    const off_t dataBytes = std::max<off_t>(0, m_file.size() - m_header.headerLength);
    const auto whole = std::uint32_t(dataBytes / std::max(1, m_header.recordLength));
    const std::uint32_t count = std::min(m_header.recordCount, whole);
    m_damageReport = m_header.recordCount > whole
                         ? QStringLiteral("The table %1 is damaged: its header counts %2 rows but "
                                          "the file holds only %3 whole rows. The table was opened "
                                          "with those %3 rows.")
                               .arg(fileName())
                               .arg(m_header.recordCount)
                               .arg(whole)
                         : QString();
    if (sameLayout && count >= recordCount())
        catchUp(prefix, count);
    else
        resetRows(count);
    m_changeCounter = readChangeCount(prefix);
    m_loaded = true;
    ++m_changeCount;
    rememberSignature();
}

void Table::resetRows(std::uint32_t count)
{
    // Orders being read speak for a file that is no longer as they knew it.
    m_indexLoad.reset();
    m_pendingFirst.clear();
    m_movedWhileLoading.clear();
    m_store.attach(m_file, m_header.headerLength, m_header.recordLength);
    m_store.setRowCount(count);
    m_orders.clear();
    m_liveRows.reset();
}

void Table::catchUp(const QByteArray& prefix, std::uint32_t count)
{
    const auto changed = changedRowsSince(prefix, m_changeCounter);
    if (!changed) {
        // More changed than the journal holds: every order is built again,
        // from the index when another program saved it since.
        m_store.setRowCount(count);
        m_orders.clear();
        m_liveRows.reset();
        m_changeCounter = readChangeCount(prefix);
        loadIndex();
        return;
    }
    if (!changed->empty()) {
        noteMovedWhileLoading(*changed);
        for (auto& [field, order] : m_orders)
            order.reread(m_store, *changed);
        m_liveRows.reset();
    }
    const std::uint32_t before = recordCount();
    // Rows appended meanwhile may come first in an order being read.
    if (count > before)
        m_pendingFirst.clear();
    m_store.setRowCount(count);
    if (m_liveRows && count > before)
        m_store.forEach(before + 1, count, [&](std::uint32_t, const char* row) {
            *m_liveRows += *row != kDeletedFlag ? 1 : 0;
        });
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

std::uint32_t Table::liveRowCount()
{
    if (m_liveRows)
        return *m_liveRows;
    // An index being read that holds every row counts them.
    if (m_indexLoad && !m_pendingFirst.empty())
        return m_indexLoad->stamp().liveRows;
    // An order holds exactly the live rows.
    for (auto& [field, order] : m_orders)
        if (order.isBuilt())
            return *(m_liveRows = std::uint32_t(order.rows(m_store)->size()));
    std::uint32_t live = 0;
    m_store.forEach(1, recordCount(),
                    [&](std::uint32_t, const char* row) { live += *row != kDeletedFlag ? 1 : 0; });
    return *(m_liveRows = live);
}

void Table::keepSearchColumns(const SearchColumnFields& fields)
{
    if (fields.isEmpty())
        m_searchColumns.reset();
    else if (!m_searchColumns || m_searchColumns->fields() != fields)
        m_searchColumns = std::make_unique<SearchColumns>(*this, fields);
}

bool Table::searchPassWaits(const RowPredicate& predicate)
{
    // A pass over this many rows is over before anyone notices.
    constexpr std::uint32_t kQuickPassRows = 100000;
    return m_searchColumns && recordCount() > kQuickPassRows &&
           m_searchColumns->passWaits(predicate);
}

std::uint32_t Table::markVisible(const RowPredicate* predicate, std::vector<std::uint64_t>& visible)
{
    if (predicate && m_searchColumns)
        if (const std::optional<std::uint32_t> count =
                m_searchColumns->markVisible(*predicate, visible))
            return *count;
    visible.assign((std::size_t(recordCount()) + 63) / 64, 0);
    std::uint64_t* words = visible.data();
    std::uint32_t count = 0;
    m_store.forEach(1, recordCount(), [&](std::uint32_t recno, const char* row) {
        if (*row != kDeletedFlag && (!predicate || predicate->matches(row))) {
            words[(recno - 1) >> 6] |= std::uint64_t(1) << ((recno - 1) & 63);
            ++count;
        }
    });
    return count;
}

bool Table::isVisible(std::uint32_t recno, const RowPredicate* predicate) const
{
    if (recno < 1 || recno > m_store.readableRows())
        return false;
    bool visible = false;
    m_store.random(1, [&](const RowStore::Rows& rows) {
        const char* row = rows(recno);
        visible = *row != kDeletedFlag && (!predicate || predicate->matches(row));
    });
    return visible;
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

KeyOrder::Rows Table::indexOrder(int field)
{
    takeIndexLoad();
    const auto [it, added] =
        m_orders.try_emplace(field, fieldOffset(field), m_header.fields[std::size_t(field)].length);
    return it->second.rows(m_store);
}

std::size_t Table::lowerBound(const std::vector<std::uint32_t>& rows, int field,
                              std::uint32_t recno) const
{
    const int offset = fieldOffset(field);
    const auto length = std::size_t(m_header.fields[std::size_t(field)].length);
    const QByteArray key = m_store.bytes(recno, offset, int(length));
    const std::uint32_t* first = rows.data();
    const std::uint32_t* last = first + rows.size();
    std::size_t position = rows.size();
    m_store.random(std::bit_width(rows.size()) + 1, [&](const RowStore::Rows& at) {
        const std::uint32_t* p =
            std::lower_bound(first, last, recno, [&](std::uint32_t row, std::uint32_t) {
                return indexKeyLess(at(row) + offset, row, key.constData(), recno, length);
            });
        position = std::size_t(p - first);
    });
    return position;
}

} // namespace kelvo::dbase
