#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kelvo::test {

// Acts on the next modal window of that object name (a message box when the
// name is empty) once it is the active modal widget; polls a bounded number
// of times and fails the test when it never appears.
void whenModal(const QString& objectName, std::function<void(QWidget* dialog)> act);

// Clicks the standard button of the next message box and keeps its text.
void answerMessageBox(int standardButton, QString* text = nullptr);

} // namespace kelvo::test
