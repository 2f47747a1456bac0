/*
 * A relay page for a Shoutcast server's host, port and password, stored under Host, Port and
 * Password after the base page's settings. Save also writes a summary that names Shoutcast and
 * MP3, and gives the server address built from the host and port.
 */
#include "broadcaster/shell/ui/TfrmRelay_Shoutcast.h"

#include <QLineEdit>

namespace kelvo {

TfrmRelay_Shoutcast::TfrmRelay_Shoutcast(const RelayServices&, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("Shoutcast Statistic relay configuration"), {218, 210}, parent)
{
    addGroup(QStringLiteral("Shoutcast server details"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    m_ePassword = addEdit("ePassword", QStringLiteral("Password"), QString(), true);
    addCommon();
}

void TfrmRelay_Shoutcast::Load(IConfigDoc& section)
{
    // The base page is read first. Each key then falls back to the edit's current text, so a
    // section without these keys keeps the constructor's defaults.
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
    m_ePassword->setText(section.ReadString(QStringLiteral("Password"), m_ePassword->text()));
}

void TfrmRelay_Shoutcast::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    section.WriteString(QStringLiteral("Password"), m_ePassword->text());
    writeSummary(section, QStringLiteral("Shoutcast"), QStringLiteral("MP3"),
                 QStringLiteral("http://%1:%2").arg(m_eHost->text(), m_ePort->text()));
}

} // namespace kelvo
