#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace kelvo {

class DemoButton;

namespace runorder {

// Small builders the editor's windows share: controls named as the
// originals, placed where the window says.
DemoButton* placeButton(QWidget* parent, const char* name, const QString& caption, QRect place);
QLabel* placeLabel(QWidget* parent, const QString& text, QRect place);
QLineEdit* placeEdit(QWidget* parent, const char* name, QRect place, bool readOnly = false);
QLabel* placeLedText(QWidget* parent, const char* name, const QString& text, QRect place);

} // namespace runorder

} // namespace kelvo
