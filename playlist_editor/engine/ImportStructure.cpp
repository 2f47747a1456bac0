/*
 * Checks an import layout and reads records out of an import file. ImportStructureTexts holds the
 * six lines of a .pst file as text. parse turns them into an ImportStructure, rejected through
 * problem, and from turns a structure back into text for display. ImportFile checks the structure
 * again and reads the whole file under the size cap. It then cuts records at fixed slots of record
 * length plus one separator, decoding each text as Windows-1252.
 */
#include "playlist_editor/engine/ImportStructure.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"

namespace kelvo {
namespace {

int wholeNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are allowed; empty or non-numeric text throws, with the text quoted in
    // the message.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString positionsProblem(const char* what, int start, int end, int length)
{
    // Both ends are 1-based and included, so start 1 and end 30 fit a 30-byte record, while end 31
    // does not.
    if (start < 1 || start > end || end > length)
        return QStringLiteral("The %1 positions must lie within the record: 1 <= start <= end "
                              "<= %2.")
            .arg(QLatin1String(what))
            .arg(length);
    return {};
}

} // namespace

QString ImportStructure::problem() const
{
    if (recordLength < 1)
        return QStringLiteral("The record length must be at least 1.");
    // Checked before any arithmetic on it: a record can be no longer than
    // the largest file imported, and so the length and one separator stay
    // far within an int.
    if (recordLength > kImportFileCap.maxBytes)
        return QStringLiteral("The record length must be at most %1.").arg(kImportFileCap.maxBytes);
    // Only the first problem found is reported, the artist's before the title's.
    const QString artist = positionsProblem("artist", artistStart, artistEnd, recordLength);
    return artist.isEmpty() ? positionsProblem("title", titleStart, titleEnd, recordLength)
                            : artist;
}

ImportStructure ImportStructureTexts::parse() const
{
    ImportStructure s;
    s.name = name;
    // Fields are parsed in order, and the first bad number throws before the layout is checked.
    s.recordLength = wholeNumber(recordLength);
    s.artistStart = wholeNumber(artistStart);
    s.artistEnd = wholeNumber(artistEnd);
    s.titleStart = wholeNumber(titleStart);
    s.titleEnd = wholeNumber(titleEnd);
    const QString problem = s.problem();
    if (!problem.isEmpty())
        throw Error(problem);
    return s;
}

ImportStructureTexts ImportStructureTexts::from(const ImportStructure& s)
{
    return {s.name,
            QString::number(s.recordLength),
            QString::number(s.artistStart),
            QString::number(s.artistEnd),
            QString::number(s.titleStart),
            QString::number(s.titleEnd)};
}

ImportStructureTexts readImportStructure(const QString& path)
{
    QStringList lines = linefile::read(path);
    // Missing lines become empty texts, which parse then rejects as not whole numbers; lines past
    // the sixth are ignored.
    while (lines.size() < 6)
        lines << QString();
    return {lines[0], lines[1], lines[2], lines[3], lines[4], lines[5]};
}

void writeImportStructure(const QString& path, const ImportStructureTexts& t)
{
    linefile::write(path,
                    {t.name, t.recordLength, t.artistStart, t.artistEnd, t.titleStart, t.titleEnd});
}

ImportFile::ImportFile(const QString& path, const ImportStructure& structure)
    : m_structure(structure)
{
    // Checked before the file is read, so a bad layout never loads a file.
    const QString problem = structure.problem();
    if (!problem.isEmpty())
        throw Error(problem);
    m_bytes = readWholeFile(path, kImportFileCap);
}

int ImportFile::recordCount() const
{
    const qsizetype slot = qsizetype(m_structure.recordLength) + 1;
    int count = 0;
    // With length 10, a 32-byte file holds records at 0, 11 and 22; the last ends exactly at byte
    // 32 and counts though its separator is missing.
    for (qsizetype p = 0; p + m_structure.recordLength <= m_bytes.size(); p += slot)
        ++count;
    return count;
}

QString ImportFile::text(qsizetype from, int start, int end, bool accentAsApostrophe) const
{
    const qsizetype first = from + start - 1;
    // The end is clipped to the file's last byte, and a start past it gives an empty text.
    const qsizetype last = std::min<qsizetype>(from + end - 1, m_bytes.size() - 1);
    QByteArray bytes = first <= last ? m_bytes.mid(first, last - first + 1) : QByteArray();
    if (accentAsApostrophe)
        bytes.replace('\xB4', '\'');
    return cp1252::decode(bytes);
}

ImportRecord ImportFile::record(int k, bool accentAsApostrophe) const
{
    // k is 0-based: with length 10, record 2 starts at byte 22.
    const qsizetype from = qsizetype(k) * (qsizetype(m_structure.recordLength) + 1);
    return {text(from, m_structure.artistStart, m_structure.artistEnd, accentAsApostrophe),
            text(from, m_structure.titleStart, m_structure.titleEnd, accentAsApostrophe)};
}

std::optional<ImportRecord> ImportFile::preview(int k) const
{
    const qsizetype slot = qsizetype(m_structure.recordLength) + 1;
    // The first record needs only its own bytes, a later one also a trailing separator: with
    // length 10, k 1 needs 22 bytes, two records and two separators.
    const qsizetype needed = qsizetype(k) * slot + m_structure.recordLength + (k > 0 ? 1 : 0);
    if (needed > m_bytes.size())
        return std::nullopt;
    return record(k, false);
}

} // namespace kelvo
