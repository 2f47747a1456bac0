#pragma once

#include "platform/paradox/ParadoxField.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kelvo::paradox {

// The .MB file beside a table, read for the memo and binary values that do
// not fit in their records: blocks of 4 KB, a value either alone in its own
// blocks or one of up to 64 small ones sharing a block.
class BlobFile
{
public:
    // Throws kelvo::Error when the file cannot be opened.
    explicit BlobFile(const QString& path);

    // The value a record's pointer names. Throws kelvo::Error naming the
    // file when the pointer leads outside it or to a block of another kind.
    QByteArray read(quint32 pointer, quint32 size, FieldType type);

private:
    QByteArray bytesAt(qint64 offset, qint64 size);
    [[noreturn]] void damaged(const QString& why) const;

    QFile m_file;
};

} // namespace kelvo::paradox
