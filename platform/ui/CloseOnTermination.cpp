#include "platform/ui/CloseOnTermination.h"

#include <QApplication>
#include <QWidget>
#include <utility>

namespace kelvo {

CloseOnTermination::CloseOnTermination(std::function<void()> closeWindow, QObject* parent)
    : QObject(parent), m_closeWindow(std::move(closeWindow))
{
    connect(&m_signals, &TerminationSignals::terminationRequested, this,
            &CloseOnTermination::terminate);
    // The session manager's end of the session (its Die) reaches the
    // program as the application's quit, which would close the windows as
    // the window system does: with the question a studio asks first. Its
    // save requests are no end: a checkpoint leaves the program on air.
    qApp->installEventFilter(this);
}

CloseOnTermination::~CloseOnTermination()
{
    qApp->removeEventFilter(this);
}

bool CloseOnTermination::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::Quit)
        terminate();
    return false;
}

void CloseOnTermination::terminate()
{
    if (std::exchange(m_done, true))
        return;
    // Nobody is there to answer a dialog; its caller goes on as after Cancel.
    constexpr int kMostDialogs = 16;
    for (int n = 0; n < kMostDialogs; ++n) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    m_closeWindow();
}

} // namespace kelvo
