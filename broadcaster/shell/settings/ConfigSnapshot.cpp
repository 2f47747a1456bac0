/*
 * Copies the text of the named sections at construction and writes the copies back on Restore.
 */
#include "broadcaster/shell/settings/ConfigSnapshot.h"

namespace kelvo {

ConfigSnapshot::ConfigSnapshot(IConfigDoc& document, const QStringList& sections)
    : m_document(document)
{
    for (const QString& name : sections)
        m_taken.push_back({name, document.GetSection(name)->GetSectionText()});
}

void ConfigSnapshot::Restore()
{
    // Sections go back in the order they were named.
    for (const Taken& taken : m_taken)
        m_document.GetSection(taken.name)->SetSectionText(taken.text);
}

} // namespace kelvo
