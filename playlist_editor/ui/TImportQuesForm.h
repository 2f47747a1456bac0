#pragma once

#include "playlist_editor/engine/EditorDialogs.h"
#include "studio_common/ui/StudioDialog.h"

class QLineEdit;

namespace kelvo {

namespace runorder {

// Asks what to do with an imported record the library does not hold.
class TImportQuesForm final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TImportQuesForm(QWidget* mainWindow);

    EditorDialogs::ImportAnswer ask(const QString& artistTitle);

private:
    QLineEdit* m_artistTitle;
    EditorDialogs::ImportAnswer m_answer = EditorDialogs::ImportAnswer::CancelCheck;
};

} // namespace runorder

} // namespace kelvo
