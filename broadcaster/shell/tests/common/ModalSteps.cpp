/*
 * Lets a test act on a modal dialog that a blocking call opens, by polling Qt's active modal
 * widget from timer callbacks. whenModal queues the first poll. Each poll looks for a message box
 * when the name is empty, or else a widget with that object name. On a match it runs the action
 * once; otherwise it retries every 10 ms until kAttempts runs out and the test fails.
 * answerMessageBox builds on whenModal to copy a box's text and click a button.
 */
#include "broadcaster/shell/tests/common/ModalSteps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// 300 attempts at 10 ms apart allow roughly three seconds.
constexpr int kAttempts = 300;

void poll(const QString& name, std::function<void(QWidget*)> act, int attemptsLeft)
{
    QWidget* dialog = QApplication::activeModalWidget();
    const bool wanted = dialog && (name.isEmpty() ? qobject_cast<QMessageBox*>(dialog) != nullptr
                                                  : dialog->objectName() == name);
    if (wanted) {
        const QPointer<QWidget> shown{dialog};
        act(dialog);
        // A step that failed before closing its dialog would leave the test
        // waiting in the dialog's loop until the run's time-out: closed here,
        // the failure is reported at once.
        if (::testing::Test::HasFailure() && shown && shown->isVisible()) {
            if (auto* modal = qobject_cast<QDialog*>(shown.data()))
                modal->reject();
            else
                shown->close();
        }
        return;
    }
    if (attemptsLeft == 0) {
        ADD_FAILURE() << "no modal window " << name.toStdString() << " appeared";
        return;
    }
    // Everything is captured by value, because the poll runs after this call has returned.
    QTimer::singleShot(10, [=] { poll(name, act, attemptsLeft - 1); });
}

} // namespace

void whenModal(const QString& objectName, std::function<void(QWidget* dialog)> act)
{
    // With a zero delay the first poll runs once the event loop resumes, which is after the caller
    // has entered the blocking call that opens the dialog.
    QTimer::singleShot(0, [=] { poll(objectName, act, kAttempts); });
}

void answerMessageBox(int standardButton, QString* text)
{
    whenModal(QString(), [=](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (text)
            *text = box->text();
        // When the box has no such button it is closed instead, so its loop still ends.
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        if (button)
            button->click();
        else
            box->close();
    });
}

} // namespace kelvo::test
