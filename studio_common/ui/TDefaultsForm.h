#pragma once

#include "studio_common/FadeDefaults.h"
#include "studio_common/ui/StudioDialog.h"

namespace kelvo {

class LedNumber;
class LedSlider;

// The fade defaults: manual fade-out seconds, seconds to the drop level and
// the drop level. Each time it is shown it loads the host's defaults file
// from the data folder; "Save and Exit" accepts, and the host reads the
// values and writes its file. It cannot be dragged.
class TDefaultsForm final : public StudioDialog
{
    Q_OBJECT
public:
    // fileName: kOnAirDefaultsFileName or kDJDefaultsFileName; saveButtonName:
    // the objectName of "Save and Exit" in that host.
    TDefaultsForm(const QString& fileName, const QString& saveButtonName, QWidget* mainWindow);

    // The host's data folder, as its start-up found it.
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }
    // The values the host's engine holds: shown from now on, and what a
    // line of the file that is no number stands for.
    void showValues(const FadeDefaults& values);

    LedNumber* ManFade() const { return m_manFade; }
    LedNumber* DropFade() const { return m_dropFade; }
    LedNumber* Drop() const { return m_drop; }
    LedSlider* VrScrollBarDrop() const { return m_slider; }
    FadeDefaults values() const;

    void LoadDefaults();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void display(const FadeDefaults& values);

    QString m_fileName;
    QString m_dataFolder;
    FadeDefaults m_hostValues;
    LedNumber* m_manFade;
    LedNumber* m_dropFade;
    LedNumber* m_drop;
    LedSlider* m_slider;
};

} // namespace kelvo
