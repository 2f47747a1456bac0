#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

class QProcess;
class QWidget;

namespace kelvo::test {

// Tests on a real X server with a window manager, as a desktop gives them:
// focus moving between windows, dialogs closing back to their window. The
// test of the ordinary run starts this test binary again under xvfb-run
// with Qt on xcb, for the tests of one suite ("UnderXvfb*"); those tests run
// only there and start the window manager themselves.

// What is missing to run them here; nothing when all is installed.
std::optional<QString> missingDesktopTools();
// True inside the run under Xvfb.
bool underXvfb();
// Runs the tests matching filter in a run of this binary under Xvfb, on a
// screen of the given size, and checks that it passed; failures are those of
// the calling test. A run that takes longer than limitMs fails.
void runUnderXvfb(const QString& filter, const QString& screen = QStringLiteral("1280x1024x24"),
                  int limitMs = 300000);

// openbox on the display, managing windows from the constructor on; ended
// with the object.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_folder;
    QProcess* m_process;
    bool m_ready = false;
};

// How long a test waits for the window manager to map or activate a window:
// with every test of the suite running at once it can take far longer than
// QTest's default of 5 s.
inline constexpr int kWindowManagerWaitMs = 30000;

// xdotool, waited for; its standard output in out. True when it succeeded.
bool xdotool(const QStringList& arguments, QString* out = nullptr);
// xdotool while the caller's event loop runs, as a hand at the desk: the
// window takes each press, release and move as it comes (an xdotool above
// holds the loop until the whole sequence is done); a short pause follows.
bool xdotoolLive(const QStringList& arguments);
// A left click on the middle of a widget, live as above.
bool clickLive(const QWidget* widget);
// A window the program showed beside another (a notice beside the studio),
// once the window manager has placed it: fails the test where it took the
// focus from that window or covers any of it.
void expectBesideWithoutFocus(const QWidget& window, const QWidget& shown);
// The X window that has the focus as the window manager sees it.
QString activeXWindow();
// Asks the window manager to activate the widget's window, and waits until it is.
bool activateByWindowManager(QWidget* window);
// A left click on the middle of a widget through the X server, sent without
// waiting: the click may open a modal dialog that the caller answers later.
void clickLater(QWidget* widget);
// Types text and then presses keys into the focused window, without waiting.
void typeLater(const QString& text, const QStringList& keys);
// Runs action once a modal dialog of the kind the predicate accepts is the
// active window (polled on the event loop, bounded); fails the test otherwise.
void whenModalActive(std::function<bool(QWidget*)> isIt, std::function<void(QWidget*)> action);

} // namespace kelvo::test
