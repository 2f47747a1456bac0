/*
 * Collects the plug-ins of one folder. Scan adds a TDLLPlugin for each matching .so file and a
 * TBPLPlugin for each matching .bpl file. LoadSettings then lets each plug-in read its cached info
 * from a sub-section named by its key, and drops those that throw. Lookups go by index or GUID, in
 * the order plug-ins were added.
 */
#include "broadcaster/plugins/TPluginList.h"

#include "broadcaster/plugins/PluginFiles.h"
#include "broadcaster/plugins/TBPLPlugin.h"
#include "broadcaster/plugins/TDLLPlugin.h"
#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"

#include <QDir>
#include <algorithm>

namespace kelvo {

// QDir::absoluteFilePath returns an absolute folder unchanged, so only a relative one is joined to
// the program folder.
TPluginList::TPluginList(const QString& folder, QString mask, LogHandler log)
    : m_folder(folder.isEmpty() ? programFolder() : QDir(programFolder()).absoluteFilePath(folder)),
      m_mask(std::move(mask)), m_log(std::move(log))
{
}

IPluginPtr TPluginList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_plugins[std::size_t(index)];
}

void TPluginList::Add(IPluginPtr plugin)
{
    m_plugins.push_back(std::move(plugin));
}

void TPluginList::Remove(const IPluginPtr& plugin)
{
    const auto it = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (it != m_plugins.end())
        m_plugins.erase(it);
}

IPluginPtr TPluginList::FindByGUID(const QString& guid) const
{
    for (const IPluginPtr& plugin : m_plugins) {
        // The first plug-in with the GUID wins; a later duplicate is never returned.
        if (plugin->GetGUID() == guid)
            return plugin;
    }
    return nullptr;
}

void TPluginList::Scan()
{
    QStringList libraries;
    // The suffix is appended to the mask, so a mask "enc_*" matches "enc_*.so" here and
    // "enc_*.bpl" below.
    FindFiles(libraries, m_mask + QStringLiteral(".so"), m_folder, false);
    for (const QString& file : libraries)
        Add(std::make_shared<TDLLPlugin>(file));
    QStringList packages;
    FindFiles(packages, m_mask + QStringLiteral(".bpl"), m_folder, false);
    for (const QString& file : packages)
        Add(std::make_shared<TBPLPlugin>(file));
}

void TPluginList::LoadSettings(IConfigDoc& section)
{
    // The loop runs over a copy because Remove, called on failure, erases from m_plugins and would
    // invalidate the loop's iterators.
    const std::vector<IPluginPtr> plugins = m_plugins;
    for (const IPluginPtr& plugin : plugins) {
        try {
            plugin->LoadInfo(*section.GetSection(plugin->GetKey()));
        } catch (const Error& e) {
            // Only kelvo::Error is caught; without a log handler the failure goes unreported, but
            // the plug-in is still removed.
            if (m_log)
                m_log(e.text());
            Remove(plugin);
        }
    }
}

void TPluginList::SaveSettings(IConfigDoc& section)
{
    for (const IPluginPtr& plugin : m_plugins)
        plugin->SaveInfo(*section.GetSection(plugin->GetKey()));
}

} // namespace kelvo
