/*
 * Builds archive file paths. FormatArchiveTemplate splits a template on "%" and has formatPattern
 * fill the date-time tokens of every second part. ExpandArchiveName then puts a relative result in
 * the archive folder and, unless the split type is 1 or 2, steps past existing files with a
 * numbered name. MakeArchiveFolderFor creates a file's folder only when it lies under the archive
 * folder.
 */
#include "broadcaster/engine/archive/ArchiveName.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace kelvo {

namespace {

QString number(int value, int digits)
{
    // Zero-pads to at least digits characters and never cuts a longer value: number(3, 2) gives
    // "03", number(2006, 4) gives "2006".
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString formatPattern(const QString& pattern, const QDateTime& now)
{
    // Longest first, so "yyyy" is not read as two "yy".
    static const QLatin1String kTokens[] = {
        QLatin1String("yyyy"), QLatin1String("yy"), QLatin1String("mm"), QLatin1String("dd"),
        QLatin1String("hh"),   QLatin1String("nn"), QLatin1String("ss"), QLatin1String("zzz")};
    const QDate date = now.date();
    const QTime time = now.time();
    QString result;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        // Only the lowered rest is matched, so tokens match in any case, and they are tried in
        // array order.
        const QString rest = pattern.mid(i).toLower();
        const auto token = std::find_if(std::begin(kTokens), std::end(kTokens),
                                        [&rest](QLatin1String t) { return rest.startsWith(t); });
        if (token == std::end(kTokens)) {
            // Separators keep "hh:mm" reading as hours and minutes.
            if (pattern.at(i).isLetter())
                afterHour = false;
            result += pattern.at(i);
            ++i;
            continue;
        }
        // The token's place in kTokens picks the value; the default branch is "zzz", the
        // milliseconds.
        switch (token - std::begin(kTokens)) {
        case 0:
            result += number(date.year(), 4);
            break;
        case 1:
            // Two-digit year: 2006 % 100 = 6, written "06".
            result += number(date.year() % 100, 2);
            break;
        case 2:
            // "mm" gives minutes only when "hh" was the last token, so "%hhmm%" gives "0930" and
            // "%yyyymmdd%" gives "20060314".
            result += number(afterHour ? time.minute() : date.month(), 2);
            break;
        case 3:
            result += number(date.day(), 2);
            break;
        case 4:
            result += number(time.hour(), 2);
            break;
        case 5:
            result += number(time.minute(), 2);
            break;
        case 6:
            result += number(time.second(), 2);
            break;
        default:
            result += number(time.msec(), 3);
            break;
        }
        // Only "hh" sets the flag and every other token clears it, so in "hhssmm" the "mm" is the
        // month.
        afterHour = *token == QLatin1String("hh");
        i += token->size();
    }
    return result;
}

} // namespace

QString FormatArchiveTemplate(const QString& templ, const QDateTime& now)
{
    // A name with no "%" is returned as it is.
    if (!templ.contains(QLatin1Char('%')))
        return templ;
    // Literal and pattern parts alternate. "stream.%yyyy-mm-dd.hhnnss%.mp3" splits into "stream.",
    // "yyyy-mm-dd.hhnnss" and ".mp3". An unpaired last "%" still makes the next part a pattern:
    // "x%yy.zzz%y%dd" gives "x06.042y14".
    const QStringList parts = templ.split(QLatin1Char('%'));
    QString result;
    for (qsizetype i = 0; i < parts.size(); ++i)
        result += i % 2 == 0 ? parts.at(i) : formatPattern(parts.at(i), now);
    return result;
}

QString ExpandArchiveName(const QString& templ, int splitType, const QDateTime& now,
                          const QString& archiveFolder)
{
    QString name = FormatArchiveTemplate(templ, now);
    // The relative test runs on the formatted name, after the patterns are filled.
    if (QFileInfo(name).isRelative())
        name = QDir(archiveFolder).filePath(name);
    // Overwrite (1) and resume (2) take the name even if the file exists. Every other type keeps
    // it only while no such file exists.
    if (splitType == 1 || splitType == 2 || !QFileInfo::exists(name))
        return name;

    const QFileInfo info(name);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot splits the name, and a leading dot is not an extension.
    // "stream.2006-03-14.093005.mp3" gives base "stream.2006-03-14.093005" and extension ".mp3".
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    // Only the two ends are compared, so a base or extension holding
    // wildcard characters cannot widen the match.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The existing file itself is counted. With only "archive.ogg" present the count is 1, so the
    // first candidate is "archive.1.ogg". Once that file exists too, the count is 2 and the
    // candidate is "archive.2.ogg".
    qsizetype count = 0;
    for (const QString& entry : entries)
        if (entry.size() >= base.size() + extension.size() && entry.startsWith(base) &&
            entry.endsWith(extension))
            ++count;
    // Starting at the count usually hits a free name at once. The loop goes on upward while a
    // candidate exists.
    for (qsizetype n = count;; ++n) {
        const QString candidate =
            QStringLiteral("%1%2.%3%4").arg(folder, base).arg(n).arg(extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void MakeArchiveFolderFor(const QString& fileName, const QString& archiveFolder)
{
    // The trailing "/" on both sides keeps a sibling folder such as "archive2" from passing as
    // lying inside "archive".
    const QString folder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    if (folder.startsWith(QDir(archiveFolder).absolutePath() + QLatin1Char('/')))
        QDir().mkpath(folder);
}

} // namespace kelvo
