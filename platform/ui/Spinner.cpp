/*
 * Builds the spinner's two auto-repeating arrow buttons side by side with no margins, and forwards
 * their clicks as the widget's upClick and downClick signals.
 */
#include "platform/ui/Spinner.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kelvo {
namespace {

// Auto-repeat makes a held button emit clicked again and again, so holding it keeps stepping.
QToolButton* arrowButton(const QString& arrow, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(arrow);
    button->setAutoRepeat(true);
    button->setFixedSize(18, 18);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: #e0e0e0; font-size: 9px; background: #3a3a3a; border: 1px solid #111;"
        " border-top-color: #777;"
        " border-left-color: #777; }"
        "QToolButton:pressed { background: #1a1a1a; }"));
    return button;
}

} // namespace

Spinner::Spinner(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    m_up = arrowButton(QStringLiteral("\u25C0"), QStringLiteral("up"), this);
    m_down = arrowButton(QStringLiteral("\u25B6"), QStringLiteral("down"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // m_up is added first and so sits on the left, m_down on the right.
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &Spinner::upClick);
    connect(m_down, &QToolButton::clicked, this, &Spinner::downClick);
}

} // namespace kelvo
