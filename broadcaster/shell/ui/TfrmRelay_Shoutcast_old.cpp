/*
 * A relay page for an older Shoutcast server that stores only Host and Port next to the base
 * page's settings. Save writes the same Shoutcast/MP3 summary with the address built from those
 * two fields.
 */
#include "broadcaster/shell/ui/TfrmRelay_Shoutcast_old.h"

#include <QLineEdit>

namespace kelvo {

TfrmRelay_Shoutcast_old::TfrmRelay_Shoutcast_old(const RelayServices&, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("Shoutcast Statistic relay configuration"), {212, 180}, parent)
{
    addGroup(QStringLiteral("Shoutcast server details"));
    m_eHost = addEdit("eHost", QStringLiteral("Host"), QStringLiteral("localhost"));
    m_ePort = addEdit("ePort", QStringLiteral("Port"), QStringLiteral("8000"));
    addCommon();
}

// No Password key is read or written here, and missing keys keep "localhost" and "8000".
void TfrmRelay_Shoutcast_old::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eHost->setText(section.ReadString(QStringLiteral("Host"), m_eHost->text()));
    m_ePort->setText(section.ReadString(QStringLiteral("Port"), m_ePort->text()));
}

void TfrmRelay_Shoutcast_old::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("Host"), m_eHost->text());
    section.WriteString(QStringLiteral("Port"), m_ePort->text());
    writeSummary(section, QStringLiteral("Shoutcast"), QStringLiteral("MP3"),
                 QStringLiteral("http://%1:%2").arg(m_eHost->text(), m_ePort->text()));
}

} // namespace kelvo
