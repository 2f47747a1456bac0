#pragma once

#include "platform/core/OwnedTempFile.h"

#include <QByteArray>
#include <QString>

namespace kelvo {

// Writes a file beside its target and renames it over the target on commit,
// so a crash leaves the old file or the new one, never half of one. Without
// commit() the target stays as it was. The file beside it is an
// OwnedTempFile: what a killed writer leaves goes at the next start.
class AtomicFile
{
public:
    // mode applies to the new file (0600 for files that hold passwords).
    explicit AtomicFile(const QString& path, unsigned mode = 0644);

    void write(const QByteArray& bytes);
    void commit();

private:
    OwnedTempFile m_file;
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
