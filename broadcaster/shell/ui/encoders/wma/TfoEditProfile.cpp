/*
 * Edits a profile's name, description and the codec format of its audio stream in a modal dialog.
 * The constructor creates its own profile manager, fills the codec chooser with every codec that
 * has formats, then shows the profile's texts and, when it has an audio stream, that stream's
 * codec and format. done() checks the name only when OK is pressed. Edits reach the referenced
 * profile only through Apply(), which EditProfile calls after OK.
 */
#include "broadcaster/shell/ui/encoders/wma/TfoEditProfile.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/common/WindowPlacement.h"
#include "broadcaster/shell/ui/encoders/wma/TfoStatus.h"
#include "broadcaster/shell/ui/encoders/wma/TfrmWM9Codecs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kelvo {

TfoEditProfile::TfoEditProfile(WmProfile& profile, QWidget* parent)
    : QDialog(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("foEditProfile"));
    keepOnScreen(*this);
    setWindowTitle(QStringLiteral("Edit profile"));
    resize(306, 259);
    m_eName = new QLineEdit(this);
    m_eName->setObjectName(QStringLiteral("eName"));
    m_eDescription = new QPlainTextEdit(this);
    m_eDescription->setObjectName(QStringLiteral("eDescription"));
    m_frmWM9Codecs1 = new TfrmWM9Codecs(this);
    m_frmOKCancel1 = new TfrmOKCancel(this);
    auto* fields = new QGridLayout;
    fields->setContentsMargins(8, 8, 8, 8);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    fields->addWidget(m_eName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0, Qt::AlignTop);
    fields->addWidget(m_eDescription, 1, 1);
    fields->addWidget(m_frmWM9Codecs1, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addWidget(m_frmOKCancel1);

    // The manager must exist before FillCodecs, which keeps a pointer to it; m_manager holds it
    // for as long as the dialog lives.
    m_manager = WMCall(QStringLiteral("Unable to create ProfileManager"),
                       [] { return std::make_unique<WmProfileManager>(); });
    // A restriction of -1 skips the index filter, so every codec with at least one format is
    // offered.
    m_frmWM9Codecs1->FillCodecs(*m_manager, -1);
    m_eName->setText(WMGetProfileName(profile));
    m_eDescription->setPlainText(WMGetProfileDescription(profile));
    // Null for a profile without an audio stream; the chooser then keeps its first codec and Apply
    // leaves the streams alone.
    m_audioStream = WMFindAudioStream(profile);
    if (m_audioStream)
        m_frmWM9Codecs1->ShowStream(*m_audioStream);
}

TfoEditProfile::~TfoEditProfile() = default;

void TfoEditProfile::done(int result)
{
    // Runs before the result is checked, so Cancel fills the field too, though EditProfile does
    // not apply it then.
    if (m_eDescription->toPlainText().isEmpty())
        m_eDescription->setPlainText(QString::fromLatin1(kNoDescription));
    // Returning without QDialog::done keeps the dialog open; Cancel closes it even with an empty
    // name.
    if (result == TfrmOKCancel::kOK && m_eName->text().isEmpty()) {
        m_eName->setFocus();
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kNoName));
        return;
    }
    QDialog::done(result);
}

void TfoEditProfile::Apply()
{
    // The stream goes first; if GetSelectedFormat throws, the name and description are left
    // unchanged too.
    if (m_audioStream)
        WMCopyStreamSettings(m_frmWM9Codecs1->GetSelectedFormat(), *m_audioStream);
    m_profile.name = m_eName->text();
    m_profile.description = m_eDescription->toPlainText();
}

bool EditProfile(QWidget* parent, WmProfile& profile, StatusWindow& status)
{
    // The dialog is built, including the codec listing, while the status window still shows; it is
    // hidden only before exec.
    TfoEditProfile dialog(profile, parent);
    status.HideStatus();
    // Results are compared with TfrmOKCancel::kOK, not QDialog::Accepted.
    if (dialog.exec() != TfrmOKCancel::kOK)
        return false;
    dialog.Apply();
    return true;
}

} // namespace kelvo
