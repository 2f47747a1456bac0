#pragma once

#include "studio_common/ui/StudioDialog.h"

class QLineEdit;

namespace kelvo {

// Asks for the comment of a live break. The edit keeps the last text for
// the next time within a run.
class TDJForm final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TDJForm(QWidget* mainWindow);

    QLineEdit* EditDJComment() const { return m_comment; }

private:
    QLineEdit* m_comment;
};

} // namespace kelvo
