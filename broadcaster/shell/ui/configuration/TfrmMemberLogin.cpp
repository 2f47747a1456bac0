/*
 * The member login frame: user name and password fields plus a sign-up link built from the address
 * passed in. Load and Save move both fields to and from the "Username" and "Password" keys of the
 * section they are given, with the current text as the default for missing keys.
 */
#include "broadcaster/shell/ui/configuration/TfrmMemberLogin.h"

#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace kelvo {

TfrmMemberLogin::TfrmMemberLogin(const QString& signupAddress, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmMemberLogin1"));
    m_eUsername = new QLineEdit(this);
    m_eUsername->setObjectName(QStringLiteral("eUsername"));
    // The limit also applies to text set by Load, so a stored name longer than thirty characters
    // is cut and saved cut.
    m_eUsername->setMaxLength(kLongestUsername);
    m_eUsername->setPlaceholderText(QStringLiteral("your member name"));
    m_ePassword = new QLineEdit(this);
    m_ePassword->setObjectName(QStringLiteral("ePassword"));
    maskAsPassword(m_ePassword);
    // The address is escaped so quotes or ampersands in it cannot break the link markup.
    auto* signUp = new QLabel(QStringLiteral("<a href=\"%1\">Sign up for FREE now !</a>")
                                  .arg(signupAddress.toHtmlEscaped()),
                              this);
    signUp->setObjectName(QStringLiteral("lbSignUp"));
    // Browser-style interaction lets the link be clicked and reached with the keyboard.
    signUp->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The activated link is opened with the desktop's default handler.
    connect(signUp, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    auto* title = new QLabel(QStringLiteral("MerrowNet Member login details"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* layout = new QFormLayout(this);
    layout->addRow(title);
    layout->addRow(QStringLiteral("Username"), m_eUsername);
    layout->addRow(QStringLiteral("Password"), m_ePassword);
    layout->addRow(QStringLiteral("Not a member yet?"), signUp);
}

void TfrmMemberLogin::Load(IConfigDoc& section)
{
    // A missing key keeps whatever the field already shows, empty on a fresh frame.
    m_eUsername->setText(section.ReadString(QStringLiteral("Username"), m_eUsername->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
}

void TfrmMemberLogin::Save(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("Username"), m_eUsername->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
}

} // namespace kelvo
