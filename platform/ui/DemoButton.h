#pragma once

#include <QPushButton>

namespace kelvo {

// The dark, bevelled push button of the studio windows.
class DemoButton final : public QPushButton
{
    Q_OBJECT
public:
    DemoButton(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
};

} // namespace kelvo
