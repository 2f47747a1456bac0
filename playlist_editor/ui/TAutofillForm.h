#pragma once

#include "playlist_editor/engine/Autofill.h"
#include "studio_common/ui/StudioDialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;

namespace kelvo {

class AutofillSetup;
class LedSlider;
class Notifier;

namespace runorder {

// "Kelvo - Autofill": the rotation of item types, the hours and the artist
// separation. Shows and forwards; the setup decides.
class TAutofillForm final : public StudioDialog
{
    Q_OBJECT
public:
    TAutofillForm(AutofillSetup& setup, Notifier& notifier, std::function<QString()> playlistFolder,
                  QWidget* mainWindow);

    // What the dialog holds for the fill.
    AutofillRequest request() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void buildRotationButtons();
    // The hours, the artist separation, Autofill and Cancel.
    void buildOptions();
    void showSetup();
    void VrDemoMoveClick();
    void VrDemoLoadClick();
    void VrDemoSaveClick();
    void closeWith(int result);

    AutofillSetup& m_setup;
    Notifier& m_notifier;
    std::function<QString()> m_playlistFolder;
    QListWidget* m_types = nullptr;
    QListWidget* m_rotation = nullptr;
    LedSlider* m_hours = nullptr;
    QLabel* m_hourText = nullptr;
    QCheckBox* m_separation = nullptr;
};

} // namespace runorder

} // namespace kelvo
