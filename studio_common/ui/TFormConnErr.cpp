/*
 * Builds the database connection notice under the brand header: a grey-green dialog with black
 * text, a centred, wrapped message and one OK button that accepts.
 */
#include "studio_common/ui/TFormConnErr.h"

#include "platform/ui/DemoButton.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

TFormConnErr::TFormConnErr(QWidget* mainWindow)
    // The stored colour 0x7C9885 is blue-green-red: grey-green.
    : StudioDialog(QStringLiteral("Kelvo - Database Connection Error"), QSize(249, 177),
                   QColor(133, 152, 124), mainWindow)
{
    setObjectName(QStringLiteral("FormConnErr"));
    // The base constructor has already applied the dark style, so this text colour is the one that
    // stays; child labels take it from the dialog's palette.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    auto* text = new QLabel(QStringLiteral("The connection to the Kelvo Database is not valid. "
                                           "Please use the Kelvo Database Connector to fix the "
                                           "problem."),
                            this);
    text->setObjectName(QStringLiteral("LabelMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);

    auto* ok = new DemoButton(QStringLiteral("VrDemoButtonOK"), QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &DemoButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    // The stretches on both sides keep the OK button centred across the dialog's width.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(makeBrandHeader(this, true));
    // Stretch factor 1 gives the message all the spare height, so the header stays at the top and
    // the button at the bottom.
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
}

} // namespace kelvo
