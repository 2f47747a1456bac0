/*
 * Mounts a tmpfs of the given size in mebibytes in a folder under the suite root, lets a test fill
 * it with one filler file up to a chosen amount of free space, and checks how writes behave on a
 * full disk. Mounting needs root; when it fails m_mounted stays false and m_reason says why.
 * snapshot and changes compare the folder's files before and after, and the dbfread helpers read
 * tables back through Python's dbfread module.
 */
#include "testsupport/SmallFileSystem.h"

#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace kelvo::test {

SmallFileSystem::SmallFileSystem(const QString& name, int mebibytes)
    : m_folder(QDir(suiteRoot()).filePath(name)), m_filler(m_folder + QStringLiteral("/.filler"))
{
    QDir().mkpath(m_folder);
    // E.g. mebibytes 4 gives "size=4m,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(mebibytes) + "m,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0,
                options.constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("cannot mount a small tmpfs to fill up (%1); it needs root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallFileSystem::fill(qint64 leave)
{
    const int fd = ::open(QFile::encodeName(m_filler).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // An ASSERT returns from this void function on failure, so nothing below it runs.
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Large pieces first, then ever smaller ones, until not one byte goes in.
    const QByteArray block(1 << 16, 'f');
    // Piece sizes halve from 65536 down to 1; each size is written until a write comes short, and
    // the space it could not take is left for the next, smaller size.
    for (qsizetype piece = block.size(); piece > 0; piece /= 2)
        while (::write(fd, block.constData(), std::size_t(piece)) == piece) {
        }
    // errno is saved right after the last failed write, before lseek and ftruncate can change it;
    // a full disk gives ENOSPC.
    const int error = errno;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Cutting leave bytes off the end frees that much space; leave 0 skips truncation, and a leave
    // larger than the file truncates it to 0.
    const bool cut = leave == 0 || ::ftruncate(fd, std::max<off_t>(0, size - off_t(leave))) == 0;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC) << std::strerror(error);
    ASSERT_TRUE(cut);
}

void SmallFileSystem::addRowsUntilTheNextBreaksOff(const QString& table, qint64 rowLength,
                                                   const std::function<void(int)>& addRow)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    for (int i = 0; i < 1000; ++i) {
        const qint64 size = QFileInfo(table).size();
        // Rounds the table's size up to whole pages; e.g. page 4096 and size 5000 hold 8192, so a
        // row of 3000 gives 5000 - 1 + 3001 = 8000 and is added, while one of 3200 gives 8200 and
        // returns first.
        const qint64 held = (size + page - 1) / page * page;
        if (size - 1 + rowLength + 1 > held)
            return;
        addRow(i);
    }
    // After 1000 rows that each still fit, the row length is taken as never crossing into a new
    // page.
    ADD_FAILURE() << "no row of " << rowLength << " bytes ever reaches a new page";
}

SmallFileSystem::Files SmallFileSystem::snapshot() const
{
    Files files;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(path(name));
        // The filler is left out, so only the test's own files are compared; hidden files are
        // included.
        if (name != QLatin1String(".filler") && file.open(QIODevice::ReadOnly))
            files[name] = file.readAll();
    }
    return files;
}

QString SmallFileSystem::changes(const Files& before, const Files& after)
{
    QStringList lines;
    const auto size = [](const Files& files, const QString& name) {
        const auto it = files.find(name);
        return it == files.end() ? QStringLiteral("none") : QString::number(it->second.size());
    };
    Files all = before;
    // The union of names from both sides, so a file added or removed shows "none" on one side.
    all.insert(after.begin(), after.end());
    for (const auto& [name, bytes] : all) {
        const auto was = before.find(name);
        const auto is = after.find(name);
        // A file is listed when it exists on one side only or its bytes differ, even when its size
        // stayed the same.
        if (was == before.end() || is == after.end() || was->second != is->second)
            lines << QStringLiteral("%1: %2 -> %3 bytes")
                         .arg(name, size(before, name), size(after, name));
    }
    return lines.join(QLatin1Char('\n'));
}

void SmallFileSystem::expectNoSpace(const std::function<void()>& write)
{
    try {
        write();
        // Reached only when write returned normally.
        ADD_FAILURE() << "the write went through on a full disk";
    } catch (const std::exception& error) {
        // Any std::exception passes only when its message carries the system's text for ENOSPC.
        EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos)
            << error.what();
    }
}

void SmallFileSystem::free()
{
    // Removing the filler gives back the space the test filled.
    QFile::remove(m_filler);
}

namespace {

QString runDbfread(const QString& script, const QStringList& arguments)
{
    QProcess python;
    // The script is passed inline with -c, so the given arguments arrive as sys.argv[1] onward.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral("-c"), QStringLiteral("import sys, dbfread\n") + script} +
            arguments);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

} // namespace

QStringList dbfreadColumn(const QString& table, const QString& field)
{
    // Reads the table as cp1252 and prints one field per row; empty output lines are skipped, so
    // the list can be shorter than the row count.
    return runDbfread(QStringLiteral("for row in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                                     "    print(row[sys.argv[2]])"),
                      {table, field})
        .split('\n', Qt::SkipEmptyParts);
}

int dbfreadRowCount(const QString& table)
{
    // toInt gives 0 when the output is not a number, e.g. when Python failed.
    return runDbfread(QStringLiteral("print(len(list(dbfread.DBF(sys.argv[1]))))"), {table})
        .trimmed()
        .toInt();
}

} // namespace kelvo::test
