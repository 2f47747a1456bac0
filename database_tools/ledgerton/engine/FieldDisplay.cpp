/*
 * Converts between a field's stored text and the text the grid shows or edits. displayText formats
 * numbers and hands every other case to editText, which turns stored dates into day/month/year.
 * storedText turns a typed date back into the stored form, or throws. A stored date that cannot be
 * read is shown as stored rather than failing.
 */
#include "database_tools/ledgerton/engine/FieldDisplay.h"

#include "platform/core/Error.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace kelvo::fielddisplay {
namespace {

const QString kStoredDate = QStringLiteral("yyyyMMdd");
const QString kShownDate = QStringLiteral("dd/MM/yyyy");

bool isNumber(char type)
{
    return type == 'N' || type == 'F';
}

} // namespace

QString displayText(const dbase::FieldDef& field, const QString& stored, bool wholeNumber)
{
    // Blank text and whole numbers skip the formatting, so an empty number stays empty instead of
    // showing 0.00.
    if (isNumber(field.type) && !wholeNumber && !stored.isEmpty()) {
        bool ok = false;
        const double value = stored.toDouble(&ok);
        // ",0.00": the user's separators, thousands grouped even where the
        // locale would leave them out.
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        // For example, the stored "1234.5" shows as "1,234.50" where the user's locale groups with
        // commas. Text that does not parse is shown as stored.
        return ok ? locale.toString(value, 'f', 2) : stored;
    }
    return editText(field, stored);
}

QString editText(const dbase::FieldDef& field, const QString& stored)
{
    if (field.type == 'D' && !stored.isEmpty()) {
        const QDate date = QDate::fromString(stored, kStoredDate);
        return date.isValid() ? date.toString(kShownDate) : stored;
    }
    return stored;
}

QString storedText(const dbase::FieldDef& field, const QString& typed)
{
    const QString text = typed.trimmed();
    // Other fields and blank dates go back untrimmed, exactly as typed.
    if (field.type != 'D' || text.isEmpty())
        return typed;
    // Day and month may be typed with one digit, the year only whole.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    // Only text of the d/M/yyyy shape reaches the parser. Anything else becomes an invalid date
    // and so the error below.
    const QDate date = shape.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("d/M/yyyy"))
                           : QDate();
    if (!date.isValid())
        throw Error(QStringLiteral("\"%1\" is not a date for the field %2: type it as dd/mm/yyyy.")
                        .arg(typed, field.name));
    return date.toString(kStoredDate);
}

} // namespace kelvo::fielddisplay
