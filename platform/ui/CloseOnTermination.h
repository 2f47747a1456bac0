#pragma once

#include "platform/core/TerminationSignals.h"

#include <QObject>
#include <functional>

namespace kelvo {

// Closes a program's main window, without asking, when the program is told
// to end: SIGTERM, SIGINT or SIGHUP, or the end of the desktop session. The
// window's close then saves and releases what it always does; only a crash
// skips it.
class CloseOnTermination final : public QObject
{
    Q_OBJECT
public:
    // closeWindow closes the main window without asking; it runs once, from
    // the event loop, after the open modal dialogs were closed (cancelled).
    explicit CloseOnTermination(std::function<void()> closeWindow, QObject* parent = nullptr);
    ~CloseOnTermination() override;
    CloseOnTermination(const CloseOnTermination&) = delete;
    CloseOnTermination& operator=(const CloseOnTermination&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void terminate();

    TerminationSignals m_signals;
    std::function<void()> m_closeWindow;
    bool m_done = false;
};

} // namespace kelvo
