#pragma once

#include "platform/core/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvo {

// A playlist from a scheduling or traffic system: a day's items, each a
// record of a few hundred bytes. The cap holds tens of thousands of them.
inline constexpr FileSizeCap kImportFileCap{16 * 1024 * 1024, "an import file"};

// The layout of a file of fixed-length records, each followed by one
// separator byte: the artist and the title stand at fixed byte positions
// (counted from 1 within the record, both ends included). Kept in "*.pst"
// files of six lines: name, record length, artist start and end, title
// start and end.
struct ImportStructure
{
    QString name;
    int recordLength = 1;
    int artistStart = 1;
    int artistEnd = 1;
    int titleStart = 1;
    int titleEnd = 1;

    // Empty when the record fits an import file and the positions fit the
    // record; else what is wrong, for the operator.
    QString problem() const;

    bool operator==(const ImportStructure&) const = default;
};

// The six lines as the edits hold them; nothing is checked on reading.
struct ImportStructureTexts
{
    QString name, recordLength, artistStart, artistEnd, titleStart, titleEnd;

    // Throws kelvo::Error for a number that is not a whole number or a
    // layout that does not fit the record.
    ImportStructure parse() const;
    static ImportStructureTexts from(const ImportStructure& structure);
};

ImportStructureTexts readImportStructure(const QString& path);
void writeImportStructure(const QString& path, const ImportStructureTexts& texts);

// One record's two texts as they stand in the file's bytes.
struct ImportRecord
{
    QString artist;
    QString title;
};

// The records of an import file under a checked structure.
class ImportFile
{
public:
    // Throws kelvo::Error when the structure does not fit or the file cannot
    // be read or is larger than the cap.
    ImportFile(const QString& path, const ImportStructure& structure);

    qsizetype size() const { return m_bytes.size(); }
    // Records begin at k x (length + 1) and count while a whole record
    // fits; the separator of the last one may be missing.
    int recordCount() const;
    // A text that runs past the end of the file stops there. The import
    // reads the acute accent byte as an apostrophe; the preview does not.
    ImportRecord record(int k, bool accentAsApostrophe) const;
    // The preview's two records: the second only when the file holds at
    // least two whole records and their separators.
    std::optional<ImportRecord> preview(int k) const;

private:
    QString text(qsizetype from, int start, int end, bool accentAsApostrophe) const;

    QByteArray m_bytes;
    ImportStructure m_structure;
};

} // namespace kelvo
