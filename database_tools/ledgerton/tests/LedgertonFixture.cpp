/*
 * Builds a throwaway suite root in a temporary folder whose alias KELVODATA points at its data
 * subfolder, writes small tables there, and reads them back both through this code's cursor and
 * through python's dbfread. The session lives on the fixture, so every table made, read or browsed
 * goes through the same aliases and clock.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"

#include "platform/dbase/Cursor.h"
#include "tools/demodata/TableFixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace kelvo::test {

// m_dir and m_clock are declared before m_session, so they exist when the session is built from
// them.
LedgertonFixture::LedgertonFixture()
    : m_session(dbase::AliasStore::inSuiteRoot(m_dir.path()), m_clock)
{
    QDir().mkpath(dataFolder());
    // The alias is saved to the suite root's store as well as defined in the session.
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
    // The isEmpty check ends the walk at once on an empty table, which gives no rows.
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
        QStringList row;
        for (int f = 0; f < c.fieldCount(); ++f)
            row << c.fieldText(f);
        rows.push_back(row);
    }
    return rows;
}

void LedgertonFixture::expectReadByDbfread(const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    QProcess python;
    // The script prints the field types as one JSON line, then one JSON array per row with None as
    // an empty string.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json\nfrom dbfread import DBF\n"
                                 "table = DBF(sys.argv[1])\n"
                                 "print(json.dumps([f.type for f in table.fields]))\n"
                                 "for r in table:\n"
                                 "    print(json.dumps(['' if v is None else str(v)\n"
                                 "                      for v in r.values()]))\n"),
                  path(name)});
    // An ASSERT here ends only this function; the calling test is marked failed and carries on.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    const QJsonArray types = QJsonDocument::fromJson(lines.value(0)).array();
    std::vector<QStringList> read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QJsonArray values = QJsonDocument::fromJson(lines[i]).array();
        QStringList row;
        for (qsizetype f = 0; f < values.size(); ++f) {
            const QString type = types.at(f).toString();
            QString value = values.at(f).toString();
            // dbfread takes a dBASE IV block's length (which counts its 8-byte
            // header) for the text's alone: the padding after it comes along.
            while (type == QLatin1String("M") && value.endsWith(QChar(0)))
                value.chop(1);
            // Only C and M values are compared; other fields are blanked on both sides.
            row << (type == QLatin1String("C") || type == QLatin1String("M") ? value : QString());
        }
        read.push_back(row);
    }
    std::vector<QStringList> ours = rowsOf(name);
    // Our rows are blanked by dbfread's field types, so the two lists line up field by field.
    for (QStringList& row : ours)
        for (qsizetype f = 0; f < row.size(); ++f) {
            const QString type = types.at(f).toString();
            if (type != QLatin1String("C") && type != QLatin1String("M"))
                row[f].clear();
        }
    EXPECT_EQ(read, ours);
}

void LedgertonFixture::expectEveryTableReadByDbfread()
{
    // Both spellings of the extension are listed.
    const QStringList tables =
        QDir(dataFolder()).entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")});
    for (const QString& table : tables)
        expectReadByDbfread(table);
}

std::unique_ptr<TableBrowser> LedgertonFixture::browse(const QString& table)
{
    // The browser shares the fixture's session and registry.
    auto browser = std::make_unique<TableBrowser>(m_session, m_registry);
    browser->setDatabase(QStringLiteral("KELVODATA"));
    browser->openTable(table);
    return browser;
}

} // namespace kelvo::test
