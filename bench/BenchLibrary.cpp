#include "bench/BenchLibrary.h"

#include "platform/core/Error.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "studio_common/LibraryTable.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace kelvo::bench {
namespace {

constexpr std::uint32_t kSmokeRows = 3000;

void makeReadOnly(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0444);
}

// Writes the library into folder: the table, its index, and the plain copy.
void writeLibrary(const QString& folder, std::uint32_t rows)
{
    SystemClock clock;
    const QDir dir(folder);
    const QString table = dir.filePath(QStringLiteral("LyoDat.dbf"));
    demo::writeLargeLibrary(table, rows, clock);
    QDir().mkpath(dir.filePath(QStringLiteral("plain")));
    if (!QFile::copy(table, dir.filePath(QStringLiteral("plain/LyoDat.dbf"))))
        throw Error(QStringLiteral("Cannot copy the benchmark library into %1.").arg(folder));

    const dbase::IndexTags tags = libraryIndexTags();
    MdxWriter empty(QStringLiteral("LYODAT"), clock.wallTime().date());
    empty.addTag(tags.front(), MdxKeyList(tags.front()));
    empty.write(dir.filePath(QString::fromLatin1(library::kIndexFileName)));
    writeProductionIndexFlags(table, true, {QString::fromLatin1(library::kIndexTag)});
    dbase::Table(table, dbase::OpenMode::Shared, clock).reindex();
    for (const char* name : {"LyoDat.dbf", "LYODAT.mdx", "plain/LyoDat.dbf"})
        makeReadOnly(dir.filePath(QString::fromLatin1(name)));
}

} // namespace

std::vector<std::uint32_t> libraryRowCounts()
{
    std::vector<std::uint32_t> counts;
    for (const QByteArray& item : qgetenv("KELVO_BENCH_ROWS").split(','))
        if (const std::uint32_t n = item.trimmed().toUInt(); n > 0)
            counts.push_back(n);
    if (counts.empty())
        counts.push_back(kSmokeRows);
    return counts;
}

const BenchLibrary& benchLibrary(std::uint32_t rows)
{
    static std::map<std::uint32_t, BenchLibrary> libraries;
    if (const auto it = libraries.find(rows); it != libraries.end())
        return it->second;
    // Versioned, so a folder left by another layout of the files is not taken.
    const QString folder = QStringLiteral("/tmp/kelvo-bench-library-v1-%1").arg(rows);
    if (!QFileInfo::exists(folder + QStringLiteral("/plain/LyoDat.dbf"))) {
        QTemporaryDir scratch(folder + QStringLiteral(".XXXXXX"));
        scratch.setAutoRemove(false);
        writeLibrary(scratch.path(), rows);
        // Another run that got there first wins; ours goes.
        if (::rename(QFile::encodeName(scratch.path()).constData(),
                     QFile::encodeName(folder).constData()) != 0) {
            QDir(scratch.path()).removeRecursively();
        }
    }
    BenchLibrary& library = libraries[rows];
    library.folder = folder;
    library.table = folder + QStringLiteral("/LyoDat.dbf");
    library.plainTable = folder + QStringLiteral("/plain/LyoDat.dbf");
    return library;
}

std::unique_ptr<dbase::Session> benchSession(const Clock& clock)
{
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
