#pragma once

#include <QDialog>

namespace kelvo {

namespace ledgerton {

// The notice to a user without the right to start the database utility.
// Borderless, centred on the screen, dragged by a press anywhere on it.
class TPassForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TPassForm(QWidget* parent = nullptr);
};

} // namespace ledgerton

} // namespace kelvo
