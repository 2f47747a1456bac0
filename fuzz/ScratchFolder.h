#pragma once

#include <QByteArray>
#include <QString>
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

private:
    QTemporaryDir m_dir;
};

} // namespace kelvo::fuzz
