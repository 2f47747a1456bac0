/*
 * Builds the settings page for an Icecast 1 relay: host, port, password and an editable mount
 * list. Opening the mount list queries the server's console through the services' main loop, and
 * the parsed mounts replace the list items. Save stores the fields and a summary whose details
 * join the host, port and mount.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast.h"

#include "broadcaster/shell/ui/common/WaitForAnswer.h"
#include "broadcaster/streaming/relays/MountPointLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

namespace kelvo {

TfrmRelay_Icecast::TfrmRelay_Icecast(const RelayServices& services, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("IceCast Statistic relay configuration"), {218, 237}, parent),
      m_services(services)
{
    addGroup(QStringLiteral("IceCast server details"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    m_eAlias = addMountList(QStringLiteral("Mount"), true);
    // The console is asked again every time the list opens.
    fillOnDropDown(m_eAlias, [this] { FillMounts(); });
    addCommon();
}

void TfrmRelay_Icecast::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
    // The mount is editable, so its text is set directly rather than chosen from items.
    m_eAlias->setEditText(section.ReadString(QStringLiteral("Alias"), m_eAlias->currentText()));
}

void TfrmRelay_Icecast::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    section.WriteString(QStringLiteral("Alias"), m_eAlias->currentText());
    writeSummary(section, QStringLiteral("Icecast"), QStringLiteral("MP3"),
                 QStringLiteral("http://%1:%2%3")
                     .arg(m_eHost->text(), m_ePort->text(), m_eAlias->currentText()));
}

void TfrmRelay_Icecast::FillMounts()
{
    const WaitedAnswer answer = ConsoleQueryAndWait(
        m_services.mainLoop, m_eHost->text(), m_ePort->text(), m_ePassword->text(),
        {m_services.consoleConnectMs, m_services.consoleTotalMs, 1000});
    // Any code other than 200 is reported in an information box with the code and text, and the
    // list is left as it was.
    if (answer.code != 200) {
        QMessageBox::information(this, captionText(),
                                 QStringLiteral("Error retrieving list of mounts: [%1] %2")
                                     .arg(answer.code)
                                     .arg(answer.text));
        return;
    }
    const QString typed = m_eAlias->currentText();
    // Clearing the items also empties the typed text, so the text is saved first and put back
    // afterwards.
    m_eAlias->clear();
    m_eAlias->addItems(MountPointLists::IcecastConsoleMounts(answer.text));
    m_eAlias->setEditText(typed);
}

} // namespace kelvo
