#include "database_tools/ledgerton/tests/LedgertonFixture.h"

#include "platform/dbase/Cursor.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>

namespace kelvo::test {

LedgertonFixture::LedgertonFixture()
    : m_session(dbase::AliasStore::inSuiteRoot(m_dir.path()), m_clock)
{
    QDir().mkpath(dataFolder());
    m_session.aliases().defineAlias(QStringLiteral("KELVODATA"),
                                    {QStringLiteral("PATH=") + dataFolder()});
    m_session.aliases().save();
}

QString LedgertonFixture::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString LedgertonFixture::path(const QString& name) const
{
    return QDir(dataFolder()).filePath(name);
}

void LedgertonFixture::makeTable(const QString& name, const dbase::FieldDefs& fields,
                                 const std::vector<QStringList>& rows, const dbase::IndexTags& tags)
{
    demo::writeTable(path(name), fields, rows, m_clock, tags);
}

std::vector<QStringList> LedgertonFixture::rowsOf(const QString& name)
{
    dbase::Cursor c(m_session, QString(), path(name));
    c.open();
    std::vector<QStringList> rows;
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
        QStringList row;
        for (int f = 0; f < c.fieldCount(); ++f)
            row << c.fieldText(f);
        rows.push_back(row);
    }
    return rows;
}

std::unique_ptr<TableBrowser> LedgertonFixture::browse(const QString& table)
{
    auto browser = std::make_unique<TableBrowser>(m_session, m_registry);
    browser->setDatabase(QStringLiteral("KELVODATA"));
    browser->openTable(table);
    return browser;
}

} // namespace kelvo::test
