/*
 * Converts between Paradox tables and the dBASE-shaped RowSet. dbaseField and paradoxField map
 * field definitions each way, and dbaseValue turns a Paradox value into the stored text or bytes
 * that a dBASE field keeps. paradoxValue parses that text back and throws an Error through
 * unreadable when the text does not fit. read applies the Paradox-to-dBASE mappings to every field
 * and row of a table. write applies the reverse mappings and appends all rows before committing,
 * so a row that fails stops the write before commit is reached.
 */
#include "database_tools/ledgerton/engine/ParadoxRows.h"

#include "platform/core/Error.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/ParadoxWriter.h"

#include <QDateTime>
#include <cmath>

namespace kelvo::paradoxrows {
namespace {

using paradox::FieldType;

// Text forms for the types that dBASE lacks: Time takes 8 characters and Timestamp 19, which are
// the widths dbaseField gives them. Dates use the dBASE stored form.
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kTimestampFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString kDateFormat = QStringLiteral("yyyyMMdd");
// Money and Number both come out with this many decimals, inside the width of 20 that dbaseField
// gives them.
constexpr int kNumberDecimals = 4;
// The part of a memo kept in the record: 10 bytes and the pointer.
constexpr int kMemoLength = 20;

// Being noreturn, it can end a branch or a function without a return. The message names the value,
// the type name and the field.
[[noreturn]] void unreadable(const QString& text, const paradox::Field& field)
{
    throw Error(QStringLiteral("The value \"%1\" does not fit the %2 field %3.")
                    .arg(text, paradox::typeName(field.type), field.name));
}

QString numberText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// text is kept for the message and trimmed is parsed. The digit count ignores the sign, the point
// and any leading or trailing zeros, so "-0012.3400" counts as 4 digits and "1234567890123456" as
// 16, which is refused.
double numberValue(const QString& text, const QString& trimmed, const paradox::Field& to)
{
    bool ok = false;
    const double d = trimmed.toDouble(&ok);
    // A double keeps 15 significant digits: more would be changed silently.
    QString digits = trimmed;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('+')).remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    // Text that does not parse, infinity and NaN are refused as well.
    if (!ok || !std::isfinite(d) || digits.size() > 15)
        unreadable(text, to);
    return d;
}

QVariant logicalValue(const QString& text, const QString& trimmed, const paradox::Field& to)
{
    // Only the first character decides, in either case: "yes" and "True" give true, "no" gives
    // false and "?" gives null. paradoxValue has already returned null for blank text, so front()
    // always has a character.
    const QChar c = trimmed.front().toUpper();
    if (c == u'T' || c == u'Y')
        return true;
    if (c == u'F' || c == u'N')
        return false;
    if (c == u'?')
        return {};
    unreadable(text, to);
}

} // namespace

dbase::FieldDef dbaseField(const paradox::Field& field)
{
    // The widths hold the widest values: Short's -32768 needs 6 characters, Long's -2147483648
    // needs 11, "hh:mm:ss" needs 8 and "dd/MM/yyyy hh:mm:ss" needs 19.
    switch (field.type) {
    case FieldType::Alpha:
        return {field.name, 'C', field.length, 0};
    case FieldType::Date:
        return {field.name, 'D', 8, 0};
    case FieldType::Short:
        return {field.name, 'N', 6, 0};
    case FieldType::Long:
    case FieldType::AutoInc:
        return {field.name, 'N', 11, 0};
    case FieldType::Currency:
    case FieldType::Number:
        return {field.name, 'N', 20, kNumberDecimals};
    case FieldType::Bcd:
        // BCD keeps its own number of decimals, clamped to 0..18.
        return {field.name, 'N', 20, std::clamp(field.decimals, 0, 18)};
    case FieldType::Logical:
        return {field.name, 'L', 1, 0};
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        // Memo, graphic and binary fields take 10 characters in the record.
        return {field.name, 'M', 10, 0};
    case FieldType::Graphic:
        return {field.name, 'G', 10, 0};
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Bytes:
        return {field.name, 'B', 10, 0};
    case FieldType::Time:
        return {field.name, 'C', 8, 0};
    case FieldType::Timestamp:
        return {field.name, 'C', 19, 0};
    }
    // A type outside the switch is held as character data with the field's own length.
    return {field.name, 'C', field.length, 0};
}

paradox::Field paradoxField(const dbase::FieldDef& field)
{
    switch (field.type) {
    case 'C':
        // Alpha lengths are clamped to 1..255, so a 300-character field becomes 255.
        return {field.name, FieldType::Alpha, std::clamp(field.length, 1, 255), 0};
    case 'D':
        return {field.name, FieldType::Date, 4, 0};
    // Four digits always fit a Short (9999) and nine always fit a Long Integer (999999999). So
    // N(5,0) becomes Long, while N(10,0) and any field with decimals become Number.
    case 'N':
        // Whole numbers stay whole numbers when they fit an integer type.
        if (field.decimals == 0 && field.length <= 4)
            return {field.name, FieldType::Short, 2, 0};
        if (field.decimals == 0 && field.length <= 9)
            return {field.name, FieldType::Long, 4, 0};
        return {field.name, FieldType::Number, 8, 0};
    case 'F':
        return {field.name, FieldType::Number, 8, 0};
    case 'L':
        return {field.name, FieldType::Logical, 1, 0};
    case 'M':
        return {field.name, FieldType::Memo, kMemoLength, 0};
    // Every other type, whether binary, OLE or not listed here, is refused with a message that
    // points to a dBASE export.
    default:
        throw Error(QStringLiteral("The field %1 holds binary data, which a Paradox table "
                                   "written here cannot hold. Export the table as dBASE.")
                        .arg(field.name));
    }
}

