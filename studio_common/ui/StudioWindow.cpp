/*
 * Carries out a studio main window's steps in a fixed order. An activation calls FormActivate at
 * once or from the event loop, and ready() drops the splash and starts the timers kept for it.
 * closeEvent runs the close once: it asks mayClose unless the close is already decided, calls
 * keepWithoutAsking when unattended, then saves the position, hides, stops every timer and calls
 * closeDown. m_closing skips the question, m_unattended also skips it and makes the window keep
 * its state itself, and m_closed lets any later close through at once.
 */
#include "studio_common/ui/StudioWindow.h"

#include "platform/core/Error.h"
#include "platform/ui/DarkStyle.h"
#include "studio_common/Notifier.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/KeyPreview.h"
#include "studio_common/ui/TSavedForm.h"
#include "studio_common/ui/TSplashForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <utility>

namespace kelvo {

StudioWindow::StudioWindow(QWidget* parent, Qt::WindowFlags flags, Activation activation)
    : QWidget(parent, flags), m_activation(activation)
{
    // Queued, so quit runs from the event loop after endsProgram() has returned to the start-up,
    // not inside it.
    connect(this, &StudioWindow::endProgram, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

StudioWindow::~StudioWindow()
{
    // Removing a filter that was never installed does nothing in Qt, so this holds whether or not
    // previewKeys() ran.
    qApp->removeEventFilter(this);
}

void StudioWindow::dress(const QString& objectName, const QString& title, QSize size)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFixedSize(size);
    applyDarkStyle(this, Qt::black);
}

QTimer* StudioWindow::addTimer(const QString& name, int ms, TimerStart start,
                               std::function<void()> tick)
{
    auto* timer = new QTimer(this);
    if (!name.isEmpty())
        timer->setObjectName(name);
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, std::move(tick));
    // Every timer goes into m_timers so closeEvent stops it; a WhenAsked timer sits in no other
    // list and waits for the window to start it.
    m_timers.push_back(timer);
    if (start == TimerStart::Now)
        timer->start();
    else if (start == TimerStart::WhenReady)
        m_readyTimers.push_back(timer);
    return timer;
}

void StudioWindow::previewKeys()
{
    qApp->installEventFilter(this);
}

void StudioWindow::keepPosition(const QString& savedName, const PositionsFile& file,
                                Notifier* failures)
{
    m_savedForm = new TSavedForm(this, savedName, file);
    m_positionFailures = failures;
}

void StudioWindow::closeWithoutAsking()
{
    m_closing = true;
    m_unattended = true;
    close();
}

bool StudioWindow::endsProgram(StudioStartup::Outcome outcome)
{
    if (outcome != StudioStartup::Outcome::EndProgram)
        return false;
    m_closing = true;
    emit endProgram();
    return true;
}

void StudioWindow::ready()
{
    // std::exchange clears m_splash, so a second ready() hands dismissSplash a null pointer
    // instead of the same splash again.
    dismissSplash(std::exchange(m_splash, nullptr));
    for (QTimer* timer : m_readyTimers)
        timer->start();
}

bool StudioWindow::event(QEvent* event)
{
    const bool activation =
        event->type() == QEvent::WindowActivate ||
        (m_activation == Activation::DeferredFromShow && event->type() == QEvent::Show);
    if (activation) {
        if (m_activation == Activation::AtOnce)
            FormActivate();
        else
            QTimer::singleShot(0, this, &StudioWindow::FormActivate);
    }
    return QWidget::event(event);
}

bool StudioWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (isFirstKeyPress(this, watched, event) && previewKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void StudioWindow::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // A signal while the question is open cancels it and ends the program:
    // the close asked for goes on, unattended (the window system does not
    // start a second close while this one runs).
    if (!m_closing && !mayClose() && !m_unattended) {
        event->ignore();
        return;
    }
    m_closing = true;
    // Set before the steps below, so a close event that arrives while they run is accepted at once
    // instead of running them again.
    m_closed = true;
    if (m_unattended)
        keepWithoutAsking();
    savePosition();
    hide();
    for (QTimer* timer : m_timers)
        timer->stop();
    closeDown();
    event->accept();
}

void StudioWindow::savePosition()
{
    if (!m_savedForm)
        return;
    if (!m_positionFailures) {
        m_savedForm->Save();
        return;
    }
    try {
        m_savedForm->Save();
    } catch (const Error& error) {
        // The old positions file is whole; the window closes all the same.
        m_positionFailures->error(error.text());
    }
}

} // namespace kelvo
