#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kelvo::test {

// Answers the next modal dialog: once it is the active modal widget, runs
// inspect on it (when given) and clicks its button of the given objectName.
// An empty name closes the dialog instead (message boxes have no named
// buttons). Call it just before the code that opens the dialog and waits.
// A dialog that never appears, or lacks the button, fails the test.
void clickInModalLater(const QString& buttonName,
                       std::function<void(QWidget* dialog)> inspect = {});

} // namespace kelvo::test