QVariant dbaseValue(const QVariant& value, const paradox::Field& from)
{
    const dbase::FieldDef to = dbaseField(from);
    // Binary fields keep bytes, and null becomes an empty byte array rather than text.
    if (to.type == 'B' || to.type == 'G')
        return value.isValid() ? value.toByteArray() : QByteArray();
    // Every other null becomes empty text, which paradoxValue reads back as null.
    if (!value.isValid())
        return QString();
    switch (from.type) {
    case FieldType::Date:
        return value.toDate().toString(kDateFormat);
    case FieldType::Currency:
    case FieldType::Number:
        // For example, 12.5 becomes "12.5000".
        return numberText(value.toDouble(), kNumberDecimals);
    case FieldType::Logical:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case FieldType::Time:
        return value.toTime().toString(kTimeFormat);
    case FieldType::Timestamp:
        return value.toDateTime().toString(kTimestampFormat);
    // The remaining types, Alpha and the integer types among them, go through toString.
    default:
        return value.toString();
    }
}

QVariant paradoxValue(const QVariant& value, const paradox::Field& to)
{
    // A byte array passes on unchanged, or becomes null when it is empty.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty() ? QVariant() : value;
    const QString text = value.toString();
    const QString trimmed = text.trimmed();
    // Blank text is null for every type except Alpha and Memo, which keep text made only of spaces
    // as it is.
    if (to.type != FieldType::Alpha && to.type != FieldType::Memo && trimmed.isEmpty())
        return {};
    switch (to.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        // Only completely empty text becomes null here; "  " is written as two spaces.
        return text.isEmpty() ? QVariant() : QVariant(text);
    case FieldType::Date: {
        const QDate date = QDate::fromString(trimmed, kDateFormat);
        if (!date.isValid())
            unreadable(text, to);
        return date;
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: {
        bool ok = false;
        // Parsed as a 64-bit integer, so "12.0" or "12a" is refused.
        const qlonglong n = trimmed.toLongLong(&ok);
        if (!ok)
            unreadable(text, to);
        return n;
    }
    case FieldType::Currency:
    case FieldType::Number:
        return numberValue(text, trimmed, to);
    case FieldType::Logical:
        return logicalValue(text, trimmed, to);
    case FieldType::Time: {
        const QTime time = QTime::fromString(trimmed, kTimeFormat);
        if (!time.isValid())
            unreadable(text, to);
        return time;
    }
    case FieldType::Timestamp: {
        const QDateTime time = QDateTime::fromString(trimmed, kTimestampFormat);
        if (!time.isValid())
            unreadable(text, to);
        return time;
    }
    // Every other target type, BCD, Graphic and the binary types among them, refuses the value.
    default:
        unreadable(text, to);
    }
}

RowSet read(const QString& path, int limit, const Progress& progress)
{
    const paradox::ParadoxTable table(path);
    RowSet rows;
    rows.codePage = &dbase::CodePage::forNumber(table.codePage());
    for (const paradox::Field& field : table.fields())
        rows.fields.push_back(dbaseField(field));
    // A limit of 0 or less reads every row; a limit of 10 on a 3-row table reads 3.
    const int count = limit > 0 ? std::min(limit, table.rowCount()) : table.rowCount();
    for (int r = 0; r < count; ++r) {
        const paradox::Row row = table.row(r);
        std::vector<QVariant> values;
        // The number of values in the row sets the loop, and each value is converted with the
        // field at the same index.
        for (std::size_t f = 0; f < row.size(); ++f)
            values.push_back(dbaseValue(row[f], table.fields()[f]));
        rows.rows.push_back(std::move(values));
        // progress gets the number of rows done and the total after each row.
        if (progress)
            progress(r + 1, count);
    }
    return rows;
}

QString write(const QString& path, const RowSet& rows, const Progress& progress)
{
    // The Paradox fields are reused only when there is one for every dBASE field. Otherwise every
    // field is derived from its dBASE definition.
    const bool keep = rows.paradoxFields.size() == rows.fields.size();
    paradox::Fields fields;
    // Even when the fields are reused, a field whose type the writer cannot make is replaced by
    // paradoxField's choice for its dBASE definition.
    for (std::size_t f = 0; f < rows.fields.size(); ++f)
        fields.push_back(keep && paradox::ParadoxWriter::canWrite(rows.paradoxFields[f].type)
                             ? rows.paradoxFields[f]
                             : paradoxField(rows.fields[f]));
    paradox::ParadoxWriter writer(path, fields);
    const qint64 total = qint64(rows.rows.size());
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        paradox::Row row;
        try {
            for (std::size_t f = 0; f < fields.size(); ++f)
                row.push_back(paradoxValue(rows.rows[r][f], fields[f]));
            writer.append(row);
        } catch (const Error& e) {
            // Rows count from 1 and the field's own message follows, as in "Row 3: The value …
            // Nothing was written."
            throw Error(QStringLiteral("Row %1: %2 Nothing was written.").arg(r + 1).arg(e.text()));
        }
        if (progress)
            progress(qint64(r) + 1, total);
    }
    // commit is reached only after every row has been appended.
    writer.commit();
    return path;
}

} // namespace kelvo::paradoxrows
