/*
 * Assembles the configuration tree from page plug-ins found on disk plus the built-in pages, and
 * runs the dialog over it. Construction makes one node per plug-in and fails on any that does not
 * produce a configuration node. Each run hands the document to every page, shows the dialog, and
 * takes the document away again unless the user confirmed.
 */
#include "broadcaster/shell/ui/configuration/TBaseConfig.h"

#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/configuration/BuiltinConfigPages.h"
#include "broadcaster/shell/ui/configuration/TfoConfig.h"
#include "broadcaster/shell/ui/configuration/TfrmConfig.h"
#include "platform/core/Error.h"

namespace kelvo {

TBaseConfig::TBaseConfig(const ConfigPageServices& services)
{
    BuildPages(services);
}

void TBaseConfig::BuildPages(const ConfigPageServices& services)
{
    m_plugins = std::make_shared<TPluginList>(services.pluginFolder, QLatin1String(kPageMask));
    // Scanning before adding the built-in pages puts the plug-ins found on disk first in the tree.
    m_plugins->Scan();
    for (const BuiltinPlugin& page : builtinConfigPages(services))
        m_plugins->Add(std::make_shared<TBasePlugin>(page.info, page.maker));
    for (int i = 0; i < m_plugins->Count(); ++i) {
        const IPluginPtr plugin = m_plugins->GetItem(i);
        auto page = std::dynamic_pointer_cast<IConfigNode>(plugin->CreateInstance());
        // One unsuitable plug-in aborts the whole construction, leaving the nodes added so far in
        // place.
        if (!page)
            throw Error(
                QStringLiteral("Plugin: %1 is not a configuration page").arg(plugin->GetName()));
        GetNodes().Add(std::move(page));
    }
}

bool TBaseConfig::DoExecute(const ConfigDocPtr& document)
{
    document->SetEditMode(true);
    ForEachConfigNode(GetNodes(), [&document](IConfigNode& page) { page.SetConfig(document); });
    bool confirmed = false;
    {
        TfoConfig dialog;
        dialog.frmConfig1()->ShowPages(GetNodes());
        confirmed = dialog.exec() == TfrmOKCancel::kOK;
    }
    // On confirm the pages keep the document.
    if (!confirmed)
        ForEachConfigNode(GetNodes(), [](IConfigNode& page) { page.SetConfig(nullptr); });
    return confirmed;
}

} // namespace kelvo
