/*
 * Supports tests that need a real X display. runUnderXvfb starts this binary again under xvfb-run
 * with a marker variable that underXvfb checks; WindowManager starts openbox and counts it ready
 * once its startup command has touched a file; the xdotool helpers move, click, type and read the
 * focus through the X server. Blocking waits keep processing Qt events, so the windows under test
 * stay responsive, while whenModalActive polls through timers so that it also runs inside a modal
 * dialog's own event loop.
 */
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

constexpr char kUnderXvfb[] = "KELVO_UNDER_XVFB";
constexpr int kWaitMs = 10000;

// Checks done about every 10 ms, processing events for up to 20 ms between checks; with a
// predicate that is always false it serves as a pause that still handles events.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Each miss re-arms a 20 ms single-shot timer instead of looping, so the next look runs in
// whichever event loop is active, a modal dialog's exec() included.
void pollModal(std::function<bool(QWidget*)> isIt, std::function<void(QWidget*)> action,
               int attemptsLeft)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && isIt(dialog) && dialog->isActiveWindow()) {
        action(dialog);
        return;
    }
    if (attemptsLeft == 0) {
        ADD_FAILURE() << "the awaited dialog did not become the active window";
        return;
    }
    QTimer::singleShot(20, [=] { pollModal(isIt, action, attemptsLeft - 1); });
}

} // namespace

// Reports only the first tool of the list that is not on PATH.
std::optional<QString> missingDesktopTools()
{
    for (const char* tool : {"xvfb-run", "openbox", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/setup installs it)")
                .arg(QString::fromLatin1(tool));
    return std::nullopt;
}

bool underXvfb()
{
    return qgetenv(kUnderXvfb) == "1";
}

void runUnderXvfb(const QString& filter, const QString& screen, int limitMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kUnderXvfb), QStringLiteral("1"));
    QString output;
    int exitCode = -1;
    // Two xvfb-run started at once may pick the same display: the loser's
    // server fails to start, and a second try finds another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // -a lets xvfb-run pick a free display and -s hands the screen size to the server; the
        // child runs only the tests matching filter.
        child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
                    {QStringLiteral("-a"), QStringLiteral("-s"),
                     QStringLiteral("-screen 0 ") + screen, QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=") + filter});
        // A run that overruns ends the test at once, without another attempt.
        if (!child.waitForFinished(limitMs)) {
            // xvfb-run's own children end with it.
            child.terminate();
            child.waitForFinished(5000);
            ADD_FAILURE() << "the run under Xvfb did not end: " << child.readAll().toStdString();
            return;
        }
        output = QString::fromLocal8Bit(child.readAll());
        exitCode = child.exitCode();
        // Only this start failure brings a retry; after three attempts the last run's output and
        // exit code are judged.
        if (!output.contains(QStringLiteral("Xvfb failed to start")))
            break;
    }
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    // At least one test must pass, so a filter that matches nothing fails.
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("\\[  PASSED  \\] [1-9]"))))
        << output.toStdString();
    // A test that skipped in the child fails the calling test as well.
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

WindowManager::WindowManager() : m_process(new QProcess)
{
    // openbox marks the root window before it listens for the windows to
    // map: a window shown in between is now and then never mapped. The
    // command it runs once started comes after that.
    const QString started = m_folder.filePath(QStringLiteral("started"));
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                     {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                      QStringLiteral("touch '%1'").arg(started)});
    // With no private folder or no openbox process within kWaitMs, ready() stays false.
    if (!m_folder.isValid() || !m_process->waitForStarted(kWaitMs))
        return;
    // Ready only once the startup command's file appears within kWindowManagerWaitMs.
    m_ready = waitUntil([&] { return QFile::exists(started); }, kWindowManagerWaitMs);
}

WindowManager::~WindowManager()
{
    m_process->terminate();
    // openbox gets 5 s to end on terminate before it is killed.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    delete m_process;
}

// Succeeds only on a normal exit with code 0 within kWaitMs; out receives whatever standard output
// there was even on failure.
bool xdotool(const QStringList& arguments, QString* out)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    const bool done = process.waitForFinished(kWaitMs) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return done;
}

bool xdotoolLive(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    // Unlike xdotool(), which blocks in waitForFinished, this loop keeps the caller's events
    // flowing while the tool runs; the 300 ms pause follows whatever the result.
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, kWaitMs);
    const bool done =
        ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The window takes what xdotool did before the hand's next step.
    waitUntil([] { return false; }, 300);
    return done;
}

bool clickLive(const QWidget* widget)
{
    // Global screen coordinates of the widget's centre; the click is sent only when the move
    // succeeded.
    const QPoint middle = widget->mapToGlobal(widget->rect().center());
    return xdotoolLive({QStringLiteral("mousemove"), QString::number(middle.x()),
                        QString::number(middle.y())}) &&
           xdotoolLive({QStringLiteral("click"), QStringLiteral("1")});
}

// Waits for the window to be exposed, then gives the window manager 500 ms before checking that
// the focus stayed on window.
void expectBesideWithoutFocus(const QWidget& window, const QWidget& shown)
{
    EXPECT_TRUE(waitUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); },
                          kWindowManagerWaitMs))
        << "never shown";
    // Time for the window manager to give it the focus, had it asked for it.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(activeXWindow().toStdString(), QString::number(window.winId()).toStdString())
        << "it took the focus";
    EXPECT_FALSE(shown.frameGeometry().intersects(window.frameGeometry()))
        << "it covers the window";
}

QString activeXWindow()
{
    QString id;
    return xdotool({QStringLiteral("getactivewindow")}, &id) ? id : QString();
}

// --sync makes xdotool wait for the activation; the test then also waits until Qt sees the window
// active.
bool activateByWindowManager(QWidget* window)
{
    const QString id = QString::number(window->winId());
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}) &&
           waitUntil([&] { return window->isActiveWindow() && activeXWindow() == id; }, kWaitMs);
}

void clickLater(QWidget* widget)
{
    // Relative to the top-level window, because the move is given with --window and that window's
    // id.
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QProcess::startDetached(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                            {QStringLiteral("mousemove"), QStringLiteral("--window"),
                             QString::number(widget->window()->winId()), QString::number(at.x()),
                             QString::number(at.y()), QStringLiteral("click"),
                             QStringLiteral("1")});
}

// With sh -c, "sh" becomes $0, text $1 and the keys $2 onwards; shift removes text so "$@" holds
// only the keys, and keys are pressed only if typing succeeded.
void typeLater(const QString& text, const QStringList& keys)
{
    // One after the other: xdotool's "type" takes every word that follows it.
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        QStringList{
            QStringLiteral("-c"),
            QStringLiteral("xdotool type --delay 5 -- \"$1\" && shift && xdotool key \"$@\""),
            QStringLiteral("sh"), text} +
            keys);
}

void whenModalActive(std::function<bool(QWidget*)> isIt, std::function<void(QWidget*)> action)
{
    // kWaitMs / 20 attempts of 20 ms bound the polling near 10 s; the zero timer puts the first
    // look after the caller has returned to the event loop.
    QTimer::singleShot(0, [=] { pollModal(isIt, action, kWaitMs / 20); });
}

} // namespace kelvo::test
