#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/settings/IConfigFrame.h"

#include <QString>
#include <memory>

namespace kelvo {

class IConfigNodes;

// One page of the configuration tree, with its child pages.
class IConfigNode
{
public:
    virtual ~IConfigNode() = default;
    virtual QString GetCaption() const = 0;
    virtual IConfigNodes& GetChildren() = 0;
    virtual bool GetFlag() const = 0;
    // The section the page edits; null until set and after a cancel.
    virtual ConfigDocPtr GetConfig() const = 0;
    virtual void SetConfig(ConfigDocPtr section) = 0;
    // Created, initialised and loaded on the first call.
    virtual IConfigFrame& GetFrame() = 0;
    // Whether the page may be left; pages write their controls here.
    virtual bool CanClose() = 0;
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
    virtual void LoadFrame() = 0;
    virtual void SaveFrame() = 0;
};
using ConfigNodePtr = std::shared_ptr<IConfigNode>;

} // namespace kelvo
