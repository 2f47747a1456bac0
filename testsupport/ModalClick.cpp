#include "testsupport/ModalClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// Polls the event loop of the modal dialog a bounded number of times.
constexpr int kAttempts = 200;

void tryClick(const QString& buttonName, std::function<void(QWidget*)> inspect, int attemptsLeft)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
        if (attemptsLeft == 0) {
            ADD_FAILURE() << "no modal dialog appeared for " << buttonName.toStdString();
            return;
        }
        QTimer::singleShot(10, [=] { tryClick(buttonName, inspect, attemptsLeft - 1); });
        return;
    }
    if (inspect)
        inspect(dialog);
    if (buttonName.isEmpty()) {
        dialog->close();
        return;
    }
    auto* button = dialog->findChild<QAbstractButton*>(buttonName);
    if (!button) {
        ADD_FAILURE() << "the modal dialog has no button " << buttonName.toStdString();
        dialog->close();
        return;
    }
    button->click();
}

} // namespace

void clickInModalLater(const QString& buttonName, std::function<void(QWidget*)> inspect)
{
    QTimer::singleShot(0, [=] { tryClick(buttonName, inspect, kAttempts); });
}

} // namespace kelvo::test
