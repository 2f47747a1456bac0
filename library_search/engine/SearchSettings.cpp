/*
 * Maps each studio program to the options of its search form. Programs without a search form get
 * an Error, so every caller receives either a complete setting or an exception.
 */
#include "library_search/engine/SearchSettings.h"

#include "platform/core/Error.h"

namespace kelvo {

SearchSettings searchSettings(StudioProgram program)
{
    SearchSettings s;
    s.program = program;
    switch (program) {
    case StudioProgram::Pomwall:
        s.thirdButton = SearchSettings::ThirdButton::Print;
        s.selectResult = SearchSettings::SelectResult::Close;
        // Pomwall has 30 slots, marks CW1 to CW30, and cuts titles longer than 23 characters.
        s.cartFill = CartFillSettings{30, 23};
        return s;
    case StudioProgram::Tessaly:
        s.thirdButton = SearchSettings::ThirdButton::Help;
        s.selectResult = SearchSettings::SelectResult::Accept;
        // Tessaly has 3 slots, marks CW1 to CW3, and cuts titles longer than 28 characters.
        s.cartFill = CartFillSettings{3, 28};
        s.cancelClearsCartMark = true;
        return s;
    case StudioProgram::Runorder:
        s.thirdButton = SearchSettings::ThirdButton::PrintAsHelp;
        s.selectResult = SearchSettings::SelectResult::Accept;
        return s;
    case StudioProgram::Shelfmark:
        s.thirdButton = SearchSettings::ThirdButton::Print;
        s.selectResult = SearchSettings::SelectResult::Close;
        return s;
    // These cases leave the switch and reach the throw below. So does any value that no case
    // names.
    case StudioProgram::Quillon:
    case StudioProgram::Wirrel:
        break;
    }
    throw Error(QStringLiteral("This program has no library search form."));
}

} // namespace kelvo
