#pragma once

#include "platform/winmedia/WmResult.h"

namespace kelvo {

template <class F> decltype(auto) WMCall(const QString& text, F&& call)
{
    try {
        return call();
    } catch (const WmFailure& failure) {
        // The runtime stand-in says why; staff see that before the code.
        WMCheck(failure.hr(), failure.text().isEmpty() ? text : text + ": " + failure.text());
        throw; // a failure that is no failure code goes on as it came
    }
}

} // namespace kelvo
