/*
 * Each setter compares the current state first and calls the Qt setter only when it differs, so
 * calling them on every refresh changes nothing that is already shown.
 */
#include "studio_common/ui/ShowChanged.h"

#include <QLabel>
#include <QLineEdit>

namespace kelvo {

void showText(QLabel* control, const QString& text)
{
    if (control->text() != text)
        control->setText(text);
}

void showText(QLineEdit* control, const QString& text)
{
    if (control->text() != text)
        control->setText(text);
}

void showToolTip(QWidget* control, const QString& text)
{
    if (control->toolTip() != text)
        control->setToolTip(text);
}

void showStyleSheet(QWidget* control, const QString& styleSheet)
{
    if (control->styleSheet() != styleSheet)
        control->setStyleSheet(styleSheet);
}

void showVisible(QWidget* control, bool visible)
{
    // isHidden is true only for an explicit hide, so equality with `visible` means the state must
    // change.
    if (control->isHidden() == visible)
        control->setVisible(visible);
}

void showEnabled(QWidget* control, bool enabled)
{
    // WA_ForceDisabled marks only a widget disabled itself, not one disabled by its parent.
    if (control->testAttribute(Qt::WA_ForceDisabled) == enabled)
        control->setEnabled(enabled);
}

} // namespace kelvo
