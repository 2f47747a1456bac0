#pragma once

#include "broadcaster/plugins/IPluginList.h"
#include "broadcaster/plugins/SharedLibrary.h"

namespace kelvo {

// The common part of every plug-in: the info as cached in the settings or
// read from the record.
class TCustomPlugin : public IPlugin
{
public:
    QString GetDescription() const override { return m_description; }
    QString GetGUID() const override { return m_guid; }
    QString GetName() const override { return m_name; }
    std::uint8_t GetPriority() const override { return m_priority; }
    std::uint16_t GetVersion() const override { return m_version; }
    QString GetKey() const override { return m_key; }
    bool GetMustReadInfo() const override { return m_mustReadInfo; }
    void SaveInfo(IConfigDoc& section) override;
    void LoadInfo(IConfigDoc& section) override;

protected:
    // Name, description, GUID and version; the priority stays.
    void ReadInfoRecord(const PluginInfo& record);
    // An instance holds its library, so the code behind it stays mapped.
    static PluginInstancePtr keepLoaded(const SharedLibraryPtr& library,
                                        PluginInstancePtr instance);
    // What the record's entry creates; null without an entry.
    static PluginInstancePtr createFrom(const PluginInfo* record);

    QString m_name = QStringLiteral("Unknown");
    QString m_description = QStringLiteral("Unknown");
    QString m_guid = QStringLiteral("<none>");
    std::uint16_t m_version = 0;
    std::uint8_t m_priority = 255;
    QString m_key = QStringLiteral("<none>");
    bool m_mustReadInfo = true;
    const PluginInfo* m_info = nullptr;
};

} // namespace kelvo
