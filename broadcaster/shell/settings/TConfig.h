#pragma once

#include "broadcaster/shell/settings/IConfig.h"
#include "broadcaster/shell/settings/TConfigNodes.h"

namespace kelvo {

// The tree root: every page hears of the start and the end of an edit
// around the dialog that a descendant runs.
class TConfig : public IConfig
{
public:
    IConfigNodes& GetNodes() override { return m_nodes; }
    bool Execute(const ConfigDocPtr& document) override;

protected:
    virtual bool DoExecute(const ConfigDocPtr& document) = 0;

private:
    TConfigNodes m_nodes;
};

} // namespace kelvo
