/*
 * A right-aligned row of OK and Cancel buttons that forwards their clicks as accepted and
 * rejected.
 */
#include "platform/ui/OkCancelBar.h"

#include "platform/ui/DemoButton.h"

#include <QHBoxLayout>

namespace kelvo {

OkCancelBar::OkCancelBar(QWidget* parent)
    : QWidget(parent), m_ok(new DemoButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), this)),
      m_cancel(new DemoButton(QStringLiteral("ButtonCancel"), QStringLiteral("Cancel"), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addStretch();
    layout->addWidget(m_ok);
    layout->addWidget(m_cancel);
    // OK is the default button, so Enter in a dialog presses it.
    m_ok->setDefault(true);
    connect(m_ok, &DemoButton::clicked, this, &OkCancelBar::accepted);
    connect(m_cancel, &DemoButton::clicked, this, &OkCancelBar::rejected);
}

} // namespace kelvo
