/*
 * Builds the shared confirmation dialog: a 246 by 121 dark dialog with the brand header on top, a
 * bold centred question filling the middle, and OK and Cancel side by side underneath. OK is the
 * default button and accepts, Cancel rejects, so exec returns Accepted only when OK was taken.
 */
#include "studio_common/ui/TFormSure.h"

#include "platform/ui/DemoButton.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

TFormSure::TFormSure(QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo Message"), QSize(246, 121), QColor(0x2F2F2F), mainWindow),
      m_ok(new DemoButton(QStringLiteral("VrDemoButtonOK"), QStringLiteral("OK"), this)),
      m_cancel(new DemoButton(QStringLiteral("VrDemoButtonCancel"), QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("FormSure"));
    auto* question = new QLabel(QStringLiteral("Are you sure ?"), this);
    question->setObjectName(QStringLiteral("LabelQuestion"));
    question->setAlignment(Qt::AlignCenter);
    QFont font = question->font();
    font.setBold(true);
    // Scales from the inherited size rather than setting a fixed one, so a 9 pt style font becomes
    // 10.8 pt.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    question->setFont(font);

    auto* buttons = new QHBoxLayout;
    // A stretch on each side keeps the two buttons together in the middle at any dialog width.
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(makeBrandHeader(this));
    // Stretch factor 1 gives the question all spare height, so the header and the button row keep
    // their natural heights.
    layout->addWidget(question, 1);
    layout->addLayout(buttons);

    m_ok->setDefault(true);
    connect(m_ok, &DemoButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &DemoButton::clicked, this, &QDialog::reject);
    // Lets the dialog be moved by dragging from any empty point, as the drag test checks.
    WindowDrag::enable(this);
}

} // namespace kelvo
