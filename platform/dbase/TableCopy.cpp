#include "platform/dbase/TableCopy.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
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
    // leaves the target's table, memo and index all as they were.
    std::vector<std::unique_ptr<AtomicFile>> companions;
    for (const QString& extension : {QStringLiteral(".dbt"), QStringLiteral(".mdx")}) {
        const QString from = companion(sourcePath, extension);
        if (from.isEmpty())
            continue;
        const QString existing = companion(targetPath, extension);
        const QString to = existing.isEmpty() ? target.absolutePath() + QLatin1Char('/') +
                                                    target.completeBaseName() + extension
                                              : existing;
        companions.push_back(std::make_unique<AtomicFile>(to));
        companions.back()->write(readWholeFile(from));
    }
    AtomicFile table(targetPath);
    table.write(readLocked(sourcePath));
    if (finish) {
        try {
            finish(table.tempPath());
        } catch (const Error& error) {
            QString text = error.text();
            throw Error(text.replace(QFileInfo(table.tempPath()).fileName(), target.fileName()));
        }
    }
    // The companions first: a table whose header names an index must never lack it.
    for (const auto& file : companions)
        file->commit();
    table.commit();
}

std::vector<std::uint32_t> reclaimDeletedRows(const Table& table)
{
    const QString& path = table.path();
    // Writable: only a writable descriptor may take the exclusive lock.
    PosixFile file(path, true);
    const QString name = QFileInfo(path).fileName();
    struct stat st
    {
    };
    if (::fstat(file.fd(), &st) != 0 || st.st_dev != table.device() || st.st_ino != table.inode())
        return {};
    if (!tryLockRange(file.fd(), LockKind::Shared, kUsageLockOffset, 1))
        throw TableInUse(QStringLiteral("Table in use: %1 is open in another program.").arg(name));
    // Held until the new file is in place: no append or edit of another
    // program lands in the old file meanwhile and is lost with it.
    ScopedRangeLock lock = appendLockOf(file, LockKind::Exclusive, path);
    const QByteArray bytes = file.read(0, file.size());
    const DbfHeader header = parseHeader(bytes, name);
    if (header.productionIndexFlag() != 0)
        throw Error(QStringLiteral("%1 has an index that reclaiming its rows would leave behind.")
                        .arg(name));
    const qsizetype length = header.recordLength;
    const auto rows = std::uint32_t(
        std::min<qsizetype>(header.recordCount, (bytes.size() - header.headerLength) / length));
    std::vector<std::uint32_t> newNumbers(rows, 0);
    QByteArray packed = bytes.left(header.headerLength);
    packed.reserve(bytes.size());
    std::uint32_t live = 0;
    for (std::uint32_t recno = 1; recno <= rows; ++recno) {
        const qsizetype at = header.headerLength + qsizetype(recno - 1) * length;
        if (bytes.at(at) == kDeletedFlag)
            continue;
        packed.append(bytes.constData() + at, length);
        newNumbers[recno - 1] = ++live;
    }
    packed.append(kEndOfFile);
    stampRecordCount(packed, live);
    AtomicFile replacement(path, st.st_mode & 07777);
    replacement.write(packed);
    replacement.commit();
    lock.release();
    return newNumbers;
}

} // namespace kelvo::dbase
