// An import of the database utility from a table another program left: the
// first byte chooses the source's kind (dBASE with its .dbt, Paradox with its
// .MB, text with its .SCH), the parts after it are the source's files. The
// rows go by position into a fresh dBASE table of text, number, date,
// logical, memo and binary fields. A dBASE source is read plainly, apart from
// the import, from its format, and each of its live rows worked out by the
// table layer's value rules: a row with a value its field refuses is named in
// the report and written nowhere, any other is appended whole, each field
// holding the bytes the rules give, as a plain reading of the written table
// (and its memo file) shows. Paradox and text sources, which have no plain
// reader here, are checked for the report's counts agreeing.
#include "database_tools/ledgerton/engine/SourceTable.h"
#include "database_tools/ledgerton/engine/TableImport.h"
#include "database_tools/ledgerton/engine/TableTransfer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "fuzz/oracle/PlainCell.h"
#include "fuzz/oracle/PlainMemo.h"
#include "fuzz/oracle/Windows1252.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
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

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isBinary(char type)
{
    return type == 'B' || type == 'G';
}

// A source's rows, each value text (a QString) or, from a binary field,
// bytes; complete when every row of the source could be read plainly.
struct PlainSource
{
    std::vector<std::vector<QVariant>> rows;
    bool complete = true;
};

// A dBASE table read from its format: the live rows (deletion flag not
// "*"); a character field's text without its trailing padding, a number,
// date or logical as stored without blanks around it, a memo's text or
// bytes from the memo file. nullopt when the plain reading cannot read the
// table or its language driver names a code page other than Windows-1252.
std::optional<PlainSource> plainDbase(const QString& dbf, const QString& dbt)
{
    PlainDbf table;
    QString why;
    const QByteArray bytes = readAll(dbf);
    if (!table.load(dbf, why))
        return std::nullopt;
    const auto driver = static_cast<unsigned char>(bytes.at(29));
    for (const unsigned char other : {0x01, 0x02, 0x64, 0x65, 0xC8, 0xC9})
        if (driver == other)
            return std::nullopt;
    const bool dbase4 = static_cast<unsigned char>(bytes.at(0)) == 0x8B;
    const QByteArray memo = readAll(dbt);
    PlainSource source;
    for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        if (table.isDeleted(recno))
            continue;
        std::vector<QVariant> row;
        for (const PlainDbf::Field& field : table.fields()) {
            const QByteArray raw = table.value(recno, field);
            if (field.type == 'M' || isBinary(field.type)) {
                const auto stored = fuzz::oracle::plainMemoText(memo, dbase4, raw);
                if (!stored) {
                    source.complete = false;
                    return source;
                }
                row.emplace_back(isBinary(field.type)
                                     ? QVariant(*stored)
                                     : QVariant(fuzz::oracle::decodeWindows1252(*stored)));
            } else if (field.type == 'N' || field.type == 'F' || field.type == 'D' ||
                       field.type == 'L') {
                row.emplace_back(QString::fromLatin1(raw).trimmed());
            } else {
                // Some writers pad with zero bytes.
                QByteArray text = raw;
                while (text.endsWith(' ') || text.endsWith('\0'))
                    text.chop(1);
                row.emplace_back(fuzz::oracle::decodeWindows1252(text));
            }
        }
        source.rows.push_back(row);
    }
    return source;
}

