#include "platform/ui/CloseOnTermination.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A signal while a dialog waits for an answer: nobody will give one, so
// the dialog is cancelled and the window closes, once for every cue.
TEST(CloseOnTermination, ASignalCancelsTheOpenDialogThenClosesTheWindowOnce)
{
    QWidget window;
    window.show();
    int closes = 0;
    const CloseOnTermination termination([&] {
        ++closes;
        window.close();
    });
    QDialog question(&window);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Bounded: a dialog left open would hold the test.
    QTimer::singleShot(10000, &question, &QDialog::accept);
    EXPECT_EQ(question.exec(), QDialog::Rejected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closes > 0; }, 5000));
    EXPECT_FALSE(window.isVisible());
    ::raise(SIGHUP);
    QTest::qWait(100);
    EXPECT_EQ(closes, 1);
}

// The session manager's Die arrives as the application's Quit.
TEST(CloseOnTermination, TheApplicationsQuitClosesTheWindow)
{
    QWidget window;
    window.show();
    int closes = 0;
    const CloseOnTermination termination([&] {
        ++closes;
        window.close();
    });
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace kelvo
