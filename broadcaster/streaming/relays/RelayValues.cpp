/*
 * Parses numbers from statistics text strictly, with the same result whatever the user's locale,
 * and maps MIME types to format names.
 */
#include "broadcaster/streaming/relays/RelayValues.h"

#include "platform/core/Error.h"

#include <QLocale>
#include <limits>
#include <optional>

namespace kelvo {
namespace {

// Accepts surrounding blanks, one optional sign and at least one ASCII digit, nothing else. " -12
// " gives -12, while "-", "1e3" and "12.5" give nullopt.
std::optional<int> wholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
        negative = trimmed[i++] == QLatin1Char('-');
    if (i == trimmed.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Stopping just above INT_MAX + 1 keeps the 64-bit sum from overflowing yet lets
        // "-2147483648" through. "+2147483648" passes here and then fails the range check below.
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

int StrToInt(const QString& text)
{
    if (const std::optional<int> value = wholeNumber(text))
        return *value;
    // The message quotes at most the first 64 characters of the text.
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text.left(64)));
}

int StrToIntDef(const QString& text, int fallback)
{
    return wholeNumber(text).value_or(fallback);
}

double StrToFloatDef(const QString& text, double fallback)
{
    bool ok = false;
    // The C locale fixes the point as the decimal mark, whatever the system language.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : fallback;
}

QString MimeTypeToFormat(const QString& mimeType)
{
    const QString type = mimeType.toLower();
    if (type.isEmpty() || type == QLatin1String("audio/mpeg") ||
        type == QLatin1String("audio/x-mpeg"))
        return QStringLiteral("MP3");
    for (const char* ogg :
         {"audio/ogg", "audio/x-ogg", "application/x-ogg", "application/ogg", "audio/vorbis"}) {
        if (type == QLatin1String(ogg))
            return QStringLiteral("OGG");
    }
    if (type == QLatin1String("audio/aac") || type == QLatin1String("audio/aacp"))
        return QStringLiteral("AAC");
    return QStringLiteral("Unknown");
}

} // namespace kelvo
