#include "database_tools/ledgerton/engine/TableTransfer.h"

#include "database_tools/ledgerton/engine/ParadoxRows.h"
#include "database_tools/ledgerton/engine/TextTable.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"

#include <QFileInfo>
#include <QHash>

namespace kelvo::transfer {
namespace {

bool isBlob(char type)
{
    return type == 'B' || type == 'G';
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

// Destination field index -> source field index.
std::vector<std::pair<int, int>> pairsOf(const dbase::Cursor& destination, const RowSet& rows,
                                         const QStringList& mapping)
{
    std::vector<std::pair<int, int>> pairs;
    const int destinationCount = destination.fieldCount();
    if (mapping.isEmpty()) {
        for (int f = 0; f < std::min(destinationCount, int(rows.fields.size())); ++f)
            pairs.emplace_back(f, f);
        return pairs;
    }
    for (const QString& line : mapping) {
        const QString dst = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString src = line.section(QLatin1Char('='), 1).trimmed();
        int s = -1;
        for (int f = 0; f < int(rows.fields.size()); ++f)
            if (rows.fields[std::size_t(f)].name.compare(src, Qt::CaseInsensitive) == 0)
                s = f;
        const int d = destination.table()->fieldIndex(dst);
        if (s < 0 || d < 0)
            throw Error(QStringLiteral("The field mapping %1 names a field that does not exist.")
                            .arg(line));
        pairs.emplace_back(d, s);
    }
    return pairs;
}

} // namespace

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
    for (ExportType type : {ExportType::Paradox, ExportType::DBase, ExportType::Ascii})
        if (QLatin1Char('.') + QFileInfo(path).suffix().toUpper() == extensionOf(type))
            return type;
    return std::nullopt;
}

QString withExtension(const QString& name, ExportType type)
{
    const QFileInfo info(name);
    const QString base =
        info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    return base + extensionOf(type);
}

RowSet readRows(dbase::Cursor& source, std::optional<int> count)
{
    RowSet rows;
    rows.fields = source.fieldDefs();
    const dbase::Bookmark start = source.bookmark();
    if (!count)
        source.first();
    for (int n = 0; !source.isEmpty() && (!count || n < *count); ++n) {
        rows.rows.push_back(currentRow(source));
        source.next();
        if (source.eof())
            break;
    }
    if (start.isValid())
        source.gotoBookmark(start);
    return rows;
}

QString exportRows(dbase::Session& session, const RowSet& rows, const QString& path,
                   ExportType type, const Progress& progress)
{
    if (type == ExportType::Paradox)
        return paradoxrows::write(path, rows, progress);
    if (type == ExportType::Ascii) {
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
        return textPath;
    }
    session.createTable(path, rows.fields);
    dbase::Cursor out(session, QString(), path);
    out.open();
    for (const auto& row : rows.rows) {
        out.append();
        for (int f = 0; f < int(rows.fields.size()); ++f)
            putValue(out, f, row[std::size_t(f)]);
        out.post();
        if (progress)
            progress(out.recordCount(), qint64(rows.rows.size()));
    }
    return path;
}

RowSet readSourceTable(dbase::Session& session, const QString& path, int limit)
{
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("File %1 does not exist").arg(path));
    const std::optional<ExportType> type = typeOfFile(path);
    if (type == ExportType::Paradox)
        return paradoxrows::read(path, limit);
    if (type == ExportType::Ascii)
        return texttable::read(path, limit);
    dbase::Cursor source(session, QString(), path);
    source.open();
    return readRows(source, limit > 0 ? std::optional<int>(limit) : std::nullopt);
}

std::vector<MappingRow> buildMapping(const QStringList& sourceFields,
                                     const QStringList& destinationFields)
{
    std::vector<MappingRow> rows;
    for (const QString& source : sourceFields) {
        QString destination;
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

int importRows(dbase::Session& session, const QString& destinationPath, const QString& keyField,
               const RowSet& rows, ImportMode mode, const QStringList& mapping,
               const Progress& progress)
{
    dbase::Cursor out(session, QString(), destinationPath);
    out.open();
    const auto pairs = pairsOf(out, rows, mapping);
    QHash<QString, std::uint32_t> existing;
    int keySource = -1;
    if (mode != ImportMode::Append) {
        const int key = keyField.isEmpty() ? -1 : out.table()->fieldIndex(keyField);
        for (const auto& [d, s] : pairs)
            if (d == key)
                keySource = s;
        if (key < 0 || keySource < 0)
            throw Error(QStringLiteral("Update needs an index of the destination table whose "
                                       "field the import fills."));
        for (out.first(); !out.isEmpty() && !out.eof(); out.next())
            existing.insert(out.fieldText(key), out.recNo());
    }
    int written = 0;
    for (const auto& row : rows.rows) {
        if (progress)
            progress(qint64(&row - rows.rows.data()) + 1, qint64(rows.rows.size()));
        const auto match =
            keySource < 0 ? existing.end() : existing.find(row[std::size_t(keySource)].toString());
        if (match != existing.end()) {
            out.gotoBookmark({match.value()});
            out.edit();
        } else if (mode == ImportMode::Update) {
            continue;
        } else {
            out.append();
        }
        for (const auto& [d, s] : pairs)
            putValue(out, d, row[std::size_t(s)]);
        out.post();
        ++written;
    }
    return written;
}

} // namespace kelvo::transfer
