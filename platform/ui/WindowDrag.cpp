/*
 * Turns the window's own mouse events into a drag. A left press only arms it and records the grab
 * offset. The first motion with the button held hands the move to the window system or, failing
 * that, switches to moving the window by hand. The release ends it.
 */
#include "platform/ui/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace kelvo {

WindowDrag* WindowDrag::enable(QWidget* window)
{
    return new WindowDrag(window);
}

WindowDrag::WindowDrag(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_manual = false;
        m_grabOffset = mouse->globalPosition().toPoint() - m_window->pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // exchange clears m_pressed, so the hand-off is tried only on the first motion after a
        // press.
        if (std::exchange(m_pressed, false)) {
            QWindow* handle = m_window->windowHandle();
            if (handle && handle->startSystemMove())
                return true;
            m_manual = true;
        }
        if (!m_manual)
            return false;
        m_window->move(mouse->globalPosition().toPoint() - m_grabOffset);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // A release is swallowed only when this drag took the press or is moving the window.
        const bool ours = m_pressed || m_manual;
        m_pressed = false;
        m_manual = false;
        return ours;
    }
    default:
        return false;
    }
}

} // namespace kelvo
