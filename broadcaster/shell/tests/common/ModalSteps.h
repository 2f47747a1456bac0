#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::test {

// Acts on the next modal dialog of that object name once it is the active
// modal widget; polls a bounded number of times, then fails the test.
inline void onModal(const QString& name, std::function<void(QWidget* dialog)> act,
                    int attemptsLeft = 300)
{
    QTimer::singleShot(10, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog->objectName() == name && dialog->isVisible()) {
            act(dialog);
            return;
        }
        if (attemptsLeft == 0) {
            ADD_FAILURE() << "no modal dialog " << name.toStdString() << " appeared";
            if (dialog)
                dialog->close();
            return;
        }
        onModal(name, act, attemptsLeft - 1);
    });
}

// Acts on the next message box once it is the active modal widget.
inline void onMessageBox(std::function<void(QMessageBox* box)> act, int attemptsLeft = 300)
{
    QTimer::singleShot(10, [=] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            act(box);
            return;
        }
        if (attemptsLeft == 0) {
            ADD_FAILURE() << "no message box appeared";
            return;
        }
        onMessageBox(act, attemptsLeft - 1);
    });
}

// Finds a child of the dialog by name, failing the test when there is none.
template <typename T> T* childOf(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Acts on the next modal window of that object name (a message box when the
// name is empty) once it is the active modal widget; polls a bounded number
// of times and fails the test when it never appears.
void whenModal(const QString& objectName, std::function<void(QWidget* dialog)> act);

// Clicks the standard button of the next message box and keeps its text.
void answerMessageBox(int standardButton, QString* text = nullptr);

} // namespace kelvo::test
