/*
 * Keeps the files for one run in a folder of their own, made once when the object is built, and
 * aborts the process if that folder cannot be made or a file cannot be written in full.
 */
#include "fuzz/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace kelvo::fuzz {
namespace {

QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // Uses the system temporary folder when /dev/shm is missing or not writable.
    const QString parent = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return QDir(parent).filePath(QStringLiteral("kelvo-fuzz-XXXXXX"));
}

} // namespace

ScratchFolder::ScratchFolder() : m_dir(scratchTemplate())
{
    if (!m_dir.isValid())
        std::abort();
}

QString ScratchFolder::path(const QString& name) const
{
    return m_dir.filePath(name);
}

void ScratchFolder::put(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    // A short write aborts too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

void ScratchFolder::remove(const QString& name) const
{
    QFile::remove(path(name));
}

void ScratchFolder::putParts(const QStringList& names, const QList<QByteArray>& parts) const
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Parts beyond the list of names are ignored; a name without a part has its file removed.
        if (i < parts.size())
            put(names[i], parts[i]);
        else
            remove(names[i]);
    }
}

} // namespace kelvo::fuzz
