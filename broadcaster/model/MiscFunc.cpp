/*
 * Text helpers for the model: byte counts and durations as display text, splitting of Windows and
 * Linux file names, adding and removing URL schemes, and making file names usable and unique. The
 * numeric formatters split the sign off first and put it back with withSign, so their formatting
 * works on magnitudes.
 */
#include "broadcaster/model/MiscFunc.h"

#include <QFileInfo>

namespace kelvo {
namespace {

const QString kSchemeMark = QStringLiteral("://");

QString withSign(bool negative, const QString& text)
{
    return negative ? QLatin1Char('-') + text : text;
}

qsizetype lastSeparator(const QString& fileName)
{
    // The result is -1 when no separator counts, so the path is empty and the name is the whole
    // text; "/music/a.mp3" splits at 6 into "/music/" and "a.mp3".
    qsizetype pos = fileName.lastIndexOf(QLatin1Char('\\'));
    if (fileName.startsWith(QLatin1Char('/')))
        pos = std::max(pos, fileName.lastIndexOf(QLatin1Char('/')));
    return pos;
}

QString twoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString BytesToText(std::int64_t bytes)
{
    const bool negative = bytes < 0;
    // The magnitude of the smallest value does not fit; it is far beyond any file.
    const std::uint64_t m =
        negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    QString text;
    // Counts below 8 KiB are shown in bytes and those below 600 KiB in whole KiB (614399 gives
    // 599KB). Up to 600 MiB they are shown in MiB with one decimal (614400 gives 0.6MB), and
    // beyond that in GiB.
    if (m < 8192)
        text = QStringLiteral("%1 bytes").arg(m);
    else if (m < 614400)
        text = QStringLiteral("%1KB").arg(m / 1024);
    else if (m <= 629145600)
        text = QString::asprintf("%0.1fMB", static_cast<double>(m) / 1048576.0);
    else
        text = QString::asprintf("%0.1fGB", static_cast<double>(m) / 1073741824.0);
    return withSign(negative, text);
}

QString MsToTimeText(int style, std::int64_t ms)
{
    const bool negative = ms < 0;
    const std::int64_t v = negative ? -ms : ms;
    const std::int64_t h = v / 3600000;
    const std::int64_t m = (v % 3600000) / 60000;
    const std::int64_t s = (v % 60000) / 1000;
    const std::int64_t t = (v % 1000) / 100;
    // Example: 3723456 ms gives h 1, m 2, s 3, t 4 and 62 total minutes, so styles 0 to 4 give
    // 1:02, 1:02:03, 62:03, 62:03.4 and 3723.
    const std::int64_t totalMinutes = h * 60 + m;
    QString text;
    switch (style) {
    case 0:
        text = QStringLiteral("%1:%2").arg(h).arg(twoDigits(m));
        break;
    case 1:
        text = QStringLiteral("%1:%2:%3").arg(h).arg(twoDigits(m), twoDigits(s));
        break;
    case 2:
        text = QStringLiteral("%1:%2").arg(totalMinutes).arg(twoDigits(s));
        break;
    case 3:
        text = QStringLiteral("%1:%2.%3").arg(totalMinutes).arg(twoDigits(s)).arg(t);
        break;
    case 4:
        text = QString::number(h * 3600 + m * 60 + s);
        break;
    default:
        return QStringLiteral("Unknown time format");
    }
    return withSign(negative, text);
}

QString JoinWithDash(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first + QStringLiteral(" - ") + second;
}

QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(lastSeparator(fileName) + 1);
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(lastSeparator(fileName) + 1);
}

QString ExtractBaseName(const QString& fileName)
{
    if (fileName.contains(kSchemeMark))
        return fileName;
    const QString name = ExtractFileName(fileName);
    // The dot is searched for in the name only, so dots in folder names are ignored; "a.b.mp3"
    // gives "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString StripFileExt(const QString& fileName)
{
    // For a URL with no backslash the path part is empty, since the URL does not start with a
    // slash, so the URL comes back whole.
    return ExtractFilePath(fileName) + ExtractBaseName(fileName);
}

void StripURLScheme(QString& text)
{
    const qsizetype pos = text.indexOf(kSchemeMark);
    if (pos >= 0)
        text.remove(0, pos + kSchemeMark.size());
}

void AddURLScheme(QString& text, const QString& scheme)
{
    if (!text.contains(kSchemeMark))
        text.prepend(scheme);
}

QString UniqueFileName(const QString& folder, const QString& name)
{
    QString candidate = name;
    for (int n = 1; QFileInfo::exists(folder + candidate); ++n)
        candidate = QString::number(n) + name;
    return candidate;
}

QString SafeFileName(const QString& text)
{
    static const QString kUnsafe = QStringLiteral("\"/:<>\\|");
    QString result = text.trimmed();
    for (QChar& c : result) {
        // Characters are replaced in place after trimming, so the length stays that of the trimmed
        // text.
        if (c.unicode() < 32 || kUnsafe.contains(c))
            c = QLatin1Char('_');
    }
    return result;
}

} // namespace kelvo
