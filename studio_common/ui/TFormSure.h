#pragma once

#include "studio_common/ui/StudioDialog.h"

namespace kelvo {

class DemoButton;

// "Are you sure ?" before anything that cannot be undone. OK accepts,
// Cancel rejects; callers go on only when it was accepted.
class TFormSure final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TFormSure(QWidget* mainWindow);

private:
    DemoButton* m_ok;
    DemoButton* m_cancel;
};

} // namespace kelvo
