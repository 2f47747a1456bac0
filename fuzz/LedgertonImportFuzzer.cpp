// An import of the database utility from a table another program left: the
// first byte chooses the source's kind (dBASE with its .dbt, Paradox with its
// .MB, text with its .SCH), the parts after it are the source's files. The
// rows go by position into a fresh dBASE table of text, number, date,
// logical, memo and binary fields. Read plainly, each source row either
// has a value its field refuses, and is then named in the report and
// written nowhere, or is appended whole: every field holds what storing its
// value alone gives.
#include "database_tools/ledgerton/engine/SourceTable.h"
#include "database_tools/ledgerton/engine/TableImport.h"
#include "database_tools/ledgerton/engine/TableTransfer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FieldValue.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/Table.h"

#include <QStringList>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace kelvo;

const dbase::FieldDefs kDestination = {
    {QStringLiteral("NAME"), 'C', 12, 0},  {QStringLiteral("AMOUNT"), 'N', 8, 2},
    {QStringLiteral("WHEN"), 'D', 8, 0},   {QStringLiteral("OK"), 'L', 1, 0},
    {QStringLiteral("NOTES"), 'M', 10, 0}, {QStringLiteral("DATA"), 'B', 10, 0}};

const QStringList kSources[] = {{QStringLiteral("src.dbf"), QStringLiteral("src.dbt")},
                                {QStringLiteral("SRC.DB"), QStringLiteral("SRC.MB")},
                                {QStringLiteral("src.TXT"), QStringLiteral("src.SCH")}};

// The source rows read plainly: nullopt for a row a field refuses.
std::vector<std::optional<std::vector<QVariant>>>
plainRows(dbase::Session& session, const QString& path, const dbase::Cursor& out)
{
    std::vector<std::optional<std::vector<QVariant>>> rows;
    const auto source = openSourceTable(session, path);
    std::vector<QVariant> row;
    try {
        while (source->next(row)) {
            bool fits = true;
            for (int f = 0; f < std::min(int(row.size()), int(kDestination.size())); ++f) {
                const char type = kDestination[std::size_t(f)].type;
                try {
                    if (type != 'B')
                        out.checkFieldText(f, row[std::size_t(f)].toString());
                } catch (const Error&) {
                    fits = false;
                }
            }
            rows.push_back(fits ? std::optional(row) : std::nullopt);
        }
    } catch (const Error&) {
        // A row that cannot be read ends the import too.
    }
    return rows;
}

void checkRow(const dbase::Cursor& out, const std::vector<QVariant>& row)
{
    const dbase::Table& table = *out.table();
    for (int f = 0; f < std::min(int(row.size()), int(kDestination.size())); ++f) {
        const dbase::FieldDef& def = kDestination[std::size_t(f)];
        const QVariant& value = row[std::size_t(f)];
        const bool same =
            def.type == 'B' ? out.blobBytes(def.name) == value.toByteArray()
            // A character the table's code page lacks is kept as '?', as in a text field.
            : def.type == 'M'
                ? out.fieldText(f) ==
                      table.codePage().decode(table.codePage().encode(value.toString()))
                : out.fieldBytes(def.name) ==
                      dbase::fieldCell(def, value.toString(), table.codePage(), table.fileName());
        if (!same)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    static ManualClock clock;
    if (size < 1)
        return 0;
    const QStringList& names = kSources[data[0] % std::size(kSources)];
    scratch.putParts(names, fuzz::splitParts(data + 1, size - 1, 2));
    const QString destination = scratch.path(QStringLiteral("dest.dbf"));
    dbase::Session session(dbase::AliasStore(scratch.path(QStringLiteral("a.ini"))), clock);
    session.createTable(destination, kDestination);

    std::unique_ptr<SourceTable> source;
    try {
        source = openSourceTable(session, scratch.path(names[0]));
    } catch (const Error&) {
        return 0; // not a table: refused with a message
    }
    std::optional<ImportResult> result;
    try {
        result =
            transfer::importRows(session, destination, QString(), *source, ImportMode::Append, {});
    } catch (const Error&) {
        // A source row that cannot be read ends the import, the rows before it written.
    }
    dbase::Cursor out(session, QString(), destination);
    out.open();
    const auto rows = plainRows(session, scratch.path(names[0]), out);
    QStringList named;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i])
            named << QStringLiteral("Row %1: ").arg(i + 1);
    if (result &&
        (result->read != int(rows.size()) || result->appended + result->rejected != result->read ||
         result->problems.size() != named.size()))
        std::abort();
    for (qsizetype i = 0; result && i < named.size(); ++i)
        if (!result->problems[i].startsWith(named[i]))
            std::abort();
    // The accepted rows, whole and in order; nothing of a refused one.
    out.first();
    for (const auto& row : rows) {
        if (!row)
            continue;
        if (out.eof()) {
            if (result)
                std::abort();
            break; // the import ended at a row it could not read
        }
        checkRow(out, *row);
        out.next();
    }
    if (!out.eof())
        std::abort();
    return 0;
}
