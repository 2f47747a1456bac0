#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace kelvo::dbase {

// An owned file descriptor with whole-buffer positional reads and writes.
// Errors throw kelvo::Error with the file's name and the system's reason.
class PosixFile
{
public:
    PosixFile() = default;
    PosixFile(const QString& path, bool writable);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    off_t size() const;
    // Reads up to length bytes; fewer only at the end of the file.
    QByteArray read(off_t offset, qsizetype length) const;
    // Reads into dest; returns the bytes read (fewer only at the end of the file).
    qsizetype readInto(off_t offset, char* dest, qsizetype length) const;
    void write(off_t offset, const char* data, qsizetype length);
    void write(off_t offset, const QByteArray& bytes)
    {
        write(offset, bytes.constData(), bytes.size());
    }

private:
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    int m_fd = -1;
};

} // namespace kelvo::dbase
