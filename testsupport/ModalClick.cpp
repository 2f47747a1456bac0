#include "testsupport/ModalClick.h"

#include "testsupport/XDesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// Polls for the dialog until a deadline rather than for a number of turns: with
// the whole suite running, a dialog can take seconds to appear, and one that
// appeared after the poll gave up would hold the test until its time-out.
void tryClick(const QString& buttonName, std::function<void(QWidget*)> inspect,
              QDeadlineTimer deadline)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "no modal dialog appeared for " << buttonName.toStdString();
            return;
        }
        QTimer::singleShot(10, [=] { tryClick(buttonName, inspect, deadline); });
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
    const QDeadlineTimer deadline(kWindowManagerWaitMs);
    QTimer::singleShot(0, [=] { tryClick(buttonName, inspect, deadline); });
}

} // namespace kelvo::test
