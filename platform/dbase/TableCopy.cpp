#include "platform/dbase/TableCopy.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"

#include <QFileInfo>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo::dbase {
namespace {

QByteArray readLocked(const QString& path)
{
    PosixFile file(path, false);
    // Appends of other programs finish before the copy reads, so no half row
    // is copied. The wait runs in real time: a copy is an operator's action.
    const SystemClock clock;
    ScopedRangeLock lock(file.fd(), LockKind::Shared, kAppendLockOffset, 1,
                         {clock, kLockWaitMs, QFileInfo(path).fileName()});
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
}

} // namespace kelvo::dbase
