/*
 * Builds the settings page for an Icecast 2 relay: server address, administrator login and an
 * editable mount list that defaults to "/live". Opening the list fetches the admin statistics over
 * HTTP, turns them into mount names and offers them while keeping the typed mount. Any failure is
 * shown through showError.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast2.h"

#include "broadcaster/shell/ui/common/WaitForAnswer.h"
#include "broadcaster/streaming/relays/MountPointLists.h"
#include "platform/core/Error.h"

#include <QComboBox>
#include <QLineEdit>

namespace kelvo {

TfrmRelay_Icecast2::TfrmRelay_Icecast2(const RelayServices& services, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("IceCast2 Statistic relay configuration"), {218, 320}, parent),
      m_services(services)
{
    addGroup(QStringLiteral("IceCast2 server details"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    // The admin login is a separate group, shown between the server and the mount.
    addGroup(QStringLiteral("Administrator login details"));
    m_eAdminUsername =
        addEdit("eAdminUsername", QStringLiteral("Username"), QStringLiteral("admin"));
    m_eAdminPassword =
        addEdit("eAdminPassword", QStringLiteral("Password"), QStringLiteral("vestry"), true);
    addGroup(QStringLiteral("Mountpoint details"));
    m_eAlias = addMountList(QStringLiteral("Mount"), true);
    m_eAlias->setEditText(QStringLiteral("/live"));
    fillOnDropDown(m_eAlias, [this] { FillMounts(); });
    addCommon();
}

void TfrmRelay_Icecast2::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    // Falls back to the texts the constructor set, so a new relay keeps "/live" and the default
    // login.
    m_eAlias->setEditText(section.ReadString(QStringLiteral("Alias"), m_eAlias->currentText()));
    m_eAdminUsername->setText(
        section.ReadString(QStringLiteral("AdminUsername"), m_eAdminUsername->text()));
    m_eAdminPassword->setText(
        section.ReadString(QStringLiteral("AdminPassword"), m_eAdminPassword->text()));
}

void TfrmRelay_Icecast2::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Alias"), m_eAlias->currentText());
    writeSummary(section, QStringLiteral("Icecast2"), QStringLiteral("Unkown"),
                 QStringLiteral("http://%1:%2%3")
                     .arg(m_eHost->text(), m_ePort->text(), m_eAlias->currentText()));
    // The admin login is written after the summary, so the section ends with these keys.
    section.WriteString(QStringLiteral("AdminUsername"), m_eAdminUsername->text());
    section.WriteString(QStringLiteral("AdminPassword"), m_eAdminPassword->text());
}

// The login travels as Basic authentication, never in the address, and no
// message names the address.
void TfrmRelay_Icecast2::FillMounts()
{
    // GetAndWait errors, the error made here for a non-200 answer and any error from parsing all
    // end in the catch. The list is changed only after parsing succeeds.
    try {
        const WaitedAnswer answer =
            GetAndWait(m_services.http,
                       MountPointLists::ServerAddress(m_eHost->text(), m_ePort->text()) +
                           QStringLiteral("/admin/stats.xml"),
                       m_eAdminUsername->text(), m_eAdminPassword->text());
        if (answer.code != 200)
            throw Error(QStringLiteral("[%1] %2").arg(answer.code).arg(answer.text));
        const QStringList mounts = MountPointLists::Icecast2Mounts(answer.text);
        // Clearing the items also empties the typed text, so it is kept and restored.
        const QString typed = m_eAlias->currentText();
        m_eAlias->clear();
        m_eAlias->addItems(mounts);
        m_eAlias->setEditText(typed);
    } catch (const Error& e) {
        showError(QStringLiteral("Error retrieving list of mounts: %1").arg(e.text()));
    }
}

} // namespace kelvo
