#pragma once

#include "platform/winmedia/WmResult.h"

namespace kelvo {

template<class F>
decltype(auto) WMCall(const QString& text, F&& call)
{
    try {
        return call();
    } catch (const WmFailure& failure) {
        WMCheck(failure.hr(), text);
        throw; // WMCheck raises for every failure code
    }
}

} // namespace kelvo
