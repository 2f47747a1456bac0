/*
 * Runs an operation and turns a thrown std::exception into a critical message box.
 */
#include "broadcaster/shell/ui/common/ReportErrors.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace kelvo {

void ReportErrors(QWidget* widget, const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const std::exception& e) {
        // Only std::exception is caught, so other thrown types still propagate. With a null widget
        // the box has no parent, and its title is the application's display name.
        QMessageBox::critical(widget ? widget->window() : nullptr,
                              QApplication::applicationDisplayName(), QString::fromUtf8(e.what()));
    }
}

} // namespace kelvo
