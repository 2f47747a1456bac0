#include "platform/core/AtomicFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

AtomicFile::AtomicFile(QString path, unsigned mode) : m_path(std::move(path))
{
    QByteArray templ = QFile::encodeName(m_path + QStringLiteral(".tmp-XXXXXX"));
    m_fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, systemError()));
    m_tempPath = QFile::decodeName(templ);
    ::fchmod(m_fd, mode);
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_tempPath).constData());
    }
}

void AtomicFile::write(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, systemError()));
        }
        p += n;
        left -= n;
    }
}

void AtomicFile::commit()
{
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        m_fd = -1;
        ::unlink(QFile::encodeName(m_tempPath).constData());
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, systemError()));
    }
    m_fd = -1;
    if (::rename(QFile::encodeName(m_tempPath).constData(),
                 QFile::encodeName(m_path).constData()) != 0) {
        const QString why = systemError();
        ::unlink(QFile::encodeName(m_tempPath).constData());
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, why));
    }
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode)
{
    AtomicFile file(path, mode);
    file.write(bytes);
    file.commit();
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

} // namespace kelvo
