/*
 * Builds the live-break dialog under the brand header: a prompt, a one-line edit prefilled with
 * the default comment, and Insert and Cancel buttons. Insert accepts and Cancel rejects; the host
 * reads the text through EditDJComment() once the dialog is accepted.
 */
#include "studio_common/ui/TDJForm.h"

#include "platform/ui/DemoButton.h"
#include "studio_common/AudioItem.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvo {

TDJForm::TDJForm(QWidget* mainWindow)
    : StudioDialog(QStringLiteral("DJForm"), QSize(361, 153), QColor(0x2F2F2F), mainWindow),
      m_comment(new QLineEdit(QString::fromLatin1(playlist::kDefaultLiveBreakComment), this))
{
    setObjectName(QStringLiteral("DJForm"));
    m_comment->setObjectName(QStringLiteral("EditDJComment"));
    // The comment is stored as the break row's TITLE, which holds no more.
    m_comment->setMaxLength(kAudioItemWidths[1]);
    auto* prompt = new QLabel(QStringLiteral("Please insert your live break comment"), this);
    prompt->setObjectName(QStringLiteral("LabelPrompt"));

    auto* insert = new DemoButton(QStringLiteral("VrDemoButtonInsert"),
                                  QStringLiteral("Insert Live Break"), this);
    auto* cancel =
        new DemoButton(QStringLiteral("VrDemoButtonCancel"), QStringLiteral("Cancel"), this);
    insert->setDefault(true);
    // accept() and reject() only end the dialog's exec(); neither clears the edit.
    connect(insert, &DemoButton::clicked, this, &QDialog::accept);
    connect(cancel, &DemoButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addWidget(makeBrandHeader(this));
    layout->addWidget(prompt);
    layout->addWidget(m_comment);
    // The stretch takes the spare height of the fixed 361 by 153 client, so the buttons sit at the
    // bottom.
    layout->addStretch();
    layout->addLayout(buttons);
}

} // namespace kelvo
