/*
 * Builds and keeps under /tmp, one folder per row count, the benchmark library: a dBASE table, its
 * MDX index, its search column file and, up to a million rows, a read-only plain copy.
 * benchLibrary writes into a scratch folder and renames it into place, so a folder holding the
 * index file is taken as finished. Cold figures run in a fresh copy of this binary: runColdChild
 * drops the library's files from the page cache, starts itself with kChildFlag, and parses the one
 * "cold" line that coldChildMain prints in the child.
 */
#include "bench/BenchLibrary.h"

#include "platform/core/Error.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "tools/demodata/LibraryRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelvo::bench {
namespace {

// The row count when KELVO_BENCH_ROWS gives none.
constexpr std::uint32_t kSmokeRows = 3000;
// Artists by the library's size: a station with more rows has more artists.
constexpr std::uint32_t kRowsPerArtist = 20;
// The artist count is rows / 20 clamped to this range: 3000 rows give 150, 1000 rows 50 raised to
// 100, ten million rows 500000.
constexpr std::uint32_t kMinArtists = 100;
constexpr std::uint32_t kMaxArtists = 500000;
// Above this the copy without an index is not written: it would only double
// the disk the library takes.
constexpr std::uint32_t kMaxPlainRows = 1000000;
constexpr int kFigureRepetitions = 5;
// Must be argv[1] of the child; coldChildMain checks it.
const char kChildFlag[] = "--kelvo-cold-child";

// The chmod result is not checked.
void makeReadOnly(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0444);
}

// The rows written a slice at a time, so that ten million never sit in memory.
void writeRows(const QString& path, std::uint32_t rows)
{
    SystemClock clock;
    dbase::DbfHeader header = dbase::buildHeader(audioItemFieldDefs(), clock.wallTime().date());
    // The count is stamped before any row is written because the rows are streamed after the
    // header.
    dbase::stampRecordCount(header.bytes, rows);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header.bytes) != header.bytes.size())
        throw Error(QStringLiteral("Cannot write %1.").arg(path));
    const demo::LibraryRows library(
        header, std::clamp<std::uint32_t>(rows / kRowsPerArtist, kMinArtists, kMaxArtists));
    QByteArray slice;
    for (std::uint32_t i = 0; i < rows; ++i) {
        slice.append(library.row(i));
        // Written out every 8 MiB (8 << 20 bytes) and at the last row, whatever the slice holds.
        if (slice.size() >= (qsizetype(8) << 20) || i + 1 == rows) {
            if (file.write(slice) != slice.size())
                throw Error(QStringLiteral("Cannot write %1.").arg(path));
            slice.clear();
        }
    }
    // The end-of-file byte follows the last record.
    if (file.write(QByteArray(1, dbase::kEndOfFile)) != 1 || !file.flush())
        throw Error(QStringLiteral("Cannot write %1.").arg(path));
}

// Writes the library into folder: the table, its index, its search column
// file and, up to a million rows, the plain copy.
void writeLibrary(const QString& folder, std::uint32_t rows)
{
    SystemClock clock;
    const QDir dir(folder);
    const QString table = dir.filePath(QStringLiteral("LyoDat.dbf"));
    writeRows(table, rows);
    // The plain copy is taken before any index exists for the table.
    if (rows <= kMaxPlainRows) {
        QDir().mkpath(dir.filePath(QStringLiteral("plain")));
        if (!QFile::copy(table, dir.filePath(QStringLiteral("plain/LyoDat.dbf"))))
            throw Error(QStringLiteral("Cannot copy the benchmark library into %1.").arg(folder));
        makeReadOnly(dir.filePath(QStringLiteral("plain/LyoDat.dbf")));
    }

    const dbase::IndexTags tags = libraryIndexTags();
    // An index file holding only the first tag, written and flagged as the production index before
    // the table is opened Shared.
    MdxWriter empty(QStringLiteral("LYODAT"), clock.wallTime().date());
    empty.addTag(tags.front(), MdxKeyList(tags.front()));
    empty.write(dir.filePath(QString::fromLatin1(library::kIndexFileName)));
    writeProductionIndexFlags(table, true, {QString::fromLatin1(library::kIndexTag)});
    dbase::Table indexed(table, dbase::OpenMode::Shared, clock);
    // The reindex builds the search column file too.
    indexed.keepSearchColumns(librarySearchColumns());
    indexed.reindex();
    // Exactly one build is required; none means the reindex left the search columns out.
    if (!indexed.searchColumns() || indexed.searchColumns()->builds() != 1)
        throw Error(QStringLiteral("The search columns of %1 were not built.").arg(table));
    // The search column file is left writable.
    for (const char* name : {"LyoDat.dbf", "LYODAT.mdx"})
        makeReadOnly(dir.filePath(QString::fromLatin1(name)));
}

void requireRoom(const QString& folder, std::uint32_t rows)
{
    // 478 bytes a row for the table, twice when the plain copy is written, 80 bytes a row more and
    // 1 GiB of margin: a million rows need 956000000 + 80000000 + 1073741824, shown as 2.1 GB.
    const std::uint64_t table = std::uint64_t(rows) * 478;
    const std::uint64_t needed = table * (rows <= kMaxPlainRows ? 2 : 1) +
                                 std::uint64_t(rows) * 80 + (std::uint64_t(1) << 30);
    struct statvfs fs
    {
    };
    // When the file system cannot be queried the check is skipped.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return;
    // Blocks free to unprivileged users times the fragment size.
    const std::uint64_t free = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    if (free < needed)
        throw Error(
            QStringLiteral("Skipped: a library of %1 rows needs %2 GB on %3, which has %4 GB "
                           "free.")
                .arg(rows)
                .arg(double(needed) / 1e9, 0, 'f', 1)
                .arg(folder)
                .arg(double(free) / 1e9, 0, 'f', 1));
}

} // namespace

