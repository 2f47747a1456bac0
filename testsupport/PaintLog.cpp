/*
 * One application-wide event filter records the name of each widget of the chosen window that
 * receives a paint event; takePainted lets pending repaints run and then hands over and resets
 * that record.
 */
#include "testsupport/PaintLog.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kelvo::test {

PaintLog::PaintLog(QWidget* window) : m_window(window)
{
    qApp->installEventFilter(this);
}

PaintLog::~PaintLog()
{
    qApp->removeEventFilter(this);
}

QStringList PaintLog::takePainted()
{
    QCoreApplication::processEvents();
    // A second round also handles events posted while the first ran.
    QCoreApplication::processEvents();
    QStringList painted;
    painted.swap(m_painted);
    painted.removeDuplicates();
    painted.sort();
    return painted;
}

bool PaintLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == m_window)
            m_painted << (widget->objectName().isEmpty()
                              ? QString::fromLatin1(widget->metaObject()->className())
                              : widget->objectName());
    }
    // Returning false lets every event reach its widget unchanged.
    return false;
}

} // namespace kelvo::test
