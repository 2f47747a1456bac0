#pragma once

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

// A settings page's frame as the configuration tree sees it: it fills its
// controls from a section and writes them back.
class IConfigFrame
{
public:
    virtual ~IConfigFrame() = default;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    virtual void Init() = 0;
    virtual void Done() = 0;
};

} // namespace kelvo
