/*
 * Creates a uniquely named file beside the target with mkostemp and gives it the table's group and
 * read/write bits, plus owner read and write. commit() renames it over the target. If no commit
 * succeeds, the destructor unlinks it.
 */
#include "platform/dbase/search/ScratchFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kelvo::dbase {

ScratchFile::ScratchFile(const QByteArray& target, const struct stat& like)
    : m_target(target), m_path(target + ".XXXXXX")
{
    m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Other programs of the station read it as they read the table.
    ::fchown(m_fd, uid_t(-1), like.st_gid);
    ::fchmod(m_fd, (like.st_mode & 0666) | S_IRUSR | S_IWUSR);
}

ScratchFile::~ScratchFile()
{
    if (m_fd >= 0 && !m_committed)
        ::unlink(m_path.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ScratchFile::commit()
{
    m_committed = m_fd >= 0 && ::rename(m_path.constData(), m_target.constData()) == 0;
    return m_committed;
}

// Afterwards m_fd is -1, so the destructor neither unlinks nor closes the file.
int ScratchFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace kelvo::dbase