// The schema's fields of a text table: NAME,TYPE,width,decimals,0 after
// "FieldN=", N counting from 1; nullopt for a schema that uses another
// delimiter or separator than '"' and ',', or a code page other than
// Windows-1252 ("ascii" names DOS 437).
std::optional<QStringList> plainSchemaTypes(const QByteArray& schema)
{
    QStringList types;
    for (const QByteArray& rawLine : schema.split('\n')) {
        const QString line = QString::fromLatin1(rawLine).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (equals < 0)
            continue;
        if ((key.compare(QLatin1String("Delimiter"), Qt::CaseInsensitive) == 0 && value != u'"') ||
            (key.compare(QLatin1String("Separator"), Qt::CaseInsensitive) == 0 && value != u',') ||
            (key.compare(QLatin1String("CharSet"), Qt::CaseInsensitive) == 0 &&
             value.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0))
            return std::nullopt;
        if (key.compare(QStringLiteral("Field%1").arg(types.size() + 1), Qt::CaseInsensitive) == 0)
            types << value.section(u',', 1, 1).trimmed().toUpper();
        else if (key.startsWith(QLatin1String("Field"), Qt::CaseInsensitive))
            return std::nullopt; // out of order
    }
    for (const QString& type : types)
        if (type != QLatin1String("CHAR") && type != QLatin1String("FLOAT") &&
            type != QLatin1String("DATE") && type != QLatin1String("BOOL"))
            return std::nullopt;
    return types;
}

// One line of a text table: fields split by commas, a field in double
// quotes taken whole (two quotes inside for one); nullopt for a line that
// does not read so.
std::optional<QStringList> plainTextLine(const QString& line)
{
    QStringList fields;
    qsizetype at = 0;
    for (;;) {
        QString field;
        if (at < line.size() && line[at] == u'"') {
            for (++at;; ++at) {
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] != u'"') {
                    field += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == u'"') {
                    field += u'"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            if (at < line.size() && line[at] != u',')
                return std::nullopt;
        } else {
            const qsizetype end = line.indexOf(u',', at);
            field = line.mid(at, end < 0 ? -1 : end - at);
            if (field.contains(u'"'))
                return std::nullopt;
            at = end < 0 ? line.size() : end;
        }
        fields << field;
        if (at >= line.size())
            return fields;
        ++at; // the comma
    }
}

// A text table read from its format: one row per line ended by CR LF, in
// Windows-1252; a missing field is empty. nullopt where the plain reading
// cannot tell the rows (a line ending otherwise, a line it cannot read, more
// fields than the schema names).
std::optional<PlainSource> plainText(const QString& txt, const QString& sch)
{
    const auto types = plainSchemaTypes(readAll(sch));
    QByteArray text = readAll(txt);
    if (!types || types->isEmpty())
        return std::nullopt;
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        return std::nullopt;
    text.chop(2);
    PlainSource source;
    const QList<QByteArray> lines = text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        if (i + 1 < lines.size() && !bytes.endsWith('\r'))
            return std::nullopt;
        if (i + 1 < lines.size())
            bytes.chop(1);
        if (bytes.contains('\r'))
            return std::nullopt;
        const auto fields = plainTextLine(fuzz::oracle::decodeWindows1252(bytes));
        if (!fields || fields->size() > types->size())
            return std::nullopt;
        std::vector<QVariant> row;
        for (qsizetype f = 0; f < types->size(); ++f)
            row.emplace_back(f < fields->size() ? (*fields)[f] : QString());
        source.rows.push_back(row);
    }
    return source;
}

// What one destination field holds after a value: its record bytes, or for
// a memo or binary field the memo's bytes. nullopt: the value is refused.
struct Cell
{
    QByteArray bytes;
    bool inMemo = false;
};

std::optional<Cell> expectedCell(const dbase::FieldDef& def, const QVariant* value)
{
    // Text goes into a binary field as its UTF-8 bytes, bytes into a text
    // field as UTF-8 text.
    const bool bytesGiven = value && value->typeId() == QMetaType::QByteArray;
    const QString text = !value       ? QString()
                         : bytesGiven ? QString::fromUtf8(value->toByteArray())
                                      : value->toString();
    if (def.type == 'B')
        return Cell{bytesGiven ? value->toByteArray() : text.toUtf8(), true};
    if (def.type == 'M') {
        const auto bytes = fuzz::oracle::encodeWindows1252(text);
        if (!bytes)
            return std::nullopt;
        return Cell{*bytes, true};
    }
    const auto bytes = fuzz::oracle::plainCell(def.type, def.length, def.decimals, text);
    if (!bytes)
        return std::nullopt;
    return Cell{*bytes, false};
}

