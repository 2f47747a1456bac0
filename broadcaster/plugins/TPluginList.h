#pragma once

#include "broadcaster/plugins/IPluginList.h"

#include <functional>
#include <vector>

namespace kelvo {

// The plug-ins of one kind: the libraries and packages in a folder whose
// names match a mask, then what the program adds.
class TPluginList final : public IPluginList
{
public:
    using LogHandler = std::function<void(const QString& text)>;

    // An empty or relative folder is taken from the program's own folder.
    TPluginList(const QString& folder, QString mask, LogHandler log = {});

    int Count() const override { return int(m_plugins.size()); }
    IPluginPtr GetItem(int index) const override;
    void Add(IPluginPtr plugin) override;
    void Remove(const IPluginPtr& plugin) override;
    IPluginPtr FindByGUID(const QString& guid) const override;
    void Scan() override;
    void Clear() override { m_plugins.clear(); }
    // A plug-in that cannot be read is logged and left out of the list;
    // the others go on.
    void LoadSettings(IConfigDoc& section) override;
    void SaveSettings(IConfigDoc& section) override;

    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_mask;
    LogHandler m_log;
    std::vector<IPluginPtr> m_plugins;
};

} // namespace kelvo