std::vector<std::uint32_t> libraryRowCounts()
{
    std::vector<std::uint32_t> counts;
    // Unparsable, zero and negative items are dropped: "1000, x,0,50000" gives 1000 and 50000.
    for (const QByteArray& item : qgetenv("KELVO_BENCH_ROWS").split(','))
        if (const std::uint32_t n = item.trimmed().toUInt(); n > 0)
            counts.push_back(n);
    if (counts.empty())
        counts.push_back(kSmokeRows);
    return counts;
}

int coldRepetitions()
{
    // One repetition for the smoke run, kFigureRepetitions when row counts are given.
    return qEnvironmentVariableIsEmpty("KELVO_BENCH_ROWS") ? 1 : kFigureRepetitions;
}

QStringList BenchLibrary::files() const
{
    // The three files a cold run reads and has dropped from the cache; the plain copy is not among
    // them.
    return {table, QDir(folder).filePath(QString::fromLatin1(library::kIndexFileName)),
            dbase::SearchColumns::pathFor(table)};
}

const BenchLibrary& benchLibrary(std::uint32_t rows)
{
    // std::map nodes do not move, so the returned references stay valid while more entries are
    // added.
    static std::map<std::uint32_t, BenchLibrary> libraries;
    if (const auto it = libraries.find(rows); it != libraries.end())
        return it->second;
    // Versioned, so a folder left by another layout of the files is not taken.
    const QString folder = QStringLiteral("/tmp/kelvo-bench-library-v4-%1").arg(rows);
    // The index file is the marker of a finished library, since the folder only appears by rename.
    if (!QFileInfo::exists(folder + QStringLiteral("/LYODAT.mdx"))) {
        requireRoom(QDir::tempPath(), rows);
        // Beside the target, so the rename stays on one file system; kept after scope so it can be
        // renamed.
        QTemporaryDir scratch(folder + QStringLiteral(".XXXXXX"));
        scratch.setAutoRemove(false);
        try {
            writeLibrary(scratch.path(), rows);
        } catch (...) {
            // A half-written library is removed before the error goes on.
            QDir(scratch.path()).removeRecursively();
            throw;
        }
        // Another run that got there first wins; ours goes.
        if (::rename(QFile::encodeName(scratch.path()).constData(),
                     QFile::encodeName(folder).constData()) != 0) {
            // rename fails when the target folder already exists with files in it; that folder is
            // then used as it is.
            QDir(scratch.path()).removeRecursively();
        }
    }
    BenchLibrary& library = libraries[rows];
    library.folder = folder;
    library.table = folder + QStringLiteral("/LyoDat.dbf");
    // plainTable stays empty above a million rows.
    if (QFileInfo::exists(folder + QStringLiteral("/plain/LyoDat.dbf")))
        library.plainTable = folder + QStringLiteral("/plain/LyoDat.dbf");
    return library;
}

void dropFromPageCache(const QStringList& paths)
{
    for (const QString& path : paths) {
        // fdatasync first so dirty pages are written back: POSIX_FADV_DONTNEED over offset 0,
        // length 0 (the whole file) can only drop clean pages.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Error(QStringLiteral("Cannot open %1 to drop it from the page cache.").arg(path));
        const bool dropped =
            ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        ::close(fd);
        if (!dropped)
            throw Error(QStringLiteral("Cannot drop %1 from the page cache.").arg(path));
    }
}

ColdResult runColdChild(const QString& figure, std::uint32_t rows)
{
    // Dropped before the child starts so its reads go to disk.
    dropFromPageCache(benchLibrary(rows).files());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // /proc/self/exe is this benchmark binary; the three arguments make argc 4 in coldChildMain.
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QString::fromLatin1(kChildFlag), figure, QString::number(rows)});
    // 600000 ms, ten minutes; a timeout, crash or non-zero exit throws.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        throw Error(QStringLiteral("The measurement %1 at %2 rows failed.").arg(figure).arg(rows));
    ColdResult result;
    // Each line "cold <ms> <MiB> <counter>" overwrites the result, so the last wins; with none the
    // result keeps its defaults.
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts[0] == "cold") {
            result.milliseconds = parts[1].toDouble();
            result.anonymousMiB = parts[2].toDouble();
            result.counter = parts[3].toDouble();
        }
    }
    return result;
}

int coldChildMain(int argc, char** argv,
                  const std::function<ColdResult(const QString& figure, std::uint32_t rows)>& run)
{
    // -1 tells the caller this is not a child run.
    if (argc != 4 || std::strcmp(argv[1], kChildFlag) != 0)
        return -1;
    try {
        const ColdResult result =
            run(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toUInt());
        // Four blank-separated words, the shape runColdChild parses.
        std::printf("cold %.3f %.2f %.0f\n", result.milliseconds, result.anonymousMiB,
                    result.counter);
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}

std::unique_ptr<dbase::Session> benchSession(const Clock& clock)
{
    // The alias store file lives in the temporary folder, shared by every bench session.
    return std::make_unique<dbase::Session>(
        dbase::AliasStore(QDir::temp().filePath(QStringLiteral("kelvo-bench-aliases.ini"))), clock);
}

double anonymousMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

} // namespace kelvo::bench
