/*
 * Writes a row set as a comma-separated text file beside a schema file naming its fields, and
 * reads such a pair back one row at a time. Writing builds both files' lines in memory, then
 * writes the schema before the text. Reading starts from the schema, which gives the field list
 * and code page, and only then opens the text. Each text line is decoded, split on commas outside
 * quotes and fitted to the field count.
 */
#include "database_tools/ledgerton/engine/TextTable.h"

#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/dbase/CodePage.h"

#include <QFileInfo>

namespace kelvo::texttable {
namespace {

// The language-driver byte of the DOS code page that "ascii" names.
constexpr unsigned char kDosCodePage437 = 0x01;

// N and F both become FLOAT; any type other than N, F, D or L is written as CHAR.
const char* typeName(char type)
{
    switch (type) {
    case 'N':
    case 'F':
        return "FLOAT";
    case 'D':
        return "DATE";
    case 'L':
        return "BOOL";
    default:
        return "CHAR";
    }
}

// Case and surrounding spaces are ignored; FLOAT and NUMBER both give N, so an F field written as
// FLOAT reads back as N, and an unknown name gives C.
char typeOf(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("FLOAT") || upper == QLatin1String("NUMBER"))
        return 'N';
    if (upper == QLatin1String("DATE"))
        return 'D';
    if (upper == QLatin1String("BOOL"))
        return 'L';
    return 'C';
}

QString quoted(const QString& text)
{
    // Every inner quote is doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// One line's values; quoted values may hold commas and doubled quotes.
QStringList splitLine(const QString& line)
{
    QStringList values;
    QString value;
    bool inQuotes = false;
    // A quote outside quotes opens quoting wherever it stands, and text after a closing quote
    // joins the same value; for example "a,b",3 splits into a,b and 3.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"'))
                value += line.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                value += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            values << value;
            value.clear();
        } else {
            value += c;
        }
    }
    // The last value is always added, so an empty line gives one empty value and a trailing comma
    // gives a trailing empty value.
    values << value;
    return values;
}

struct Schema
{
    dbase::FieldDefs fields;
    const dbase::CodePage* codePage = &dbase::CodePage::windows1252();
};

Schema readSchema(const QString& schemaPath)
{
    if (!QFileInfo::exists(schemaPath))
        throw Error(QStringLiteral("The schema file %1 of the text table is missing.")
                        .arg(QFileInfo(schemaPath).fileName()));
    Schema schema;
    dbase::FieldDefs& fields = schema.fields;
    for (const QString& line : linefile::read(schemaPath)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.compare(QLatin1String("CharSet"), Qt::CaseInsensitive) == 0) {
            if (line.mid(equals + 1)
                    .trimmed()
                    .compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0)
                schema.codePage = &dbase::CodePage::forLanguageDriver(kDosCodePage437);
            continue;
        }
        // Keys other than CharSet and Field… are ignored, so Filetype, Delimiter and Separator do
        // not change how the text is read.
        if (!key.startsWith(QLatin1String("Field"), Qt::CaseInsensitive))
            continue;
        const QStringList parts = line.mid(equals + 1).split(QLatin1Char(','));
        // A field line needs name, type, width and decimals; parts after the fourth are ignored,
        // and a width or decimals that is not a number becomes 0.
        if (parts.size() < 4)
            throw Error(QStringLiteral("The schema file %1 describes a field it cannot: %2")
                            .arg(QFileInfo(schemaPath).fileName(), line));
        // Fields keep the order of the lines, not the number after Field.
        fields.push_back({parts[0].trimmed(), typeOf(parts[1]), parts[2].trimmed().toInt(),
                          parts[3].trimmed().toInt()});
    }
    if (fields.empty())
        throw Error(QStringLiteral("The schema file %1 describes no fields.")
                        .arg(QFileInfo(schemaPath).fileName()));
    return schema;
}

} // namespace

bool canHold(char fieldType)
{
    return fieldType == 'C' || fieldType == 'N' || fieldType == 'F' || fieldType == 'D' ||
           fieldType == 'L';
}

QString textPathFor(const QString& chosen)
{
    const QFileInfo info(chosen);
    // "out" becomes "out.TXT" and "out.sch" becomes "out.TXT", keeping name and dot; any other
    // extension, such as "out.csv", is kept as chosen.
    if (info.suffix().isEmpty())
        return chosen + QStringLiteral(".TXT");
    if (info.suffix().compare(QLatin1String("SCH"), Qt::CaseInsensitive) == 0)
        return chosen.left(chosen.size() - 3) + QStringLiteral("TXT");
    return chosen;
}

QString schemaPathFor(const QString& textPath)
{
    const QFileInfo info(textPath);
    // Only the last extension is replaced: "a.b.TXT" gives "a.b.SCH" in the same folder.
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".SCH");
}

void write(const QString& textPath, const RowSet& rows)
{
    QStringList schema{QLatin1Char('[') + QFileInfo(textPath).completeBaseName().toUpper() +
                           QLatin1Char(']'),
                       QStringLiteral("CharSet=ANSIINTL"), QStringLiteral("Filetype=VARYING"),
                       QStringLiteral("Delimiter=\""), QStringLiteral("Separator=,")};
    for (std::size_t f = 0; f < rows.fields.size(); ++f) {
        const dbase::FieldDef& field = rows.fields[f];
        schema << QStringLiteral("Field%1=%2,%3,%4,%5,0")
                      .arg(f + 1)
                      .arg(field.name, QString::fromLatin1(typeName(field.type)))
                      .arg(field.length)
                      .arg(field.decimals);
    }
    QStringList lines;
    for (const std::vector<QVariant>& row : rows.rows) {
        QStringList values;
        // Each row needs at least as many values as there are fields; only C values are quoted,
        // the rest are written as their text.
        for (std::size_t f = 0; f < rows.fields.size(); ++f)
            values << (rows.fields[f].type == 'C' ? quoted(row[f].toString()) : row[f].toString());
        lines << values.join(QLatin1Char(','));
    }
    // The schema is written first, and an Error from either write becomes the same message naming
    // the text file.
    try {
        linefile::write(schemaPathFor(textPath), schema);
        linefile::write(textPath, lines);
    } catch (const Error&) {
        throw Error(QStringLiteral("Cannot create file %1").arg(textPath));
    }
}

Reader::Reader(const QString& textPath) : m_file(textPath)
{
    // The schema is read before the text is opened, so a missing schema is reported even when the
    // text is missing too.
    Schema schema = readSchema(schemaPathFor(textPath));
    m_fields = std::move(schema.fields);
    m_codePage = schema.codePage;
    if (!m_file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The text table %1 cannot be read: %2")
                        .arg(QFileInfo(textPath).fileName(), m_file.errorString()));
}

bool Reader::next(std::vector<QVariant>& row)
{
    QByteArray line;
    do {
        if (m_file.atEnd())
            return false;
        line = m_file.readLine();
        if (line.isEmpty() && m_file.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("The text table %1 cannot be read: %2")
                            .arg(QFileInfo(m_file.fileName()).fileName(), m_file.errorString()));
        // Every trailing CR and LF is stripped; a line left empty is skipped, so blank lines give
        // no row.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
    } while (line.isEmpty());
    const QStringList values = splitLine(m_codePage->decode(line));
    row.clear();
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        row.emplace_back(qsizetype(f) < values.size() ? values[qsizetype(f)] : QString());
    return true;
}

} // namespace kelvo::texttable
