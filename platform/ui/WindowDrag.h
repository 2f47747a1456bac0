#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace kelvo {

// Lets a borderless window be dragged by any point that does not take the
// press itself (buttons and edits keep theirs). The move starts with the
// first motion while the button is held, never on the press: a window
// manager asked on a quick click gets the request after the release and
// leaves the window glued to the pointer. Where a window manager runs it
// does the move; otherwise the window follows the mouse here.
class WindowDrag final : public QObject
{
    Q_OBJECT
public:
    // The window owns the object.
    static WindowDrag* enable(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowDrag(QWidget* window);

    QWidget* m_window;
    bool m_pressed = false;
    bool m_manual = false;
    QPoint m_grabOffset;
};

} // namespace kelvo
