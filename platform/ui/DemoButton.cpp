/*
 * A push button styled by its own style sheet: a dark vertical gradient with lighter top and left
 * borders for a raised look, swapped to dark ones while pressed, and a cyan border while it has
 * keyboard focus.
 */
#include "platform/ui/DemoButton.h"

namespace kelvo {

DemoButton::DemoButton(const QString& objectName, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    // StrongFocus lets both Tab and a click give the button focus, so the focus border shows
    // either way.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(24);
    setStyleSheet(QStringLiteral(
        "QPushButton { color: #e8e8e8; border: 1px solid #111;"
        " border-top-color: #777; border-left-color: #777; border-radius: 2px; padding: 3px 10px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5a5a5a, stop:1 #2a2a2a); }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #6a6a6a, stop:1 #3a3a3a); }"
        "QPushButton:pressed { background: #202020; border-top-color: #111;"
        " border-left-color: #111; border-bottom-color: #777; border-right-color: #777; }"
        "QPushButton:disabled { color: #707070; }"
        "QPushButton:focus { border: 1px solid #00c0c0; }"));
}

} // namespace kelvo
