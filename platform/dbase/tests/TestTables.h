#pragma once

#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QStringList>
#include <vector>

namespace kelvo::dbase::test {

// A session over a fresh data folder of this test process's suite root.
struct DataFolder
{
    explicit DataFolder(const QString& name = QStringLiteral("data"))
        : folder(QDir(kelvo::test::suiteRoot()).filePath(name)), session(makeAliases(folder), clock)
    {
    }

    // On the given clock: a test whose tables other processes hold waits for
    // their locks in real time, where the manual clock would give up at once.
    explicit DataFolder(const Clock& waits)
        : folder(QDir(kelvo::test::suiteRoot()).filePath(QStringLiteral("data"))),
          session(makeAliases(folder), waits)
    {
    }

    static AliasStore makeAliases(const QString& folder)
    {
        QDir().mkpath(folder);
        auto aliases = AliasStore::inSuiteRoot(kelvo::test::suiteRoot());
        aliases.defineAlias(QStringLiteral("KELVODATA"), {QStringLiteral("PATH=") + folder});
        aliases.save();
        return aliases;
    }

    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    // A table with character fields ARTIST, TITLE and TYPE filled row by row.
    void makeTable(const QString& name, const std::vector<QStringList>& rows,
                   const FieldDefs& fields = {{QStringLiteral("ARTIST"), 'C', 30, 0},
                                              {QStringLiteral("TITLE"), 'C', 30, 0},
                                              {QStringLiteral("TYPE"), 'C', 12, 0}})
    {
        session.createTable(path(name), fields);
        Cursor c(session, QString(), path(name));
        c.open();
        for (const auto& row : rows) {
            c.append();
            for (int i = 0; i < row.size(); ++i)
                c.setFieldText(i, row[i]);
            c.post();
        }
        c.close();
    }

    ManualClock clock;
    QString folder;
    Session session;
};

inline QStringList visitForward(Cursor& c, const QString& field = QStringLiteral("ARTIST"))
{
    QStringList out;
    for (c.first(); !c.eof(); c.next())
        out << c.fieldText(field);
    return out;
}

} // namespace kelvo::dbase::test
