#include "platform/ui/CloseOnTermination.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioWindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A studio's window whose close asks one question and keeps what it keeps
// after asking; a close nobody confirms keeps the same without asking.
class AskingWindow final : public StudioWindow
{
public:
    AskingWindow() : StudioWindow(nullptr, {}, Activation::AtOnce) {}

    // Runs once the question is open; it answers, or ends the program.
    std::function<void(QDialog&)> whileAsked;
    int asked = 0;
    int keptAfterAsking = 0;
    int keptWithoutAsking = 0;

protected:
    void FormActivate() override {}
    bool mayClose() override
    {
        ++asked;
        QDialog question(this);
        QTimer::singleShot(0, &question, [&] { whileAsked(question); });
        // Bounded: a question left open would hold the test.
        QTimer::singleShot(10000, &question, &QDialog::reject);
        if (question.exec() != QDialog::Accepted)
            return false;
        ++keptAfterAsking;
        return true;
    }
    void keepWithoutAsking() override { ++keptWithoutAsking; }
};

struct CloseCase
{
    const char* name;
    // How the close comes: the window system's close, or the program told to end.
    std::function<void(AskingWindow&)> close;
    std::function<void(QDialog&)> whileAsked;
    int asked;
    int keptAfterAsking;
    int keptWithoutAsking;
    bool closed;
};

void quitApplication()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

// A signal or the session's end keeps what an answered close keeps, and
// never asks; one that comes while the window system's close is asking
// cancels the question and still keeps it all.
TEST(StudioWindowClose, AnUnansweredCloseKeepsWhatAnAnsweredOneKeeps)
{
    const auto windowSystem = [](AskingWindow& w) { w.close(); };
    const auto signal = [](AskingWindow&) { ::raise(SIGTERM); };
    const auto accept = [](QDialog& q) { q.accept(); };
    const auto reject = [](QDialog& q) { q.reject(); };
    const auto unexpected = [](QDialog& q) {
        ADD_FAILURE() << "asked";
        q.reject();
    };
    const CloseCase cases[] = {
        {"Alt+F4, OK", windowSystem, accept, 1, 1, 0, true},
        {"Alt+F4, Cancel", windowSystem, reject, 1, 0, 0, false},
        {"SIGTERM", signal, unexpected, 0, 0, 1, true},
        {"SIGTERM while Alt+F4 asks", windowSystem, [](QDialog&) { ::raise(SIGTERM); }, 1, 0, 1,
         true},
        // Last: the application's Quit ends every event loop started after it.
        {"the session's end", [](AskingWindow&) { quitApplication(); }, unexpected, 0, 0, 1, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        AskingWindow window;
        window.whileAsked = c.whileAsked;
        window.show();
        DeferredDialogs dialogs;
        const CloseOnTermination termination([&] {
            dialogs.endUnattended();
            window.closeWithoutAsking();
        });
        c.close(window);
        if (c.closed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(window.asked, c.asked);
        EXPECT_EQ(window.keptAfterAsking, c.keptAfterAsking);
        EXPECT_EQ(window.keptWithoutAsking, c.keptWithoutAsking);
        EXPECT_EQ(!window.isVisible(), c.closed);
    }
}

// Once nobody is there, a question is answered as Cancel answers it and a
// notice goes to standard error: neither waits for anyone.
TEST(StudioWindowClose, UnattendedDialogsNeverWait)
{
    DeferredDialogs dialogs;
    dialogs.endUnattended();
    bool boxShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    watch.start(50);
    EXPECT_FALSE(dialogs.confirm());
    EXPECT_FALSE(dialogs.liveBreakComment());
    dialogs.error(QStringLiteral("The file rotation.dat could not be written."));
    dialogs.notice(QStringLiteral("A notice."));
    dialogs.connectionError();
    EXPECT_FALSE(boxShown);
}

} // namespace
} // namespace kelvo
