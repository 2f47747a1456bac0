#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace kelvo {

// The studio windows show the engine after every tick, several times a
// second: a control is touched only when what it shows changed, so a window
// whose values stand still costs no layout, style or paint work.
void showText(QLabel* control, const QString& text);
void showText(QLineEdit* control, const QString& text);
void showToolTip(QWidget* control, const QString& text);
void showStyleSheet(QWidget* control, const QString& styleSheet);
// By the control's own flag: a control of a hidden window keeps its state.
void showVisible(QWidget* control, bool visible);
void showEnabled(QWidget* control, bool enabled);

} // namespace kelvo
