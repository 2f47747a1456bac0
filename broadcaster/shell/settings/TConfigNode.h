/*
 * Gives a settings page a child list and a config section, which it keeps and returns as set. The
 * flag is always false, and the edit and frame hooks do nothing unless a subclass overrides them.
 */
#pragma once

#include "broadcaster/model/PluginInstance.h"
#include "broadcaster/shell/settings/IConfigNode.h"
#include "broadcaster/shell/settings/TConfigNodes.h"

namespace kelvo {

// The base of every page; a configuration plug-in's instance is one.
class TConfigNode : public PluginInstance, public IConfigNode
{
public:
    IConfigNodes& GetChildren() override { return m_children; }
    bool GetFlag() const override { return false; }
    ConfigDocPtr GetConfig() const override { return m_config; }
    void SetConfig(ConfigDocPtr section) override { m_config = std::move(section); }
    void BeginEdit() override {}
    void EndEdit() override {}
    void LoadFrame() override {}
    void SaveFrame() override {}

private:
    TConfigNodes m_children;
    ConfigDocPtr m_config;
};

} // namespace kelvo
