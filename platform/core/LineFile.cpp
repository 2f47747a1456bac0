/*
 * Splits bytes into Windows-1252 lines and joins lines back with CR LF.
 */
#include "platform/core/LineFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"

namespace kelvo::linefile {

QStringList parse(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    // "a\r\nb" gives ["a","b"], "a\n" gives ["a"], "\n" gives [""] and empty bytes give no lines.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        lines.append(cp1252::decode(bytes.mid(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

QByteArray render(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out.append(cp1252::encode(line));
        // Every line, the last one included, ends in CR LF, which parse() reads back without an
        // extra empty line.
        out.append("\r\n");
    }
    return out;
}

QStringList read(const QString& path, const FileSizeCap& cap)
{
    return parse(readWholeFile(path, cap));
}

void write(const QString& path, const QStringList& lines)
{
    writeFileAtomically(path, render(lines));
}

} // namespace kelvo::linefile
