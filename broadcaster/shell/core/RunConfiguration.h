#pragma once

#include "broadcaster/shell/settings/IConfig.h"

namespace kelvo {

class SendrixShell;

// The main window's configuration command: the live settings go into the
// document and its file, the tree's dialog edits the document, and OK saves
// the file and reloads the broadcaster from it. Cancel puts back every
// setting the pages may have touched, so the document is as it was before.
// Throws what the dialog throws, after putting the settings back; the
// document leaves edit mode in any case.
bool RunConfiguration(SendrixShell& shell, IConfig& tree);

} // namespace kelvo
