/*
 * True only for a key press whose watched object is the focus widget inside `form`, or else `form`
 * itself.
 */
#include "studio_common/ui/KeyPreview.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kelvo {

bool isFirstKeyPress(const QWidget* form, const QObject* watched, const QEvent* event)
{
    const QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != form)
        first = form;
    return event->type() == QEvent::KeyPress && watched == first;
}

} // namespace kelvo
