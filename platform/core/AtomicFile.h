#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Writes a file beside its target and renames it over the target on commit,
// so a crash leaves the old file or the new one, never half of one. Without
// commit() the target stays as it was.
class AtomicFile
{
public:
    // mode applies to the new file (0600 for files that hold passwords).
    explicit AtomicFile(QString path, unsigned mode = 0644);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const QByteArray& bytes);
    // The file being written, for changes made to it before commit().
    const QString& tempPath() const { return m_tempPath; }
    void commit();

private:
    QString m_path;
    QString m_tempPath;
    int m_fd = -1;
};

// The common case: the whole content at once.
void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode = 0644);

// The most a file of one kind may hold. A bigger file is no file of that kind
// (or a damaged one): it is refused before it is read, so a stray file can
// neither fill the memory nor hold a window busy for seconds.
struct FileSizeCap
{
    qint64 maxBytes;
    const char* kind; // as the refusal names it: "a cart set"
};

// Reads a whole file; throws kelvo::Error when it cannot be read, is no
// regular file (a FIFO, a device or a folder in its place) or holds more
// bytes than the cap allows.
QByteArray readWholeFile(const QString& path, const FileSizeCap& cap);
// The same without a cap, for files whose size is their data's own.
QByteArray readWholeFile(const QString& path);

} // namespace kelvo
