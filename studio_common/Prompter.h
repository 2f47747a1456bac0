#pragma once

#include <QString>
#include <optional>

namespace kelvo {

// The questions engines ask the operator. The programs answer them with the
// shared dialogs; tests answer from a script.
class Prompter
{
public:
    virtual ~Prompter() = default;
    // The confirmation dialog ("Are you sure ?"): true for OK.
    virtual bool confirm() = 0;
    // The live-break comment dialog: the comment on "Insert Live Break",
    // nothing on "Cancel".
    virtual std::optional<QString> liveBreakComment() = 0;
};

} // namespace kelvo
