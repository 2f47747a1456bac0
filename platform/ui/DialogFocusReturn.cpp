#include "platform/ui/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace kelvo {

DialogFocusReturn::DialogFocusReturn()
{
    qApp->installEventFilter(this);
}

DialogFocusReturn::~DialogFocusReturn()
{
    qApp->removeEventFilter(this);
}

bool DialogFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::WindowDeactivate)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    // A dialog loses the keys while it is being unmapped only when it had
    // them as it closed; one that closes while the operator works in another
    // program takes nothing from it.
    if (!dialog || !dialog->isWindow() || dialog->testAttribute(Qt::WA_Mapped))
        return false;
    // The windows above it, noted now: a dialog closed with it may be gone
    // before the focus is given.
    m_owners.clear();
    for (QWidget* w = dialog->parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        m_owners << w;
    }
    if (!std::exchange(m_pending, true))
        QTimer::singleShot(0, this, &DialogFocusReturn::returnFocus);
    return false;
}

void DialogFocusReturn::returnFocus()
{
    m_pending = false;
    QWidget* owner = QApplication::activeModalWidget();
    for (const QPointer<QWidget>& w : std::as_const(m_owners))
        if (!owner && w && w->isVisible())
            owner = w;
    // Asked even when Qt counts the owner active: the window manager may
    // have moved the focus already, and told Qt nothing yet.
    if (owner)
        owner->activateWindow();
}

} // namespace kelvo
