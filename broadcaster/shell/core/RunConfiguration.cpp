/*
 * Runs the configuration dialog against the live settings document and rolls the "Qor" sections
 * back from a snapshot on cancel or error.
 */
#include "broadcaster/shell/core/RunConfiguration.h"

#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/settings/ConfigSnapshot.h"

namespace kelvo {
namespace {

// Every page edits sections below "Qor" only.
const QStringList kEditedSections{QStringLiteral("Qor")};

// Keeps the document in edit mode for its own lifetime, so edit mode is also turned off when an
// exception passes; copying is barred so it is turned off only once.
class EditMode
{
public:
    explicit EditMode(IConfigDoc& document) : m_document(document) { m_document.SetEditMode(true); }
    ~EditMode() { m_document.SetEditMode(false); }
    EditMode(const EditMode&) = delete;
    EditMode& operator=(const EditMode&) = delete;

private:
    IConfigDoc& m_document;
};

} // namespace

bool RunConfiguration(SendrixShell& shell, IConfig& tree)
{
    const ConfigDocPtr document = shell.configDocument();
    const EditMode editMode(*document);
    // Saving first puts the running values into the document, so the snapshot and the dialog both
    // start from them.
    shell.SaveSettings();
    ConfigSnapshot before(*document, kEditedSections);
    bool confirmed = false;
    try {
        confirmed = tree.Execute(document);
    } catch (...) {
        before.Restore();
        throw;
    }
    if (!confirmed) {
        before.Restore();
        return false;
    }
    document->Save();
    shell.LoadSettings();
    return true;
}

} // namespace kelvo
