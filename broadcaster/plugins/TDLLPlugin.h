#pragma once

#include "broadcaster/plugins/TCustomPlugin.h"

namespace kelvo {

// A library of the plugins folder exporting "GetPluginInfo". Loaded when its
// info must be read or an instance is needed; every instance keeps it loaded.
class TDLLPlugin final : public TCustomPlugin
{
public:
    explicit TDLLPlugin(QString fileName);
    void LoadInfo(IConfigDoc& section) override;
    PluginInstancePtr CreateInstance() override;
    void LoadDLL();
    void UnloadDLL();
    bool IsLoaded() const { return m_library != nullptr; }

private:
    QString m_fileName;
    SharedLibraryPtr m_library;
};

} // namespace kelvo
