#pragma once

#include "broadcaster/plugins/TCustomPlugin.h"

namespace kelvo {

// A package: a library that hands its info procedure to the host's slot
// through "RegisterPackage" while it starts. Loaded only for an instance.
class TBPLPlugin final : public TCustomPlugin
{
public:
    explicit TBPLPlugin(QString fileName);
    PluginInstancePtr CreateInstance() override;
    void LoadBPL();
    void UnloadBPL();
    bool IsLoaded() const { return m_package != nullptr; }

private:
    QString m_fileName;
    SharedLibraryPtr m_package;
    PluginInfoProc m_pluginProc = nullptr;
};

} // namespace kelvo
