#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

namespace kelvo::test {

// Presses a mouse button at the centre of a widget (or at the given point),
// moves by offset with it held and releases; returns how far the widget's
// window moved.
QPoint dragWindow(QWidget* on, QPoint offset, Qt::MouseButton button = Qt::LeftButton);
QPoint dragWindowFrom(QWidget* on, QPoint local, QPoint offset,
                      Qt::MouseButton button = Qt::LeftButton);

} // namespace kelvo::test
