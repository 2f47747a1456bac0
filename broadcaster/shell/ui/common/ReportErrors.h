#pragma once

#include <functional>

class QWidget;

namespace kelvo {

// Runs an operation started by the user; a failure is shown in an error box
// over the widget's window instead of escaping into the event loop.
void ReportErrors(QWidget* widget, const std::function<void()>& operation);

} // namespace kelvo
