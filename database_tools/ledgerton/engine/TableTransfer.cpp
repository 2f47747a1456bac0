/*
 * Shared steps of export and import: reading a cursor's rows into a RowSet, writing a RowSet as a
 * Paradox, text or dBASE table, moving one value between a QVariant and a cursor field, naming
 * export files by type, and building field mappings. currentRow turns a row into one QVariant per
 * field, a QByteArray for B and G fields and text for the rest. putValue does the reverse and
 * serves both exportRows and the import. A dBASE export runs every row through rowsLeftOut before
 * createTable, so a bad value throws before any file is made.
 */
#include "database_tools/ledgerton/engine/TableTransfer.h"

#include "database_tools/ledgerton/engine/ParadoxRows.h"
#include "database_tools/ledgerton/engine/TextTable.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FieldValue.h"
#include "platform/dbase/Session.h"

#include <QFileInfo>

namespace kelvo {
namespace transfer {
namespace {

bool isBlob(char type)
{
    return type == 'B' || type == 'G';
}

// With 25 problems, problemLines shows the first 20 and then "... and 5 more."
constexpr int kProblemsShown = 20;

// Every value of every row is checked before the file is made, as a Paradox
// export checks its rows: a row refused half way would leave part of a
// table, so a value no table may hold throws. Returns, per row, why the new
// table cannot hold its memos whole (empty: it can).
QStringList rowsLeftOut(const RowSet& rows, const QString& tableName)
{
    // Worked out once from the new table's fields, then applied to every memo.
    const bool dbase4Memo = dbase::newTableUsesDbase4Memo(rows.fields);
    QStringList problems;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        QString problem;
        try {
            for (std::size_t f = 0; f < rows.fields.size(); ++f) {
                const dbase::FieldDef& field = rows.fields[f];
                const QString text = rows.rows[r][f].toString();
                dbase::checkFieldValue(field, text, *rows.codePage, tableName);
                // Only the first memo problem of a row is kept. A memo the table cannot hold whole
                // leaves the row out instead of stopping the export.
                if (field.type == 'M' && problem.isEmpty()) {
                    try {
                        dbase::requireWholeMemo(field, rows.codePage->encode(text), dbase4Memo,
                                                tableName);
                    } catch (const Error& e) {
                        problem =
                            QStringLiteral("Row %1: %2").arg(QString::number(r + 1), e.text());
                    }
                }
            }
        } catch (const Error& e) {
            throw Error(QStringLiteral("Row %1: %2 Nothing was written.").arg(r + 1).arg(e.text()));
        }
        // One entry for every row, empty ones included, so exportRows can index it by row number.
        problems << problem;
    }
    return problems;
}

} // namespace

QString problemLines(const QStringList& problems)
{
    QString text = problems.mid(0, kProblemsShown).join(QLatin1Char('\n'));
    if (problems.size() > kProblemsShown)
        text += QStringLiteral("\n... and %1 more.").arg(problems.size() - kProblemsShown);
    return text;
}

std::vector<QVariant> currentRow(const dbase::Cursor& cursor)
{
    std::vector<QVariant> row;
    const dbase::FieldDefs& fields = cursor.fieldDefs();
    for (int f = 0; f < int(fields.size()); ++f) {
        if (isBlob(fields[std::size_t(f)].type))
            row.emplace_back(cursor.blobBytes(fields[std::size_t(f)].name));
        else
            row.emplace_back(cursor.fieldText(f));
    }
    return row;
}

void putValue(dbase::Cursor& cursor, int field, const QVariant& value)
{
    const dbase::FieldDef& def = cursor.fieldDefs()[std::size_t(field)];
    if (isBlob(def.type))
        cursor.setBlobBytes(def.name, value.toByteArray());
    else
        cursor.setFieldText(field, value.toString());
}

QString extensionOf(ExportType type)
{
    switch (type) {
    case ExportType::Paradox:
        return QStringLiteral(".DB");
    case ExportType::DBase:
        return QStringLiteral(".DBF");
    case ExportType::Ascii:
        return QStringLiteral(".TXT");
    }
    return {};
}

std::optional<ExportType> typeOfFile(const QString& path)
{
    // The suffix is upper-cased and prefixed with a dot. "a.dbf" gives ".DBF", which is DBase; an
    // unknown suffix gives nullopt.
    for (ExportType type : {ExportType::Paradox, ExportType::DBase, ExportType::Ascii})
        if (QLatin1Char('.') + QFileInfo(path).suffix().toUpper() == extensionOf(type))
            return type;
    return std::nullopt;
}

QString withExtension(const QString& name, ExportType type)
{
    const QFileInfo info(name);
    // Only the last suffix is replaced. "x.old.dbf" as Paradox gives "x.old.DB", and "orders"
    // gives "orders.DB".
    const QString base =
        info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    return base + extensionOf(type);
}

RowSet readRows(dbase::Cursor& source, std::optional<int> count)
{
    RowSet rows;
    rows.fields = source.fieldDefs();
    rows.codePage = &source.table()->codePage();
    const dbase::Bookmark start = source.bookmark();
    // Without a count, reading starts at the first row. With a count it starts at the current row,
    // so count 10 from row 5 reads rows 5 to 14 at most.
    if (!count)
        source.first();
    for (int n = 0; !source.isEmpty() && (!count || n < *count); ++n) {
        rows.rows.push_back(currentRow(source));
        source.next();
        if (source.eof())
            break;
    }
    // The cursor returns to where it stood, if that position was valid.
    if (start.isValid())
        source.gotoBookmark(start);
    return rows;
}

ExportResult exportRows(dbase::Session& session, const RowSet& rows, const QString& path,
                        ExportType type, const Progress& progress)
{
    if (type == ExportType::Paradox)
        return {paradoxrows::write(path, rows, progress), {}};
    if (type == ExportType::Ascii) {
        // A text export keeps only the fields texttable can hold. The kept indexes pick each row's
        // values in the same order.
        RowSet text;
        std::vector<std::size_t> kept;
        for (std::size_t f = 0; f < rows.fields.size(); ++f)
            if (texttable::canHold(rows.fields[f].type)) {
                text.fields.push_back(rows.fields[f]);
                kept.push_back(f);
            }
        for (const auto& row : rows.rows) {
            std::vector<QVariant> values;
            for (std::size_t f : kept)
                values.push_back(row[f]);
            text.rows.push_back(std::move(values));
        }
        const QString textPath = texttable::textPathFor(path);
        texttable::write(textPath, text);
        // The reported path is the text file's path, which may differ from the path asked for.
        return {textPath, {}};
    }
    // Run before createTable, so a value that cannot be stored throws while no table file exists.
    const QStringList problems = rowsLeftOut(rows, QFileInfo(path).fileName());
    ExportResult result{path, {}};
    session.createTable(path, rows.fields, {}, *rows.codePage);
    dbase::Cursor out(session, QString(), path);
    out.open();
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        // Rows whose memos cannot be held whole are skipped and listed. Progress counts row
        // positions, so skipped rows make it jump ahead.
        if (!problems[qsizetype(r)].isEmpty()) {
            result.leftOut << problems[qsizetype(r)];
            continue;
        }
        out.append();
        for (int f = 0; f < int(rows.fields.size()); ++f)
            putValue(out, f, rows.rows[r][std::size_t(f)]);
        out.post();
        if (progress)
            progress(qint64(r + 1), qint64(rows.rows.size()));
    }
    return result;
}

