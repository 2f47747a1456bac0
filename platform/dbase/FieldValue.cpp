/*
 * Turns text into the fixed-width bytes a record stores for one field, and checks values before
 * they are written. fieldCell chooses by field type: numbers go through decimalText, dates and
 * logicals are validated, and every other type is code-page encoded after requireStorable. Empty
 * text gives a blank cell for numbers, dates and logicals. checkFieldValue runs the same checks
 * and discards the bytes, and requireWholeMemo refuses a memo that dBASE III blocks would cut
 * short.
 */
#include "platform/dbase/FieldValue.h"

#include "platform/core/Error.h"
#include "platform/dbase/CodePage.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace kelvo::dbase {
namespace {

bool allDigits(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds one unit in the last place of a digit string.
QByteArray incremented(QByteArray digits)
{
    // The carry runs left through the nines, so "0999" becomes "1000" and "99" becomes "100".
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
    if (i < 0)
        digits.prepend('1');
    else
        ++digits[i];
    return digits;
}

// The number as a dBASE numeric field holds it with that many decimals;
// nothing when the text is not a plain decimal number. Worked on the digits,
// so wide fields keep every digit a double would lose.
std::optional<QByteArray> decimalText(QByteArray text, int decimals)
{
    QByteArray sign;
    if (text.startsWith('+') || text.startsWith('-')) {
        sign = text.left(1);
        text.remove(0, 1);
    }
    const qsizetype point = text.indexOf('.');
    QByteArray whole = point < 0 ? text : text.left(point);
    QByteArray fraction = point < 0 ? QByteArray() : text.mid(point + 1);
    // Refuses "", ".", "1e5" and "1,5". ".5" passes, and its whole part later becomes "0".
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    // Rounds half up on the digits. "12.345" with 2 decimals gives incremented("1234") = "1235",
    // so 12.35. "9.99" with 1 decimal gives "100", so 10.0.
    if (fraction.size() > decimals) {
        const bool up = fraction.at(decimals) >= '5';
        fraction.truncate(decimals);
        if (up) {
            const QByteArray digits = incremented(whole + fraction);
            whole = digits.left(digits.size() - decimals);
            fraction = digits.right(decimals);
        }
    }
    fraction = fraction.leftJustified(decimals, '0');
    while (whole.size() > 1 && whole.at(0) == '0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    const QByteArray digits = whole + fraction;
    // A value that rounds to zero drops its minus sign, so "-0.001" with 2 decimals becomes
    // "0.00".
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    QByteArray out = (sign == "-" && !zero ? QByteArray("-") : QByteArray()) + whole;
    if (decimals > 0)
        out += '.' + fraction;
    return out;
}

// Accepts a single T, F, Y, N or ?, or the words TRUE, FALSE, YES and NO, stored by their first
// letter, in any case.
std::optional<char> logicalOf(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper.size() == 1 && QStringLiteral("TFYN?").contains(upper))
        return upper.at(0).toLatin1();
    if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE") ||
        upper == QLatin1String("YES") || upper == QLatin1String("NO"))
        return upper.at(0).toLatin1();
    return std::nullopt;
}

} // namespace

QByteArray fieldCell(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName)
{
    // Returns the Error rather than throwing it, so each branch throws it itself.
    const auto refuse = [&](const QString& why) {
        return Error(QStringLiteral("The value \"%1\" does not fit the field %2 of %3: %4")
                         .arg(text, field.name, tableName, why));
    };
    const QString trimmed = text.trimmed();
    const auto blank = [&] { return QByteArray(field.length, ' '); };
    switch (field.type) {
    case 'N':
    case 'F': {
        if (trimmed.isEmpty())
            return blank();
        const std::optional<QByteArray> number = decimalText(trimmed.toLatin1(), field.decimals);
        if (!number)
            throw refuse(QStringLiteral("it takes a number such as 1234.5."));
        // The width counts the sign and the point. A field of 5 with 2 decimals takes "-1.25" but
        // refuses "123.45".
        if (number->size() > field.length)
            throw refuse(QStringLiteral("it holds numbers of at most %1 places with %2 decimals.")
                             .arg(field.length)
                             .arg(field.decimals));
        return QByteArray(field.length - number->size(), ' ') + *number;
    }
    case 'D': {
        if (trimmed.isEmpty())
            return blank();
        // Needs exactly eight digits that name a real day, so a 30th of February is refused.
        if (trimmed.size() != 8 || !allDigits(trimmed.toLatin1()) ||
            !QDate::fromString(trimmed, QStringLiteral("yyyyMMdd")).isValid())
            throw refuse(QStringLiteral("it takes a date as YYYYMMDD."));
        return trimmed.toLatin1().leftJustified(field.length, ' ');
    }
    case 'L': {
        if (trimmed.isEmpty())
            return blank();
        const std::optional<char> logical = logicalOf(trimmed);
        if (!logical)
            throw refuse(QStringLiteral("it takes T, F, Y, N or ?."));
        return QByteArray(1, *logical).leftJustified(field.length, ' ');
    }
    default: {
        // Runs first so an unencodable character is reported by name rather than by whatever
        // encode yields for it.
        requireStorable(field, text, codePage, tableName);
        QByteArray bytes = codePage.encode(text);
        qsizetype used = bytes.size();
        // Only trailing spaces beyond the width are dropped. With a width of 3, "ab   " shrinks to
        // "ab ", while "abcd" is refused.
        while (used > field.length && bytes.at(used - 1) == ' ')
            --used;
        if (used > field.length)
            throw refuse(QStringLiteral("it holds at most %1 characters.").arg(field.length));
        bytes.truncate(std::min<qsizetype>(bytes.size(), field.length));
        return bytes.leftJustified(field.length, ' ');
    }
    }
}

void requireStorable(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName)
{
    const qsizetype at = codePage.unstorableAt(text);
    // A negative position means every character can be encoded.
    if (at < 0)
        return;
    // A character beyond the first 65536 is named whole, not by half of its pair.
    const qsizetype length =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
            ? 2
            : 1;
    const QString character = text.mid(at, length);
    // The code is at least four upper-case hex digits: 0x41 gives "0041" and 0x20AC gives "20AC".
    const QString code = QString::number(character.toUcs4().value(0), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0'));
    // One pass: a value holding "%1" must not take the place of another.
    throw Error(QStringLiteral("The value \"%1\" does not fit the field %2 of %3: its code page, "
                               "%4, has no character \"%5\" (U+%6).")
                    .arg(text, field.name, tableName, codePage.name(), character, code));
}

void checkFieldValue(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName)
{
    // Memos are only checked for their code page, since they have no cell width here. B and G
    // values are not checked.
    if (field.type == 'M')
        requireStorable(field, text, codePage, tableName);
    else if (field.type != 'B' && field.type != 'G')
        fieldCell(field, text, codePage, tableName);
}

void requireWholeMemo(const FieldDef& field, const QByteArray& bytes, bool dbase4Memo,
                      const QString& where)
{
    // dBASE IV blocks carry their length, so any byte is allowed. The byte position in the message
    // counts from 1.
    const qsizetype mark = dbase4Memo ? -1 : bytes.indexOf('\x1A');
    if (mark < 0)
        return;
    throw Error(QStringLiteral("The memo of the field %1 in %2 was not stored: a dBASE III memo "
                               "ends at the byte 0x1A (the character U+001A), which it holds at "
                               "byte %3.")
                    .arg(field.name, where, QString::number(mark + 1)));
}

} // namespace kelvo::dbase
