/*
 * Pairs one plug-in with its priority, selected flag and settings sub-section. The instance is
 * created on the first GetInstance. Load keeps the sub-section, so an instance made later is still
 * configured from it, while Save writes to the same-named sub-section of whatever section it is
 * given.
 */
#include "broadcaster/plugins/TOnDemandInterface.h"

#include "broadcaster/plugins/IConfigurable.h"

namespace kelvo {

PluginInstancePtr TOnDemandInterface::GetInstance()
{
    if (!m_instance) {
        m_instance = m_plugin->CreateInstance();
        auto* configurable = dynamic_cast<IConfigurable*>(m_instance.get());
        if (configurable && m_section)
            configurable->LoadConfig(*m_section);
    }
    return m_instance;
}

void TOnDemandInterface::Load(IConfigDoc& section)
{
    m_section = section.GetSection(m_plugin->GetKey());
    // Values the section lacks keep the current ones, 255 and false for a new entry.
    m_priority = std::uint8_t(m_section->ReadInteger(QStringLiteral("od_Priority"), m_priority));
    m_selected = m_section->ReadBool(QStringLiteral("od_Selected"), m_selected);
    if (auto* configurable = dynamic_cast<IConfigurable*>(m_instance.get()))
        configurable->LoadConfig(*m_section);
}

void TOnDemandInterface::Save(IConfigDoc& section)
{
    const ConfigDocPtr own = section.GetSection(m_plugin->GetKey());
    own->WriteInteger(QStringLiteral("od_Priority"), m_priority);
    own->WriteBool(QStringLiteral("od_Selected"), m_selected);
    if (auto* configurable = dynamic_cast<IConfigurable*>(m_instance.get()))
        configurable->SaveConfig(*own);
}

} // namespace kelvo
