#pragma once

#include "playlist_editor/engine/ImportStructure.h"
#include "studio_common/ui/StudioDialog.h"

#include <array>
#include <functional>

class QLineEdit;

namespace kelvo {

class Notifier;

namespace runorder {

// Describes the record layout of an import file, keeps it in "*.pst" files
// and previews the file's first two records. Closes with OK only when every
// edit holds a text and the layout fits the record.
class TImportForm final : public StudioDialog
{
    Q_OBJECT
public:
    TImportForm(Notifier& notifier, std::function<QString()> playlistFolder, QWidget* mainWindow);

    ImportStructure structure() const { return m_structure; }
    QString file() const;
    // The edits' texts; set them as "Load Stucture" does.
    ImportStructureTexts texts() const;
    void setTexts(const ImportStructureTexts& texts);
    // The import file chosen, and the previews filled.
    void chooseFile(const QString& path);

private:
    void build();
    void VrDemoLoadPlaylistClick();
    void VrDemoButtonSaveSClick();
    void VrDemoButtonLoadSClick();
    void VrDemoButtonInsertClick();
    void checkNumber(QLineEdit* edit);

    Notifier& m_notifier;
    std::function<QString()> m_playlistFolder;
    ImportStructure m_structure;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_file = nullptr;
    std::array<QLineEdit*, 5> m_numbers{};
    std::array<QLineEdit*, 4> m_previews{};
};

} // namespace runorder

} // namespace kelvo
