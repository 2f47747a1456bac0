#include "database_tools/ledgerton/engine/SourceTable.h"

#include "database_tools/ledgerton/engine/TableTransfer.h"
#include "database_tools/ledgerton/engine/TextTable.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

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
    bool next(std::vector<QVariant>& row) override
    {
        if (m_started)
            m_cursor.next();
        m_started = true;
        if (m_cursor.isEmpty() || m_cursor.eof())
            return false;
        row = transfer::currentRow(m_cursor);
        return true;
    }

private:
    dbase::Cursor m_cursor;
    bool m_started = false;
};

class TextSource final : public SourceTable
{
public:
    explicit TextSource(const QString& path) : m_reader(path) {}
    const dbase::FieldDefs& fields() const override { return m_reader.fields(); }
    bool next(std::vector<QVariant>& row) override { return m_reader.next(row); }

private:
    texttable::Reader m_reader;
};

} // namespace

std::unique_ptr<SourceTable> openSourceTable(dbase::Session& session, const QString& path)
{
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("File %1 does not exist").arg(path));
    const std::optional<ExportType> type = transfer::typeOfFile(path);
    if (type == ExportType::Paradox)
        transfer::refuseParadox(path);
    if (type == ExportType::Ascii)
        return std::make_unique<TextSource>(path);
    return std::make_unique<DbaseSource>(session, path);
}

} // namespace kelvo
