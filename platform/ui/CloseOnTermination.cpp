#include "platform/ui/CloseOnTermination.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>
#include <utility>

namespace kelvo {

CloseOnTermination::CloseOnTermination(std::function<void()> closeWindow, QObject* parent)
    : QObject(parent), m_closeWindow(std::move(closeWindow))
{
    connect(&m_signals, &TerminationSignals::terminationRequested, this,
            &CloseOnTermination::terminate);
    // The session manager ends the session: as Qt's own fallback did, the
    // window closes here, while the session still waits for it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CloseOnTermination::terminate,
            Qt::DirectConnection);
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
