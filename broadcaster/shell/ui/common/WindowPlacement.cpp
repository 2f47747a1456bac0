/*
 * Works out where windows go. placeBeside tries four spots around an owner, keptInside clamps a
 * frame into an area axis by axis, and availableArea finds the usable part of a screen.
 * keepOnScreen attaches a keeper object, parented to the window, that clamps the frame after each
 * show: once on the next event loop turn and again when the native window is first exposed.
 */
#include "broadcaster/shell/ui/common/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kelvo {
namespace {

// Corrects the place of a window after each show, as soon as the window
// manager has put its frame around it.
class OnScreenKeeper final : public QObject
{
public:
    // The keeper is the window's QObject child, so it is deleted together with the window.
    explicit OnScreenKeeper(QWidget& window) : QObject(&window), m_window(window)
    {
        m_window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            watchHandle();
            // The frame may be known only after the show is done.
            QTimer::singleShot(0, this, [this] { keep(); });
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_placing) {
            // First exposed: placed and framed by the window manager.
            m_placing = false;
            keep();
        }
        // Events are only observed, never consumed.
        return false;
    }

private:
    void watchHandle()
    {
        m_placing = true;
        QWindow* handle = m_window.windowHandle();
        // The native handle can change between shows, so the filter moves to the new handle.
        if (handle && handle != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = handle;
            m_handle->installEventFilter(this);
        }
    }

    void keep()
    {
        if (!m_window.isVisible())
            return;
        const QRect frame = m_window.frameGeometry();
        const QPoint inside = keptInside(frame, availableArea(m_window));
        // A frame already inside gets no move.
        if (inside != frame.topLeft())
            m_window.move(inside);
    }

    QWidget& m_window;
    QPointer<QWindow> m_handle;
    bool m_placing = false;
};

int clampStart(int start, int length, int areaStart, int areaLength)
{
    // With an area from 0 of length 1920, a window of length 800 at 1500 gives min(1500, 1120) =
    // 1120. A window of length 2000 gives min(start, -80), then max with 0 = 0, so its start stays
    // inside.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QPoint placeBeside(QSize frame, const QRect& owner, const QRect& area)
{
    const QRect candidates[] = {
        QRect(QPoint(owner.right() + 1, owner.top()), frame),
        QRect(QPoint(owner.left() - frame.width(), owner.top()), frame),
        QRect(QPoint(owner.left(), owner.bottom() + 1), frame),
        QRect(QPoint(owner.left(), owner.top() - frame.height()), frame),
    };
    for (const QRect& candidate : candidates) {
        if (area.contains(candidate))
            return candidate.topLeft();
    }
    // Nowhere free of the owner: where the least of it is covered.
    QPoint best;
    // -1 means no candidate yet, so the first is always taken. Ties keep the earlier candidate in
    // the order right, left, below, above.
    qint64 leastCovered = -1;
    for (const QRect& candidate : candidates) {
        const QRect inside(keptInside(candidate, area), frame);
        const QRect covered = inside.intersected(owner);
        const qint64 coveredArea = qint64(covered.width()) * covered.height();
        if (leastCovered < 0 || coveredArea < leastCovered) {
            leastCovered = coveredArea;
            best = inside.topLeft();
        }
    }
    return best;
}

QPoint keptInside(const QRect& frame, const QRect& area)
{
    return {clampStart(frame.left(), frame.width(), area.left(), area.width()),
            clampStart(frame.top(), frame.height(), area.top(), area.height())};
}

QRect availableArea(const QWidget& window)
{
    // A hidden window's own screen is not used. Next come the parent's screen, then the screen
    // under the frame's centre, then the primary screen; an empty rect results when none is found.
    QScreen* screen = window.isVisible() ? window.screen() : nullptr;
    if (!screen && window.parentWidget())
        screen = window.parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void keepOnScreen(QWidget& window)
{
    new OnScreenKeeper(window);
}

} // namespace kelvo
