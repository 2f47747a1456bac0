#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvo::fuzz {

// A private folder for code under test that only works on real files. It
// lies in /dev/shm when there is one, so the many small writes stay in memory.
class ScratchFolder
{
public:
    ScratchFolder();

    QString path(const QString& name) const;
    // Replaces the file's content.
    void put(const QString& name, const QByteArray& bytes) const;
    void remove(const QString& name) const;
    // The files of one input (FuzzInput.h): names[i] holds parts[i], a name
    // without a part is removed.
    void putParts(const QStringList& names, const QList<QByteArray>& parts) const;

private:
    QTemporaryDir m_dir;
};

} // namespace kelvo::fuzz
