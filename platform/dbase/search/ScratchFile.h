#pragma once

#include <QByteArray>
#include <sys/stat.h>

namespace kelvo::dbase {

// A new file beside a target, owned and readable like the table it serves,
// that takes the target's place on commit() and is removed otherwise.
class ScratchFile
{
public:
    // fd() is -1 when the folder takes no new file.
    ScratchFile(const QByteArray& target, const struct stat& like);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    int fd() const { return m_fd; }
    // Renames it over the target; false leaves the target as it was.
    bool commit();
    // After commit(): the descriptor of the file now at the target passes to
    // the caller, who closes it.
    int release();

private:
    QByteArray m_target;
    QByteArray m_path;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace kelvo::dbase
