/*
 * The "Member details" page, which hands the "Qor"/"Member" section to an embedded login frame for
 * both loading and saving, and shows the sign-up address it was given.
 */
#include "broadcaster/shell/ui/configuration/TfrmCfgMember.h"

#include "broadcaster/shell/ui/configuration/TfrmMemberLogin.h"

#include <QVBoxLayout>

namespace kelvo {

TfrmCfgMember::TfrmCfgMember(const QString& signupAddress, QWidget* parent)
    : TfrmBaseConfig(parent), m_frmMemberLogin1(new TfrmMemberLogin(signupAddress, this))
{
    setObjectName(QStringLiteral("frmCfgMember"));
    // The stretch keeps the login frame at the top of the page.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frmMemberLogin1);
    layout->addStretch();
}

void TfrmCfgMember::Load(IConfigDoc& document)
{
    m_frmMemberLogin1->Load(
        *document.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("Member")));
}

void TfrmCfgMember::Save(IConfigDoc& document)
{
    m_frmMemberLogin1->Save(
        *document.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("Member")));
}

} // namespace kelvo
