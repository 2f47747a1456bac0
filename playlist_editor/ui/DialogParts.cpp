/*
 * Creates the small controls the editor's dialogs place by hand. Each helper builds one widget as
 * a child of the given parent, so Qt's parent ownership deletes it with the window. It then sets
 * the widget's fixed geometry and, where a name is passed, its object name, and returns it for the
 * caller to connect or keep.
 */
#include "playlist_editor/ui/DialogParts.h"

#include "platform/ui/DemoButton.h"

#include <QLabel>
#include <QLineEdit>

namespace kelvo::runorder {

DemoButton* placeButton(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* button = new DemoButton(QString::fromLatin1(name), caption, parent);
    button->setGeometry(place);
    return button;
}

QLabel* placeLabel(QWidget* parent, const QString& text, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setStyleSheet(QStringLiteral("color: #C0C0C0; font-size: 9pt;"));
    return label;
}

// readOnly defaults to false in the declaration, so most edits stay editable unless a caller asks
// otherwise.
QLineEdit* placeEdit(QWidget* parent, const char* name, QRect place, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    edit->setReadOnly(readOnly);
    return edit;
}

// Centred bold monospace green on near-black, the look used for numeric readouts such as the
// autofill hour count.
QLabel* placeLedText(QWidget* parent, const char* name, const QString& text, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("background: #001000; color: #00FF00; border: 1px solid #204020;"
                       "font-family: monospace; font-weight: bold; font-size: 11pt;"));
    return label;
}

} // namespace kelvo::runorder
