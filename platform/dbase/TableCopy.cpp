#include "platform/dbase/TableCopy.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace kelvo::dbase {
namespace {

// The wait runs in real time: copies are an operator's or a top-up's action.
ScopedRangeLock appendLockOf(const PosixFile& file, LockKind kind, const QString& path)
{
    const SystemClock clock;
    return ScopedRangeLock(file.fd(), kind, kAppendLockOffset, 1,
                           {clock, kLockWaitMs, QFileInfo(path).fileName()});
}

QByteArray readLocked(const QString& path)
{
    PosixFile file(path, false);
    // Appends of other programs finish before the copy reads, so no half row
    // is copied.
    ScopedRangeLock lock = appendLockOf(file, LockKind::Shared, path);
    QByteArray bytes = file.read(0, file.size());
    lock.release();
    return bytes;
}

// A list reclaimed while the studio plays is read and written a slice at a
// time: its size is the day's, not the memory's.
constexpr qsizetype kSliceBytes = 256 * 1024;

// Calls use(recno, row bytes) for rows 1..rows of the file, in order.
template <class Use>
void forEachRow(const PosixFile& file, const DbfHeader& header, std::uint32_t rows, Use&& use)
{
    const qsizetype length = header.recordLength;
    const auto perSlice = std::uint32_t(std::max<qsizetype>(1, kSliceBytes / length));
    for (std::uint32_t first = 1; first <= rows; first += perSlice) {
        const std::uint32_t count = std::min(perSlice, rows - first + 1);
        const QByteArray slice =
            file.read(header.headerLength + off_t(first - 1) * length, qsizetype(count) * length);
        for (std::uint32_t i = 0; i < count && qsizetype(i + 1) * length <= slice.size(); ++i)
            use(first + i, slice.constData() + qsizetype(i) * length);
    }
}

bool pathNames(const QString& path, dev_t device, ino_t inode)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == device &&
           st.st_ino == inode;
}

ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Every program that has a table open holds its usage byte: rows renumbered
// under it would make its next write find the table replaced and refuse it.
bool othersHaveOpen(const Table& table)
{
    return othersHoldRange(table.fileDescriptor(), LockKind::Exclusive, kUsageLockOffset, 1);
}

QString companion(const QString& tablePath, const QString& extension)
{
    const QFileInfo info(tablePath);
    return findEntryIgnoringCase(info.absolutePath(), info.completeBaseName() + extension);
}

} // namespace

void copyTableFile(const QString& sourcePath, const QString& targetPath)
{
    copyTableFile(sourcePath, targetPath, {});
}

void copyTableFile(const QString& sourcePath, const QString& targetPath,
                   const std::function<void(const QString& staged)>& finish)
{
    if (!QFileInfo(sourcePath).isFile())
        throw NotFound(QStringLiteral("The table %1 does not exist.").arg(sourcePath));
    const QFileInfo source(sourcePath);
    const QFileInfo target(targetPath);
    if (source.absoluteFilePath() == target.absoluteFilePath())
        return;
    // Every file is written whole before any takes its place: a full disk
    // leaves the target's table, memo and index all as they were. A copy
    // killed half way leaves files that the table's next open removes.
    std::vector<std::unique_ptr<OwnedTempFile>> companions;
    for (const QString& extension : {QStringLiteral(".dbt"), QStringLiteral(".mdx")}) {
        const QString from = companion(sourcePath, extension);
        if (from.isEmpty())
            continue;
        const QString existing = companion(targetPath, extension);
        const QString to = existing.isEmpty() ? target.absolutePath() + QLatin1Char('/') +
                                                    target.completeBaseName() + extension
                                              : existing;
        companions.push_back(std::make_unique<OwnedTempFile>(to, 0644));
        companions.back()->write(readWholeFile(from));
        companions.back()->finish();
    }
    OwnedTempFile table(targetPath, 0644);
    table.write(readLocked(sourcePath));
    table.finish();
    if (finish) {
        try {
            finish(table.path());
        } catch (const Error& error) {
            QString text = error.text();
            throw Error(text.replace(QFileInfo(table.path()).fileName(), target.fileName()));
        }
        table.finish();
    }
    // Writes into the file being replaced wait until the new one is in its
    // place and then find it replaced, so none lands in the old file after it.
    PosixFile replaced;
    std::optional<ScopedRangeLock> writes;
    const SystemClock clock;
    if (target.isFile() && target.isWritable()) {
        replaced = PosixFile(targetPath, true);
        writes.emplace(replaced.fd(), LockKind::Exclusive, kAppendLockOffset, 1,
                       LockWait{clock, kLockWaitMs, target.fileName()});
    }
    // The companions first: a table whose header names an index must never lack it.
    for (const auto& file : companions)
        file->commit();
    table.commit();
    if (writes)
        writes->release();
    table.syncFolder();
}

std::vector<std::uint32_t> reclaimDeletedRows(const Table& table, const ReclaimStaged& staged)
{
    const QString& path = table.path();
    const QString name = QFileInfo(path).fileName();
    // Copies a killed reclaim left behind go; a live writer's stays.
    removeOrphanedTemps(path);
    if (othersHaveOpen(table) || !pathNames(path, table.device(), table.inode()))
        return {};
    // Writable: only a writable descriptor may take the exclusive lock.
    PosixFile file(path, true);
    // Held until the new file is in place: no append or edit lands in the
    // old file meanwhile, and no copy renames another file over it.
    ScopedRangeLock lock = appendLockOf(file, LockKind::Exclusive, path);
    struct stat st
    {
    };
    if (::fstat(file.fd(), &st) != 0 || st.st_dev != table.device() || st.st_ino != table.inode() ||
        !pathNames(path, st.st_dev, st.st_ino))
        return {};
    QByteArray out = file.read(0, headerLengthFromPrefix(file.read(0, kFilePrefixSize), name));
    const DbfHeader header = parseHeader(out, name);
    if (header.productionIndexFlag() != 0)
        throw Error(QStringLiteral("%1 has an index that reclaiming its rows would leave behind.")
                        .arg(name));
    const auto rows = std::uint32_t(std::min<qint64>(
        header.recordCount, (file.size() - header.headerLength) / header.recordLength));
    std::vector<std::uint32_t> newNumbers(rows, 0);
    std::uint32_t live = 0;
    forEachRow(file, header, rows, [&](std::uint32_t recno, const char* row) {
        if (*row != kDeletedFlag)
            newNumbers[recno - 1] = ++live;
    });
    stampRecordCount(out, live);
    OwnedTempFile replacement(path, st.st_mode & 07777);
    forEachRow(file, header, rows, [&](std::uint32_t recno, const char* row) {
        if (newNumbers[recno - 1] != 0)
            out.append(row, header.recordLength);
        if (out.size() >= kSliceBytes) {
            replacement.write(out);
            out.clear();
        }
    });
    out.append(kEndOfFile);
    replacement.write(out);
    replacement.finish();
    if (staged)
        staged(newNumbers, inodeOf(replacement.path()));
    // Once more right before the rename: a program that opened the table
    // meanwhile keeps it as it is, and a file renamed over it is never
    // replaced by rows read from another.
    if (othersHaveOpen(table) || !pathNames(path, st.st_dev, st.st_ino))
        return {};
    replacement.commit();
    lock.release();
    replacement.syncFolder();
    return newNumbers;
}

} // namespace kelvo::dbase
