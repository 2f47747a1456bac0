/*
 * Puts three kinds of file behind one row-by-row interface. openSourceTable chooses a dBASE
 * cursor, a Paradox reader or a text reader from the file's type. Callers then call next until it
 * returns false, and use done and total to report progress. Paradox fields and values are
 * converted to dBASE ones as each row is read.
 */
#include "database_tools/ledgerton/engine/SourceTable.h"

#include "database_tools/ledgerton/engine/ParadoxRows.h"
#include "database_tools/ledgerton/engine/TableTransfer.h"
#include "database_tools/ledgerton/engine/TextTable.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/paradox/ParadoxTable.h"

#include <QFileInfo>

namespace kelvo {
namespace {

class DbaseSource final : public SourceTable
{
public:
    DbaseSource(dbase::Session& session, const QString& path) : m_cursor(session, QString(), path)
    {
        m_cursor.open();
    }
    const dbase::FieldDefs& fields() const override { return m_cursor.fieldDefs(); }
    // The first call reads where the freshly opened cursor stands. Each later call advances the
    // cursor first.
    bool next(std::vector<QVariant>& row) override
    {
        if (m_started)
            m_cursor.next();
        m_started = true;
        // An empty table, or a cursor past the last record, ends the rows.
        if (m_cursor.isEmpty() || m_cursor.eof())
            return false;
        row = transfer::currentRow(m_cursor);
        ++m_done;
        return true;
    }
    qint64 done() const override { return m_done; }
    qint64 total() const override { return m_cursor.recordCount(); }

private:
    dbase::Cursor m_cursor;
    bool m_started = false;
    qint64 m_done = 0;
};

// Reads row by row from the .DB, so a large table is never held whole.
class ParadoxSource final : public SourceTable
{
public:
    explicit ParadoxSource(const QString& path) : m_table(path)
    {
        // One dBASE field per Paradox field, in the same order, so index f matches in both.
        for (const paradox::Field& field : m_table.fields())
            m_fields.push_back(paradoxrows::dbaseField(field));
    }
    const dbase::FieldDefs& fields() const override { return m_fields; }
    bool next(std::vector<QVariant>& row) override
    {
        // Rows are fetched by index, one at a time, so only the current row is held.
        if (m_next >= m_table.rowCount())
            return false;
        const paradox::Row values = m_table.row(m_next++);
        row.clear();
        for (std::size_t f = 0; f < values.size(); ++f)
            row.push_back(paradoxrows::dbaseValue(values[f], m_table.fields()[f]));
        return true;
    }
    qint64 done() const override { return m_next; }
    qint64 total() const override { return m_table.rowCount(); }

private:
    paradox::ParadoxTable m_table;
    dbase::FieldDefs m_fields;
    int m_next = 0;
};

class TextSource final : public SourceTable
{
public:
    explicit TextSource(const QString& path) : m_reader(path) {}
    const dbase::FieldDefs& fields() const override { return m_reader.fields(); }
    bool next(std::vector<QVariant>& row) override { return m_reader.next(row); }
    // For a text file, progress is counted in bytes read out of the file size, not in rows.
    qint64 done() const override { return m_reader.bytesRead(); }
    qint64 total() const override { return m_reader.size(); }

private:
    texttable::Reader m_reader;
};

} // namespace

std::unique_ptr<SourceTable> openSourceTable(dbase::Session& session, const QString& path)
{
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("File %1 does not exist").arg(path));
    // A file whose type is not recognised is opened as a dBASE table.
    const std::optional<ExportType> type = transfer::typeOfFile(path);
    if (type == ExportType::Paradox)
        return std::make_unique<ParadoxSource>(path);
    if (type == ExportType::Ascii)
        return std::make_unique<TextSource>(path);
    return std::make_unique<DbaseSource>(session, path);
}

QStringList sourceFieldNames(dbase::Session& session, const QString& path)
{
    // The source is opened only to read its field names, and throws as openSourceTable does.
    const std::unique_ptr<SourceTable> source = openSourceTable(session, path);
    QStringList names;
    for (const auto& field : source->fields())
        names << field.name;
    return names;
}

} // namespace kelvo
