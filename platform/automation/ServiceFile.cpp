/*
 * Builds and removes the session bus's activation files for a bus name. serviceFilePath picks the
 * folder from XDG_DATA_HOME, falling back to ~/.local/share. writeServiceFile quotes each command
 * word, joins the words with spaces and writes the [D-BUS Service] text in one atomic step. The
 * two-word overload just wraps its executable and argument into a list.
 */
#include "platform/automation/ServiceFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelvo {
namespace {

// The bus parses Exec like a shell word list: quote what needs it.
QString quoted(const QString& word)
{
    // A word without whitespace, quote, backslash, dollar or backtick goes out bare, so a plain
    // path like /usr/bin/x is left as it is.
    if (!word.contains(QRegularExpression(QStringLiteral("[\\s\"'\\\\$`]"))))
        return word;
    QString escaped = word;
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled in turn; a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString serviceFilePath(const QString& busName)
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/dbus-1/services/") + busName + QStringLiteral(".service");
}

void writeServiceFile(const QString& busName, const QString& executable, const QString& argument)
{
    writeServiceFile(busName, QStringList{executable, argument});
}

void writeServiceFile(const QString& busName, const QStringList& command)
{
    const QString path = serviceFilePath(busName);
    // The services folder may not exist yet, and the file cannot be written without it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of %1").arg(path));
    QStringList words;
    for (const QString& word : command)
        words << quoted(word);
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                             .arg(busName, words.join(QLatin1Char(' ')));
    writeFileAtomically(path, text.toUtf8());
}

void removeServiceFile(const QString& busName)
{
    // The result of remove is ignored, so a missing file passes silently.
    QFile::remove(serviceFilePath(busName));
}

} // namespace kelvo
