/*
 * Edits one Steamcast statistics relay: the constructor lays out host, port, login and a mount
 * drop-down that FillMounts fills. Load reads the saved section over the field defaults. Save
 * writes it back with the mount forced to start with a slash and a summary URL built from host,
 * port and mount. FillMounts fetches the server's admin status XML with the entered login and
 * turns its mounts into the drop-down's items.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Steamcast.h"

#include "broadcaster/shell/ui/common/WaitForAnswer.h"
#include "broadcaster/streaming/relays/MountPointLists.h"
#include "platform/core/Error.h"

#include <QComboBox>
#include <QLineEdit>

namespace kelvo {

TfrmRelay_Steamcast::TfrmRelay_Steamcast(const RelayServices& services, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("Steamcast Statistic relay configuration"), {218, 276}, parent),
      m_services(services)
{
    addGroup(QStringLiteral("Steamcast server details"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    m_eUsername = addEdit("eUsername", QStringLiteral("Username"), QString(), true);
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    m_eAlias = addMountList(QStringLiteral("Mount"), true);
    // FillMounts reads the host, port and login fields as they stand when it runs, so edits made
    // after the page opened are used.
    fillOnDropDown(m_eAlias, [this] { FillMounts(); });
    addCommon();
}

void TfrmRelay_Steamcast::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    m_eUsername->setText(section.ReadString(QStringLiteral("Username"), m_eUsername->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
    // The alias has no default: an empty saved value leaves the drop-down as built, while a saved
    // one becomes its only item so it shows before the server is asked.
    const QString alias = section.ReadString(QStringLiteral("Alias"), QString());
    if (!alias.isEmpty()) {
        m_eAlias->clear();
        m_eAlias->addItem(alias);
        m_eAlias->setCurrentIndex(0);
    }
}

void TfrmRelay_Steamcast::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    QString alias = m_eAlias->currentText();
    if (!alias.startsWith(QLatin1Char('/')))
        alias.prepend(QLatin1Char('/'));
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Username"), m_eUsername->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    section.WriteString(QStringLiteral("Alias"), alias);
    writeSummary(section, QStringLiteral("Steamcast"), QString(),
                 QStringLiteral("http://%1:%2%3").arg(m_eHost->text(), m_ePort->text(), alias));
}

void TfrmRelay_Steamcast::FillMounts()
{
    try {
        const WaitedAnswer answer =
            GetAndWait(m_services.http,
                       MountPointLists::ServerAddress(m_eHost->text(), m_ePort->text()) +
                           QStringLiteral("/admin/status.xml"),
                       m_eUsername->text(), m_ePassword->text());
        // A transport failure becomes an Error so the outer handler reports it as a connection
        // failure; the HTTP codes below are reported without throwing.
        if (answer.failed)
            throw Error(answer.text);
        if (answer.code == 401)
            return showError(QStringLiteral("Invalid username or password"));
        if (answer.code == 404)
            return showError(QStringLiteral("Invalid host or port"));
        if (answer.code != 200)
            return showError(QStringLiteral("Unable to connect to SteamCast server to retrieve "
                                            "list of source mounts (%1)")
                                 .arg(answer.code));
        // Clearing comes after parsing, so the old items stay when the XML cannot be parsed.
        try {
            const QStringList mounts = MountPointLists::SteamcastMounts(answer.text);
            m_eAlias->clear();
            m_eAlias->addItems(mounts);
        } catch (const Error& e) {
            showError(QStringLiteral("Unable to parse XML.\r\n") + e.text());
        }
    } catch (const Error& e) {
        showError(QStringLiteral("Unable to connect to SteamCast server.\r\n") + e.text());
    }
}

} // namespace kelvo
