/*
 * Builds the notice dialog shown to a user who lacks the right to start the module. It stacks a
 * brand header, the wrapped text and a centred OK button that accepts the dialog.
 */
#include "database_tools/ledgerton/ui/TPassForm.h"

#include "platform/ui/WindowDrag.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ledgerton {

TPassForm::TPassForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PassForm"));
    // With the frame removed there is no title bar to move the window by; WindowDrag::enable at
    // the end supplies the dragging.
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Kelvo"));
    auto* text = new QLabel(
        QStringLiteral("The current user does not have the rights to start this module. Ask your "
                       "Kelvo Administrator to set the rights in the Administration Kit. "
                       "Otherwise check if you are logged in correctly by using  the Launcher."),
        this);
    text->setObjectName(QStringLiteral("LabelText"));
    text->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeBrandHeader(this));
    // Stretch factor 1 gives the label any spare height, so the OK button stays at its natural
    // size.
    layout->addWidget(text, 1);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // The width is fixed, so the wrapped text decides the dialog's height.
    setFixedWidth(420);
    WindowDrag::enable(this);
}

} // namespace kelvo::ledgerton
