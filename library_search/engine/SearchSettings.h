#pragma once

#include "studio_common/SingleInstanceGuard.h"

#include <optional>

namespace kelvo {

// What the cart-slot fill needs of the host program.
struct CartFillSettings
{
    int slotCount = 0; // marks "CW1" to "CW<slots>"
    int cutLength = 0; // longer titles are cut to this and get ".."
};

// The few ways the four programs' search forms differ.
struct SearchSettings
{
    enum class ThirdButton
    {
        Print,       // VrDemoButtonPrint "Print"
        Help,        // VrDemoButtonHelp "Help": the quick-help dialog
        PrintAsHelp, // VrDemoButtonHelp captioned "Print", running the print
    };
    enum class SelectResult
    {
        Accept, // modal result OK
        Close,  // the form closes itself: modal result Cancel
    };

    StudioProgram program = StudioProgram::Shelfmark;
    ThirdButton thirdButton = ThirdButton::Print;
    SelectResult selectResult = SelectResult::Close;
    // Pomwall and Tessaly: Select fills the marked cart slot first.
    std::optional<CartFillSettings> cartFill;
    // Tessaly: Cancel clears the host's cart mark.
    bool cancelClearsCartMark = false;

    bool hasPrint() const { return thirdButton != ThirdButton::Help; }
};

// Throws kelvo::Error for a program that does not show the search form.
SearchSettings searchSettings(StudioProgram program);

} // namespace kelvo
