/*
 * Builds a press, a move and a release on one widget by sending QMouseEvents directly, and
 * measures how far that moved the widget's top-level window, so a test can check whether a window
 * follows a drag.
 */
#include "testsupport/MouseDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kelvo::test {
namespace {

void send(QWidget* on, QEvent::Type type, QPoint local, Qt::MouseButton button,
          Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(local), QPointF(on->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(on, &event);
}

} // namespace

QPoint dragWindowFrom(QWidget* on, QPoint local, QPoint offset, Qt::MouseButton button)
{
    QWidget* window = on->window();
    const QPoint before = window->pos();
    const QPoint global = on->mapToGlobal(local);
    send(on, QEvent::MouseButtonPress, local, button, button);
    // Moves are given in screen terms: the window may already follow.
    const QPoint target = on->mapFromGlobal(global + offset);
    send(on, QEvent::MouseMove, target, Qt::NoButton, button);
    // Mapped again rather than reusing target, since the window may have moved during the move
    // event.
    send(on, QEvent::MouseButtonRelease, on->mapFromGlobal(global + offset), button, Qt::NoButton);
    return window->pos() - before;
}

QPoint dragWindow(QWidget* on, QPoint offset, Qt::MouseButton button)
{
    return dragWindowFrom(on, on->rect().center(), offset, button);
}

} // namespace kelvo::test
