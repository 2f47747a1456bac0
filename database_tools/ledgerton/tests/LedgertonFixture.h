#pragma once

#include "database_tools/ledgerton/engine/CursorRegistry.h"
#include "database_tools/ledgerton/engine/TableBrowser.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Session.h"

#include <QTemporaryDir>
#include <vector>

namespace kelvo::test {

// A suite root whose alias KELVODATA names a data folder of small tables.
class LedgertonFixture
{
public:
    LedgertonFixture();

    QString dataFolder() const;
    QString path(const QString& name) const;
    dbase::Session& session() { return m_session; }
    CursorRegistry& registry() { return m_registry; }
    const Clock& clock() const { return m_clock; }

    // A table with the given fields and rows (texts in field order).
    void makeTable(const QString& name, const dbase::FieldDefs& fields,
                   const std::vector<QStringList>& rows, const dbase::IndexTags& tags = {});
    // The rows that are not deleted, as texts in field order, in physical order.
    std::vector<QStringList> rowsOf(const QString& name);
    // Fails the test unless python's dbfread, in the code page the table's
    // header names, reads the rows rowsOf() gives: what outside tools see.
    // Its character and memo fields are compared; it reads the others its own way.
    void expectReadByDbfread(const QString& name);
    // The same for every dBASE table of the data folder.
    void expectEveryTableReadByDbfread();
    // A window on KELVODATA with the table open.
    std::unique_ptr<TableBrowser> browse(const QString& table);

private:
    QTemporaryDir m_dir;
    ManualClock m_clock;
    dbase::Session m_session;
    CursorRegistry m_registry;
};

} // namespace kelvo::test
