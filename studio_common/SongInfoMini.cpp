/*
 * Keeps name=value pairs as "name=value" lines in the order they were first written. Every lookup
 * finds a name by a case-insensitive linear scan of the text before each line's first '='.
 * queryString reads each value back through that same lookup.
 */
#include "studio_common/SongInfoMini.h"

#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {
namespace {

QString nameOf(const QString& line)
{
    // A line without '=' makes indexOf return -1, and left(-1) then gives the whole line as the
    // name.
    return line.left(line.indexOf(QLatin1Char('=')));
}

} // namespace

int SongInfoMini::indexOf(const QString& name) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (nameOf(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SongInfoMini::value(const QString& name) const
{
    const int i = indexOf(name);
    // The value is taken from just after the first '=', so a value may itself hold '=': the line
    // "a=b=c" gives the value "b=c".
    return i < 0 ? QString() : m_lines.at(i).mid(m_lines.at(i).indexOf(QLatin1Char('=')) + 1);
}

QString SongInfoMini::nameAt(int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return nameOf(m_lines.at(index));
}

void SongInfoMini::setValue(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    const QString text = value.isNull() ? QString() : value.toString();
    if (text.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + text;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.append(line);
}

QString SongInfoMini::queryString() const
{
    QString out;
    for (const QString& line : m_lines) {
        const QString name = nameOf(line);
        // Each pair starts with '&', so a non-empty result always begins "&name=".
        out += QLatin1Char('&') + name + QLatin1Char('=') + URLEncode(value(name));
    }
    return out;
}

} // namespace kelvo
