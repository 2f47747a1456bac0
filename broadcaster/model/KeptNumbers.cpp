/*
 * Reads numeric settings and remembers, per key, a stored text that was out of range, so that a
 * later write puts that text back instead of the substituted value. read and readNumber fill the
 * table, write and writeNumber consult it, and changed drops an entry. A key matches only while
 * the value being written equals, as text, the one used in its place.
 */
#include "broadcaster/model/KeptNumbers.h"

namespace kelvo {
namespace {

QString numberText(double value)
{
    // Seventeen significant digits make the text formed on reading and on writing the same double
    // compare equal.
    return QString::number(value, 'g', 17);
}

} // namespace

std::int64_t KeptNumbers::read(const IConfigDoc& section, const QString& key, std::int64_t value,
                               std::int64_t low, std::int64_t high)
{
    // A reload starts afresh, so an entry from an earlier load never survives it.
    m_kept.remove(key);
    const QString text = section.ReadString(key, QString());
    bool number = false;
    const std::int64_t stored = text.trimmed().toLongLong(&number);
    if (!number)
        return section.ReadInteger(key, value);
    if (stored >= low && stored <= high)
        return stored;
    // Example: with low 1, high 10, stored "25" and value 5, this returns 5 and keeps "25";
    // writing 5 later writes "25", while writing 6 writes 6.
    keep(section, key, text, QStringLiteral("%1 to %2").arg(low).arg(high), QString::number(value));
    return value;
}

double KeptNumbers::readNumber(const IConfigDoc& section, const QString& key, double value,
                               double low, double high)
{
    m_kept.remove(key);
    const QString text = section.ReadString(key, QString());
    // A missing or blank value gives the default, and nothing is kept or reported.
    if (text.trimmed().isEmpty())
        return value;
    // A text that is no number gives value back, told by the document.
    const double stored = section.ReadFloat(key, value);
    // A stored nan fails both comparisons, so it is kept.
    if (stored >= low && stored <= high)
        return stored;
    keep(section, key, text,
         QStringLiteral("%1 to %2").arg(QString::number(low), QString::number(high)),
         numberText(value));
    return value;
}

void KeptNumbers::keep(const IConfigDoc& section, const QString& key, const QString& text,
                       const QString& range, const QString& usedInstead)
{
    m_kept.insert(key, {text, usedInstead});
    section.ReportKeptValue(key, text, range, usedInstead);
}

bool KeptNumbers::keeps(const QString& key, const QString& usedInstead) const
{
    const auto kept = m_kept.constFind(key);
    return kept != m_kept.cend() && kept->usedInstead == usedInstead;
}

void KeptNumbers::write(IConfigDoc& section, const QString& key, std::int64_t value) const
{
    if (keeps(key, QString::number(value)))
        section.WriteString(key, m_kept.value(key).text);
    else
        section.WriteInteger(key, value);
}

void KeptNumbers::writeNumber(IConfigDoc& section, const QString& key, double value) const
{
    if (keeps(key, numberText(value)))
        section.WriteString(key, m_kept.value(key).text);
    else
        section.WriteFloat(key, value);
}

} // namespace kelvo