std::vector<MappingRow> buildMapping(const QStringList& sourceFields,
                                     const QStringList& destinationFields)
{
    std::vector<MappingRow> rows;
    for (const QString& source : sourceFields) {
        QString destination;
        // Destination names compare ignoring case, and the last match wins. With no match the
        // destination stays empty.
        for (const QString& d : destinationFields)
            if (d.compare(source, Qt::CaseInsensitive) == 0)
                destination = d;
        rows.push_back({source, destination});
    }
    return rows;
}

QStringList mappingList(const std::vector<MappingRow>& rows)
{
    QStringList lines;
    for (const MappingRow& row : rows)
        if (!row.source.trimmed().isEmpty() && !row.destination.trimmed().isEmpty())
            lines << row.destination.trimmed() + QLatin1Char('=') + row.source.trimmed();
    return lines;
}

} // namespace transfer

QString ExportResult::report() const
{
    // With nothing left out, only the success line is returned.
    if (leftOut.isEmpty())
        return QStringLiteral("Table %1 successfully created.").arg(path);
    return QStringLiteral("Table %1 created without %2 of the rows, which it cannot hold "
                          "whole:\n\n")
               .arg(path, QString::number(leftOut.size())) +
           transfer::problemLines(leftOut);
}

} // namespace kelvo