// A row's values for a report, each byte that is no plain text escaped.
QString shown(const std::vector<QVariant>& row)
{
    QStringList values;
    for (const QVariant& value : row)
        values << QString::fromLatin1(value.toString().toUtf8().toPercentEncoding(" "));
    return values.join(u'|');
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// The rows of the source as the destination must hold them: nullopt for a
// row refused.
std::vector<std::optional<std::vector<Cell>>> expectedRows(const PlainSource& source)
{
    std::vector<std::optional<std::vector<Cell>>> rows;
    for (const auto& values : source.rows) {
        std::vector<Cell> cells;
        for (std::size_t f = 0; f < kDestination.size(); ++f) {
            const auto cell =
                expectedCell(kDestination[f], f < values.size() ? &values[f] : nullptr);
            if (!cell)
                break;
            cells.push_back(*cell);
        }
        if (cells.size() == kDestination.size())
            rows.emplace_back(cells);
        else
            rows.emplace_back();
    }
    return rows;
}

// The written table read plainly against the rows expected; the import may
// have ended early (ended: it threw), leaving the rows before.
void checkWritten(const QString& dbf, const QString& dbt, const ImportResult* result,
                  const PlainSource& source)
{
    const auto rows = expectedRows(source);
    if (result && source.complete) {
        if (result->read != int(rows.size()))
            fail(QStringLiteral("%1 rows read of %2").arg(result->read).arg(rows.size()));
        qsizetype problem = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString named = QStringLiteral("Row %1: ").arg(i + 1);
            const bool refused =
                problem < result->problems.size() && result->problems[problem].startsWith(named);
            if (refused != !rows[i])
                fail(QStringLiteral("row %1 %2: %3")
                         .arg(i + 1)
                         .arg(refused ? QStringLiteral("refused")
                                      : QStringLiteral("taken, though the rules refuse it"))
                         .arg(shown(source.rows[i])));
            problem += refused ? 1 : 0;
        }
        if (problem != result->problems.size())
            fail(QStringLiteral("problems no row gave"));
    }
    PlainDbf written;
    QString why;
    if (!written.load(dbf, why))
        std::abort();
    const bool dbase4 = static_cast<unsigned char>(readAll(dbf).at(0)) == 0x8B;
    const QByteArray memo = readAll(dbt);
    std::uint32_t recno = 0;
    for (const auto& row : rows) {
        if (!row)
            continue;
        if (++recno > written.recordCount()) {
            if (result && source.complete)
                std::abort(); // a row accepted but not written
            return;
        }
        if (written.isDeleted(recno))
            std::abort();
        for (qsizetype f = 0; f < written.fields().size(); ++f) {
            const Cell& cell = (*row)[std::size_t(f)];
            const QByteArray value = written.value(recno, written.fields()[f]);
            if (cell.inMemo ? fuzz::oracle::plainMemoText(memo, dbase4, value) != cell.bytes
                            : value != cell.bytes)
                fail(QStringLiteral("row %1 field %2: %3 instead of %4")
                         .arg(recno)
                         .arg(f)
                         .arg(QString::fromLatin1(value.toHex()),
                              QString::fromLatin1(cell.bytes.toHex())));
        }
    }
    if (source.complete && recno != written.recordCount())
        std::abort(); // a row written that no source row gave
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
    const std::optional<PlainSource> plain =
        names[0].endsWith(QLatin1String(".dbf"))
            ? plainDbase(scratch.path(names[0]), scratch.path(names[1]))
        : names[0].endsWith(QLatin1String(".TXT"))
            ? plainText(scratch.path(names[0]), scratch.path(names[1]))
            : std::nullopt;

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
    if (result && (result->appended + result->rejected != result->read ||
                   result->problems.size() != result->rejected))
        std::abort();
    if (plain)
        checkWritten(destination, scratch.path(QStringLiteral("dest.dbt")),
                     result ? &*result : nullptr, *plain);
    return 0;
}
