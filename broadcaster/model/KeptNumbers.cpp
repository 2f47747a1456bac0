#include "broadcaster/model/KeptNumbers.h"

namespace kelvo {

std::int64_t KeptNumbers::read(const IConfigDoc& section, const QString& key, std::int64_t value,
                               std::int64_t low, std::int64_t high)
{
    m_kept.remove(key);
    const QString text = section.ReadString(key, QString());
    bool number = false;
    const std::int64_t stored = text.trimmed().toLongLong(&number);
    if (!number)
        return section.ReadInteger(key, value);
    if (stored >= low && stored <= high)
        return stored;
    m_kept.insert(key, {text, value});
    section.ReportKeptValue(key, text, low, high, value);
    return value;
}

void KeptNumbers::write(IConfigDoc& section, const QString& key, std::int64_t value) const
{
    const auto kept = m_kept.constFind(key);
    if (kept != m_kept.cend() && kept->usedInstead == value)
        section.WriteString(key, kept->text);
    else
        section.WriteInteger(key, value);
}

} // namespace kelvo
