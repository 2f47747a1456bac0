/*
 * Keeps a plug-in's descriptive info and moves it between a settings section and the info record a
 * library returns. It also ties each created instance to the library that holds its code. LoadInfo
 * passes the current values as defaults, so keys the section lacks leave them unchanged.
 * ReadInfoRecord clears MustReadInfo, so the saved section later tells LoadInfo the cached values
 * can be used.
 */
#include "broadcaster/plugins/TCustomPlugin.h"

namespace kelvo {

void TCustomPlugin::SaveInfo(IConfigDoc& section)
{
    section.WriteBool(QStringLiteral("MustReadInfo"), m_mustReadInfo);
    section.WriteString(QStringLiteral("Name"), m_name);
    section.WriteString(QStringLiteral("Description"), m_description);
    section.WriteString(QStringLiteral("GUID"), m_guid);
    section.WriteInteger(QStringLiteral("Version"), m_version);
    section.WriteInteger(QStringLiteral("Priority"), m_priority);
}

void TCustomPlugin::LoadInfo(IConfigDoc& section)
{
    m_mustReadInfo = section.ReadBool(QStringLiteral("MustReadInfo"), m_mustReadInfo);
    m_name = section.ReadString(QStringLiteral("Name"), m_name);
    m_description = section.ReadString(QStringLiteral("Description"), m_description);
    m_guid = section.ReadString(QStringLiteral("GUID"), m_guid);
    // Version and priority are narrowed by plain casts, so a stored 70000 becomes version 4464 and
    // a stored 300 becomes priority 44.
    m_version = std::uint16_t(section.ReadInteger(QStringLiteral("Version"), m_version));
    m_priority = std::uint8_t(section.ReadInteger(QStringLiteral("Priority"), m_priority));
}

void TCustomPlugin::ReadInfoRecord(const PluginInfo& record)
{
    m_name = QString::fromLatin1(record.Name);
    m_description = QString::fromLatin1(record.Description);
    m_guid = QString::fromLatin1(record.GUID);
    m_version = record.Version;
    m_mustReadInfo = false;
}

PluginInstancePtr TCustomPlugin::keepLoaded(const SharedLibraryPtr& library,
                                            PluginInstancePtr instance)
{
    if (!instance)
        return instance;
    auto holder =
        std::make_shared<std::pair<SharedLibraryPtr, PluginInstancePtr>>(library, instance);
    // The aliasing constructor makes the returned pointer share ownership of the pair while
    // pointing at the instance, so the library is released only after the last copy of the
    // instance goes.
    return PluginInstancePtr(holder, instance.get());
}

PluginInstancePtr TCustomPlugin::createFrom(const PluginInfo* record)
{
    PluginInstancePtr instance;
    // A record without an entry, or a null record, gives a null instance.
    if (record && record->CreateInstance)
        record->CreateInstance(&instance, 0);
    return instance;
}

} // namespace kelvo
