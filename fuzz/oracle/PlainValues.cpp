/*
 * Reads setting texts by the settings' own rules, independently of the program. Integers are read
 * with hand-checked 64-bit bounds, numbers and booleans through the C locale's double parser, and
 * hex strings through hexValue. Each reader returns nullopt for a text it does not accept.
 */
#include "fuzz/oracle/PlainValues.h"

#include <QLocale>

namespace kelvo::fuzz::oracle {
namespace {

// Letters a to f count in either case; -1 marks any other character.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int64_t> plainInteger(const QString& text)
{
    const QString digits = text.trimmed();
    const bool negative = digits.startsWith(u'-');
    // A sign alone, or an empty or blank text, leaves nothing to read and is refused.
    qsizetype at = negative || digits.startsWith(u'+') ? 1 : 0;
    if (at == digits.size())
        return std::nullopt;
    // Counted below zero, where the 64 bits reach one further.
    std::int64_t value = 0;
    for (; at < digits.size(); ++at) {
        const char16_t c = digits[at].unicode();
        // The check runs before each step, so value*10 minus the digit never goes below INT64_MIN.
        // Any non-digit, including a blank inside the number, refuses the text.
        if (c < '0' || c > '9' || value < (INT64_MIN + (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 - (c - '0');
    }
    if (negative)
        return value;
    // -9223372036854775808 can only be read with a minus, because the same digits without one
    // cannot be negated.
    if (value == INT64_MIN)
        return std::nullopt;
    return -value;
}

std::optional<double> plainNumber(const QString& text)
{
    QString number = text.trimmed();
    // Every comma becomes a point, so "1,5" reads as 1.5, but "1,000.5" then has two points and is
    // refused.
    number.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<bool> plainBool(const QString& text)
{
    bool ok = false;
    // A text that reads as a number is decided first, so "0.0" is false and "2" is true. Only
    // after that are the words true and false tried.
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        return number != 0;
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true"))
        return true;
    if (word == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QByteArray> plainHex(const QString& text, int maxLength)
{
    QByteArray bytes;
    // Reading stops once maxLength bytes are made, and any text beyond that is ignored. An odd
    // trailing digit before that point refuses the text, and an empty text gives no bytes.
    for (qsizetype at = 0; at < text.size() && bytes.size() < maxLength; at += 2) {
        if (at + 1 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[at]);
        const int low = hexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
    }
    return bytes;
}

} // namespace kelvo::fuzz::oracle
