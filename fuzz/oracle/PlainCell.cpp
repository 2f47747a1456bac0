/*
 * Works out, independently of the table layer, the bytes a text takes in a dBASE field of a given
 * type, or nullopt for a text the field refuses. plainCell chooses the rule by the type letter.
 * Character fields go through the Windows-1252 encoder and blank padding. Numeric, date and
 * logical fields first drop surrounding white space and store blanks for an empty text. Numbers
 * are parsed by hand into one digit string, rounded with plusOne and laid out right-aligned by
 * number; logical words are mapped by logical, and dates are checked with QDate.
 */
#include "fuzz/oracle/PlainCell.h"

#include "fuzz/oracle/Windows1252.h"

#include <QDate>
#include <QRegularExpression>

namespace kelvo::fuzz::oracle {
namespace {

// True for an empty text as well, so number accepts one empty side, as in "5." or ".5".
bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Adds one to the last digit of a digit string, carrying.
QString plusOne(QString digits)
{
    // Walks from the right: a 9 becomes 0 and carries, and any other digit goes up by one and ends
    // the carry. Example: 1299 gives 1300, and 999 carries off the left end, so a 1 is put in
    // front, giving 1000.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

std::optional<QByteArray> number(int length, int decimals, const QString& text)
{
    QString body = text;
    // A leading minus is remembered and a leading plus is dropped. Only one sign is taken off, so
    // "--5" leaves "-5" in body and fails the digit check.
    const bool negative = body.startsWith(u'-');
    if (negative || body.startsWith(u'+'))
        body.remove(0, 1);
    const qsizetype point = body.indexOf(u'.');
    QString whole = point < 0 ? body : body.left(point);
    QString fraction = point < 0 ? QString() : body.mid(point + 1);
    // A lone point, or a sign with nothing after it, has no digit and is refused.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    // All the digits kept, as one string, then rounded at the last kept place.
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= u'5';
    // The fraction is cut or zero-padded to exactly decimals places. Because the magnitude is
    // rounded before the sign goes back on, 2.345 with two decimals becomes 234 and then 235, and
    // -2.345 shows as -2.35, away from zero.
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, u'0');
    if (roundUp)
        digits = plusOne(digits);
    // At least decimals+1 digits are kept, so one digit always stands before the point. Example:
    // 007.5 with one decimal gives 0075, which is trimmed to 75 and shown as 7.5.
    while (digits.size() > decimals + 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    digits = digits.rightJustified(decimals + 1, u'0');
    QString shown = decimals > 0
                        ? digits.left(digits.size() - decimals) + u'.' + digits.right(decimals)
                        : digits;
    // The minus is restored only when some digit is nonzero, so -0.001 with two decimals shows as
    // 0.00, not -0.00.
    if (negative && digits.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        shown.prepend(u'-');
    // The width counts the sign and the point. A wider result is refused rather than cut;
    // otherwise it is blank-padded on the left to exactly length bytes.
    if (shown.size() > length)
        return std::nullopt;
    return shown.rightJustified(length, u' ').toLatin1();
}

std::optional<QByteArray> logical(const QString& text)
{
    // Matching ignores case because of toUpper. The stored byte is the word's first letter, so
    // "yes" stores Y and "?" stores ?.
    const QString word = text.toUpper();
    for (const char* accepted : {"T", "F", "Y", "N", "?", "TRUE", "FALSE", "YES", "NO"})
        if (word == QLatin1String(accepted))
            return word.left(1).toLatin1();
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> plainCell(char type, int length, int decimals, const QString& text)
{
    // Every type letter other than N, F, D and L is treated as character data.
    if (type != 'N' && type != 'F' && type != 'D' && type != 'L') {
        const std::optional<QByteArray> encoded = encodeWindows1252(text);
        if (!encoded)
            return std::nullopt;
        QByteArray bytes = *encoded;
        // Only trailing blanks past the field's length may be dropped to make the text fit.
        // Example: "AB   " in a 3-byte field becomes "AB ".
        while (bytes.size() > length && bytes.endsWith(' '))
            bytes.chop(1);
        if (bytes.size() > length)
            return std::nullopt;
        return bytes.leftJustified(length, ' ');
    }
    const QString value = text.trimmed();
    // An empty or all-blank text fills the field with blanks for N, F, D and L alike, before any
    // type-specific check.
    if (value.isEmpty())
        return QByteArray(length, ' ');
    if (type == 'L')
        return logical(value);
    if (type == 'D') {
        // Needs eight ASCII digits whose year, month and day form a valid QDate, so a month 13 or
        // a February 30 is refused. The accepted text is stored as it was given.
        if (value.size() != 8 || !allDigits(value) ||
            !QDate(value.left(4).toInt(), value.mid(4, 2).toInt(), value.mid(6).toInt()).isValid())
            return std::nullopt;
        return value.toLatin1();
    }
    return number(length, decimals, value);
}

} // namespace kelvo::fuzz::oracle
