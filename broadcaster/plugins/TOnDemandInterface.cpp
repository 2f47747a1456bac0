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

void TOnDemandInterface::Load(const ConfigDocPtr& section)
{
    m_section = section;
    m_priority = std::uint8_t(section->ReadInteger(QStringLiteral("od_Priority"), m_priority));
    m_selected = section->ReadBool(QStringLiteral("od_Selected"), m_selected);
    if (auto* configurable = dynamic_cast<IConfigurable*>(m_instance.get()))
        configurable->LoadConfig(*section);
}

void TOnDemandInterface::Save(IConfigDoc& section)
{
    section.WriteInteger(QStringLiteral("od_Priority"), m_priority);
    section.WriteBool(QStringLiteral("od_Selected"), m_selected);
    if (auto* configurable = dynamic_cast<IConfigurable*>(m_instance.get()))
        configurable->SaveConfig(section);
}

} // namespace kelvo
