#pragma once

#include "studio_common/ui/StudioDialog.h"

namespace kelvo {

// The notice that sends the operator to the database connector when the
// paths file or the data folder is not right.
class TFormConnErr final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TFormConnErr(QWidget* mainWindow);
};

} // namespace kelvo
