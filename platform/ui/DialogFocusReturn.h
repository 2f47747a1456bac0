#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kelvo {

// Gives the keys back to the window a dialog belonged to when the dialog
// closes while the program has them. A window manager picks the window to
// focus on its own, and when a dialog over a dialog closes both at once
// (a confirmation that ends the dialog it was asked in) openbox often
// picked another program's window, where the operator's next key went.
class DialogFocusReturn final : public QObject
{
    Q_OBJECT
public:
    // Watches every window of the application from now on.
    DialogFocusReturn();
    ~DialogFocusReturn() override;
    DialogFocusReturn(const DialogFocusReturn&) = delete;
    DialogFocusReturn& operator=(const DialogFocusReturn&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void returnFocus();

    // The windows the dialog closed last belonged to, nearest first; the
    // owner is chosen once the closes of this turn of the event loop are
    // done, so that only the window left open gets the keys.
    QList<QPointer<QWidget>> m_owners;
    bool m_pending = false;
};

} // namespace kelvo
