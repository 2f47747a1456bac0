#pragma once

#include "platform/core/IniFile.h"

#include <QString>
#include <QStringList>

namespace kelvo::dbase {

// The database aliases of the suite, kept in "<suite root>/aliases.ini": one
// section per alias, its parameters as NAME=value lines in stored order,
// PATH=<folder> first.
class AliasStore
{
public:
    explicit AliasStore(const QString& path);
    // "<suite root folder>/aliases.ini".
    static AliasStore inSuiteRoot(const QString& suiteRootFolder);

    const QString& path() const { return m_path; }
    // Rereads the file, so changes other programs saved are seen.
    void reload();

    bool contains(const QString& alias) const;
    // "NAME=value" lines in stored order. Throws NotFound for a missing alias.
    QStringList parameterLines(const QString& alias) const;
    // The value of one parameter; empty when the alias lacks it.
    QString parameter(const QString& alias, const QString& name) const;
    // The folder of the alias's PATH parameter. Throws NotFound when the
    // alias is missing, kelvo::Error when it has no PATH.
    QString folder(const QString& alias) const;

    // Changes one parameter and keeps the others (a new one goes last).
    void setParameter(const QString& alias, const QString& name, const QString& value);
    // Replaces the whole parameter list with "NAME=value" lines (an empty
    // list keeps the alias with an empty PATH).
    void setParameterLines(const QString& alias, const QStringList& lines);
    // Adds a new alias (or replaces one) with its parameter lines.
    void defineAlias(const QString& alias, const QStringList& lines);

    // Writes the file atomically.
    void save() const;

private:
    void requireAlias(const QString& alias) const;

    QString m_path;
    IniFile m_ini;
};

} // namespace kelvo::dbase
