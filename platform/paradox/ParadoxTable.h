#pragma once

#include "platform/paradox/ParadoxField.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kelvo::dbase {
class CodePage;
}

namespace kelvo::paradox {

class BlobFile;
class PxDocument;

// A Paradox table (.DB) opened for reading, with the .MB file beside it
// for memo and binary values. Its header and its chain of blocks are
// checked before the library reads them, so a damaged or foreign file
// gives a message, not a crash or a hang; tables protected by a password
// are refused.
class ParadoxTable
{
public:
    // Throws kelvo::Error naming the file and what is wrong with it.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& path() const { return m_path; }
    const Fields& fields() const { return m_fields; }
    int rowCount() const { return m_rowCount; }
    // A keyed table: its rows are kept in key order with a primary index.
    bool isKeyed() const { return m_keyed; }
    // The DOS or Windows code page of its text.
    int codePage() const { return m_codePage; }

    // The values of row index (from 0). Throws kelvo::Error when the row or
    // one of its memos cannot be read.
    Row row(int index) const;

private:
    QByteArray blob(quint32 pointer, quint32 size, FieldType type) const;

    QString m_path;
    std::unique_ptr<PxDocument> m_doc;
    Fields m_fields;
    std::vector<int> m_offsets;
    int m_recordSize = 0;
    int m_rowCount = 0;
    bool m_keyed = false;
    int m_codePage = 1252;
    const dbase::CodePage* m_text = nullptr;
    mutable std::unique_ptr<BlobFile> m_blobs;
};

// The files that belong to a table beside its .DB and are made for its
// rows: the primary index (.PX), secondary indexes (.Xnn, .Ynn, .XGn,
// .YGn) and validity checks (.VAL); names compared without regard to case.
QStringList indexFilesOf(const QString& tablePath);
// The .MB file of a table, found without regard to case; empty when there is none.
QString blobFileOf(const QString& tablePath);

} // namespace kelvo::paradox
