/*
 * Keeps database aliases as sections of one IniFile read at construction, each parameter a key of
 * its section. Every per-alias read or change except contains() and defineAlias() passes
 * requireAlias first, so an unknown alias throws NotFound instead of reading as empty or being
 * created.
 */
#include "platform/dbase/AliasStore.h"

#include "platform/dbase/Errors.h"

#include <QDir>

namespace kelvo::dbase {

AliasStore::AliasStore(const QString& path) : m_path(path), m_ini(path) {}

AliasStore AliasStore::inSuiteRoot(const QString& suiteRootFolder)
{
    return AliasStore(QDir(suiteRootFolder).filePath(QStringLiteral("aliases.ini")));
}

void AliasStore::reload()
{
    m_ini = IniFile(m_path);
}

bool AliasStore::contains(const QString& alias) const
{
    return m_ini.hasSection(alias);
}

void AliasStore::requireAlias(const QString& alias) const
{
    if (!contains(alias))
        throw NotFound(QStringLiteral("The database alias \"%1\" does not exist.").arg(alias));
}

QStringList AliasStore::parameterLines(const QString& alias) const
{
    requireAlias(alias);
    QStringList lines;
    for (const QString& key : m_ini.keys(alias))
        lines << key + QLatin1Char('=') + m_ini.readString(alias, key);
    return lines;
}

QString AliasStore::parameter(const QString& alias, const QString& name) const
{
    requireAlias(alias);
    return m_ini.readString(alias, name);
}

QString AliasStore::folder(const QString& alias) const
{
    const QString path = parameter(alias, QStringLiteral("PATH"));
    // An absent PATH and an empty one both read as empty here, and both throw.
    if (path.isEmpty())
        throw Error(QStringLiteral("The database alias \"%1\" names no folder.").arg(alias));
    return path;
}

void AliasStore::setParameter(const QString& alias, const QString& name, const QString& value)
{
    requireAlias(alias);
    m_ini.writeString(alias, name, value);
}

void AliasStore::setParameterLines(const QString& alias, const QStringList& lines)
{
    requireAlias(alias);
    defineAlias(alias, lines);
}

void AliasStore::defineAlias(const QString& alias, const QStringList& lines)
{
    m_ini.eraseSection(alias);
    for (const QString& line : lines) {
        // Split at the first '=', so a value may itself hold '=': "PATH=/d=x" stores PATH with
        // value "/d=x"; a line without '=' becomes a key with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        m_ini.writeString(alias, eq < 0 ? line : line.left(eq),
                          eq < 0 ? QString() : line.mid(eq + 1));
    }
    // An empty list still writes an empty PATH so the section exists and contains() holds for the
    // alias.
    if (lines.isEmpty())
        m_ini.writeString(alias, QStringLiteral("PATH"), QString());
}

void AliasStore::save() const
{
    m_ini.save();
}

} // namespace kelvo::dbase
